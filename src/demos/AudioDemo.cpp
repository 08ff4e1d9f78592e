/*
 * Builds a small scene in which key presses play the game's clips through the real SoundManager.
 * BuildAudioDemo sets up the services object, the AudioDemo behaviour and the text panels;
 * AudioDemo::Update then polls the keys. Update does nothing until Toolbox yields a sound manager
 * with a GameClips behaviour on the same object, and it fills the panels once, when the clips are
 * complete. Single keys and the play-all routine both go through Play, so log, status line and
 * sound stay in step. EffectRows feeds both the on-screen list and the logged one.
 */
#include "demos/AudioDemo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "content/audio/GameClips.h"
#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/object/Log.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {

namespace {

// Effects on the digit row, then the top letter row: 19 roles.
constexpr Key kEffectKeys[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4, Key::Alpha5,
                               Key::Alpha6, Key::Alpha7, Key::Alpha8, Key::Alpha9, Key::Alpha0,
                               Key::Q,      Key::W,      Key::E,      Key::R,      Key::T,
                               Key::Y,      Key::U,      Key::I,      Key::O};

class AudioDemo : public Behaviour {
 public:
  Ref<Text> listLabel;    // the clip list, filled once the clips are ready
  Ref<Text> statusLabel;  // what was played last
  Ref<Text> musicLabel;   // music keys and tracks

  void Update() override {
    SoundManager* sound = Toolbox::Soundmanager();
    auto* clips = sound ? sound->GetBehaviour<content::GameClips>() : nullptr;
    if (!sound || !clips) return;
    // The latch lets this run once, since List writes a long log entry. The keys below are not
    // held back by it: an effect whose clip is still null is reported as not ready.
    if (!listed_ && clips->complete()) {
      listed_ = true;
      List(*sound);
      if (Text* t = listLabel.Get()) t->text = ListText(*sound);
      if (Text* t = musicLabel.Get()) t->text = MusicText(*sound);
    }
    // Key i plays effect i, so the order of EffectClips decides which key a role gets. Both bounds
    // matter: with 21 effects the last two would have no key, though PlayAll would still reach
    // them.
    const auto effects = sound->EffectClips();
    for (size_t i = 0; i < effects.size() && i < std::size(kEffectKeys); ++i)
      if (Input::GetKeyDown(kEffectKeys[i])) Play(*sound, effects[i].first, *effects[i].second);
    if (Input::GetKeyDown(Key::M)) {
      Log::Info("Audio demo: menu music");
      Status("menu music");
      sound->PlayBGSound(sound->menuBG);
    }
    if (Input::GetKeyDown(Key::N)) {
      // The game's rotation lives in the profile, which the demo never touches: rotate here.
      AudioClipPtr track;
      // radio_ is read before it is raised, so with three tracks the presses give 0, 1, 2, 0. The
      // empty test also keeps the modulo from dividing by zero.
      if (!sound->gameBG.empty()) track = sound->gameBG[size_t(radio_++) % sound->gameBG.size()];
      Log::Info("Audio demo: radio -> ", track ? track->name() : std::string("(not ready)"));
      Status(track ? "radio: " + track->name() : std::string("radio (not ready)"));
      sound->PlayBGSound(track);
    }
    if (Input::GetKeyDown(Key::B)) {
      sound->Stop_BGSound();
      Status("music stopped");
    }
    if (Input::GetKeyDown(Key::Space)) {
      // The flag records the demo's own Space presses; it is not read back from the sound manager.
      paused_ = !paused_;
      if (paused_)
        sound->Pause_All();
      else
        sound->UnPause_All();
      Log::Info(paused_ ? "Audio demo: paused" : "Audio demo: resumed");
      Status(paused_ ? "paused" : "resumed");
    }
    if (Input::GetKeyDown(Key::A)) {
      // Every effect in turn, for a quick listen of the whole set.
      StopAllRoutines();
      // Earlier routines are stopped first, so pressing A again restarts the set instead of
      // running two passes over each other.
      StartRoutine(PlayAll());
    }
  }

 private:
  void Play(SoundManager& sound, const char* role, const AudioClipPtr& clip) {
    Log::Info("Audio demo: ", role, clip ? "" : " (not ready)");
    Status(std::string(role) + (clip ? "" : " (not ready)"));
    sound.PlaySound(clip);
  }

  void Status(const std::string& what) {
    if (Text* t = statusLabel.Get()) t->text = "<color=#FFD24A>\u25B6</color> " + what;
  }

  static std::string MusicText(SoundManager& sound) {
    char line[128];
    // menuBG may still be null here; its length then shows as 0.
    std::snprintf(line, sizeof line,
                  "<color=#FFD24A>M</color>  menu music  <color=#8A93A8>%.0f s</color>\n",
                  sound.menuBG ? sound.menuBG->length() : 0.f);
    std::string text = line;
    text += "<color=#FFD24A>N</color>  radio: next track\n";
    for (auto& track : sound.gameBG) {
      std::snprintf(line, sizeof line, "      %s  <color=#8A93A8>%.0f s</color>\n",
                    track->name().c_str(), track->length());
      text += line;
    }
    text +=
        "<color=#FFD24A>B</color>  stop music\n<color=#FFD24A>Space</color>  pause / resume all\n"
        "<color=#FFD24A>A</color>  every effect in turn";
    return text;
  }

  /// One effect of the list: its key as printed, role and length (0 while not ready).
  struct EffectRow {
    std::string key;
    const char* role;
    float seconds;
  };
  // Stops at the shorter of the effect list and the key row, the same limit as in Update, so a
  // listed key is one that Update polls.
  static std::vector<EffectRow> EffectRows(SoundManager& sound) {
    std::vector<EffectRow> rows;
    const auto effects = sound.EffectClips();
    for (size_t i = 0; i < effects.size() && i < std::size(kEffectKeys); ++i) {
      std::string key = KeyName(kEffectKeys[i]);
      // Digit names carry the prefix Alpha; dropping its five characters turns Alpha7 into 7,
      // while letter names pass unchanged.
      if (key.starts_with("Alpha")) key = key.substr(5);
      const AudioClipPtr& clip = *effects[i].second;
      rows.push_back({std::move(key), effects[i].first, clip ? clip->length() : 0.f});
    }
    return rows;
  }

  // One line per effect: "key  role  length".
  static std::string ListText(SoundManager& sound) {
    std::string text;
    for (const EffectRow& row : EffectRows(sound)) {
      char line[96];
      // The fixed markup takes 53 of the 95 usable characters, which leaves 42 for key, role and
      // length together.
      std::snprintf(line, sizeof line,
                    "<color=#FFD24A>%s</color>  %s  <color=#8A93A8>%.2f s</color>\n",
                    row.key.c_str(), row.role, row.seconds);
      text += line;
    }
    return text;
  }

  // Plays the effects in EffectClips order, without the limit of the key row. The routine is
  // suspended between clips, so Update keeps handling the other keys meanwhile.
  Routine PlayAll() {
    SoundManager* sound = Toolbox::Soundmanager();
    if (!sound) co_return;
    for (auto& [role, clip] : sound->EffectClips()) {
      // The manager may have been destroyed during the wait, so the registry is asked again before
      // sound and clip are used.
      if (!Toolbox::Soundmanager()) co_return;
      Play(*sound, role, *clip);
      // The extra 0.4 s separates the clips: one of 1.2 s holds the routine for 1.6 s, and one
      // that is not ready for 0.4 s.
      co_await WaitRealtime((*clip ? (*clip)->length() : 0.f) + 0.4f);
    }
  }

  static void List(SoundManager& sound) {
    std::string text = "Audio demo - every clip of the game:\n";
    char line[96];
    for (const EffectRow& row : EffectRows(sound)) {
      // The role is padded to 20 columns so that the lengths line up; a longer role pushes its
      // length to the right.
      std::snprintf(line, sizeof line, "  [%s] %-20s %.2f s\n", row.key.c_str(), row.role,
                    row.seconds);
      text += line;
    }
    std::snprintf(line, sizeof line, "  [M] menuBG %.1f s\n",
                  sound.menuBG ? sound.menuBG->length() : 0.f);
    text += line;
    for (auto& track : sound.gameBG) {
      std::snprintf(line, sizeof line, "  [N] %s %.1f s (radio: next track)\n",
                    track->name().c_str(), track->length());
      text += line;
    }
    text += "  [B] stop music   [Space] pause/resume all   [A] play every effect in turn";
    Log::Info(text);
  }

  // Counts the N presses made while there were tracks; it becomes an index only through the modulo
  // in Update.
  int radio_ = 0;
  bool listed_ = false;
  bool paused_ = false;
};

}  // namespace

void BuildAudioDemo(SceneBuild& build) {
  // Its own sound manager without profile storage: the demo never touches the player's file,
  // and the volumes stay at full.
  SceneObject* services = build.scene().CreateObject("Services");
  // Toolbox binds the persistent services of its own object, and Update looks for GameClips beside
  // the sound manager, so all three belong on this one object. There is no DB here, so
  // Toolbox::DB() returns null.
  services->AddBehaviour<Toolbox>();
  auto* sound = services->AddBehaviour<SoundManager>();
  services->AddBehaviour<content::GameClips>();
  sound->audioo = services->CreateChild("Effects")->AddBehaviour<AudioSource>();
  sound->bgMusicSource = services->CreateChild("Music")->AddBehaviour<AudioSource>();
  auto* demo = build.scene().CreateObject("AudioDemo")->AddBehaviour<AudioDemo>();
  AudioListener::SetVolume(1.f);

  Canvas* canvas = ui::CreateCanvas("Canvas");
  SceneObject* c = canvas->sceneObject();
  Image* bg = ui::CreateImage(c, "Background", {}, nullptr, Vec4(0.11f, 0.13f, 0.18f, 1.f));
  bg->rectTransform()->Stretch();
  bg->raycastTarget = false;
  ui::CreateText(c, "Title", {Vec2(0.5f, 1.f), Vec2(0.f, -70.f), Vec2(1600.f, 100.f)},
                 "<b>Velmora</b> sounds: press a key to hear a clip", 56);
  Image* panel =
      ui::CreateImage(c, "Effects", {Vec2(0.5f), Vec2(-330.f, -30.f), Vec2(760.f, 860.f)},
                      Sprites::Get("Panel"), Vec4(0.18f, 0.21f, 0.28f, 1.f));
  // The text is a placeholder that Update replaces with ListText once the clips are complete.
  demo->listLabel =
      ui::CreateText(panel->sceneObject(), "List", {Vec2(0.5f), Vec2(0.f), Vec2(680.f, 800.f)},
                     "Synthesising the clips...", 34, Text::Anchor::UpperLeft);
  Image* music = ui::CreateImage(c, "Music", {Vec2(0.5f), Vec2(430.f, 210.f), Vec2(700.f, 440.f)},
                                 Sprites::Get("Panel"), Vec4(0.18f, 0.21f, 0.28f, 1.f));
  demo->musicLabel =
      ui::CreateText(music->sceneObject(), "Keys", {Vec2(0.5f), Vec2(0.f), Vec2(620.f, 380.f)}, "",
                     38, Text::Anchor::UpperLeft);
  demo->statusLabel =
      ui::CreateText(c, "Status", {Vec2(0.5f), Vec2(430.f, -120.f), Vec2(700.f, 80.f)}, "", 40,
                     Text::Anchor::MiddleLeft);
}

}  // namespace velmora::demos
