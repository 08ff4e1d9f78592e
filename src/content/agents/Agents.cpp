/*
 * Builds the city's pedestrians and traffic in code and registers a builder for each under a
 * numbered resource path. RegisterAgents ties an index to a path; when a template is built, that
 * index picks a row of the look or model table, and the builder hangs meshes, body, collider and
 * ray points on the given root. Traffic meshes, materials and the animator controller are made on
 * first use and then shared between vehicles. The index is therefore the identity throughout, and
 * table order decides which agent a path yields.
 */
#include "content/agents/Agents.h"

#include <array>
#include <map>

#include "content/models/GameLayers.h"
#include "content/models/HumanModel.h"
#include "content/models/VehicleLights.h"
#include "content/models/VehicleModel.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"

namespace velmora::content {
namespace {

// Row n is the pedestrian at path n, so reordering rows changes who an existing path builds. Too
// many rows fail to compile, but too few compile and leave value-initialised looks at the end.
const std::array<HumanLook, kPedestrianLookCount> kLooks = {{
    {"Office worker", true, 0xF1C8A8FFu, 0x3B2616FFu, 0x2F3E66FFu, 0x4A4A52FFu, 0x1E1E22FFu, HairStyle::Bun,
     1.f, 0.95f, true, true, 0},
    {"Jogger", false, 0xC68A5EFFu, 0x1A1410FFu, 0xD2402FFFu, 0x2A2A30FFu, 0xEDEDEDFFu, HairStyle::Short,
     1.02f, 0.95f, false, false, 0},
    {"Student", true, 0x8D5A3CFFu, 0x1B1310FFu, 0xE8B92FFFu, 0x3D5A88FFu, 0xC8C8C8FFu, HairStyle::Long,
     0.97f, 0.95f, false, false, 0},
    {"Pensioner", false, 0xE8BE9CFFu, 0xB8B8B4FFu, 0x7A5234FFu, 0xB8A57CFFu, 0x4A3020FFu, HairStyle::Bald,
     0.97f, 1.12f, true, false, 0},
    {"Builder", false, 0x5E3B26FFu, 0x141010FFu, 0xC8E03AFFu, 0x3A4A5AFFu, 0x3A2A1AFFu, HairStyle::Cap,
     1.03f, 1.15f, false, false, 0xF07A1EFFu},
    {"Tourist", true, 0xF5D3B8FFu, 0xE3C274FFu, 0x2E9E9AFFu, 0xE8E4DAFFu, 0xB04A4AFFu, HairStyle::Long,
     0.98f, 1.f, false, true, 0},
    {"Teenager", false, 0xE0AC86FFu, 0xB5522AFFu, 0x3C8A4EFFu, 0x34496EFFu, 0xE0E0E0FFu, HairStyle::Short,
     0.93f, 0.9f, true, false, 0},
    {"Grandmother", true, 0xE9C2A0FFu, 0xE6E6E6FFu, 0x9A7AB8FFu, 0x4A3A5AFFu, 0x3A2E2AFFu, HairStyle::Bun,
     0.92f, 1.05f, true, true, 0xC03050FFu},
}};

// Outline points are (z, y) pairs with +z as the front. The cabin's foot sits slightly below the
// body's top, here 0.92 against 0.93 at z 0.95, so no gap opens between the two.
VehicleShape Hatchback(uint32_t paint) {
  VehicleShape s{"Hatchback",
                 {{-1.95f, 0.3f}, {1.95f, 0.3f}, {2.f, 0.55f}, {1.8f, 0.8f}, {0.95f, 0.93f}, {-1.9f, 0.95f}, {-2.f, 0.58f}},
                 0.85f,
                 {{0.95f, 0.92f}, {0.15f, 1.45f}, {-1.65f, 1.45f}, {-1.88f, 0.94f}},
                 0.8f, 0.68f};
  s.paint = paint;
  s.lower = 0x2A2B2EFFu;
  s.glass = 0x27333FFFu;
  s.wheelRadius = 0.31f;
  s.wheelWidth = 0.2f;
  s.trackHalf = 0.73f;
  s.axles = {{1.3f, true}, {-1.3f, false}};
  // A lamp's z has to follow the outline at the lamp's own height. The nose runs from z 2.0 at y
  // 0.55 to 1.8 at y 0.8, which gives 1.88 at y 0.7, so 1.9 sits just in front of the bodywork.
  s.headlight = {0.55f, 0.7f, 1.9f};
  s.taillight = {0.6f, 0.78f, -1.98f};
  return s;
}

// The cabin ends at z -1.58 while the deck runs on to -2.25, which makes the boot; the hatchback's
// cabin reaches almost to the end of its body.
VehicleShape Sedan(uint32_t paint) {
  VehicleShape s{"Sedan",
                 {{-2.3f, 0.32f}, {2.3f, 0.32f}, {2.36f, 0.58f}, {2.2f, 0.82f}, {1.f, 0.92f}, {-1.55f, 0.95f},
                  {-2.25f, 0.92f}, {-2.38f, 0.6f}},
                 0.89f,
                 {{1.f, 0.91f}, {0.28f, 1.42f}, {-0.9f, 1.42f}, {-1.58f, 0.94f}},
                 0.83f, 0.69f};
  s.paint = paint;
  s.lower = 0x2A2B2EFFu;
  s.glass = 0x27333FFFu;
  s.wheelRadius = 0.33f;
  s.wheelWidth = 0.22f;
  s.trackHalf = 0.77f;
  s.axles = {{1.42f, true}, {-1.38f, false}};
  s.headlight = {0.58f, 0.72f, 2.28f};
  s.taillight = {0.62f, 0.8f, -2.36f};
  return s;
}

VehicleShape Bus() {
  VehicleShape s{"Bus",
                 {{-5.5f, 0.35f}, {5.5f, 0.35f}, {5.55f, 1.f}, {-5.55f, 1.f}},
                 1.25f,
                 {{5.5f, 0.98f}, {5.3f, 3.f}, {-5.5f, 3.f}, {-5.55f, 0.98f}},
                 1.24f, 1.24f, false};
  s.paint = 0xF2F2EEFFu;
  s.lower = 0x2A5FAFFFu;
  s.glass = 0x24313DFFu;
  s.stripeY = 0.78f;
  s.stripe = 0x2A5FAFFFu;
  s.wheelRadius = 0.5f;
  s.wheelWidth = 0.3f;
  s.trackHalf = 1.05f;
  s.axles = {{3.9f, true}, {-3.f, false}};
  s.headlight = {0.85f, 0.75f, 5.56f};
  s.taillight = {0.95f, 0.9f, -5.56f};
  s.lampSize = {0.36f, 0.18f, 0.08f};
  return s;
}

VehicleShape Truck() {
  VehicleShape s{"Truck",
                 {{-3.7f, 0.45f}, {3.7f, 0.45f}, {3.75f, 1.2f}, {-3.7f, 1.2f}},
                 1.2f,
                 {{3.7f, 1.15f}, {3.55f, 2.75f}, {2.f, 2.75f}, {2.f, 1.15f}},
                 1.18f, 1.18f, false};
  // The box ends at 1.85 and the cab starts at 2.0, leaving a 0.15 gap. Moving either one means
  // checking the other.
  s.boxFrom = -3.7f;
  s.boxTo = 1.85f;
  s.boxTop = 3.3f;
  s.paint = 0xC2322AFFu;
  s.lower = 0x2A2A2EFFu;
  s.glass = 0x24313DFFu;
  s.wheelRadius = 0.5f;
  s.wheelWidth = 0.34f;
  s.trackHalf = 1.f;
  // The rear axles are 1.05 apart and the wheels 1.0 across, so a radius above 0.525 would make
  // the wheels overlap.
  s.axles = {{2.75f, true}, {-1.9f, false}, {-2.95f, false}};
  s.headlight = {0.8f, 0.8f, 3.76f};
  s.taillight = {0.95f, 0.8f, -3.72f};
  return s;
}

VehicleShape DeliveryVan() {
  VehicleShape s{"DeliveryVan",
                 {{-2.8f, 0.4f}, {2.8f, 0.4f}, {2.85f, 0.7f}, {2.7f, 1.05f}, {-2.8f, 1.05f}},
                 1.f,
                 {{2.5f, 1.02f}, {1.95f, 2.2f}, {1.f, 2.2f}, {1.f, 1.02f}},
                 0.98f, 0.98f, false};
  s.boxFrom = -2.8f;
  s.boxTo = 0.95f;
  s.boxTop = 2.75f;
  s.boxColor = 0xB8322AFFu;
  s.paint = 0xF2F2F0FFu;
  s.lower = 0x2A2B2EFFu;
  s.glass = 0x24313DFFu;
  s.wheelRadius = 0.37f;
  s.wheelWidth = 0.24f;
  s.trackHalf = 0.88f;
  s.axles = {{1.95f, true}, {-1.8f, false}};
  s.headlight = {0.7f, 0.8f, 2.8f};
  s.taillight = {0.85f, 0.8f, -2.82f};
  return s;
}

// The name here is the one reported to callers; the shape carries its own name, which goes into
// the lamp mesh's name.
struct TrafficModel {
  const char* name;
  VehicleShape shape;
};

// Position is the template index, and callers index without a check, so the list needs at least
// kTrafficModelCount entries. Names repeat: 0 and 5 are both hatchbacks and differ only in paint.
const std::vector<TrafficModel>& TrafficModels() {
  static const std::vector<TrafficModel> models = {
      {"hatchback", Hatchback(0xC8372DFFu)},    {"sedan", Sedan(0x2F5DA8FFu)},
      {"bus", Bus()},                           {"truck", Truck()},
      {"delivery van", DeliveryVan()},          {"hatchback", Hatchback(0x3E8A4CFFu)},
      {"sedan", Sedan(0xB9BDC2FFu)},            {"sedan", Sedan(0x2B2D33FFu)},
  };
  return models;
}

struct TrafficMeshes {
  MeshRef body, farBody, lamps;
};

// Cached per index rather than per name, because models that share a name differ in paint. The
// returned reference stays valid as the cache grows, since inserting into a std::map does not move
// its entries.
const TrafficMeshes& TrafficMeshesFor(int index) {
  static std::map<int, TrafficMeshes> cache;
  auto it = cache.find(index);
  if (it != cache.end()) return it->second;
  const VehicleShape& s = TrafficModels()[size_t(index)].shape;
  auto lamps = std::make_shared<Mesh>(std::string(s.name) + "Lamps");
  lamps->Append(*VehicleLampMesh(s, true));
  lamps->Append(*VehicleLampMesh(s, false));
  return cache.emplace(index, TrafficMeshes{VehicleBodyMesh(s, true), VehicleBodyFarMesh(s), lamps}).first->second;
}

// White and shared by all traffic, so a vehicle's own colour has to come with its mesh. Tinting
// this material for one car would tint them all.
const MaterialRef& AgentPaint() {
  static const MaterialRef mat = [] {
    MaterialRef m = Material::Create("TrafficPaint", Vec4(1.f));
    m->gathered = true;  // every traffic body in view, whatever its model: one draw
    return m;
  }();
  return mat;
}

// One lamp material for all traffic: every car's lights switch with the city's look together,
// and shared meshes with a shared material draw as one instanced batch per model.
const MaterialRef& TrafficLamps() {
  static const MaterialRef mat = [] {
    MaterialRef m = Material::Create("TrafficLamps", Vec4(1.f));
    m->gathered = true;
    return m;
  }();
  return mat;
}

// One controller serves every vehicle. MoveState 1 and 2 are both greater than 0, so slow and fast
// lead to the same Drive state.
AnimatorControllerPtr TrafficController() {
  static const AnimatorControllerPtr controller = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("MoveState", AnimatorParamType::Int, 0.f);
    c->AddState("Idle");
    c->AddState("Drive");
    c->OnInt("", "Idle", "MoveState", 0);
    c->AddTransition({"", "Drive", {{"MoveState", AnimatorCondition::Mode::Greater, 0.f}}});
    return c;
  }();
  return controller;
}

void RayPoint(SceneObject& root, const Vec3& at) {
  root.CreateChild("RaycastPoint")->SetLocalPosition(at);
}

void BuildPedestrian(SceneObject& root, int index) {
  const HumanLook& look = kLooks[size_t(index)];
  root.tag = "Pedestrian";
  root.layer = kPedestrianLayer;
  BuildHuman(root, look);
  auto* rb = root.AddBehaviour<RigidBody>();
  rb->SetMass(70.f);
  rb->SetIsKinematic(true);
  // A trigger: cars drive into it (and hurt), waypoints see it enter.
  auto* capsule = root.AddBehaviour<CapsuleCollider>();
  // Half the height as centre makes the capsule rise from the root's origin instead of straddling
  // it. A look height of 0.92 gives a capsule about 1.62 tall, centred at 0.81.
  const float h = 1.76f * look.height;
  capsule->SetRadius(0.28f * look.girth);
  capsule->SetHeight(h);
  capsule->SetCenter({0.f, h * 0.5f, 0.f});
  capsule->SetIsTrigger(true);
  // The point must stay ahead of the capsule's surface so that rays start outside it. The radius
  // is 0.28 times girth, so 0.35 holds up to a girth of 1.25.
  RayPoint(root, {0.f, 1.f * look.height, 0.35f});
}

void BuildTraffic(SceneObject& root, int index) {
  const VehicleShape& s = TrafficModels()[size_t(index)].shape;
  const TrafficMeshes& m = TrafficMeshesFor(index);
  root.tag = "Traffic";
  root.layer = kTrafficLayer;
  SceneObject* body = root.CreateChild("Body");
  auto* r = body->AddBehaviour<MeshRenderer>();
  r->mesh = m.body;
  r->farMesh = m.farBody;
  r->farDistance = kFarVehicleDistance;
  r->material = AgentPaint();
  SceneObject* lampsObj = root.CreateChild("Lamps");
  auto* lr = lampsObj->AddBehaviour<MeshRenderer>();
  lr->mesh = m.lamps;
  lr->material = TrafficLamps();
  auto* lights = root.AddBehaviour<VehicleLights>();
  // Both slots take the same shared material because head and tail lamps are merged into one mesh
  // with one renderer.
  lights->headMat = lights->tailMat = lr->material;

  const Bounds b = VehicleBounds(s);
  auto* rb = root.AddBehaviour<RigidBody>();
  // The mass depends on width alone, so widening a model past a half width of 1.1 moves it into
  // the heavy class.
  rb->SetMass(s.halfWidth > 1.1f ? 9000.f : 1300.f);
  rb->SetIsKinematic(true);
  auto* box = root.AddBehaviour<BoxCollider>();
  // Size and centre change together to lower the bottom by half a wheel radius while the top stays
  // put. With a radius of 0.5 the box grows by 0.25 and its centre drops by 0.125.
  box->SetSize(b.size() + Vec3(0.f, s.wheelRadius * 0.5f, 0.f));
  box->SetCenter(b.center() - Vec3(0.f, s.wheelRadius * 0.25f, 0.f));
  // Two points, at 70% of the half width on either side, cover the vehicle's width better than a
  // central one. Standing 0.15 beyond the front bound keeps them outside the box, whose length is
  // unchanged. Both children have the same name.
  for (float x : {-s.halfWidth * 0.7f, s.halfWidth * 0.7f}) RayPoint(root, {x, 0.8f, b.max.z + 0.15f});
  root.AddBehaviour<Animator>()->controller = TrafficController();
}

}  // namespace

std::string PedestrianTemplatePath(int index) { return "Prefabs/Pedestrians/" + std::to_string(index); }
std::string TrafficTemplatePath(int index) { return "Prefabs/Traffic/" + std::to_string(index); }

// An index out of range gives an empty string, not null, so the result can be printed directly.
const char* TrafficModelName(int index) {
  return index >= 0 && index < kTrafficModelCount ? TrafficModels()[size_t(index)].name : "";
}

const char* PedestrianLookName(int index) {
  return index >= 0 && index < kPedestrianLookCount ? kLooks[size_t(index)].name : "";
}

// Clamps where the name functions return an empty string: -1 gives look 0 and 8 gives look 7. The
// reference is to the static table and needs no copy.
const HumanLook& PedestrianLook(int index) {
  return kLooks[size_t(index < 0 ? 0 : index >= kPedestrianLookCount ? kPedestrianLookCount - 1 : index)];
}

// A path that already has a template keeps it, whoever registered it. Each builder captures its
// index by value because it can run after the loop has ended, and the loop bounds keep the
// unchecked table lookups in range.
void RegisterAgents() {
  DefineGameLayers();
  for (int i = 0; i < kPedestrianLookCount; ++i)
    if (!Resources::HasTemplate(PedestrianTemplatePath(i)))
      Resources::RegisterTemplate(PedestrianTemplatePath(i), [i](SceneObject& root) { BuildPedestrian(root, i); });
  for (int i = 0; i < kTrafficModelCount; ++i)
    if (!Resources::HasTemplate(TrafficTemplatePath(i)))
      Resources::RegisterTemplate(TrafficTemplatePath(i), [i](SceneObject& root) { BuildTraffic(root, i); });
}

}  // namespace velmora::content
