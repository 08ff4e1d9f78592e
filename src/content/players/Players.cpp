/*
 * Defines the player vehicles and characters and registers a template builder for each.
 * RegisterPlayers ties a path to BuildVehicle or BuildCharacter with an index; when the builder
 * runs, it fills the given root with meshes, colliders, a rigid body and behaviours. Vehicle
 * definitions, their meshes and the plain materials are made once and shared, while each vehicle
 * gets lamp materials of its own. The order of the two tables is the index that paths, names and
 * handling go by, so moving an entry changes what they refer to.
 */
#include "content/players/Players.h"

#include <array>
#include <map>
#include <string>

#include "content/models/GameLayers.h"
#include "content/models/HumanModel.h"
#include "content/models/VehicleLights.h"
#include "content/models/VehicleModel.h"
#include "content/players/CharacterAnimation.h"
#include "content/players/VehicleSound.h"
#include "content/rides/Passengers.h"
#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "rides/PlayerHandler.h"

namespace velmora::content {
namespace {

struct PlayerVehicleDef {
  const char* name;
  VehicleShape shape;
  VehicleHandling handling;
  EngineVoice voice;
};

VehicleShape CompactTaxi() {
  // The values are positional: name, body profile, half width, cabin profile, then the cabin's
  // bottom and top half widths, so a new field among these in VehicleShape would shift them. The
  // cabin must start with its front bottom and front top points. Its foot lies 1 cm below the
  // body's top edge (0.94 against 0.95 in front), which leaves no gap between the two.
  VehicleShape s{"CompactTaxi",
                 {{-1.85f, 0.3f}, {1.85f, 0.3f}, {1.92f, 0.55f}, {1.72f, 0.82f}, {0.95f, 0.95f}, {-1.8f, 0.98f},
                  {-1.9f, 0.6f}},
                 0.86f,
                 {{0.95f, 0.94f}, {0.2f, 1.55f}, {-1.6f, 1.55f}, {-1.8f, 0.97f}},
                 0.82f, 0.7f};
  s.paint = 0xF2B705FFu;
  s.lower = 0x26272AFFu;
  s.glass = 0x24313DFFu;
  s.stripeY = 0.66f;
  s.stripe = 0x1C1C1EFFu;
  s.checker = true;
  s.roofSign = true;
  s.wheelRadius = 0.33f;
  s.wheelWidth = 0.22f;
  s.trackHalf = 0.74f;
  s.axles = {{1.22f, true}, {-1.22f, false}};
  // At height 0.72 the sloping nose lies at about z 1.79, so a lamp 0.08 deep centred at 1.83
  // shows in front of it.
  s.headlight = {0.55f, 0.72f, 1.83f};
  s.taillight = {0.62f, 0.82f, -1.88f};
  return s;
}

VehicleShape SedanTaxi() {
  VehicleShape s{"SedanTaxi",
                 {{-2.4f, 0.32f}, {2.4f, 0.32f}, {2.46f, 0.58f}, {2.3f, 0.83f}, {1.05f, 0.93f}, {-1.6f, 0.97f},
                  {-2.35f, 0.93f}, {-2.48f, 0.6f}},
                 0.9f,
                 {{1.05f, 0.92f}, {0.3f, 1.46f}, {-0.95f, 1.46f}, {-1.62f, 0.96f}},
                 0.84f, 0.7f};
  s.paint = 0xF0F0ECFFu;
  s.lower = 0x26272AFFu;
  s.glass = 0x24313DFFu;
  s.stripeY = 0.7f;
  // With checker left false this colour makes one plain band; in a checkered band it alternates
  // with white.
  s.stripe = 0x2E9E5BFFu;
  s.roofSign = true;
  s.wheelRadius = 0.34f;
  s.wheelWidth = 0.23f;
  s.trackHalf = 0.78f;
  s.axles = {{1.5f, true}, {-1.45f, false}};
  s.headlight = {0.6f, 0.72f, 2.38f};
  s.taillight = {0.64f, 0.8f, -2.45f};
  return s;
}

VehicleShape VanTaxi() {
  // glassCabin keeps its default, so the van too gets a glass cabin with painted roof and pillar,
  // not a painted box with window panels.
  VehicleShape s{"VanTaxi",
                 {{-2.45f, 0.36f}, {2.45f, 0.36f}, {2.5f, 0.62f}, {2.3f, 0.95f}, {1.6f, 1.05f}, {-2.45f, 1.05f}},
                 0.97f,
                 {{1.6f, 1.03f}, {0.85f, 1.98f}, {-2.35f, 1.98f}, {-2.45f, 1.03f}},
                 0.94f, 0.9f};
  s.paint = 0x2E6FC4FFu;
  s.lower = 0x26272AFFu;
  s.glass = 0x24313DFFu;
  s.stripeY = 0.74f;
  s.stripe = 0xF2B705FFu;
  s.checker = true;
  s.roofSign = true;
  s.wheelRadius = 0.36f;
  s.wheelWidth = 0.24f;
  s.trackHalf = 0.84f;
  s.axles = {{1.65f, true}, {-1.6f, false}};
  s.headlight = {0.68f, 0.82f, 2.43f};
  s.taillight = {0.8f, 0.9f, -2.47f};
  return s;
}

VehicleShape SportsTaxi() {
  VehicleShape s{"SportsTaxi",
                 {{-2.2f, 0.26f}, {2.2f, 0.26f}, {2.3f, 0.46f}, {2.05f, 0.68f}, {0.6f, 0.8f}, {-1.9f, 0.84f},
                  {-2.25f, 0.72f}, {-2.32f, 0.46f}},
                 0.95f,
                 {{0.6f, 0.79f}, {-0.25f, 1.2f}, {-0.95f, 1.2f}, {-1.95f, 0.83f}},
                 0.86f, 0.64f};
  s.paint = 0x1F1F24FFu;
  s.lower = 0x111114FFu;
  s.glass = 0x2A3A48FFu;
  s.stripeY = 0.6f;
  s.stripe = 0xF2B705FFu;
  s.spoiler = true;
  s.roofSign = true;
  s.wheelRadius = 0.35f;
  s.wheelWidth = 0.29f;
  s.trackHalf = 0.8f;
  s.axles = {{1.38f, true}, {-1.35f, false}};
  s.headlight = {0.62f, 0.6f, 2.2f};
  s.taillight = {0.66f, 0.68f, -2.27f};
  // The size also moves the indicators, which are placed from the lamp's outer edge: in front 0.62
  // + 0.2 + 0.07 = 0.89.
  s.lampSize = {0.4f, 0.1f, 0.08f};
  return s;
}

const std::array<PlayerVehicleDef, kPlayerVehicleCount>& Vehicles() {
  // Built on the first call and kept for the whole run, so references into the table stay valid
  // for callers.
  static const std::array<PlayerVehicleDef, kPlayerVehicleCount> defs = {{
      {"Compact taxi", CompactTaxi(), {1050.f, 270.f, 1.25f, 165.f, 7000.f, 38.f}, {"Compact", 88.f, 0.55f, 0.3f}},
      {"Sedan taxi", SedanTaxi(), {1400.f, 390.f, 1.2f, 185.f, 6800.f, 35.f}, {"Sedan", 70.f, 0.4f, 0.25f}},
      {"Van", VanTaxi(), {2000.f, 400.f, 1.05f, 140.f, 5400.f, 33.f}, {"Van", 52.f, 0.3f, 0.35f}},
      {"Sports taxi", SportsTaxi(), {1250.f, 620.f, 1.5f, 245.f, 7800.f, 36.f}, {"Sports", 96.f, 0.8f, 0.2f}},
  }};
  return defs;
}

struct VehicleMeshes {
  MeshRef body, wheel, head, tail, indicators;
};

const VehicleMeshes& MeshesFor(int index) {
  static std::map<int, VehicleMeshes> cache;
  // Each index builds its meshes once, and later vehicles share them. A map does not move its
  // entries when it grows, so the returned reference stays good. The index is not checked here.
  if (auto it = cache.find(index); it != cache.end()) return it->second;
  const VehicleShape& s = Vehicles()[size_t(index)].shape;
  return cache
      .emplace(index, VehicleMeshes{VehicleBodyMesh(s, false), VehicleWheelMesh(s), VehicleLampMesh(s, true),
                                    VehicleLampMesh(s, false), VehicleIndicatorMesh(s)})
      .first->second;
}

MeshRenderer* Part(SceneObject* parent, const char* name, const MeshRef& mesh, const MaterialRef& mat) {
  SceneObject* o = parent->CreateChild(name);
  auto* r = o->AddBehaviour<MeshRenderer>();
  r->mesh = mesh;
  r->material = mat;
  return r;
}

const MaterialRef& SharedMaterial(const char* name, const Vec3& emissive = Vec3(0.f)) {
  static std::map<std::string, MaterialRef> mats;
  // A new name starts as an empty reference and is filled below. The emissive colour counts only
  // on that first call; later calls with the same name get the material as it is.
  MaterialRef& m = mats[name];
  if (!m) {
    m = Material::Create(name, Vec4(1.f));
    m->emissive = emissive;
  }
  return m;
}

Bounds ProfileBounds(const std::vector<Vec2>& profile, float halfWidth) {
  // The limits start inside out so that the first point replaces them. The profile's x becomes z
  // here, as in the lofted meshes, so the colliders line up with the body.
  Bounds b{Vec3(-halfWidth, 1e9f, 1e9f), Vec3(halfWidth, -1e9f, -1e9f)};
  for (const Vec2& p : profile) {
    b.min.y = std::min(b.min.y, p.y);
    b.max.y = std::max(b.max.y, p.y);
    b.min.z = std::min(b.min.z, p.x);
    b.max.z = std::max(b.max.z, p.x);
  }
  return b;
}

void ApplyHandling(CarController& car, RigidBody& rb, const VehicleShape& s, const VehicleHandling& h) {
  rb.SetMass(h.mass);
  car.maxEngineTorque = h.torque;
  car.tyreGrip = h.tyreGrip;
  car.maxRpm = h.maxRpm;
  // Both shift points follow the rev limit: 7000 rpm shifts up at 6300 and down at 2660.
  car.upshiftRpm = h.maxRpm * 0.9f;
  car.downshiftRpm = h.maxRpm * 0.38f;
  car.maxSteerAngle = h.maxSteerAngle;
  // The final drive puts the rev limit in top gear at the top speed.
  const float wheelTurnsPerSecond = h.topSpeedKmh / 3.6f / (2.f * math::kPi * s.wheelRadius);
  // For 165 km/h, 7000 rpm and wheels of 0.33 m, the wheels turn 22.1 times a second and the
  // engine 116.7 times, so final drive times top gear must be about 5.28. gearRatios must not be
  // empty, and its last entry is taken as top gear.
  car.finalDrive = h.maxRpm / 60.f / (wheelTurnsPerSecond * car.gearRatios.back());
  // Brakes and suspension grow with the weight they hold.
  car.brakeForce = 5.8f * h.mass;
  // Both forces are multiples of the mass, so a heavy van brakes with the same force per kilogram
  // as a light car.
  car.handbrakeForce = 7.5f * h.mass;
}

void BuildVehicle(SceneObject& root, int index) {
  const PlayerVehicleDef& def = Vehicles()[size_t(index)];
  const VehicleShape& s = def.shape;
  const VehicleMeshes& m = MeshesFor(index);
  root.tag = "Player";
  root.layer = kPlayerLayer;
  root.SetActive(false);  // the wheels are set before the controller wakes

  // A white material is enough, as the colours sit in the vertices; this lets vehicles of
  // different paint share it.
  Part(&root, "Body", m.body, SharedMaterial("PlayerVehiclePaint"));
  // Head and tail lamps get fresh materials because VehicleLights rewrites them at run time:
  // shared ones would light up every player vehicle together. They are also separate from each
  // other, so the tail can glow for braking while the head lamps are off.
  MeshRenderer* head = Part(&root, "HeadLamps", m.head, Material::Create("HeadLamps", Vec4(1.f)));
  MeshRenderer* tail = Part(&root, "TailLamps", m.tail, Material::Create("TailLamps", Vec4(1.f)));
  SceneObject* indicators =
      Part(&root, "Indicators", m.indicators, SharedMaterial("Indicators", {1.6f, 0.8f, 0.1f}))->sceneObject();
  indicators->SetActive(false);

  auto* rb = root.AddBehaviour<RigidBody>();
  const Bounds lower = ProfileBounds(s.body, s.halfWidth);
  // The cabin's box takes the bottom half width, the wider one in these shapes, so it encloses the
  // tapering sides.
  const Bounds upper = ProfileBounds(s.cabin, s.cabinHalfWidthBottom);
  // The centre of mass sits 15 cm above the underside, midway along the body, because a low one
  // makes the car harder to roll over. The compact taxi gets y 0.45 and z 0.01.
  rb->SetCenterOfMass({0.f, lower.min.y + 0.15f, (lower.min.z + lower.max.z) * 0.5f});
  for (const Bounds& b : {lower, upper}) {
    auto* box = root.AddBehaviour<BoxCollider>();
    box->SetSize(b.size());
    box->SetCenter(b.center());
  }

  auto* car = root.AddBehaviour<CarController>();
  for (const AxleDef& axle : s.axles)
    for (float x : {-s.trackHalf, s.trackHalf}) {
      SceneObject* w = Part(&root, "Wheel", m.wheel, SharedMaterial("PlayerVehiclePaint"))->sceneObject();
      w->SetLocalPosition({x, s.wheelRadius, axle.z});
      CarWheel wheel;
      // Mounts sit 0.27 m above the wheel centre: the rest length less the springs' sag.
      wheel.localPosition = {x, s.wheelRadius + 0.27f, axle.z};
      wheel.radius = s.wheelRadius;
      wheel.steer = axle.steer;
      // An axle either steers or drives. The shapes here steer in front, so the rear wheels take
      // both the engine and the handbrake.
      wheel.drive = wheel.handbrake = !axle.steer;
      wheel.visual = w;
      car->wheels.push_back(wheel);
    }
  // The controller gets the whole indicator object, which was switched off above, so the four
  // lamps work as one.
  car->hazardLights.emplace_back(indicators);
  ApplyHandling(*car, *rb, s, def.handling);

  auto* lights = root.AddBehaviour<VehicleLights>();
  // These are the very materials the renderers draw with, so a change made by VehicleLights shows
  // at once.
  lights->headMat = head->material;
  lights->tailMat = tail->material;
  for (float x : {-s.headlight.x, s.headlight.x}) {
    SceneObject* beam = root.CreateChild("HeadlightBeam");
    beam->SetLocalPosition({x, s.headlight.y + 0.05f, s.headlight.z + 0.15f});
    // Turning about X by 8 degrees tips the beam's forward axis (+z) towards the road.
    beam->SetLocalEulerAngles({8.f, 0.f, 0.f});
    auto* l = beam->AddBehaviour<Light>();
    l->type = LightType::Spot;
    l->color = {1.f, 0.95f, 0.85f};
    l->range = 28.f;
    l->spotAngle = 55.f;
    // The beam starts dark; VehicleLights sets the intensity whenever it applies its state.
    l->intensity = 0.f;
    lights->beams.emplace_back(l);
  }

  auto* sound = root.AddBehaviour<VehicleSound>();
  auto* engine = root.CreateChild("EngineSound")->AddBehaviour<AudioSource>();
  engine->clip = EngineClip(def.voice);
  engine->loop = true;
  engine->volume = sound->idleVolume;
  engine->pitch = 0.8f;
  sound->engine = engine;
  sound->crash = root.CreateChild("CrashSound")->AddBehaviour<AudioSource>();
  sound->crashClip = CrashClip();

  const Bounds all = VehicleBounds(s);
  auto* shadow = root.AddBehaviour<BlobShadow>();
  // The shadow reaches 0.3 m past each side and 0.35 m past each end: the compact taxi, 1.72 by
  // 3.82, gets 2.32 by 4.52.
  shadow->size = {all.size().x + 0.6f, all.size().z + 0.7f};
  shadow->opacity = 0.55f;
  root.AddBehaviour<PlayerHandler>()->playerType = PlayerType::Vehicle;
  AddRideParts(root);
  // Waking comes last because VehicleLights looks up the controller in Awake and at once writes to
  // the lamp materials and beams, so all of them must be in place.
  root.SetActive(true);
}

const std::array<HumanLook, kPlayerCharacterCount> kCharacters = {{
    {"Sam", false, 0xE0AC86FFu, 0x2A1A10FFu, 0xF2B705FFu, 0x2B3342FFu, 0x1E1E22FFu, HairStyle::Cap, 1.f, 1.05f,
     false, false, 0xF2B705FFu},
    {"Rosa", true, 0xC68A5EFFu, 0x1A1210FFu, 0xC8322AFFu, 0x23262EFFu, 0x3A2A20FFu, HairStyle::Long, 0.97f, 0.95f,
     true, false, 0},
    {"Walt", false, 0xF1C8A8FFu, 0x9A9A98FFu, 0x4A5260FFu, 0x4A5260FFu, 0x2A1E16FFu, HairStyle::Short, 1.03f,
     1.15f, true, false, 0x8A1E2AFFu},
    {"Mia", true, 0x5E3B26FFu, 0x161010FFu, 0x7A4AB8FFu, 0x34496EFFu, 0xEDEDEDFFu, HairStyle::Bun, 0.95f, 0.92f,
     false, false, 0},
}};

void BuildCharacter(SceneObject& root, int index) {
  const HumanLook& look = kCharacters[size_t(index)];
  root.tag = "Player";
  root.layer = kPlayerLayer;
  BuildHuman(root, look);
  auto* rb = root.AddBehaviour<RigidBody>();
  rb->SetMass(70.f);
  // Without this, contacts could tip the upright capsule over.
  rb->SetFreezeRotation(true);
  // A height factor of 1.03 gives about 1.81 m. Centring the capsule at half of h puts its lower
  // end at the root's origin, on the ground.
  const float h = 1.76f * look.height;
  auto* capsule = root.AddBehaviour<CapsuleCollider>();
  capsule->SetRadius(0.3f);
  capsule->SetHeight(h);
  capsule->SetCenter({0.f, h * 0.5f, 0.f});
  root.AddBehaviour<ThirdPersonCharacter>();
  // Added after the body and the mover, which its Awake looks up on this same object.
  root.AddBehaviour<CharacterAnimation>();
  auto* shadow = root.AddBehaviour<BlobShadow>();
  shadow->size = {0.8f, 0.8f};
  shadow->opacity = 0.45f;
  root.AddBehaviour<PlayerHandler>()->playerType = PlayerType::Character;
}

void RegisterOnce(const std::string& path, Template::Builder build) {
  // A path that already has a template keeps it, so RegisterPlayers can run again without
  // replacing anything.
  if (!Resources::HasTemplate(path)) Resources::RegisterTemplate(path, std::move(build));
}

}  // namespace

const VehicleHandling& PlayerVehicleHandling(int index) {
  // An index out of range gets the nearest vehicle, so there is always a handling to refer to: -1
  // gives the first. The name lookups below return an empty string instead.
  return Vehicles()[size_t(std::clamp(index, 0, kPlayerVehicleCount - 1))].handling;
}

const char* PlayerVehicleName(int index) {
  return index >= 0 && index < kPlayerVehicleCount ? Vehicles()[size_t(index)].name : "";
}

const char* PlayerCharacterName(int index) {
  return index >= 0 && index < kPlayerCharacterCount ? kCharacters[size_t(index)].name : "";
}

void RegisterPlayers() {
  DefineGameLayers();
  // The index is captured by value because the builder can run long after this loop has ended.
  for (int i = 0; i < kPlayerVehicleCount; ++i)
    RegisterOnce(PlayerTemplatePath(PlayerType::Vehicle, i), [i](SceneObject& root) { BuildVehicle(root, i); });
  for (int i = 0; i < kPlayerCharacterCount; ++i)
    RegisterOnce(PlayerTemplatePath(PlayerType::Character, i), [i](SceneObject& root) { BuildCharacter(root, i); });
  // The per-mode objects the scene events switch to.
  for (Mode mode : {Mode::CITY_ROAM, Mode::LEVELS}) {
    // Both modes get the first vehicle and the first character under their own paths, apart from
    // the indexed templates above.
    const std::string base = std::string("Prefabs/Players/") + ModeName(mode) + "/";
    RegisterOnce(base + "Vehicle", [](SceneObject& root) { BuildVehicle(root, 0); });
    RegisterOnce(base + "Character", [](SceneObject& root) { BuildCharacter(root, 0); });
  }
}

}  // namespace velmora::content
