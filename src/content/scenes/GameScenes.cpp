#include "content/scenes/GameScenes.h"
#include "content/scenes/RideDebugKeys.h"

#include <set>
#include <vector>

#include "content/menus/Hud.h"
#include "content/menus/Screens.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLook.h"
#include "content/city/CityMap.h"
#include "content/citylife/CityLife.h"
#include "cameras/CameraManager.h"
#include "cameras/TargetIndicator.h"
#include "content/cameras/CameraRig.h"
#include "content/rides/Passengers.h"
#include "core/GameTypes.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/LevelsManager.h"
#include "menus/PlainMenu.h"
#include "platform/audio/AudioListener.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/SceneManager.h"
#include "progression/GameplayScript.h"

namespace velmora::content {
namespace {

void BuildMenu(SceneBuild& build) {
  Scene& scene = build.scene();
  auto& rs = scene.Extension<RenderSettings>();
  rs.skyTop = Vec3(0.05f, 0.07f, 0.14f);
  rs.skyHorizon = Vec3(0.2f, 0.18f, 0.3f);
  SceneObject* camObj = scene.CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  camObj->AddBehaviour<Camera>();
  camObj->AddBehaviour<AudioListener>();

  Canvas* canvas = ui::CreateCanvas("Menu");
  SceneObject* c = canvas->sceneObject();
  auto* menu = c->AddBehaviour<PlainMenu>();
  Image* bg = ui::CreateImage(c, "Background", {}, nullptr, style::kNight);
  bg->rectTransform()->Stretch();
  bg->raycastTarget = false;
  Image* stripe = ui::CreateImage(c, "Stripe", {Vec2(0.5f), Vec2(0.f, 120.f), Vec2(4000.f, 14.f)}, nullptr,
                                  style::kAccent);
  stripe->raycastTarget = false;
  ui::CreateText(c, "Title", {Vec2(0.5f), Vec2(0.f, 250.f), Vec2(1400.f, 200.f)}, "<b>VELMORA</b>", 170,
                 Text::Anchor::MiddleCenter, style::kAccent);
  ui::CreateText(c, "Subtitle", {Vec2(0.5f), Vec2(0.f, 160.f), Vec2(1400.f, 70.f)}, "C I T Y   T A X I", 50,
                 Text::Anchor::MiddleCenter, style::kMuted);
  Button* play = ui::CreateButton(c, "Play", {Vec2(0.5f), Vec2(0.f, -40.f), Vec2(520.f, 140.f)}, "PLAY",
                                  style::kPlay);
  play->onClick.Add(menu, &PlainMenu::OnPress_Play);
  Button* levels = ui::CreateButton(c, "Levels", {Vec2(0.5f), Vec2(0.f, -210.f), Vec2(520.f, 120.f)},
                                    "LEVELS", style::kBlue);
  levels->onClick.Add(menu, &PlainMenu::OnPress_Levels);
  for (Button* b : {play, levels})
    if (SceneObject* l = b->sceneObject()->Find("Label"))
      if (Text* t = l->GetBehaviour<Text>()) t->fontSize = 56;
  ui::CreateText(c, "Keys", {Vec2(0.5f, 0.f), Vec2(0.f, 60.f), Vec2(1400.f, 50.f)},
                 "<color=#FFD24A>Return</color> play   <color=#FFD24A>L</color> levels", 30,
                 Text::Anchor::MiddleCenter, style::kMuted);
}

// Systems that are not built yet stand in the scene as empty objects under their own names,
// so the controller's links already point at the right places.
SceneObject* Placeholder(Scene& scene, const char* name) { return scene.CreateObject(name); }

// The corner map, top right, drawn from the city's layout.
SceneObject* BuildMinimap(Scene& scene) {
  (void)scene;
  Canvas* canvas = ui::CreateCanvas("MinimapCanvas", 5);
  SceneObject* c = canvas->sceneObject();
  RectTransform* frame = ui::CreateRect(c, "Minimap", {Vec2(1.f), Vec2(-190.f, -190.f), Vec2(320.f, 320.f)});
  auto* map = frame->sceneObject()->AddBehaviour<Minimap>();
  map->worldRadius = 160.f;
  if (auto layout = SharedCityLayout()) city::DrawCityOnMinimap(*map, *layout);
  c->SetActive(false);  // shown once it has a target
  return c;
}

void ComposeCity(Scene& scene, CitySceneType type) {
  SceneObject* controller = scene.CreateObject("GameplayController");
  auto* game = controller->AddBehaviour<GameplayScript>();

  scene.CreateObject("RideDebugKeys")->AddBehaviour<RideDebugKeys>();
  SceneObject* levelsObj = scene.CreateObject("LevelsManager");
  auto* levels = levelsObj->AddBehaviour<LevelsManager>();
  SceneObject* spawns = scene.CreateObject("FreeRoamSpawnPoints");
  if (auto layout = SharedCityLayout()) {
    for (const city::SpawnPoint& s : layout->spawns) {
      SceneObject* point = spawns->CreateChild("SpawnPoint" + std::to_string(s.id));
      point->SetPosition(s.position + Vec3(0.f, 0.05f, 0.f));
      point->SetEulerAngles({0.f, s.heading, 0.f});
      levels->spawnPointFreeRoam.push_back(point);
    }
  }
  levels->lastSavedSpawnPointFreeRoam = scene.CreateObject("LastSavedSpawnPoint");
  game->levelsManager = levels;

  // The camera rig: the chase camera for the car, the orbit camera for walking.
  CameraRigDef rig;
  // Past the look's draw distance the fog is solid: drawing further shows nothing more, and
  // every triangle drawn costs the software driver memory as well as time.
  rig.farClipPlane = CityVariantOf(type).drawDistance;
  CameraManager* cameras = BuildCameraRig(scene, rig);
  game->camListner = cameras->sceneObject()->AddBehaviour<AudioListener>();
  cameras->onCameraChanged.Add(game, &GameplayScript::SetSpawnerParentnPos);

  game->map = BuildMinimap(scene);
  SceneObject* spawner = Placeholder(scene, "PedestrianSpawner");
  game->pedestrianSpawner = spawner;
  game->pedestrianSystem = Placeholder(scene, "PedestrianSystem");
  game->trafficSystem = Placeholder(scene, "TrafficSystem");
  BuildPassengerSystem(scene, *game);
  game->pooledGameobject = Placeholder(scene, "PooledObjects");
  game->sideMissionGameobject = Placeholder(scene, "SideMissions");
  Minimap* map = game->map->Find("Minimap") ? game->map->Find("Minimap")->GetBehaviour<Minimap>() : nullptr;
  game->arrowHandler = BuildDirectionArrow(scene, map)->sceneObject();
  BuildHud(scene);
}

// Asks the renderer to get its code ready for every material drawn under root, over the
// load's frames rather than in the first frame that shows them.
void WarmMaterialsOf(const SceneObject& root, bool fog, bool lit) {
  std::set<const Material*> seen;
  std::vector<const SceneObject*> stack{&root};
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    for (const MeshRenderer* r : o->GetBehaviours<MeshRenderer>())
      if (r->material && seen.insert(r->material.get()).second) RequestWarmUp(r->material, fog, lit);
    for (size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->GetChild(i));
  }
}

void BuildCityScene(SceneBuild& build, CitySceneType type) {
  BuildCity(build, type);
  build.Step([type](Scene& scene) { ComposeCity(scene, type); });
  const bool lit = CityVariantOf(type).lampIntensity > 0.f;
  // The player the scene's first frame spawns is built once now, and its look warmed.
  build.Step([lit](Scene& scene) {
    const bool fog = scene.Extension<RenderSettings>().fog;
    for (const auto& o : scene.roots())
      if (auto* levels = o->GetBehaviour<LevelsManager>())
        if (SceneObject* player = levels->PreparePlayer()) WarmMaterialsOf(*player, fog, lit);
  });
  AddCityLifeSteps(build);
  // The people and cars of the streets, the passengers and the rest of the scene's own.
  build.Step([lit](Scene& scene) {
    const bool fog = scene.Extension<RenderSettings>().fog;
    for (const auto& o : scene.roots()) WarmMaterialsOf(*o, fog, lit);
  });
}

}  // namespace

void RegisterGameScenes() {
  scenes::Register(scenes::kMenu, BuildMenu);
  for (CitySceneType type : {CitySceneType::Day, CitySceneType::Night, CitySceneType::Autumn,
                             CitySceneType::Snow})
    scenes::Register(scenes::City(type), [type](SceneBuild& build) { BuildCityScene(build, type); });
}

}  // namespace velmora::content
