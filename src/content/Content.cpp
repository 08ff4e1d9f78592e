/*
 * Registers the game's content and builds the bootstrap scene, made up of the service objects and
 * a title card. RegisterAll is the entry point: it hands over the bootstrap builder as a callback,
 * then calls one register function per content group. When the callback runs, BuildServices
 * creates the services, links them to each other and fills in the default profile, and BuildSplash
 * then draws the card.
 */
#include "content/Content.h"

#include "content/audio/GameClips.h"
#include "core/DB.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "content/agents/Agents.h"
#include "content/levels/Levels.h"
#include "content/menus/RewardPopupScreens.h"
#include "content/menus/Screens.h"
#include "content/menus/RidePopups.h"
#include "content/rides/Passengers.h"
#include "content/players/Players.h"
#include "content/scenes/GameScenes.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/UiBuilder.h"
#include "services/AdsManager.h"
#include "services/GAInitialize.h"

namespace velmora::content {

/// The game manager's debug overlay: four lines top left, hidden until asked for.
static void BuildDebugOverlay(SceneObject* overlay, GameManager& gm) {
  // A sort order far above the splash canvas, which uses -10.
  overlay->AddBehaviour<Canvas>()->SetSortOrder(2000);
  overlay->AddBehaviour<RectTransform>()->Stretch();
  // The lines sit at y -30, -70, -110 and -150 from the top edge, a step equal to their height of
  // 40. They enter debugTxt from top to bottom, so index 0 is the top line.
  for (int i = 0; i < 4; ++i)
    gm.debugTxt.push_back(ui::CreateText(overlay, "Line" + std::to_string(i),
                                         {Vec2(0.f, 1.f), Vec2(20.f, -30.f - 40.f * float(i)),
                                          Vec2(1200.f, 40.f), Vec2(0.f, 0.5f)},
                                         "", 28, Text::Anchor::MiddleLeft));
  gm.debugCanvas = overlay;
  // Hidden only once it is fully built; the manager keeps debugCanvas, through which it can be
  // switched on again.
  overlay->SetActive(false);
}

/// The persistent service object: registry first, so the profile storage can reach it when it
/// loads on creation.
static void BuildServices(Scene& scene) {
  SceneObject* services = scene.CreateObject("Services");
  services->AddBehaviour<Toolbox>();
  auto* gm = services->AddBehaviour<GameManager>();
  auto* sound = services->AddBehaviour<SoundManager>();
  // Kept in a variable because its prefs are filled at the end of this function, after the other
  // services exist.
  DB* db = services->AddBehaviour<DB>();
  services->AddBehaviour<GameClips>();
  services->AddBehaviour<GAInitialize>();
  // Effects overlap on one source; the music loops on its own child so the two volumes stay apart.
  sound->audioo = services->CreateChild("Effects")->AddBehaviour<AudioSource>();
  auto* music = services->CreateChild("Music")->AddBehaviour<AudioSource>();
  music->loop = true;
  sound->bgMusicSource = music;
  auto* loader = services->AddBehaviour<SceneLoader>();
  // The loop variable hides the scene parameter inside this line only; the ads object further down
  // is created in the parameter's scene again. The loader receives the names in the order of kAll.
  for (const BuildScene& scene : scenes::kAll) loader->scenes.emplace_back(scene.name);
  loader->tips = {"Stop right beside a waiting passenger to offer a ride.",
                  "Every star you keep on a ride raises the fare.",
                  "Collisions cost stars: drive smoothly with a passenger on board.",
                  "After four rides the city changes between day and night.",
                  "Space pulls the handbrake for tight corners."};
  // The game manager must already exist here, since the overlay writes its text lines and canvas
  // into it.
  BuildDebugOverlay(services->CreateChild("DebugOverlay"), *gm);
  // The ads manager keeps its own persistent object.
  scene.CreateObject("AdsManager")->AddBehaviour<AdsManager>();
  // A missing profile does not stop the start: the error is logged and prefs stay as DB left them.
  if (auto profile = Resources::Load<Prefs>("DefaultProfile")) {
    // Replaces the whole record, so a preference set on db before this line would be lost.
    db->prefs = *profile;
  } else {
    Log::Error("Bootstrap: no authored default profile; a new player starts from a blank record");
  }
}

/// The title card shown while the bootstrap scene runs; it ends with the scene.
static void BuildSplash() {
  Canvas* canvas = ui::CreateCanvas("Splash", -10);
  SceneObject* c = canvas->sceneObject();
  Image* bg = ui::CreateImage(c, "Background", {}, nullptr, Vec4(0.07f, 0.10f, 0.18f, 1.f));
  // Makes the background fill the canvas; the empty layout passed at creation gives it no size of
  // its own.
  bg->rectTransform()->Stretch();
  // Neither image of the card is a raycast target, so they do not catch pointer input.
  bg->raycastTarget = false;
  // Offsets count from the middle of the canvas: title at 60, subtitle at -70, stripe at -150, so
  // the stripe underlines both.
  Image* stripe = ui::CreateImage(c, "Stripe", {Vec2(0.5f), Vec2(0.f, -150.f), Vec2(2400.f, 18.f)},
                                  nullptr, Vec4(1.f, 0.78f, 0.16f, 1.f));
  stripe->raycastTarget = false;
  ui::CreateText(c, "Title", {Vec2(0.5f), Vec2(0.f, 60.f), Vec2(1600.f, 220.f)}, "<b>VELMORA</b>",
                 190, Text::Anchor::MiddleCenter, Vec4(1.f, 0.78f, 0.16f, 1.f));
  ui::CreateText(c, "Subtitle", {Vec2(0.5f), Vec2(0.f, -70.f), Vec2(1600.f, 90.f)},
                 "C I T Y   T A X I", 60);
  // Anchored to the bottom edge instead of the middle, so it stays 90 units above that edge
  // whatever the canvas height.
  ui::CreateText(c, "Status", {Vec2(0.5f, 0.f), Vec2(0.f, 90.f), Vec2(1600.f, 60.f)},
                 "Starting\u2026", 34, Text::Anchor::MiddleCenter, Vec4(0.62f, 0.67f, 0.78f, 1.f));
}

void RegisterAll() {
  // The bootstrap scene, opened once at start-up.
  scenes::Register(scenes::kBootstrap, [](SceneBuild& build) {
    // The services are built before the splash, so they already exist while the card is being
    // made.
    BuildServices(build.scene());
    BuildSplash();
  });
  // A new content group needs its own call in this list, or RegisterAll will not register it.
  RegisterGameScenes();
  RegisterScreens();
  RegisterRidePopups();
  RegisterRewardPopups();
  RegisterPassengers();
  RegisterPlayers();
  RegisterLevels();
  RegisterAgents();
}

}  // namespace velmora::content
