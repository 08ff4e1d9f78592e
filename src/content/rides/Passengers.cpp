#include "content/rides/Passengers.h"

#include <cmath>
#include <string>

#include "content/MeshPart.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "platform/animation/Animator.h"
#include "platform/kits/minimap/MapMarker.h"
#include "platform/object/Layers.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerHandler.h"
#include "rides/PassengerPointHandler.h"
#include "rides/PassengerSystemManager.h"
#include "rides/PlayerHandler.h"
#include "rides/VehicleRideHooks.h"

namespace velmora::content {
namespace {

constexpr const char* kPassengerPath = "Prefabs/Passenger";
constexpr const char* kDestinationEffectPath = "Prefabs/DestinationEffect";
/// How many pedestrian looks the models may offer at "Prefabs/Pedestrians/<n>".
constexpr int kPedestrianLooks = 8;
constexpr const char* kFareKinds[] = {"ShortHop", "Shopper", "Commuter", "Tourist", "AirportRun", "CrossTown"};

constexpr uint32_t kShirts[] = {0x3F6FC4FFu, 0xC24D3DFFu, 0x3C9A66FFu, 0x8E5BB8FFu,
                                0xE07B28FFu, 0x2A9BA8FFu, 0xD9C23BFFu, 0x6B6F7AFFu};
constexpr uint32_t kSkins[] = {0xF1C9A5FFu, 0xE0AC82FFu, 0xB97B52FFu, 0x8A5636FFu, 0x5E3B24FFu};
constexpr uint32_t kHair[] = {0x2A1C12FFu, 0x5B3A1EFFu, 0xC89B4AFFu, 0x1A1A1AFFu, 0x8C2F1EFFu};

template <size_t N>
uint32_t Pick(const uint32_t (&table)[N]) {
  return table[size_t(Random::Range(0, int(N)))];
}

// The arms swing from the shoulders: a pivot per arm with the sleeve hanging below it.
void AddArm(SceneObject* figure, const char* name, float x, const MaterialRef& shirt, const MaterialRef& skin) {
  SceneObject* pivot = figure->CreateChild(name);
  pivot->SetLocalPosition({x, 1.38f, 0.f});
  AddMeshPart(pivot, "Sleeve", primitives::Box({0.14f, 0.5f, 0.16f}), shirt, {0.f, -0.25f, 0.f});
  AddMeshPart(pivot, "Hand", primitives::Sphere(0.07f, 8, 6), skin, {0.f, -0.54f, 0.f});
}

void AddLeg(SceneObject* figure, const char* name, float x, const MaterialRef& trousers) {
  SceneObject* pivot = figure->CreateChild(name);
  pivot->SetLocalPosition({x, 0.82f, 0.f});
  AddMeshPart(pivot, "Leg", primitives::Box({0.17f, 0.8f, 0.2f}), trousers, {0.f, -0.41f, 0.f});
}

// A low-poly figure of the city's people, for when no pedestrian look is there.
void BuildPlainFigure(SceneObject* figure, bool male) {
  const MaterialRef shirt = Material::Create("PassengerShirt", Rgba(Pick(kShirts)));
  const MaterialRef skin = Material::Create("PassengerSkin", Rgba(Pick(kSkins)));
  const MaterialRef hair = Material::Create("PassengerHair", Rgba(Pick(kHair)));
  const MaterialRef trousers = Material::Create("PassengerTrousers", Rgba(male ? 0x2B3342FFu : 0x4A3A5EFFu));
  AddLeg(figure, "LegL", -0.11f, trousers);
  AddLeg(figure, "LegR", 0.11f, trousers);
  AddMeshPart(figure, "Torso", primitives::RoundedBox({0.48f, 0.6f, 0.28f}, 0.07f), shirt, {0.f, 1.12f, 0.f});
  AddArm(figure, "ArmL", -0.31f, shirt, skin);
  AddArm(figure, "ArmR", 0.31f, shirt, skin);
  AddMeshPart(figure, "Head", primitives::Sphere(0.16f, 12, 8), skin, {0.f, 1.6f, 0.f});
  if (male)
    AddMeshPart(figure, "Hair", primitives::RoundedBox({0.33f, 0.1f, 0.33f}, 0.04f), hair, {0.f, 1.73f, -0.01f});
  else
    AddMeshPart(figure, "Hair", primitives::RoundedBox({0.35f, 0.34f, 0.2f}, 0.06f), hair, {0.f, 1.62f, -0.09f});
}

// A pedestrian look from the models when there is one: only its looks, none of its
// behaviour (colliders, bodies and agents stay off on a passenger).
bool AddPedestrianLook(SceneObject* figure) {
  const std::string path = "Prefabs/Pedestrians/" + std::to_string(Random::Range(0, kPedestrianLooks));
  if (!Resources::HasTemplate(path)) return false;
  TemplateRef look = Resources::LoadTemplate(path);
  SceneObject* o = look ? look->Instantiate(figure) : nullptr;
  if (!o) return false;
  for (Collider* c : o->GetBehavioursInChildren<Collider>(true)) c->SetEnabled(false);
  for (RigidBody* rb : o->GetBehavioursInChildren<RigidBody>(true)) rb->SetEnabled(false);
  o->tag = "Untagged";
  return true;
}

void SetArm(SceneObject& root, const char* arm, float pitch, float roll) {
  if (SceneObject* a = root.Find(std::string("Figure/") + arm)) a->SetLocalEulerAngles({pitch, 0.f, roll});
}

// Waiting, waving, walking and sitting.
AnimatorControllerPtr PassengerMoves() {
  static AnimatorControllerPtr moves = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("MoveState", AnimatorParamType::Int).AddParameter("Hail", AnimatorParamType::Bool);
    // Weight shifting from foot to foot while waiting.
    c->AddState("Idle", AnimationClip::Custom(3.f, true, [](SceneObject& o, float t) {
      if (SceneObject* f = o.Find("Figure")) {
        const float s = std::sin(t * 2.f * 3.14159f / 3.f);
        f->SetLocalEulerAngles({0.f, 8.f * s, 1.5f * s});
      }
      SetArm(o, "ArmL", 0.f, -4.f);
      SetArm(o, "ArmR", 0.f, 4.f);
    }));
    // The right arm up and waving at the taxi.
    c->AddState("Hail", AnimationClip::Custom(0.8f, true, [](SceneObject& o, float t) {
      if (SceneObject* f = o.Find("Figure")) f->SetLocalEulerAngles({0.f, 0.f, 0.f});
      const float wave = std::sin(t * 2.f * 3.14159f / 0.8f);
      SetArm(o, "ArmR", 0.f, 160.f + 20.f * wave);
      SetArm(o, "ArmL", 0.f, -4.f);
    }));
    c->AddState("Walk", AnimationClip::LimbSwing({"Figure/LegL", "Figure/LegR", "Figure/ArmR", "Figure/ArmL"},
                                                 28.f, 1.8f));
    c->AddState("Sit", AnimationClip::Custom(0.f, false, [](SceneObject& o, float) {
      SetArm(o, "ArmL", -60.f, 0.f);
      SetArm(o, "ArmR", -60.f, 0.f);
      for (const char* leg : {"Figure/LegL", "Figure/LegR"})
        if (SceneObject* l = o.Find(leg)) l->SetLocalEulerAngles({-90.f, 0.f, 0.f});
    }));
    c->OnBool("Idle", "Hail", "Hail", true);
    c->OnBool("Hail", "Idle", "Hail", false);
    c->OnInt("", "Walk", "MoveState", int(PassengerMove::Walking));
    c->OnInt("", "Sit", "MoveState", int(PassengerMove::Seated));
    return AnimatorControllerPtr(c);
  }();
  return moves;
}

// The yellow roof sign floating over a waiting passenger's head, bobbing and turning.
AnimatorControllerPtr SignSpin() {
  static AnimatorControllerPtr spin = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddState("Spin", AnimationClip::Custom(2.4f, true, [](SceneObject& o, float t) {
      const float u = t / 2.4f;
      o.SetLocalPosition({0.f, 2.35f + 0.08f * std::sin(u * 2.f * 3.14159f), 0.f});
      o.SetLocalEulerAngles({0.f, 360.f * u, 0.f});
    }));
    return AnimatorControllerPtr(c);
  }();
  return spin;
}

void BuildPassenger(SceneObject& root) {
  root.layer = kPassengerLayer;
  const bool male = Random::Range(0, 2) == 0;
  SceneObject* figure = root.CreateChild("Figure");
  if (!AddPedestrianLook(figure)) BuildPlainFigure(figure, male);

  SceneObject* sign = root.CreateChild("TaxiEffect");
  sign->SetLocalPosition({0.f, 2.35f, 0.f});
  auto signMat = Material::Create("TaxiSign", Vec4(1.f, 0.8f, 0.1f, 1.f));
  signMat->emissive = Vec3(0.9f, 0.65f, 0.05f);
  AddMeshPart(sign, "Sign", primitives::RoundedBox({0.62f, 0.24f, 0.24f}, 0.05f), signMat, Vec3(0.f));
  auto glow = Material::Create("TaxiSignGlow", Vec4(1.f, 0.8f, 0.2f, 0.35f), BlendMode::Additive);
  glow->unlit = true;
  AddMeshPart(sign, "Glow", primitives::Sphere(0.45f, 12, 8), glow, Vec3(0.f));
  sign->AddBehaviour<Animator>()->controller = SignSpin();

  auto* box = root.AddBehaviour<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({0.8f, 1.8f, 0.8f});
  box->SetCenter({0.f, 0.9f, 0.f});
  auto* anim = root.AddBehaviour<Animator>();
  anim->controller = PassengerMoves();
  auto* marker = root.AddBehaviour<MapMarker>();
  marker->color = {1.f, 0.8f, 0.1f, 1.f};
  marker->size = 24.f;
  marker->clampToRim = false;
  marker->order = 1;

  auto* p = root.AddBehaviour<PassengerHandler>();
  for (const char* kind : kFareKinds)
    if (auto data = Resources::Load<PassengerData>(std::string("Prefabs/PassengerData/") + kind))
      p->dataList.push_back(data);
  p->myCollider = box;
  p->anim = anim;
  p->taxiEffect = sign;
  p->mapMarker = marker;
  p->mask = LayerMask::Of({kDestinationLayer});
  p->destinationEffect = Resources::LoadTemplate(kDestinationEffectPath);
  p->SetRideDesc(Resources::Load<Descriptions>(male ? "Prefabs/Descriptions/Male" : "Prefabs/Descriptions/Female"));
  p->SetIsMale(male);
}

// A column of light over the destination, seen over the roofs, a ring on the kerb where to
// stop, and the destination's dot on the minimap.
void BuildDestinationEffect(SceneObject& root) {
  auto beam = Material::Create("DestinationBeam", Vec4(0.2f, 1.f, 0.45f, 0.35f), BlendMode::Additive);
  beam->unlit = true;
  beam->fog = false;
  AddMeshPart(&root, "Beam", primitives::Cylinder(1.4f, 70.f, 14), beam, {0.f, 35.f, 0.f});
  auto ring = Material::Create("DestinationRing", Vec4(0.2f, 1.f, 0.45f, 0.6f), BlendMode::Additive);
  ring->unlit = true;
  AddMeshPart(&root, "Ring", primitives::Cylinder(6.f, 0.08f, 32), ring, {0.f, 0.1f, 0.f});
  auto* marker = root.AddBehaviour<MapMarker>();
  marker->color = {0.2f, 1.f, 0.45f, 1.f};
  marker->size = 34.f;
  marker->order = 3;
}

}  // namespace

void RegisterPassengers() {
  Layers::Define(kPassengerLayer, "Passenger");
  Layers::Define(kDestinationLayer, "Destination");
  Layers::Define(kSideMissionLayer, "SideMission");
  Resources::RegisterTemplate(kPassengerPath, BuildPassenger);
  Resources::RegisterTemplate(kDestinationEffectPath, BuildDestinationEffect);
}

SceneObject* BuildPassengerSystem(Scene& scene, GameplayScript& game) {
  SceneObject* system = scene.CreateObject("PassengerSystem");
  auto* manager = system->AddBehaviour<PassengerSystemManager>();
  manager->passengerTemplate = Resources::LoadTemplate(kPassengerPath);
  SceneObject* destinations = scene.CreateObject("RideDestinations");
  game.passengerSystem = system;
  auto layout = SharedCityLayout();
  if (!layout) {
    Log::Error("Passengers: no city layout; the city has no passengers");
    return system;
  }
  for (const city::PickupPoint& pick : layout->pickups) {
    SceneObject* point = system->CreateChild("PickupPoint" + std::to_string(pick.id));
    point->SetPosition(pick.position);
    point->SetEulerAngles({0.f, pick.facing, 0.f});
    point->AddBehaviour<PassengerPointHandler>()->passengerPickedPoint = point;
    if (SceneObject* p = manager->passengerTemplate ? manager->passengerTemplate->Instantiate(point) : nullptr) {
      p->SetLocalPosition(Vec3(0.f));
      p->SetLocalRotation(math::Identity());
    }
  }
  for (const city::Destination& d : layout->destinations) {
    SceneObject* spot = destinations->CreateChild(d.name.empty() ? "Destination" + std::to_string(d.id) : d.name);
    spot->layer = kDestinationLayer;
    spot->SetPosition(d.position);
    auto* box = spot->AddBehaviour<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({3.f, 3.f, 3.f});
    box->SetCenter({0.f, 1.5f, 0.f});
  }
  return system;
}

void AddRideParts(SceneObject& vehicle) {
  auto* player = vehicle.GetBehaviour<PlayerHandler>();
  if (!player) return;
  SceneObject* seat = vehicle.CreateChild("PassengerSeat");
  seat->SetLocalPosition({0.42f, 0.55f, -0.6f});
  player->passengerSitPoint = seat;
  player->passengerSitScale = Vec3(0.85f);
  player->onStopCheckPassengerMask = LayerMask::Of({kPassengerLayer});
  player->onStopMakerMask = LayerMask::Of({kSideMissionLayer});
  vehicle.AddBehaviour<VehicleRideHooks>();
}

}  // namespace velmora::content
