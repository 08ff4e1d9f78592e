/*
 * Builds low-poly people from simple solids and moves them with formulas instead of stored
 * keyframes. BuildHuman fetches the meshes for a look, hangs five bones under the root, notes them
 * in a HumanRig and measures them for a RagdollBody. The Animator then runs a shared controller,
 * whose clips look up the rig of whichever person they are sampling, so they hold no state of
 * their own. Meshes, material and controller are created on first use and then reused.
 */
#include "content/models/HumanModel.h"

#include <cmath>
#include <map>

#include "content/models/ModelMesh.h"
#include "platform/object/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace velmora::content {

// Returns the first part with that name, or null. The pointer leads into the vector, so it goes
// stale if parts is changed.
const RagdollPart* RagdollBody::Find(const std::string& name) const {
  for (const RagdollPart& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

float RagdollBody::totalMass() const {
  float m = 0.f;
  for (const RagdollPart& p : parts) m += p.mass;
  return m;
}

namespace {

constexpr float kBaseHeight = 1.76f;

// Body plan in metres for a 1.76 m person (scaled by height and girth).
constexpr float kHipY = 0.90f;
constexpr float kShoulderY = 0.56f;  // above the hips
constexpr float kHeadY = 0.74f;      // head centre above the hips

// The scales travel with the meshes so that BuildHuman places the joints at the same size the
// limbs were made.
struct HumanMeshes {
  MeshRef torso, farTorso, arm, leg;
  float s, g;
};

// Limbs swing about their local X (positive swings the foot backwards), the torso bobs twice
// per stride and leans into the pace.
class GaitClip : public AnimationClip {
 public:
  GaitClip(const char* clipName, float cycles, float legDeg, float armDeg, float bob, float lean)
      : cycles_(cycles), legDeg_(legDeg), armDeg_(armDeg), bob_(bob), lean_(lean) {
    name = clipName;
    // One clip is exactly one swing cycle, so the pose at the end equals the pose at the start and
    // the loop has no jump. The value of cycles must not be zero.
    length = 1.f / cycles;
    loop = true;
  }
  // Every pose is computed afresh from t and the rig, never from the previous pose, so errors do
  // not build up. An object without a HumanRig is left alone.
  void Sample(Animator& animator, float t) const override {
    auto* rig = animator.sceneObject()->GetBehaviour<HumanRig>();
    if (!rig) return;
    const float phase = 2.f * math::kPi * cycles_ * t;
    const float swing = std::sin(phase);
    auto turn = [](const Ref<SceneObject>& bone, float deg) {
      if (SceneObject* b = bone.Get()) b->SetLocalRotation(math::Euler(deg, 0.f, 0.f));
    };
    // Legs swing against each other, and each arm against the leg on its side. A quarter into the
    // walk cycle the left leg is at -24 degrees, the right at 24, the left arm at 20 and the right
    // at -20.
    turn(rig->legL, -legDeg_ * swing);
    turn(rig->legR, legDeg_ * swing);
    turn(rig->armL, armDeg_ * swing);
    turn(rig->armR, -armDeg_ * swing);
    if (SceneObject* torso = rig->torso.Get()) {
      const float scale = rig->height / kBaseHeight;
      Vec3 p = torso->localPosition();
      // The cosine term runs from 0 to 1 twice per cycle, so the torso only ever sinks below its
      // base, deepest when the legs are furthest apart. For a 1.76 m walker that is 0.03 m.
      p.y = rig->torsoBaseY - bob_ * scale * 0.5f * (1.f - std::cos(2.f * phase));
      torso->SetLocalPosition(p);
      // The sideways roll peaks at 30 times bob, so 0.9 degrees for the walk and 1.8 for the run.
      // The arms hang from the torso and follow it; the legs do not.
      torso->SetLocalRotation(math::Euler(lean_, 0.f, 1.5f * bob_ * swing * 20.f));
    }
  }

 private:
  float cycles_, legDeg_, armDeg_, bob_, lean_;
};

// Plain white, because clothes and skin colours are given to the meshes piece by piece. That lets
// one material serve every look.
const MaterialRef& PersonMaterial() {
  static const MaterialRef mat = [] {
    MaterialRef m = Material::Create("Person", Vec4(1.f));
    m->gathered = true;  // every limb of every person in view: one draw
    return m;
  }();
  return mat;
}

// The torso with head and hair; far: the stand-in drawn from across the street.
MeshRef MakeTorso(const HumanLook& look, bool far) {
  const float s = look.height, g = look.girth;
  auto P = [&](float x, float y, float z) { return Vec3(x * g * s, y * s, z * g * s); };
  ModelMesh torso(far ? "PersonTorsoFar" : "PersonTorso");
  const float hipW = look.female ? 0.36f : 0.33f, chestW = look.female ? 0.34f : 0.40f;
  torso.Box(P(0.f, 0.07f, 0.f), P(hipW, 0.18f, 0.20f), look.bottom);
  // The skirt belongs to the torso mesh, so it does not swing with the legs.
  if (look.skirt) torso.Box(P(0.f, -0.12f, 0.f), P(hipW + 0.08f, 0.30f, 0.27f), look.bottom, {0.f, 0.f, 0.f});
  if (far) {
    torso.Box(P(0.f, 0.37f, 0.f), P(chestW, 0.42f, 0.22f), look.top);
    torso.Box(P(0.f, 0.615f, 0.f), Vec3(0.08f, 0.08f, 0.08f) * s, look.skin);
  } else {
    torso.RoundedBox(P(0.f, 0.37f, 0.f), P(chestW, 0.42f, 0.22f), 0.05f * s, look.top);
    torso.Cylinder(P(0.f, 0.615f, 0.f), 0.05f * s, 0.08f * s, 6, look.skin);
  }
  // Head parts are scaled by height alone, so a wide girth does not give a wide head.
  const Vec3 head = P(0.f, kHeadY, 0.f) * Vec3(0.f, 1.f, 0.f);
  // Far away a head is a few pixels across: fewer facets, no nose or eyes.
  const int sides = far ? 6 : 8, rings = far ? 4 : 6, hairRings = far ? 4 : 5;
  torso.Ellipsoid(head, Vec3(0.095f, 0.115f, 0.105f) * s, look.skin, sides, rings);
  if (!far) {
    torso.Box(head + Vec3(0.f, -0.01f, 0.1f) * s, Vec3(0.03f, 0.04f, 0.04f) * s, look.skin);
    for (float x : {-0.036f, 0.036f})  // eyes: the way a person faces reads from across a street
      torso.Box(head + Vec3(x, 0.022f, 0.088f) * s, Vec3(0.026f, 0.022f, 0.03f) * s, 0x1E1A18FFu);
  }
  const Vec3 hairAt = head + Vec3(0.f, 0.035f, -0.012f) * s;
  switch (look.hairStyle) {
    case HairStyle::Short:
      torso.Ellipsoid(hairAt, Vec3(0.102f, 0.098f, 0.112f) * s, look.hair, sides, hairRings);
      break;
    case HairStyle::Long:
      torso.Ellipsoid(hairAt, Vec3(0.104f, 0.1f, 0.114f) * s, look.hair, sides, hairRings);
      torso.Box(head + Vec3(0.f, -0.11f, -0.07f) * s, Vec3(0.2f, 0.28f, 0.07f) * s, look.hair);
      break;
    case HairStyle::Bun:
      torso.Ellipsoid(hairAt, Vec3(0.102f, 0.098f, 0.112f) * s, look.hair, sides, hairRings);
      torso.Ellipsoid(head + Vec3(0.f, 0.1f, -0.08f) * s, Vec3(0.055f) * s, look.hair, far ? 4 : 6, far ? 3 : 4);
      break;
    case HairStyle::Bald:
      // Even a bald look uses its hair colour, for a low band around the head.
      torso.Ellipsoid(head + Vec3(0.f, -0.02f, -0.015f) * s, Vec3(0.1f, 0.06f, 0.1f) * s, look.hair, sides, 4);
      break;
    case HairStyle::Cap:
      torso.Ellipsoid(hairAt + Vec3(0.f, -0.02f, -0.01f) * s, Vec3(0.1f, 0.09f, 0.11f) * s, look.hair, sides, 4);
      torso.Cylinder(head + Vec3(0.f, 0.075f, 0.f) * s, 0.108f * s, 0.07f * s, sides,
                     look.accent ? look.accent : look.top);
      torso.Box(head + Vec3(0.f, 0.05f, 0.13f) * s, Vec3(0.17f, 0.02f, 0.1f) * s,
                look.accent ? look.accent : look.top);
      break;
  }
  // With a cap the accent has already coloured the cap, so no scarf is added.
  if (look.accent && look.hairStyle != HairStyle::Cap)  // a scarf
    torso.Box(P(0.f, 0.585f, 0.f), P(0.24f, 0.06f, 0.25f), look.accent);
  return torso.Finish();
}

HumanMeshes MakeMeshes(const HumanLook& look) {
  const float s = look.height, g = look.girth;
  // Widths and depths follow girth and height, heights follow height.
  auto P = [&](float x, float y, float z) { return Vec3(x * g * s, y * s, z * g * s); };
  HumanMeshes out{nullptr, nullptr, nullptr, nullptr, s, g};

  out.torso = MakeTorso(look, false);
  out.farTorso = MakeTorso(look, true);

  ModelMesh arm("PersonArm");
  // Limb meshes hang down from y = 0, which is the joint. Turning the bone therefore swings the
  // limb about the shoulder or hip and not about its middle.
  arm.Box(P(0.f, -0.14f, 0.f), P(0.095f, 0.30f, 0.11f), look.top);
  arm.Box(P(0.f, -0.42f, 0.f), P(0.08f, 0.27f, 0.09f), look.longSleeves ? look.top : look.skin);
  arm.Box(P(0.f, -0.595f, 0.01f), P(0.07f, 0.085f, 0.085f), look.skin);
  out.arm = arm.Finish();

  ModelMesh leg("PersonLeg");
  const uint32_t thigh = look.skirt ? look.skin : look.bottom;
  leg.Box(P(0.f, -0.21f, 0.f), P(0.15f, 0.43f, 0.17f), thigh);
  leg.Box(P(0.f, -0.62f, 0.f), P(0.125f, 0.42f, 0.14f), look.skirt ? look.skin : look.bottom);
  // The sole lies at -0.865 - 0.035 = -0.90, the same distance as kHipY, so the feet rest at the
  // root's origin.
  leg.Box(P(0.f, -0.865f, 0.045f), P(0.12f, 0.07f, 0.27f), look.shoes);
  out.leg = leg.Finish();
  return out;
}

const HumanMeshes& MeshesFor(const HumanLook& look) {
  // One set per look, shared by every person wearing it.
  static std::map<const HumanLook*, HumanMeshes> cache;
  auto it = cache.find(&look);
  if (it == cache.end()) it = cache.emplace(&look, MakeMeshes(look)).first;
  return it->second;
}

SceneObject* Bone(SceneObject* parent, const char* name, const Vec3& at, const MeshRef& mesh) {
  SceneObject* b = parent->CreateChild(name);
  b->SetLocalPosition(at);
  auto* r = b->AddBehaviour<MeshRenderer>();
  r->mesh = mesh;
  r->material = PersonMaterial();
  return b;
}

}  // namespace

AnimatorControllerPtr HumanController() {
  static const AnimatorControllerPtr controller = [] {
    auto c = std::make_shared<AnimatorController>();
    // The starting value 0 is HumanMove::Idle, so a new person stands still until someone sets the
    // parameter.
    c->AddParameter("MoveState", AnimatorParamType::Int, 0.f);
    c->AddState("Idle", std::make_shared<GaitClip>("Idle", 0.3f, 0.f, 2.5f, 0.006f, 0.f));
    // Cycle rate is speed divided by distance per cycle: 1.4 / 1.4 gives 1 per second for the
    // walk, 4.5 / 3 gives 1.5 for the run. Changing a clip speed in the header retimes its clip.
    c->AddState("Walk", std::make_shared<GaitClip>("Walk", kWalkClipSpeed / 1.4f, 24.f, 20.f, 0.03f, 3.f));
    c->AddState("Run", std::make_shared<GaitClip>("Run", kRunClipSpeed / 3.f, 44.f, 42.f, 0.06f, 11.f));
    c->OnInt("", "Idle", "MoveState", int(HumanMove::Idle));
    c->OnInt("", "Walk", "MoveState", int(HumanMove::Walk));
    c->OnInt("", "Run", "MoveState", int(HumanMove::Run));
    return c;
  }();
  return controller;
}

void BuildHuman(SceneObject& root, const HumanLook& look) {
  const HumanMeshes& m = MeshesFor(look);
  const float s = m.s, g = m.g;
  const float hipY = kHipY * s;
  const float hipX = (look.female ? 0.095f : 0.09f) * g * s;
  // The extra 0.05 sets the arm beside the chest: at normal build 0.25 m from the centre, against
  // a chest half-width of 0.20 and an arm half-width of 0.0475.
  const float shoulderX = ((look.female ? 0.17f : 0.2f) + 0.05f) * g * s;
  SceneObject* torso = Bone(&root, "Torso", {0.f, hipY, 0.f}, m.torso);
  auto* torsoRenderer = torso->GetBehaviour<MeshRenderer>();
  torsoRenderer->farMesh = m.farTorso;
  torsoRenderer->farDistance = kFarFigureDistance;
  // Positions are in the parent's space, so the shoulders count from the hips, while the legs
  // below count from the root.
  SceneObject* armL = Bone(torso, "Arm_L", {-shoulderX, kShoulderY * s, 0.f}, m.arm);
  SceneObject* armR = Bone(torso, "Arm_R", {shoulderX, kShoulderY * s, 0.f}, m.arm);
  SceneObject* legL = Bone(&root, "Leg_L", {-hipX, hipY, 0.f}, m.leg);
  SceneObject* legR = Bone(&root, "Leg_R", {hipX, hipY, 0.f}, m.leg);

  auto* rig = root.AddBehaviour<HumanRig>();
  rig->torso = torso;
  rig->armL = armL;
  rig->armR = armR;
  rig->legL = legL;
  rig->legR = legR;
  // Must match the height the torso bone was given, since the clips set its y from this value.
  rig->torsoBaseY = hipY;
  rig->height = kBaseHeight * s;

  // Each part's box is the limb it draws, so a ragdoll body fits what the player sees.
  const float mass = 70.f * g * s;
  auto* body = root.AddBehaviour<RagdollBody>();
  auto part = [&](SceneObject* bone, float share, int parent, float swing) {
    const Bounds b = bone->GetBehaviour<MeshRenderer>()->mesh->bounds();
    body->parts.push_back({bone->name, bone, b.center(), b.size(), share * mass, parent, swing});
  };
  // The torso goes in first because the limbs name it as parent by its index, 0. The shares add up
  // to 1 (0.56 + 2 * 0.05 + 2 * 0.17), so totalMass returns the mass worked out above; a new part
  // needs its share taken from the others.
  part(torso, 0.56f, -1, 0.f);
  part(armL, 0.05f, 0, 80.f);
  part(armR, 0.05f, 0, 80.f);
  part(legL, 0.17f, 0, 60.f);
  part(legR, 0.17f, 0, 60.f);

  root.AddBehaviour<Animator>()->controller = HumanController();
}

}  // namespace velmora::content
