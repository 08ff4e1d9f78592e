/*
 * Builds a street scene to drive in and runs its keys and HUD. BuildDriveDemo lays out the street,
 * its colliders and loose props, spawns a car and an inactive walker, and hands them to one
 * DriveDemo behaviour. Attach ties that behaviour to the current car; it runs at Start and again
 * after SwitchVehicle, because sounds, crash events and the reset rule belong to the car and go
 * with it. onFoot_ says whether the car or the walker has the controls and the camera. Update
 * handles the keys first, then a fall off the map, then the HUD texts.
 */
#include "demos/DriveDemo.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cameras/CameraManager.h"
#include "content/models/VehicleLights.h"
#include "content/players/Players.h"
#include "content/players/VehicleSound.h"
#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "content/cameras/CameraRig.h"
#include "demos/RenderDemo.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {

namespace {

constexpr int kRate = 48000;

// The street's boxes are unit boxes scaled to size, so a unit collider fits them. The road and
// grass are thin slabs the wheel rays miss now and then; one thick ground box stands for both.
void AddStaticColliders(SceneObject* street) {
  int count = 0;
  // Pieces are picked by object name among the street's direct children, so these names must match
  // the ones BuildStreet gives. A single renamed kind loses its colliders silently; the warning
  // below comes only when none matched.
  for (auto& child : street->children()) {
    SceneObject* o = child.get();
    if (o->name == "Curb" || o->name == "Sidewalk" || o->name == "Building") {
      o->AddBehaviour<BoxCollider>();
      ++count;
    }
  }
  if (count == 0) Log::Warning("Drive demo: the street has nothing to collide with");
}

// Lamp posts and tree trunks stop the car; crowns and lamp arms are above it.
void AddPropColliders(SceneObject* props) {
  for (auto& child : props->children()) {
    SceneObject* o = child.get();
    const bool lamp = o->name == "StreetLamp";
    if (!lamp && o->name != "Tree") continue;
    auto* box = o->AddBehaviour<BoxCollider>();
    // The centre sits at half the height, so each box stands on the prop's origin: 5.2 m gives 2.6
    // for a lamp, 1.6 m gives 0.8 for a trunk.
    box->SetSize(lamp ? Vec3(0.2f, 5.2f, 0.2f) : Vec3(0.36f, 1.6f, 0.36f));
    box->SetCenter(lamp ? Vec3(0.f, 2.6f, 0.f) : Vec3(0.f, 0.8f, 0.f));
  }
}

// The size goes to the collider and not to the object's scale, so meshes added under the box, such
// as the barrier's blocks, are not stretched. There is no RigidBody, so the box stays put when
// hit. The position is the box's centre.
SceneObject* StaticBox(Scene& scene, const char* name, const Vec3& pos, const Vec3& size) {
  SceneObject* o = scene.CreateObject(name);
  o->SetPosition(pos);
  o->AddBehaviour<BoxCollider>()->SetSize(size);
  return o;
}

// Striped barriers across both ends of the street, and an invisible fence round the ground.
void BuildBounds(Scene& scene) {
  const MaterialRef red = Material::Create("BarrierRed", Rgba(0xC8281EFFu));
  const MaterialRef white = Material::Create("BarrierWhite", Rgba(0xF2F0EAFFu));
  const MeshRef block = primitives::Box({2.f, 1.f, 0.5f});
  for (float z : {-26.f, 226.f}) {
    SceneObject* barrier = StaticBox(scene, "Barrier", {0.f, 0.5f, z}, {23.f, 1.f, 0.5f});
    // Eleven 2 m blocks centred from x = -10 to 10 cover 22 m, with red at both ends because the
    // even ones are red. The 23 m collider reaches half a metre past them on each side.
    for (int i = 0; i < 11; ++i)
      AddMesh(barrier, "Block", block, i % 2 ? white : red, {-10.f + 2.f * float(i), 0.f, 0.f});
  }
  // Two metres thick and centred at y = -1, so its top lies at y = 0. It spans x from -100 to 100
  // and z from -30 to 230. The fences are centred half a metre outside those edges, which puts
  // their inner faces exactly on them, and their extra 2 m of length closes the corners. A change
  // of the ground's size has to be carried over to all four.
  StaticBox(scene, "GroundCollider", {0.f, -1.f, 100.f}, {200.f, 2.f, 260.f});
  StaticBox(scene, "Fence", {-100.5f, 2.f, 100.f}, {1.f, 4.f, 262.f});
  StaticBox(scene, "Fence", {100.5f, 2.f, 100.f}, {1.f, 4.f, 262.f});
  StaticBox(scene, "Fence", {0.f, 2.f, -30.5f}, {202.f, 4.f, 1.f});
  StaticBox(scene, "Fence", {0.f, 2.f, 230.5f}, {202.f, 4.f, 1.f});
}

// Traffic cones in a slalom on the left lane and a stack of crates further on, all dynamic.
void BuildProps(Scene& scene) {
  const MaterialRef orange = Material::Create("Cone", Rgba(0xF06A14FFu));
  const MaterialRef stripe = Material::Create("ConeStripe", Rgba(0xF4F4F0FFu));
  const MaterialRef wood = Material::Create("Crate", Rgba(0xA8793FFFu));
  const MeshRef coneMesh = primitives::Cone(0.22f, 0.62f, 12);
  const MeshRef baseMesh = primitives::Box({0.5f, 0.05f, 0.5f});
  const MeshRef bandMesh = primitives::Cylinder(0.13f, 0.08f, 12);
  const MeshRef crateMesh = primitives::RoundedBox(Vec3(1.f), 0.04f, 1);
  for (int i = 0; i < 7; ++i) {
    SceneObject* cone = scene.CreateObject("TrafficCone");
    // Even cones stand at x = -4 and odd ones at -1.5, every 7 m from z = 18 to z = 60.
    cone->SetPosition({i % 2 ? -1.5f : -4.f, 0.f, 18.f + 7.f * float(i)});
    AddMesh(cone, "Base", baseMesh, orange, {0.f, 0.025f, 0.f});
    AddMesh(cone, "Body", coneMesh, orange, {0.f, 0.36f, 0.f});
    AddMesh(cone, "Band", bandMesh, stripe, {0.f, 0.42f, 0.f});
    auto* rb = cone->AddBehaviour<RigidBody>();
    rb->SetMass(4.f);
    // Kept low, at 0.15 m on a cone over 0.6 m tall, so that a light knock rocks the cone instead
    // of tipping it over.
    rb->SetCenterOfMass({0.f, 0.15f, 0.f});
    auto* base = cone->AddBehaviour<BoxCollider>();
    base->SetSize({0.5f, 0.05f, 0.5f});
    base->SetCenter({0.f, 0.025f, 0.f});
    // A second, narrow box above the wide base: 0.6 m tall round 0.35 m, it starts at the base's
    // top at 0.05 m. One box as wide as the base would be hit well away from the visible cone.
    auto* body = cone->AddBehaviour<BoxCollider>();
    body->SetSize({0.26f, 0.6f, 0.26f});
    body->SetCenter({0.f, 0.35f, 0.f});
  }
  // Three crates, then two, then one. The layers are 1 m apart, the crates' own height, so each
  // crate rests on the layer below without overlapping it. Neighbours in a layer are 1.1 m apart,
  // which leaves a small gap between them.
  const Vec3 stack[] = {{-3.6f, 0.5f, 80.f},  {-2.5f, 0.5f, 80.3f}, {-4.7f, 0.5f, 79.8f},
                        {-3.1f, 1.5f, 80.1f}, {-4.2f, 1.5f, 80.f},  {-3.6f, 2.5f, 80.f}};
  for (const Vec3& pos : stack) {
    SceneObject* crate = scene.CreateObject("Crate");
    crate->SetPosition(pos);
    AddMesh(crate, "Mesh", crateMesh, wood, Vec3(0.f));
    crate->AddBehaviour<BoxCollider>();
    crate->AddBehaviour<RigidBody>()->SetMass(25.f);
  }
}

}  // namespace

namespace {

// Drops the sign, so reversing reads as a plain speed: -12.6 shows as "13 km/h".
std::string SpeedText(float kmh) {
  return std::to_string(std::lround(std::fabs(kmh))) + " km/h";
}

std::string GearText(const CarController& car) {
  return car.reversing() ? "Gear R" : "Gear " + std::to_string(car.gear());
}

}  // namespace

// Registers the player templates itself before loading one, so a caller needs no setup. The
// heading becomes a turn about the vertical axis alone. Returns null when the template can't be
// loaded or the new object has no CarController; SwitchVehicle relies on that to keep the old car.
CarController* SpawnPlayerVehicle(int index, const Vec3& at, float heading) {
  content::RegisterPlayers();
  TemplateRef t = Resources::LoadTemplate(PlayerTemplatePath(PlayerType::Vehicle, index));
  SceneObject* o = t ? t->Instantiate(at, math::Euler(0.f, heading, 0.f)) : nullptr;
  return o ? o->GetBehaviour<CarController>() : nullptr;
}

// --- DriveDemo

void DriveDemo::Start() { Attach(); }

// Wires the demo to the car it drives now: crash count, sounds, camera, reset onto the street.
void DriveDemo::Attach() {
  // Runs once for each car: from Start for the first and from SwitchVehicle for the ones after it.
  // crashes_ is kept in the demo and not in the car, so the count carries on through a swap.
  CarController* c = car.Get();
  if (!c) return;
  c->onCrash.Add(this, &DriveDemo::OnCrash);
  if (auto* sound = c->sceneObject()->GetBehaviour<content::VehicleSound>()) {
    engine = sound->engine;
    crashSource = sound->crash;
  }
  if (street_) {
    // The callback holds its own shared pointer to the graph and not the demo, so the graph lives
    // as long as the car may ask for it. With no lane found it returns nullopt, and no pose is
    // offered.
    auto street = street_;
    c->resetPlacement = [street](const Vec3& at, const Vec3& forward) -> std::optional<CarResetPose> {
      const nav::LanePose lane = street->NearestLane(at, &forward);
      if (!lane.found) return std::nullopt;
      return CarResetPose{lane.position, lane.forward};
    };
  }
  // SetNight reaches only the car of the moment, so a car swapped in at night gets its headlights
  // here.
  if (auto* lights = c->sceneObject()->GetBehaviour<content::VehicleLights>()) lights->SetHeadlights(night_);
  if (CameraManager* m = cameras.Get(); m && !onFoot_) m->SetCamera(PlayerType::Vehicle, c->sceneObject());
}

// Spawns the new car before destroying the old one, so a failed spawn leaves the demo with the car
// it had. Refused on foot, as the camera and the controls are then with the walker.
bool DriveDemo::SwitchVehicle(int index) {
  CarController* old = car.Get();
  if (!old || onFoot_) return false;
  SceneObject* o = old->sceneObject();
  // Only the position, raised by 0.1 m, and the heading are taken over. Pitch and roll are
  // dropped, so a car lying on its side is replaced by one standing level.
  const Vec3 at = o->position() + Vec3(0.f, 0.1f, 0.f);
  const float heading = o->eulerAngles().y;
  const bool hazards = old->hazardOn();
  CarController* next = SpawnPlayerVehicle(index, at, heading);
  if (!next) return false;
  World::Current()->Destroy(o);
  vehicleIndex_ = index;
  // Must be set before Attach, which wires up whatever car this refers to.
  car = next;
  // The call flips the state, so this counts on a new car starting with its hazards off.
  if (hazards) next->ToggleHazardIndicators();
  Attach();
  return true;
}

// Keeps the choice in night_ for cars attached later, then changes the street's look and the
// current car's headlights.
void DriveDemo::SetNight(bool on) {
  night_ = on;
  if (pieces_) ApplyLook(*pieces_, on ? DemoLook::Night : DemoLook::Day);
  if (CarController* c = car.Get())
    if (auto* lights = c->sceneObject()->GetBehaviour<content::VehicleLights>()) lights->SetHeadlights(on);
}

// Counts each crash event as one, whatever its strength.
void DriveDemo::OnCrash(float) { ++crashes_; }

// One call for both directions, chosen by onFoot_. The refusals come before any change, so a false
// return leaves car, walker and camera as they were.
bool DriveDemo::ToggleOnFoot() {
  CarController* c = car.Get();
  SceneObject* w = walker.Get();
  CameraManager* m = cameras.Get();
  if (!c || !w || !m) return false;
  SceneObject* carObj = c->sceneObject();
  if (!onFoot_) {
    if (c->speed() > 5.f) return false;  // stop first
    // Out on the driver's side, facing the way the car faces.
    Vec3 side = carObj->right();
    // Flattened before it is normalised, so the walker lands a full 2.2 m to the left even when
    // the car leans. A car at (3, 0.05, 0) with its right along +x puts the walker at (0.8, 0.25,
    // 0).
    side.y = 0.f;
    const Vec3 at = carObj->position() - math::Normalized(side) * 2.2f + Vec3(0.f, 0.2f, 0.f);
    w->SetPositionAndRotation(at, math::Euler(0.f, carObj->eulerAngles().y, 0.f));
    w->SetActive(true);
    // Without this the keys that move the walker would drive the car as well.
    c->canControl = false;
    onFoot_ = true;
    m->SetCamera(PlayerType::Character, w);
    return true;
  }
  // Measured between the two objects' origins. Getting out leaves them about 2.2 m apart, so C
  // works again at once.
  if (math::Distance(w->position(), carObj->position()) > 4.f) return false;
  w->SetActive(false);
  c->canControl = true;
  onFoot_ = false;
  m->SetCamera(PlayerType::Vehicle, carObj);
  return true;
}

// Moves the car to the start first and then calls DirectResetCar, so the reset runs at the new
// pose. The R key goes through ResetCar instead, which can ask for a lane by way of
// resetPlacement.
void DriveDemo::Respawn() {
  CarController* c = car.Get();
  if (!c) return;
  SceneObject* o = c->sceneObject();
  o->SetPositionAndRotation(spawn, math::Identity());
  c->DirectResetCar();
}

void DriveDemo::Update() {
  CarController* c = car.Get();
  if (!c) return;
  const bool pad = Input::gamepadCount() > 0;
  if (Input::GetKeyDown(Key::H) || (pad && Input::GetGamepadButtonDown(0, GamepadButton::Y))) {
    c->ToggleHazardIndicators();
    Log::Info("Drive demo: hazards ", c->hazardOn() ? "on" : "off");
  }
  if (Input::GetKeyDown(Key::R) || (pad && Input::GetGamepadButtonDown(0, GamepadButton::B))) {
    c->ResetCar();
    Log::Info("Drive demo: car reset");
  }
  if (Input::GetKeyDown(Key::C) || (pad && Input::GetGamepadButtonDown(0, GamepadButton::X))) {
    // Remembered because the message for a refusal depends on what was tried: getting in or
    // getting out.
    const bool was = onFoot_;
    if (ToggleOnFoot())
      Log::Info("Drive demo: ", onFoot_ ? "on foot" : "back in the car");
    else
      Log::Info("Drive demo: ", was ? "walk up to the car to get in" : "stop to get out");
  }
  if (Input::GetKeyDown(Key::V) || (pad && Input::GetGamepadButtonDown(0, GamepadButton::RightShoulder)))
    if (CameraManager* m = cameras.Get()) m->CycleVehicleView();
  if (Input::GetKeyDown(Key::K))
    if (CameraManager* m = cameras.Get()) m->Shake(0.6f, 0.35f);
  if (Input::GetKeyDown(Key::T)) {
    // Wraps from the last vehicle to 0. vehicleIndex_ changes only when a swap succeeds, so after
    // a refusal the next T tries the same vehicle again.
    const int next = (vehicleIndex_ + 1) % content::kPlayerVehicleCount;
    if (SwitchVehicle(next))
      Log::Info("Drive demo: ", content::PlayerVehicleName(next));
    else
      Log::Info("Drive demo: get back in to change the taxi");
    // The swap destroyed the car that c pointed to, and the code below still uses c, so it is read
    // again.
    c = car.Get();
    if (!c) return;
  }
  if (Input::GetKeyDown(Key::N)) {
    SetNight(!night_);
    Log::Info("Drive demo: ", night_ ? "night" : "day");
  }
  // Off the map (through a gap and over the edge): back to the start.
  if (c->sceneObject()->position().y < -20.f) {
    // The ground box reaches down to y = -2, so a car still resting on it is far from this limit.
    Log::Warning("Drive demo: the car fell off the map; back to the start");
    Respawn();
  }
  if (Text* t = speedLabel.Get()) t->text = SpeedText(c->speed());
  if (Text* t = gearLabel.Get()) t->text = GearText(*c);
  if (Text* t = statusLabel.Get()) {
    // Built from nothing every frame, so a word disappears as soon as its state ends.
    std::string status;
    if (c->input().handbrake > 0.f) status += "<color=#FF6A5A>HANDBRAKE</color>  ";
    if (c->hazardOn()) status += "<color=#FFB43C>HAZARDS</color>";
    t->text = status;
  }
}

void BuildDriveDemo(SceneBuild& build) {
  Scene& scene = build.scene();
  // Shared with the demo, because SetNight changes the look of these pieces long after this
  // function has returned.
  auto pieces = std::make_shared<DemoPieces>();
  DemoPieces& p = *pieces;
  MakeStreetParts(scene, p);
  BuildStreet(scene, p);
  // The street and the props must be built by now, as both collider helpers walk through their
  // children.
  AddStaticColliders(p.street.Get());
  AddPropColliders(p.props.Get());
  BuildBounds(scene);
  BuildProps(scene);
  const Vec3 spawn(3.f, 0.05f, 0.f);
  CarController* car = SpawnPlayerVehicle(0, spawn, 0.f);
  // The street as a one-road graph (two 5.6 m lanes, the barriers' length less a car), so R
  // puts the car back on the nearest lane, facing the way it runs; the game answers the same
  // question from its city's road graph.
  auto street = std::make_shared<nav::RoadGraph>();
  // The nodes lie 4 m inside the barriers at z = -26 and 226, which keeps a car placed at the
  // road's end clear of them. One lane each way shares the 11.2 m.
  street->AddEdge({street->AddNode({0.f, 0.f, -22.f}), street->AddNode({0.f, 0.f, 222.f}), 1, 1, 11.2f});

  content::CameraRigDef rigDef;
  rigDef.farClipPlane = 400.f;
  CameraManager* cameras = content::BuildCameraRig(scene, rigDef);
  TemplateRef walkerTemplate = Resources::LoadTemplate(PlayerTemplatePath(PlayerType::Character, 0));
  SceneObject* walker = walkerTemplate ? walkerTemplate->Instantiate(spawn + Vec3(-2.f, 0.2f, 0.f), math::Identity())
                                       : nullptr;
  // Waits inactive until C is pressed. ToggleOnFoot sets its position each time, so the place
  // given here is only a first one.
  if (walker) walker->SetActive(false);

  SceneObject* root = scene.CreateObject("DriveDemo");
  auto* demo = root->AddBehaviour<DriveDemo>();
  demo->pieces_ = pieces;
  demo->street_ = street;
  demo->car = car;
  demo->walker = walker;
  demo->cameras = cameras;
  demo->spawn = spawn;
  // Comes after pieces_ and car are set, since SetNight skips whichever of them is missing.
  demo->SetNight(false);

  // HUD: speed and gear bottom right, state above them, the keys along the top.
  Canvas* canvas = ui::CreateCanvas("HUD");
  SceneObject* hud = canvas->sceneObject();
  Image* panel =
      ui::CreateImage(hud, "SpeedPanel", {Vec2(1.f, 0.f), Vec2(-220.f, 110.f), Vec2(380.f, 170.f)},
                      Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.7f));
  // Takes no pointer hits, so the HUD does not catch a drag meant for the walking camera.
  panel->raycastTarget = false;
  demo->speedLabel = ui::CreateText(panel->sceneObject(), "Speed",
                                    {Vec2(0.5f, 1.f), Vec2(0.f, -55.f), Vec2(350.f, 90.f)},
                                    SpeedText(0.f), 72, Text::Anchor::MiddleCenter);
  demo->gearLabel = ui::CreateText(
      panel->sceneObject(), "Gear", {Vec2(0.5f, 0.f), Vec2(0.f, 38.f), Vec2(350.f, 50.f)},
      GearText(*car), 36, Text::Anchor::MiddleCenter, Vec4(1.f, 0.84f, 0.3f, 1.f));
  // The speed panel covers 25 to 195 above the bottom edge and this text 200 to 250, so they stay
  // apart.
  demo->statusLabel =
      ui::CreateText(hud, "Status", {Vec2(1.f, 0.f), Vec2(-220.f, 225.f), Vec2(400.f, 50.f)}, "",
                     30, Text::Anchor::MiddleCenter);
  // Across the top with a margin at every width; the keys' text shrinks to fit a 4:3 screen.
  Image* strip =
      ui::CreateImage(hud, "HelpStrip", {}, Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.6f));
  strip->rectTransform()->StretchAcross(1.f, -32.f, 56.f, 20.f, 20.f);
  strip->raycastTarget = false;
  Text* keys = ui::CreateText(
      strip->sceneObject(), "Help", {},
      "<color=#FFD24A>W/S</color> or arrows drive and brake   <color=#FFD24A>A/D</color> steer   "
      "<color=#FFD24A>Space</color> handbrake   <color=#FFD24A>H</color> hazards   "
      "<color=#FFD24A>R</color> reset   <color=#FFD24A>N</color> night   <color=#FFD24A>T</color> taxi   "
      "<color=#FFD24A>C</color> walk   <color=#FFD24A>V</color> view   <color=#FFD24A>K</color> shake",
      28, Text::Anchor::MiddleCenter);
  keys->rectTransform()->Stretch(10.f, 3.f, 10.f, 3.f);
}

}  // namespace velmora::demos
