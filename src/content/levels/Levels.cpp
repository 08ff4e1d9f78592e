/*
 * Builds three short missions from the shared city layout and registers each as a level template.
 * A builder first puts the level's behaviours on the root, then takes a start from the layout,
 * places the spawn point and adds goal rings along the streets. The missions run on events:
 * entering a ring or running out of time calls into CommonMethods or GameplayScript. Root has to
 * come before SpawnPoint, and a layout without starts leaves a level with just its root
 * behaviours.
 */
#include "content/levels/Levels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "behaviours/EventTriggerSystem.h"
#include "content/city/CityBuilder.h"
#include "content/MeshPart.h"
#include "content/city/CityLayoutCheck.h"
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

// The index wraps, so a small layout still serves every level: with three starts, index 3 gives
// start 0. The pointer refers into the layout, so the caller must keep the layout alive while
// using it.
const city::SpawnPoint* Start(const city::CityLayout& layout, int index) {
  if (layout.spawns.empty()) return nullptr;
  return &layout.spawns[size_t(index) % layout.spawns.size()];
}

// Needs the LevelHandler that Root adds, as it is used here without a check. The point is raised
// 0.05 above the start.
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
  // The beam takes only the red, green and blue of the colour; its opacity is fixed at 0.28
  // whatever alpha was passed in.
  auto beam = Material::Create(std::string(name) + "Beam", Vec4(Vec3(c), 0.28f), BlendMode::AlphaBlend);
  beam->emissive = Vec3(c) * 0.6f;
  beam->doubleSided = true;
  AddMeshPart(goal, "Ring", primitives::Cylinder(radius, 0.06f, 32), ring, {0.f, 0.03f, 0.f});
  // The offset is half the height, 3 for 6, just as the ring uses 0.03 for 0.06, so both stand on
  // the goal's own position.
  AddMeshPart(goal, "Beam", primitives::Cylinder(radius * 0.92f, 6.f, 32), beam, {0.f, 3.f, 0.f});
  auto* light = goal->CreateChild("Glow")->AddBehaviour<Light>();
  light->type = LightType::Point;
  light->color = Vec3(c);
  light->intensity = 2.f;
  light->range = radius * 3.f;
  light->sceneObject()->SetLocalPosition({0.f, 1.5f, 0.f});
  auto* volume = goal->AddBehaviour<BoxCollider>();
  volume->SetIsTrigger(true);
  // A square inside the ring's edges: radius 4 gives sides of 6.4, so the player must come within
  // 3.2 of the centre along each axis, not merely touch the rim.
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
  // The callback can run long after the build, so it holds a Ref and checks it instead of keeping
  // the raw pointer.
  Ref<CommonMethods> ops = events;
  start->eventsToTrigger.Add([ops, index] {
    if (CommonMethods* m = ops.Get()) m->SetLevelObjective(index);
  });
}

// Runs before the layout is checked, so even a level that stays empty has its handler and event
// operations.
CommonMethods* Root(SceneObject& root) {
  root.AddBehaviour<LevelHandler>();
  return root.AddBehaviour<CommonMethods>();
}

// A non-null result has at least one start, which is why the builders can dereference Start's
// result directly.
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
  // The bay stays on the start's own street, clear of the junction ahead.
  const city::RoadEdge& road = layout->edges[size_t(start.edge) % layout->edges.size()];
  // t0 is how far along the street the start lies, from 0 at one end to 1 at the other.
  float t0 = 0.f;
  city::DistanceToEdge(*layout, road.id, start.position, &t0);
  const float length = glm::length(layout->EdgePoint(road.id, 1.f) - layout->EdgePoint(road.id, 0.f));
  const bool forward = glm::dot(layout->EdgeDirection(road.id), HeadingDirection(start.heading)) > 0.f;
  // Distance left in the direction the start faces, less 18 for the junction. On a street 100 long
  // with t0 at 0.25, facing forward leaves 75 - 18 = 57 and puts the bay 34.2 ahead; facing back
  // leaves 7, and 4.2 is raised to the minimum of 8.
  const float left = (forward ? 1.f - t0 : t0) * length - 18.f;
  const Vec3 bayAt = AlongRoad(*layout, start, std::clamp(left * 0.6f, 8.f, 40.f));
  // The pavement beside the bay, on the bay's side of the road, and the café at its back.
  float t = 0.f;
  // Measured again for the bay, since t0 belongs to the start.
  city::DistanceToEdge(*layout, road.id, bayAt, &t);
  const Vec3 centre = layout->EdgePoint(road.id, t);
  Vec3 side(bayAt.x - centre.x, 0.f, bayAt.z - centre.z);
  // A bay almost on the centre line gives no usable side, and normalizing a zero vector would
  // yield invalid numbers, so the side then comes from the start's heading turned by 90 degrees.
  side = glm::length(side) > 0.1f ? glm::normalize(side) : HeadingDirection(start.heading + 90.f);
  const Vec3 ahead = HeadingDirection(start.heading);
  // Both points below are measured from the centre line. With a road 10 wide and a sidewalk of 3,
  // the walker stands at 5 + 1.2 = 6.2 and the door at 5 + 3 - 0.05 = 7.95, 4 further along the
  // street.
  const float kerbTop = layout->kerbHeight;
  const Vec3 kerbAt =
      centre + side * (road.width * 0.5f + road.sidewalk * 0.4f) + Vec3(0.f, kerbTop + 0.1f, 0.f);
  // The door faces the road (its lamp side); the slab stands at the back of the pavement.
  const Vec3 doorAt = centre + side * (road.width * 0.5f + road.sidewalk - 0.05f) + ahead * 4.f +
                      Vec3(0.f, kerbTop, 0.f);
  // The walker steps out facing the door.
  SceneObject* kerb = root.CreateChild("StepOutPoint");
  kerb->SetLocalPosition(kerbAt);
  const Vec3 toDoor = doorAt - kerbAt;
  // With x before z, atan2 gives 0 degrees along +Z and 90 along +X, which is the yaw the object
  // needs.
  kerb->SetLocalEulerAngles({0.f, std::atan2(toDoor.x, toDoor.z) * 180.f / math::kPi, 0.f});
  const float sideHeading = std::atan2(side.x, side.z) * 180.f / math::kPi;
  SceneObject* door = root.CreateChild("CafeDoor");
  door->SetLocalPosition(doorAt);
  // The quarter turn points the door's local +X away from the road, so the lamp and light, placed
  // at negative x, end up on the road side.
  door->SetLocalEulerAngles({0.f, sideHeading - 90.f, 0.f});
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

  // Built before the bay because the bay's callback has to switch it on. It stands 0.9 in front of
  // the door, towards the road.
  EventTriggerSystem* walkTo = Goal(root, "DoorGoal", doorAt - side * 0.9f, 1.2f, 0xFFD24AFFu);
  walkTo->eventsToTrigger.Add(events, &CommonMethods::LevelComplete);
  SceneObject* doorGoal = walkTo->sceneObject();
  doorGoal->SetActive(false);  // only once the player walks

  EventTriggerSystem* bay = Goal(root, "ParkingBay", bayAt, 3.f, 0xFFD24AFFu);
  Ref<CommonMethods> ops = events;
  // Held as Refs for the same reason as the event operations: the objects may be gone when the
  // player reaches the bay.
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
  // 60 seconds for about 260 m asks for an average of roughly 4.3 m/s over that distance.
  clock->seconds = 60.f;
  clock->objectiveIndex = 0;
  // Captures nothing and looks the gameplay script up when time runs out; if there is none,
  // nothing happens.
  clock->onTimeUp.Add([] {
    if (GameplayScript* game = Toolbox::GameplayScript()) game->LevelFailHandling();
  });
  // May find no destination, in which case the ring is placed at the start position.
  const city::Destination* station = DestinationAbout(*layout, start.position, 260.f);
  EventTriggerSystem* goal =
      Goal(root, "Station", station ? station->position : start.position, 4.f, 0x4AA8FFFFu);
  goal->eventsToTrigger.Add(events, &CommonMethods::LevelComplete);
}

}  // namespace

void RegisterLevels() {
  // The number in each path is the level number used in the comments above, and this is where it
  // is tied to a builder.
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 0), BuildDriveToThePlace);
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 1), BuildParkAndWalk);
  Resources::RegisterTemplate(LevelTemplatePath(Mode::LEVELS, 2), BuildBeatTheClock);
}

}  // namespace velmora::content
