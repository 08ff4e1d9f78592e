#include "demos/DriveDemo.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cameras/CameraManager.h"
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
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/Time.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::demos {

namespace {

constexpr int kRate = 48000;

// The street's boxes are unit boxes scaled to size, so a unit collider fits them. The road and
// grass are thin slabs the wheel rays miss now and then; one thick ground box stands for both.
void AddStaticColliders(SceneObject* street) {
  int count = 0;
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
    box->SetSize(lamp ? Vec3(0.2f, 5.2f, 0.2f) : Vec3(0.36f, 1.6f, 0.36f));
    box->SetCenter(lamp ? Vec3(0.f, 2.6f, 0.f) : Vec3(0.f, 0.8f, 0.f));
  }
}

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
    for (int i = 0; i < 11; ++i)
      AddMesh(barrier, "Block", block, i % 2 ? white : red, {-10.f + 2.f * float(i), 0.f, 0.f});
  }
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
    cone->SetPosition({i % 2 ? -1.5f : -4.f, 0.f, 18.f + 7.f * float(i)});
    AddMesh(cone, "Base", baseMesh, orange, {0.f, 0.025f, 0.f});
    AddMesh(cone, "Body", coneMesh, orange, {0.f, 0.36f, 0.f});
    AddMesh(cone, "Band", bandMesh, stripe, {0.f, 0.42f, 0.f});
    auto* rb = cone->AddBehaviour<RigidBody>();
    rb->SetMass(4.f);
    rb->SetCenterOfMass({0.f, 0.15f, 0.f});
    auto* base = cone->AddBehaviour<BoxCollider>();
    base->SetSize({0.5f, 0.05f, 0.5f});
    base->SetCenter({0.f, 0.025f, 0.f});
    auto* body = cone->AddBehaviour<BoxCollider>();
    body->SetSize({0.26f, 0.6f, 0.26f});
    body->SetCenter({0.f, 0.35f, 0.f});
  }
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

// The render demo's taxi made drivable: a chassis body shaped by the visual body and cabin,
// and its four wheel pivots posed by the controller.
CarController* MakeDrivableTaxi(DemoPieces& p, const Vec3& spawn) {
  SceneObject* o = p.car.Get();
  o->SetActive(false);  // configure the wheels before the controller wakes
  o->SetPosition(spawn);
  auto* rb = o->AddBehaviour<RigidBody>();
  rb->SetMass(1200.f);
  rb->SetCenterOfMass({0.f, 0.45f, 0.f});
  for (auto& child : o->children()) {
    if (child->name != "Body" && child->name != "Cabin") continue;
    const auto* shape = child->GetBehaviour<MeshRenderer>();
    if (!shape || !shape->mesh) continue;
    const Bounds& b = shape->mesh->bounds();
    auto* box = o->AddBehaviour<BoxCollider>();
    box->SetSize(b.size());
    box->SetCenter(child->localPosition() + b.center());
  }
  auto* car = o->AddBehaviour<CarController>();
  // Mounts sit 0.27 m above the wheel centre: the rest length less the springs' sag.
  for (auto& ref : p.wheels) {
    SceneObject* w = ref.Get();
    if (!w) continue;
    const Vec3 at = w->localPosition();
    CarWheel wheel;
    wheel.localPosition = {at.x, at.y + 0.27f, at.z};
    wheel.radius = kTaxiWheelRadius;
    wheel.steer = at.z > 0.f;
    wheel.drive = wheel.handbrake = at.z < 0.f;
    wheel.visual = w;
    car->wheels.push_back(wheel);
  }
  o->SetActive(true);
  return car;
}

namespace {

// A low-poly walker: capsule body, head and a cap, on the kit's capsule movement.
SceneObject* BuildWalker(Scene& scene, const Vec3& near) {
  SceneObject* w = scene.CreateObject("Walker");
  w->tag = "Player";
  w->SetActive(false);
  w->SetPosition(near + Vec3(-2.f, 1.f, 0.f));
  auto shirt = Material::Create("WalkerShirt", Vec4(0.18f, 0.42f, 0.78f, 1.f));
  auto skin = Material::Create("WalkerSkin", Vec4(0.86f, 0.66f, 0.5f, 1.f));
  auto cap = Material::Create("WalkerCap", Vec4(0.95f, 0.75f, 0.12f, 1.f));
  AddMesh(w, "Body", primitives::Capsule(0.3f, 1.3f), shirt, Vec3(0.f, -0.2f, 0.f));
  AddMesh(w, "Head", primitives::Sphere(0.2f), skin, Vec3(0.f, 0.62f, 0.f));
  AddMesh(w, "Cap", primitives::Cylinder(0.21f, 0.1f), cap, Vec3(0.f, 0.76f, 0.f));
  AddMesh(w, "Peak", primitives::Box(Vec3(0.3f, 0.03f, 0.18f)), cap, Vec3(0.f, 0.72f, 0.2f));
  w->AddBehaviour<RigidBody>()->SetMass(70.f);
  auto* capsule = w->AddBehaviour<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  capsule->SetCenter(Vec3(0.f, -0.1f, 0.f));
  w->AddBehaviour<ThirdPersonCharacter>();
  return w;
}

std::string SpeedText(float kmh) {
  return std::to_string(std::lround(std::fabs(kmh))) + " km/h";
}

std::string GearText(const CarController& car) {
  return car.reversing() ? "Gear R" : "Gear " + std::to_string(car.gear());
}

}  // namespace

AudioClipPtr MakeEngineClip() {
  // One second of a four-cylinder's hum: whole-hertz partials only, so the loop is seamless.
  std::vector<float> s(static_cast<size_t>(kRate));
  const float amp[] = {1.f, 0.55f, 0.4f, 0.22f, 0.18f, 0.1f, 0.07f, 0.05f};
  const float phase[] = {0.f, 1.3f, 2.1f, 0.7f, 2.9f, 1.7f, 0.4f, 2.4f};
  float peak = 0.f;
  for (int i = 0; i < kRate; ++i) {
    const float t = float(i) / float(kRate);
    float v = 0.f;
    for (int k = 0; k < 8; ++k)
      v += amp[k] * std::sin(2.f * math::kPi * 70.f * float(k + 1) * t + phase[k]);
    // The firing pulse: a throb at half the fundamental.
    v *= 0.75f + 0.25f * std::sin(2.f * math::kPi * 35.f * t);
    s[size_t(i)] = v;
    peak = std::max(peak, std::fabs(v));
  }
  for (float& v : s) v *= 0.6f / peak;
  return AudioClip::FromSamples("DriveEngine", std::move(s), 1, kRate);
}

AudioSource* AddTaxiEngine(CarController& car) {
  auto* engine = car.sceneObject()->AddBehaviour<AudioSource>();
  engine->clip = MakeEngineClip();
  engine->loop = true;
  engine->volume = 0.22f;
  engine->pitch = 0.8f;
  return engine;
}

AudioClipPtr MakeCrashClip() {
  // A thump, a burst of low noise and two clanging partials, all dying away in 0.7 s.
  const int n = kRate * 7 / 10;
  std::vector<float> s(static_cast<size_t>(n));
  RandomStream rng(0x9E3779B9u);  // the same crash every run
  float low = 0.f;
  for (int i = 0; i < n; ++i) {
    const float t = float(i) / float(kRate);
    const float noise = rng.Range(-1.f, 1.f);
    low += 0.18f * (noise - low);
    const float thump = std::sin(2.f * math::kPi * (48.f + 40.f * std::exp(-t * 20.f)) * t);
    const float clang =
        std::sin(2.f * math::kPi * 431.f * t) + 0.6f * std::sin(2.f * math::kPi * 1127.f * t);
    s[size_t(i)] = 0.7f * thump * std::exp(-t * 9.f) + 1.4f * low * std::exp(-t * 7.f) +
                   0.12f * clang * std::exp(-t * 12.f);
  }
  for (int i = 0; i < 96 && i < n; ++i) s[size_t(i)] *= float(i) / 96.f;  // no click at the start
  return AudioClip::FromSamples("DriveCrash", std::move(s), 1, kRate);
}

// --- DriveDemo

void DriveDemo::Start() {
  if (CarController* c = car.Get()) {
    c->onEngineSound.Add(this, &DriveDemo::OnEngineSound);
    c->onCrash.Add(this, &DriveDemo::OnCrash);
    if (CameraManager* m = cameras.Get()) m->SetCamera(PlayerType::Vehicle, c->sceneObject());
  }
  if (AudioSource* e = engine.Get()) e->Play();
}

void DriveDemo::SetNight(bool on) {
  night_ = on;
  if (pieces_) ApplyLook(*pieces_, on ? DemoLook::Night : DemoLook::Day);
}

void DriveDemo::OnEngineSound(float pitch, float load) {
  AudioSource* e = engine.Get();
  if (!e) return;
  e->pitch = pitch;
  e->volume = 0.22f + 0.3f * load;
}

void DriveDemo::OnCrash(float strength) {
  ++crashes_;
  if (AudioSource* s = crashSource.Get(); s && crashClip)
    s->PlayOneShot(crashClip, 0.3f + 0.7f * strength);
}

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
    side.y = 0.f;
    const Vec3 at = carObj->position() - math::Normalized(side) * 1.9f + Vec3(0.f, 1.f, 0.f);
    w->SetPositionAndRotation(at, math::Euler(0.f, carObj->eulerAngles().y, 0.f));
    w->SetActive(true);
    c->canControl = false;
    onFoot_ = true;
    m->SetCamera(PlayerType::Character, w);
    return true;
  }
  if (math::Distance(w->position(), carObj->position()) > 4.f) return false;
  w->SetActive(false);
  c->canControl = true;
  onFoot_ = false;
  m->SetCamera(PlayerType::Vehicle, carObj);
  return true;
}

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
  if (Input::GetKeyDown(Key::N)) {
    SetNight(!night_);
    Log::Info("Drive demo: ", night_ ? "night" : "day");
  }
  // Off the map (through a gap and over the edge): back to the start.
  if (c->sceneObject()->position().y < -20.f) {
    Log::Warning("Drive demo: the car fell off the map; back to the start");
    Respawn();
  }
  if (pieces_ && pieces_->hazard)
    pieces_->hazard->emissive = c->hazardLightOn() ? kHazardGlow : Vec3(0.f);
  if (Text* t = speedLabel.Get()) t->text = SpeedText(c->speed());
  if (Text* t = gearLabel.Get()) t->text = GearText(*c);
  if (Text* t = statusLabel.Get()) {
    std::string status;
    if (c->input().handbrake > 0.f) status += "<color=#FF6A5A>HANDBRAKE</color>  ";
    if (c->hazardOn()) status += "<color=#FFB43C>HAZARDS</color>";
    t->text = status;
  }
}

void BuildDriveDemo(SceneBuild& build) {
  Scene& scene = build.scene();
  auto pieces = std::make_shared<DemoPieces>();
  DemoPieces& p = *pieces;
  MakeStreetParts(scene, p);
  BuildStreet(scene, p);
  AddStaticColliders(p.street.Get());
  AddPropColliders(p.props.Get());
  BuildBounds(scene);
  BuildProps(scene);
  BuildCar(scene, p);
  const Vec3 spawn(3.f, 0.05f, 0.f);
  CarController* car = MakeDrivableTaxi(p, spawn);
  // The street as a one-road graph (two 5.6 m lanes, the barriers' length less a car), so R
  // puts the car back on the nearest lane, facing the way it runs; the game answers the same
  // question from its city's road graph.
  auto street = std::make_shared<nav::RoadGraph>();
  street->AddEdge({street->AddNode({0.f, 0.f, -22.f}), street->AddNode({0.f, 0.f, 222.f}), 1, 1, 11.2f});
  car->resetPlacement = [street](const Vec3& at, const Vec3& forward) -> std::optional<CarResetPose> {
    const nav::LanePose lane = street->NearestLane(at, &forward);
    if (!lane.found) return std::nullopt;
    return CarResetPose{lane.position, lane.forward};
  };
  // The hazards blink by the controller's clock; the lights start dark.
  p.hazard->emissive = Vec3(0.f);

  content::CameraRigDef rigDef;
  rigDef.farClipPlane = 400.f;
  CameraManager* cameras = content::BuildCameraRig(scene, rigDef);
  SceneObject* walker = BuildWalker(scene, spawn);

  SceneObject* root = scene.CreateObject("DriveDemo");
  auto* demo = root->AddBehaviour<DriveDemo>();
  demo->pieces_ = pieces;
  demo->car = car;
  demo->walker = walker;
  demo->cameras = cameras;
  demo->spawn = spawn;
  AudioSource* engine = AddTaxiEngine(*car);
  demo->engine = engine;
  demo->crashSource = car->sceneObject()->AddBehaviour<AudioSource>();
  demo->crashClip = MakeCrashClip();
  demo->SetNight(false);

  // HUD: speed and gear bottom right, state above them, the keys along the top.
  Canvas* canvas = ui::CreateCanvas("HUD");
  SceneObject* hud = canvas->sceneObject();
  Image* panel =
      ui::CreateImage(hud, "SpeedPanel", {Vec2(1.f, 0.f), Vec2(-220.f, 110.f), Vec2(380.f, 170.f)},
                      Sprites::Get("Panel"), Vec4(0.06f, 0.07f, 0.1f, 0.7f));
  panel->raycastTarget = false;
  demo->speedLabel = ui::CreateText(panel->sceneObject(), "Speed",
                                    {Vec2(0.5f, 1.f), Vec2(0.f, -55.f), Vec2(350.f, 90.f)},
                                    SpeedText(0.f), 72, Text::Anchor::MiddleCenter);
  demo->gearLabel = ui::CreateText(
      panel->sceneObject(), "Gear", {Vec2(0.5f, 0.f), Vec2(0.f, 38.f), Vec2(350.f, 50.f)},
      GearText(*car), 36, Text::Anchor::MiddleCenter, Vec4(1.f, 0.84f, 0.3f, 1.f));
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
      "<color=#FFD24A>R</color> reset   <color=#FFD24A>N</color> night   "
      "<color=#FFD24A>C</color> walk   <color=#FFD24A>V</color> view   <color=#FFD24A>K</color> shake",
      28, Text::Anchor::MiddleCenter);
  keys->rectTransform()->Stretch(10.f, 3.f, 10.f, 3.f);
}

}  // namespace velmora::demos
