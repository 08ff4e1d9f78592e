#include "content/levels/Levels.h"

#include <string>

#include "behaviours/EventTriggerSystem.h"
#include "content/city/CityBuilder.h"
#include "content/MeshPart.h"
#include "content/scenes/CityPlaces.h"
#include "core/Toolbox.h"
#include "flow/CommonMethods.h"
#include "flow/LevelCountdown.h"
#include "flow/LevelData.h"
#include "flow/LevelHandler.h"
#include "platform/object/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"

namespace velmora::content {
namespace {

// Each level starts at one of the city's free-roam starts.
constexpr int kDriveStart = 0, kWalkStart = 1, kClockStart = 3;

const city::SpawnPoint* Start(const city::CityLayout& layout, int index) {
  if (layout.spawns.empty()) return nullptr;
  return &layout.spawns[size_t(index) % layout.spawns.size()];
}

SceneObject* SpawnPoint(SceneObject& root, const city::SpawnPoint& start) {
  SceneObject* p = root.CreateChild("PlayerSpawnPoint");
  p->SetLocalPosition(start.position + Vec3(0.f, 0.05f, 0.f));
  p->SetLocalEulerAngles({0.f, start.heading, 0.f});
  root.GetBehaviour<LevelHandler>()->playerSpawnPoint = p;
  return p;
}

/// A glowing ring on the road with a beam: what the player drives or walks into. Its trigger
/// volume raises the returned trigger's events when the player enters.
EventTriggerSystem* Goal(SceneObject& root, const char* name, const Vec3& at, float radius,
                         uint32_t colour) {
  SceneObject* goal = root.CreateChild(name);
  goal->SetLocalPosition(at);
  const Vec4 c = Rgba(colour);
  auto ring = Material::Create(std::string(name) + "Ring", c);
  ring->emissive = Vec3(c) * 0.9f;
  auto beam = Material::Create(std::string(name) + "Beam", Vec4(Vec3(c), 0.28f), BlendMode::AlphaBlend);
  beam->emissive = Vec3(c) * 0.6f;
  beam->doubleSided = true;
  AddMeshPart(goal, "Ring", primitives::Cylinder(radius, 0.06f, 32), ring, {0.f, 0.03f, 0.f});
  AddMeshPart(goal, "Beam", primitives::Cylinder(radius * 0.92f, 6.f, 32), beam, {0.f, 3.f, 0.f});
  auto* light = goal->CreateChild("Glow")->AddBehaviour<Light>();
  light->type = LightType::Point;
  light->color = Vec3(c);
  light->intensity = 2.f;
  light->range = radius * 3.f;
  light->sceneObject()->SetLocalPosition({0.f, 1.5f, 0.f});
  auto* volume = goal->AddBehaviour<BoxCollider>();
  volume->SetIsTrigger(true);
  volume->SetSize({radius * 1.6f, 3.f, radius * 1.6f});
  volume->SetCenter({0.f, 1.5f, 0.f});
  auto* trigger = goal->AddBehaviour<EventTriggerSystem>();
  trigger->type = EventTriggerSystem::Type::ON_TRIGGER_ENTER;
  trigger->eventTriggerDelay = 0.f;
  trigger->triggerObjTag = "Player";
  return trigger;
}

/// Shows objective `index` as the level starts.
void ObjectiveOnStart(SceneObject& root, CommonMethods* events, int index) {
  auto* start = root.CreateChild("ObjectiveOnStart")->AddBehaviour<EventTriggerSystem>();
  start->type = EventTriggerSystem::Type::ON_START;
  start->eventTriggerDelay = 0.f;
  start->disbaleObjOnAction = false;
  Ref<CommonMethods> ops = events;
  start->eventsToTrigger.Add([ops, index] {
    if (CommonMethods* m = ops.Get()) m->SetLevelObjective(index);
  });
}

CommonMethods* Root(SceneObject& root) {
  root.AddBehaviour<LevelHandler>();
  return root.AddBehaviour<CommonMethods>();
}

std::shared_ptr<const city::CityLayout> LayoutFor(const char* level) {
  auto layout = SharedCityLayout();
  if (!layout || layout->spawns.empty())
    Log::Error("Levels: '", level, "' needs the city layout's starts; the level stays empty");
  return layout && !layout->spawns.empty() ? layout : nullptr;
}

// Level 0: drive up the avenue to the green ring.
void BuildDriveToThePlace(SceneObject& root) {
  CommonMethods* events = Root(root);
  auto layout = LayoutFor("drive to the place");
  if (!layout) return;
  const city::SpawnPoint& start = *Start(*layout, kDriveStart);
  SpawnPoint(root, start);
  ObjectiveOnStart(root, events, 0);
  EventTriggerSystem* goal = Goal(root, "Goal", AlongRoad(*layout, start, 90.f), 4.f, 0x3DDC6AFFu);
  goal->eventsToTrigger.Add(events, &CommonMethods::LevelComplete);
}

// Level 1: park in the yellow bay, step out and walk to the café's door.
void BuildParkAndWalk(SceneObject& root) {
  CommonMethods* events = Root(root);
  auto layout = LayoutFor("park and walk");
  if (!layout) return;
  const city::SpawnPoint& start = *Start(*layout, kWalkStart);
  SpawnPoint(root, start);
  ObjectiveOnStart(root, events, 0);
  const Vec3 bayAt = AlongRoad(*layout, start, 40.f);
  const city::PickupPoint* pavement = NearestPickup(*layout, bayAt);
  const Vec3 kerbAt = pavement ? pavement->position : bayAt;
  const float facing = pavement ? pavement->facing : start.heading + 90.f;
  // Away from the road, towards the houses; and along the pavement.
  const Vec3 back = -HeadingDirection(facing);
  const Vec3 along = HeadingDirection(facing + 90.f);
  SceneObject* kerb = root.CreateChild("StepOutPoint");
  kerb->SetLocalPosition(kerbAt + Vec3(0.f, 0.1f, 0.f));
  kerb->SetLocalEulerAngles({0.f, facing + 180.f, 0.f});
  // The café's door at the back of the pavement, lit so it reads at night.
  const Vec3 doorAt = kerbAt + back * 2.2f + along * 4.f;
  SceneObject* door = root.CreateChild("CafeDoor");
  door->SetLocalPosition(doorAt);
  door->SetLocalEulerAngles({0.f, facing + 90.f, 0.f});
  auto wood = Material::Create("CafeDoor", Rgba(0x7A4A26FFu));
  auto lamp = Material::Create("CafeLamp", Rgba(0xFFD98AFFu));
  lamp->emissive = Vec3(1.2f, 0.9f, 0.5f);
  AddMeshPart(door, "Door", primitives::Box(Vec3(1.f)), wood, {0.f, 1.1f, 0.f}, {0.12f, 2.2f, 1.3f});
  AddMeshPart(door, "Lamp", primitives::Box(Vec3(1.f)), lamp, {-0.1f, 2.6f, 0.f}, {0.2f, 0.2f, 0.6f});
  auto* doorLight = door->CreateChild("Light")->AddBehaviour<Light>();
  doorLight->type = LightType::Point;
  doorLight->color = Vec3(1.f, 0.85f, 0.6f);
  doorLight->intensity = 2.5f;
  doorLight->range = 7.f;
  doorLight->sceneObject()->SetLocalPosition({-1.f, 2.5f, 0.f});

  EventTriggerSystem* walkTo = Goal(root, "DoorGoal", doorAt - back * 1.1f, 1.2f, 0xFFD24AFFu);
  walkTo->eventsToTrigger.Add(events, &CommonMethods::LevelComplete);
  SceneObject* doorGoal = walkTo->sceneObject();
  doorGoal->SetActive(false);  // only once the player walks

  EventTriggerSystem* bay = Goal(root, "ParkingBay", bayAt, 3.f, 0xFFD24AFFu);
  Ref<CommonMethods> ops = events;
  Ref<SceneObject> kerbRef = kerb, doorRef = doorGoal;
  bay->eventsToTrigger.Add([ops, kerbRef, doorRef] {
    CommonMethods* m = ops.Get();
    if (!m) return;
    m->EnableCharacterMode(kerbRef.Get());
    m->SetLevelObjective(1);
    if (SceneObject* d = doorRef.Get()) d->SetActive(true);
  });
}

// Level 2: a station some 260 m away before the clock runs out.
void BuildBeatTheClock(SceneObject& root) {
  CommonMethods* events = Root(root);
  auto layout = LayoutFor("beat the clock");
  if (!layout) return;
  const city::SpawnPoint& start = *Start(*layout, kClockStart);
  SpawnPoint(root, start);
  auto* clock = root.CreateChild("Clock")->AddBehaviour<LevelCountdown>();
  clock->seconds = 60.f;
  clock->objectiveIndex = 0;
  clock->onTimeUp.Add([] {
    if (GameplayScript* game = Toolbox::GameplayScript()) game->LevelFailHandling();
  });
  const city::Destination* station = DestinationAbout(*layout, start.position, 260.f);
  EventTriggerSystem* goal =
      Goal(root, "Station", station ? station->position : start.position, 4.f, 0x4AA8FFFFu);
  goal->eventsToTrigger.Add(events, &CommonMethods::LevelComplete);
}

}  // namespace

void RegisterLevels() {
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 0), BuildDriveToThePlace);
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 1), BuildParkAndWalk);
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 2), BuildBeatTheClock);
}

}  // namespace velmora::content
