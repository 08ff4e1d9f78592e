/*
 * Builds a small scene for listening to the game's sounds from the keyboard. BuildAudioDemo sets
 * up the sound manager, its clips and two audio sources, then adds the behaviour that polls the
 * keys on each update. Everything it plays goes through the sound manager found by way of Toolbox,
 * so keys do nothing until that manager and its clips exist. Once the clips report that they are
 * complete, a list of keys and clip lengths is logged.
 */
#include "content/demos/AudioDemo.h"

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

namespace velmora::content {

namespace {

// Effects on the digit row, then the top letter row: 19 roles.
constexpr Key kEffectKeys[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4, Key::Alpha5,
                               Key::Alpha6, Key::Alpha7, Key::Alpha8, Key::Alpha9, Key::Alpha0,
                               Key::Q,      Key::W,      Key::E,      Key::R,      Key::T,
                               Key::Y,      Key::U,      Key::I,      Key::O};

class AudioDemo : public Behaviour {
 public:
  void Update() override {
    SoundManager* sound = Toolbox::Soundmanager();
    auto* clips = sound ? sound->GetBehaviour<GameClips>() : nullptr;
    if (!sound || !clips) return;
    // The list prints clip lengths, and an effect that is not loaded yet would show as 0.00 s, so
    // it waits for complete(). The keys below work before that, and listed_ limits the list to one
    // printing.
    if (!listed_ && clips->complete()) {
      listed_ = true;
      List(*sound);
    }
    const auto effects = sound->EffectClips();
    // Both limits matter: an effect past the 19th has no key, and a key past the last effect has
    // nothing to play.
    for (size_t i = 0; i < effects.size() && i < std::size(kEffectKeys); ++i)
      if (Input::GetKeyDown(kEffectKeys[i])) Play(*sound, effects[i].first, *effects[i].second);
    // None of M, N, B, Space and A is in kEffectKeys, so a key press has one meaning.
    if (Input::GetKeyDown(Key::M)) {
      Log::Info("Audio demo: menu music");
      sound->PlayBGSound(sound->menuBG);
    }
    if (Input::GetKeyDown(Key::N)) {
      // Fetched once and kept, so the track named in the log is the one that plays.
      auto track = sound->GetGameBG();
      Log::Info("Audio demo: radio -> ", track ? track->name() : std::string("(not ready)"));
      sound->PlayBGSound(track);
    }
    if (Input::GetKeyDown(Key::B)) sound->Stop_BGSound();
    if (Input::GetKeyDown(Key::Space)) {
      paused_ = !paused_;
      if (paused_)
        sound->Pause_All();
      else
        sound->UnPause_All();
      Log::Info(paused_ ? "Audio demo: paused" : "Audio demo: resumed");
    }
    if (Input::GetKeyDown(Key::A)) {
      // Every effect in turn, for a quick listen of the whole set.
      StopAllRoutines();
      // Earlier runs are stopped by now, so a second press starts again from the first effect
      // instead of overlapping two runs.
      StartRoutine(PlayAll());
    }
  }

 private:
  static void Play(SoundManager& sound, const char* role, const AudioClipPtr& clip) {
    Log::Info("Audio demo: ", role, clip ? "" : " (not ready)");
    sound.PlaySound(clip);
  }

  Routine PlayAll() {
    SoundManager* sound = Toolbox::Soundmanager();
    if (!sound) co_return;
    for (auto& [role, clip] : sound->EffectClips()) {
      // Other code runs during each wait, so the manager is looked up again before the old pointer
      // is used.
      if (!Toolbox::Soundmanager()) co_return;
      Play(*sound, role, *clip);
      // A clip of 1.5 s waits 1.9 s and a missing one just 0.4 s, so effects follow each other
      // without overlapping.
      co_await WaitRealtime((*clip ? (*clip)->length() : 0.f) + 0.4f);
    }
  }

  static void List(SoundManager& sound) {
    std::string text = "Audio demo - every clip of the game:\n";
    const auto effects = sound.EffectClips();
    for (size_t i = 0; i < effects.size(); ++i) {
      std::string key = KeyName(kEffectKeys[i]);
      // Digit keys are named like "Alpha1"; dropping the five letters leaves "1", while "Q" stays
      // as it is.
      if (key.starts_with("Alpha")) key = key.substr(5);
      char line[96];
      std::snprintf(line, sizeof line, "  [%s] %-20s %.2f s\n", key.c_str(), effects[i].first,
                    *effects[i].second ? (*effects[i].second)->length() : 0.f);
      text += line;
    }
    char line[96];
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

  bool listed_ = false;
  bool paused_ = false;
};

}  // namespace

void BuildAudioDemo(SceneBuild& build) {
  // Its own sound manager without profile storage: the demo never touches the player's file,
  // and the volumes stay at full.
  SceneObject* services = build.scene().CreateObject("Services");
  services->AddBehaviour<Toolbox>();
  auto* sound = services->AddBehaviour<SoundManager>();
  // Must sit on the same object as the sound manager, because Update finds it with GetBehaviour on
  // that manager.
  services->AddBehaviour<GameClips>();
  sound->audioo = services->CreateChild("Effects")->AddBehaviour<AudioSource>();
  sound->bgMusicSource = services->CreateChild("Music")->AddBehaviour<AudioSource>();
  build.scene().CreateObject("AudioDemo")->AddBehaviour<AudioDemo>();
  AudioListener::SetVolume(1.f);
}

}  // namespace velmora::content
