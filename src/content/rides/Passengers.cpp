/*
 * Builds the people who wait for a taxi, the destination effect, the city's pickup points and
 * destinations, and the seat on a player vehicle. RegisterPassengers must run before
 * BuildPassengerSystem, which loads the passenger template and puts a copy at each pickup point.
 * The pieces are matched through layers: passengers carry kPassengerLayer, which is the vehicle's
 * stop mask, and destinations carry kDestinationLayer, which is the passenger's mask. The roof
 * sign's meshes and materials and the animator controllers are function statics shared by all
 * passengers, so changing one at run time changes it for everyone.
 */
#include "content/rides/Passengers.h"

#include <cmath>
#include <map>
#include <string>

#include "content/MeshPart.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/models/HumanModel.h"
#include "content/models/ModelMesh.h"
#include "platform/animation/Animator.h"
#include "platform/kits/minimap/MapMarker.h"
#include "platform/object/Layers.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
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
constexpr const char* kFareKinds[] = {"ShortHop", "Shopper", "Commuter", "Tourist", "AirportRun", "CrossTown"};

// Passengers are people of the city too: the shared body plan in looks of their own, so a
// name and a figure always agree.
const HumanLook kMaleLooks[] = {
    {"Commuter", false, 0xF1C9A5FFu, 0x2A1C12FFu, 0x2F4A7AFFu, 0x2B3342FFu, 0x1E1E22FFu, HairStyle::Short, 1.f, 1.f, true, false, 0},
    {"Traveller", false, 0xB97B52FFu, 0x1A1A1AFFu, 0x8E5BB8FFu, 0x3A3F4AFFu, 0x4A3020FFu, HairStyle::Cap, 1.02f, 1.f, false, false, 0xD9C23BFFu},
    {"Grandfather", false, 0xE8BE9CFFu, 0xC8C8C4FFu, 0x6B5A3AFFu, 0x8C7F62FFu, 0x3A2A1AFFu, HairStyle::Bald, 0.96f, 1.1f, true, false, 0},
    {"Student", false, 0x8A5636FFu, 0x141010FFu, 0xE07B28FFu, 0x2E4A6AFFu, 0xEDEDEDFFu, HairStyle::Short, 1.03f, 0.92f, false, false, 0},
    {"Chef", false, 0xE0AC82FFu, 0x5B3A1EFFu, 0xF2F2EEFFu, 0x2A2A30FFu, 0x1E1E22FFu, HairStyle::Short, 0.98f, 1.08f, true, false, 0},
    {"Musician", false, 0x5E3B24FFu, 0x1A1410FFu, 0x2A9BA8FFu, 0x22252CFFu, 0x6B3A20FFu, HairStyle::Long, 1.01f, 0.96f, false, false, 0},
};
const HumanLook kFemaleLooks[] = {
    {"Manager", true, 0xF1C9A5FFu, 0x3B2616FFu, 0x6B6F7AFFu, 0x2F3442FFu, 0x1E1E22FFu, HairStyle::Bun, 1.f, 0.95f, true, true, 0},
    {"Nurse", true, 0xB97B52FFu, 0x1B1310FFu, 0x5FB3C8FFu, 0x5FB3C8FFu, 0xEDEDEDFFu, HairStyle::Bun, 0.97f, 0.96f, false, false, 0},
    {"Shopper", true, 0xE0AC82FFu, 0xC89B4AFFu, 0xC24D3DFFu, 0x3D5A88FFu, 0x6B3A20FFu, HairStyle::Long, 0.98f, 0.95f, false, false, 0xE8B92FFFu},
    {"Grandmother", true, 0xE8BE9CFFu, 0xD8D8D4FFu, 0x7A6A9AFFu, 0x4A3A5EFFu, 0x3A2A1AFFu, HairStyle::Bun, 0.94f, 1.05f, true, true, 0},
    {"Artist", true, 0x8A5636FFu, 0x1A1A1AFFu, 0x3C9A66FFu, 0x2B3342FFu, 0xC8C8C8FFu, HairStyle::Short, 1.f, 0.93f, false, false, 0xD9C23BFFu},
    {"Tourist", true, 0x5E3B24FFu, 0x141010FFu, 0xF0C23AFFu, 0x6B8F5AFFu, 0xEDEDEDFFu, HairStyle::Long, 0.99f, 0.97f, false, true, 0},
};

/// A waiting passenger far from the camera is a few pixels tall and barely moves: its five
/// parts draw as one standing figure of its look then, one instanced draw per look instead
/// of three. Near, and whenever its limbs move (hailing, boarding, seated), it is the rig.
class FarFigure : public Behaviour {
 public:
  // The rig's own renderers, collected before the merged figure exists; only one side, these or
  // whole, is meant to be enabled at a time.
  std::vector<Ref<MeshRenderer>> parts;
  Ref<MeshRenderer> whole;
  float farDistance = 60.f;  // well past the distance a passenger starts waving at the taxi

  void Update() override {
    const Camera* cam = Camera::main();
    if (!cam || !whole) return;
    const bool far = math::Distance(cam->sceneObject()->position(), sceneObject()->position()) > farDistance;
    // Renderers are touched only on the frame the figure crosses farDistance, not every frame.
    if (far == far_) return;
    far_ = far;
    for (auto& p : parts)
      if (MeshRenderer* r = p.Get()) r->SetEnabled(!far);
    whole.Get()->SetEnabled(far);
  }
  void OnDisable() override {  // back to the rig, so a reused passenger starts whole
    if (!far_) return;
    far_ = false;
    for (auto& p : parts)
      if (MeshRenderer* r = p.Get()) r->SetEnabled(true);
    if (MeshRenderer* w = whole.Get()) w->SetEnabled(false);
  }

 private:
  bool far_ = false;
};

// The look's parts in their standing pose as one mesh, shared by everyone wearing it.
MeshRef StandingFigure(const HumanLook& look, SceneObject& figure) {
  // Keyed by the look's address, so a look must stay in place for the whole run, as the entries of
  // the static tables above do. A temporary look could land on an earlier one's address and get
  // its mesh.
  static std::map<const HumanLook*, MeshRef> cache;
  // The first lookup adds an empty entry; references into a std::map stay valid, so assigning mesh
  // below fills the cache.
  MeshRef& mesh = cache[&look];
  if (mesh) return mesh;
  ModelMesh all(std::string("PersonStanding") + look.name);
  // Takes each part from world space into the figure's space, so the merged mesh does not depend
  // on where the first wearer happened to stand.
  const Mat4 toFigure = glm::inverse(figure.localToWorldMatrix());
  for (MeshRenderer* r : figure.GetBehavioursInChildren<MeshRenderer>())
    if (r->mesh) all.Append(*r->mesh, toFigure * r->sceneObject()->localToWorldMatrix());
  mesh = all.Finish();
  return mesh;
}

/// The figure's own gait animator.
Animator* AddHumanLook(SceneObject* figure, bool male) {
  const HumanLook& look = male ? kMaleLooks[size_t(Random::Range(0, int(std::size(kMaleLooks))))]
                               : kFemaleLooks[size_t(Random::Range(0, int(std::size(kFemaleLooks))))];
  BuildHuman(*figure, look);
  auto* far = figure->AddBehaviour<FarFigure>();
  // Must run before the Standing child is created, or its renderer would join parts and be
  // switched together with the rig.
  for (MeshRenderer* r : figure->GetBehavioursInChildren<MeshRenderer>()) far->parts.emplace_back(r);
  SceneObject* whole = figure->CreateChild("Standing");
  whole->layer = figure->layer;
  auto* w = whole->AddBehaviour<MeshRenderer>();
  // The new renderer is already among the figure's children here, but its mesh is still empty, so
  // StandingFigure skips it.
  w->mesh = StandingFigure(look, *figure);
  // One renderer draws the whole body with the first part's material, so the parts need to share
  // it for the two versions to look alike.
  w->material = far->parts.empty() ? nullptr : far->parts.front().Get()->material;
  w->SetEnabled(false);
  far->whole = w;
  return figure->GetBehaviour<Animator>();
}

// An arm of the figure, from its rig.
void SetArm(SceneObject& root, bool right, float pitch, float roll) {
  // Stays null when the figure has no rig or the arm is gone, and the pose is then skipped.
  // Otherwise the arm's whole local rotation is replaced, not added to.
  SceneObject* a = nullptr;
  if (HumanRig* rig = root.GetBehaviourInChildren<HumanRig>())
    a = right ? rig->armR.Get() : rig->armL.Get();
  if (a) a->SetLocalEulerAngles({pitch, 0.f, roll});
}

// Waiting, waving, walking and sitting.
AnimatorControllerPtr PassengerMoves() {
  // One controller serves every passenger: the clips receive the object to pose as an argument and
  // keep nothing of their own between frames.
  static AnimatorControllerPtr moves = [] {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("MoveState", AnimatorParamType::Int).AddParameter("Hail", AnimatorParamType::Bool);
    // Waiting and walking are the figure's own gait; this animator adds the wave and the seat.
    c->AddState("Idle");
    // The right arm up and waving at the taxi.
    c->AddState("Hail", AnimationClip::Custom(0.8f, true, [](SceneObject& o, float t) {
      // One full wave per 0.8 s loop: at t = 0.2 the sine is 1 and the roll is 180 degrees, at t =
      // 0.6 it is 140.
      const float wave = std::sin(t * 2.f * 3.14159f / 0.8f);
      SetArm(o, true, 0.f, 160.f + 20.f * wave);
    }));
    c->AddState("Walk");
    c->AddState("Sit", AnimationClip::Custom(0.f, false, [](SceneObject& o, float) {
      if (HumanRig* rig = o.GetBehaviourInChildren<HumanRig>())
        for (SceneObject* limb : {rig->legL.Get(), rig->legR.Get(), rig->armL.Get(), rig->armR.Get()})
          if (limb) limb->SetLocalEulerAngles({limb == rig->armL.Get() || limb == rig->armR.Get() ? -50.f : -90.f, 0.f, 0.f});
    }));
    c->OnBool("Idle", "Hail", "Hail", true);
    c->OnBool("Hail", "Idle", "Hail", false);
    // These two name no source state and test MoveState only; the numbers come from PassengerMove,
    // so reordering that enum needs no change here.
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
      // The height runs between 2.27 and 2.43, and both motions end where they began (360 degrees
      // equals 0), so the loop does not jump.
      o.SetLocalPosition({0.f, 2.35f + 0.08f * std::sin(u * 2.f * 3.14159f), 0.f});
      o.SetLocalEulerAngles({0.f, 360.f * u, 0.f});
    }));
    return AnimatorControllerPtr(c);
  }();
  return spin;
}

void BuildPassenger(SceneObject& root) {
  root.layer = kPassengerLayer;
  // One draw decides the look, the ride description and the handler's flag, so the three agree.
  const bool male = Random::Range(0, 2) == 0;
  SceneObject* figure = root.CreateChild("Figure");
  Animator* lookAnim = AddHumanLook(figure, male);

  SceneObject* sign = root.CreateChild("TaxiEffect");
  sign->SetLocalPosition({0.f, 2.35f, 0.f});
  // Every sign shares one mesh and material pair, so all the waiting passengers' signs are
  // one instanced draw and their glows another.
  static const MeshRef signMesh = primitives::RoundedBox({0.8f, 0.3f, 0.3f}, 0.06f);
  static const MaterialRef signMat = [] {
    auto m = Material::Create("TaxiSign", Vec4(1.f, 0.8f, 0.1f, 1.f));
    m->emissive = Vec3(0.9f, 0.65f, 0.05f);
    return m;
  }();
  static const MeshRef glowMesh = primitives::Sphere(0.6f, 12, 8);
  static const MaterialRef glow = [] {
    auto m = Material::Create("TaxiSignGlow", Vec4(1.f, 0.8f, 0.2f, 0.35f), BlendMode::Additive);
    m->unlit = true;
    return m;
  }();
  AddMeshPart(sign, "Sign", signMesh, signMat, Vec3(0.f));
  AddMeshPart(sign, "Glow", glowMesh, glow, Vec3(0.f));
  sign->AddBehaviour<Animator>()->controller = SignSpin();

  auto* box = root.AddBehaviour<BoxCollider>();
  // A trigger gives no contact response, so the passenger neither stops nor pushes the taxi that
  // pulls up.
  box->SetIsTrigger(true);
  box->SetSize({0.8f, 1.8f, 0.8f});
  box->SetCenter({0.f, 0.9f, 0.f});
  // A second animator, on the root: it reaches the rig through the children, while lookAnim is the
  // figure's own gait.
  auto* anim = root.AddBehaviour<Animator>();
  anim->controller = PassengerMoves();
  auto* marker = root.AddBehaviour<MapMarker>();
  marker->color = {1.f, 0.8f, 0.1f, 1.f};
  marker->size = 24.f;
  marker->clampToRim = false;
  marker->order = 1;

  auto* p = root.AddBehaviour<PassengerHandler>();
  // A kind whose data does not load is left out, so the list can be shorter than kFareKinds, or
  // empty.
  for (const char* kind : kFareKinds)
    if (auto data = Resources::Load<PassengerData>(std::string("Prefabs/PassengerData/") + kind))
      p->dataList.push_back(data);
  p->myCollider = box;
  p->anim = anim;
  p->lookAnim = lookAnim;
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
  auto beam = Material::Create("DestinationBeam", Vec4(0.2f, 1.f, 0.45f, 0.55f), BlendMode::Additive);
  beam->unlit = true;
  // Fog would swallow the beam at just the distances where it has to be seen.
  beam->fog = false;
  // The cylinder is centred on its origin, so raising it by half of its 70 height puts its foot on
  // the ground.
  AddMeshPart(&root, "Beam", primitives::Cylinder(1.4f, 70.f, 14), beam, {0.f, 35.f, 0.f});
  auto ring = Material::Create("DestinationRing", Vec4(0.2f, 1.f, 0.45f, 0.6f), BlendMode::Additive);
  ring->unlit = true;
  // Spans y 0.06 to 0.14, a little above the ground so the two surfaces do not flicker.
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
  // BuildPassenger loads the destination effect by path, so both templates have to be registered
  // before a passenger is built.
  Resources::RegisterTemplate(kPassengerPath, BuildPassenger);
  Resources::RegisterTemplate(kDestinationEffectPath, BuildDestinationEffect);
}

SceneObject* BuildPassengerSystem(Scene& scene, GameplayScript& game) {
  SceneObject* system = scene.CreateObject("PassengerSystem");
  auto* manager = system->AddBehaviour<PassengerSystemManager>();
  manager->passengerTemplate = Resources::LoadTemplate(kPassengerPath);
  SceneObject* destinations = scene.CreateObject("RideDestinations");
  // Set before the layout check, so the controller has a passenger system object even when there
  // is no layout to fill it.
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
      // Clears any offset from the template, so the passenger stands on the point and faces its
      // way.
      p->SetLocalPosition(Vec3(0.f));
      p->SetLocalRotation(math::Identity());
    }
  }
  for (const city::Destination& d : layout->destinations) {
    SceneObject* spot = destinations->CreateChild(d.name.empty() ? "Destination" + std::to_string(d.id) : d.name);
    spot->layer = kDestinationLayer;
    spot->SetPosition(d.position);
    auto* box = spot->AddBehaviour<BoxCollider>();
    // A trigger reaching from the ground to 3 high, on the layer in the passengers' mask; cars
    // pass through it.
    box->SetIsTrigger(true);
    box->SetSize({3.f, 3.f, 3.f});
    box->SetCenter({0.f, 1.5f, 0.f});
  }
  return system;
}

void AddRideParts(SceneObject& vehicle) {
  auto* player = vehicle.GetBehaviour<PlayerHandler>();
  // The seat and masks are stored on the handler, so a vehicle without one gets no ride parts at
  // all.
  if (!player) return;
  SceneObject* seat = vehicle.CreateChild("PassengerSeat");
  // Low and a little small, so the passenger stays inside the cabin.
  seat->SetLocalPosition({0.42f, 0.05f, -0.6f});
  player->passengerSitPoint = seat;
  player->passengerSitScale = Vec3(0.75f);
  player->onStopCheckPassengerMask = LayerMask::Of({kPassengerLayer});
  player->onStopMakerMask = LayerMask::Of({kSideMissionLayer});
  vehicle.AddBehaviour<VehicleRideHooks>();
}

}  // namespace velmora::content
