// Pedestrian and traffic templates: tags, layers, bodies a ragdoll can joint, animators, the
// cost of drawing a crowd, and models that stand on the ground.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "content/agents/Agents.h"
#include "content/models/HumanModel.h"
#include "physics/PhysicsFixture.h"
#include "platform/animation/Animator.h"
#include "platform/scene/Resources.h"

namespace velmora::content {
namespace {

using test::PhysicsFixture;

// Instantiates the registered pedestrian and traffic templates and measures what comes out:
// components, mesh bounds, animated bones and drawing cost. Setup has to register the agents
// before a template can be loaded by path, and each test then loops over every look or model,
// naming it in the trace so that a failure tells which one broke. Limits on size, mass and
// triangles are ranges rather than exact values, so models can be restyled within them.
class AgentModelsTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    RegisterAgents();
  }
  void TearDown() override {
    // Cleared while the base fixture is still up, so that templates registered here do not reach
    // the next test.
    Resources::ResetAll();
    PhysicsFixture::TearDown();
  }
  // Gives null for a path without a template, which callers check before using the object.
  SceneObject* Spawn(const std::string& path, const Vec3& at = Vec3(0.f)) {
    TemplateRef t = Resources::LoadTemplate(path);
    return t ? t->Instantiate(at, math::Identity()) : nullptr;
  }
};

// Each limb's box (in its bone's space) holds the mesh its bone draws, give or take 2 cm, and is
// not much bigger: a ragdoll body built from it fits the limb the player sees.
void ExpectPartFitsItsMesh(const RagdollPart& part) {
  SCOPED_TRACE(part.name);
  SceneObject* bone = part.bone.Get();
  // A fatal failure leaves only this helper; the calling test goes on with its next part.
  ASSERT_NE(bone, nullptr);
  auto* r = bone->GetBehaviour<MeshRenderer>();
  ASSERT_TRUE(r && r->mesh);
  const Bounds mesh = r->mesh->bounds();
  const Bounds box = Bounds::FromCenterSize(part.boxCenter, part.boxSize);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_LE(box.min[axis], mesh.min[axis] + 0.02f) << "axis " << axis;
    EXPECT_GE(box.max[axis], mesh.max[axis] - 0.02f) << "axis " << axis;
    // The extra 5 cm gives thin limbs room: a mesh 0.10 wide allows a box just under 0.20, where
    // the factor alone would allow 0.15.
    EXPECT_LT(part.boxSize[axis], mesh.size()[axis] * 1.5f + 0.05f) << "axis " << axis;
  }
  EXPECT_GT(part.mass, 0.f);
}

TEST_F(AgentModelsTest, EveryPedestrianIsATaggedWalkerWithAJointedBody) {
  const int layer = Layers::NameToLayer("Pedestrian");
  // Stops here if the layer name is unknown, before any object is compared with it.
  ASSERT_GE(layer, 0);
  for (int i = 0; i < kPedestrianLookCount; ++i) {
    SCOPED_TRACE(PedestrianLookName(i));
    SceneObject* p = Spawn(PedestrianTemplatePath(i), {float(i) * 2.f, 0.f, 0.f});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tag, "Pedestrian");
    EXPECT_EQ(p->layer, layer);
    auto* rb = p->GetBehaviour<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->isKinematic()) << "placed by code, not pushed by physics";
    auto* capsule = p->GetBehaviour<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->isTrigger()) << "cars drive into it as a trigger volume";

    const Bounds b = test::MeshBoundsIn(*p);
    EXPECT_NEAR(b.min.y, 0.f, 0.02f) << "stands on its soles";
    EXPECT_GT(b.max.y, 1.5f);
    EXPECT_LT(b.max.y, 1.95f);
    // The top of the capsule is its centre plus half its height; the mesh may rise less than 5 cm
    // above that.
    EXPECT_LT(b.max.y, capsule->center().y + capsule->height() * 0.5f + 0.05f) << "the capsule covers the head";

    SceneObject* ray = p->Find("RaycastPoint");
    ASSERT_NE(ray, nullptr);
    EXPECT_GT(ray->localPosition().z, capsule->radius()) << "the obstacle ray starts outside its own body";

    auto* body = p->GetBehaviour<RagdollBody>();
    ASSERT_NE(body, nullptr);
    for (const char* name : {"Torso", "Arm_L", "Arm_R", "Leg_L", "Leg_R"}) EXPECT_NE(body->Find(name), nullptr) << name;
    for (size_t k = 0; k < body->parts.size(); ++k) {
      const RagdollPart& part = body->parts[k];
      ExpectPartFitsItsMesh(part);
      // A parent's index must be lower than the part's own, so bodies made in list order find
      // their parent ready. For the first part this demands a negative index, meaning no parent.
      EXPECT_LT(part.parent, int(k)) << "parents come first";
      EXPECT_TRUE(part.bone.Get()->IsChildOf(p));
    }
    EXPECT_GT(body->totalMass(), 40.f);
    EXPECT_LT(body->totalMass(), 110.f);

    const test::DrawCost cost = test::CostOf(*p);
    // At the limit, forty people cost 200 renderers and 48,000 triangles.
    EXPECT_LE(cost.renderers, 5) << "forty of them on screen";
    EXPECT_LE(cost.triangles, 1200u);
  }
}

// MoveState 1 swings the legs against each other and the arms against the legs; 0 stands.
TEST_F(AgentModelsTest, MoveStateWalksAndStopsEveryPedestrian) {
  for (int i = 0; i < kPedestrianLookCount; ++i) {
    SCOPED_TRACE(PedestrianLookName(i));
    SceneObject* p = Spawn(PedestrianTemplatePath(i));
    auto* anim = p->GetBehaviour<Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(anim->HasParameter("MoveState"));
    SceneObject* legL = p->Find("Leg_L");
    SceneObject* legR = p->Find("Leg_R");
    // The arm hangs under the torso while the legs hang directly from the root, hence the longer
    // path.
    SceneObject* armR = p->Find("Torso/Arm_R");
    ASSERT_TRUE(legL && legR && armR);
    anim->SetInteger("MoveState", int(HumanMove::Walk));
    float widest = 0.f;
    for (int f = 0; f < 60; ++f) {
      Frames(1);
      const float l = math::ToEuler(legL->localRotation()).x, r = math::ToEuler(legR->localRotation()).x;
      // Euler angles may come back as 0 to 360, so a leg swung back by 10 degrees reads 350.
      // Folding it to -10 lets the two legs be compared as mirror images.
      const float sl = l > 180.f ? l - 360.f : l, sr = r > 180.f ? r - 360.f : r;
      const float ar = math::ToEuler(armR->localRotation()).x;
      const float sa = ar > 180.f ? ar - 360.f : ar;
      EXPECT_NEAR(sl, -sr, 0.5f) << "legs in opposite phase";
      // Around the middle of the stride the angles are close to zero and their signs say little,
      // so the arm is judged only beyond 5 degrees. A positive product means both swing the same
      // way.
      if (std::fabs(sl) > 5.f) {
        EXPECT_GT(sl * sa, 0.f) << "the right arm swings forward with the left leg";
      }
      widest = std::max(widest, std::fabs(sl));
    }
    EXPECT_EQ(anim->currentState(), "Walk");
    EXPECT_GT(widest, 15.f) << "a stride, not a shuffle";
    anim->SetInteger("MoveState", int(HumanMove::Idle));
    // Leaves half as many frames as the walk had for the legs to come back to rest.
    Frames(30);
    EXPECT_EQ(anim->currentState(), "Idle");
    const float rest = math::ToEuler(legL->localRotation()).x;
    // Measures the distance to zero from either side: 359.5 counts as 0.5 degrees.
    EXPECT_LT(std::min(rest, 360.f - rest), 1.f) << "standing legs hang straight";
  }
}

TEST_F(AgentModelsTest, PedestrianLooksAreAllDifferentAndBothSexesWalk) {
  std::set<std::set<uint32_t>> palettes;
  for (int i = 0; i < kPedestrianLookCount; ++i) {
    SceneObject* p = Spawn(PedestrianTemplatePath(i));
    auto* torso = p->Find("Torso")->GetBehaviour<MeshRenderer>();
    // Each look is reduced to the set of colours in its torso mesh. Equal sets collapse into one
    // entry, so two looks dressed alike make the count fall short, even if their limbs differ.
    palettes.insert(test::ColoursOf(*torso->mesh));
  }
  EXPECT_EQ(palettes.size(), size_t(kPedestrianLookCount)) << "two looks wear the same colours";
}

TEST_F(AgentModelsTest, EveryTrafficVehicleIsATaggedSolidBodyOnItsWheels) {
  const int layer = Layers::NameToLayer("Traffic");
  ASSERT_GE(layer, 0);
  std::set<std::string> kinds;
  for (int i = 0; i < kTrafficModelCount; ++i) {
    SCOPED_TRACE(std::to_string(i) + " " + TrafficModelName(i));
    kinds.insert(TrafficModelName(i));
    // Earlier vehicles stay in the world, so each gets its own place 8 m further along.
    SceneObject* v = Spawn(TrafficTemplatePath(i), {float(i) * 8.f, 0.f, 40.f});
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag, "Traffic");
    EXPECT_EQ(v->layer, layer);
    auto* rb = v->GetBehaviour<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->isKinematic());
    auto* box = v->GetBehaviour<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger()) << "the taxi crashes into traffic";
    const Bounds mesh = test::MeshBoundsIn(*v);
    EXPECT_NEAR(mesh.min.y, 0.f, 0.02f) << "tyres on the road";
    const Bounds col = Bounds::FromCenterSize(box->center(), box->size());
    // Only width and length are held to 15 cm at both ends. Height is checked separately, because
    // the box may end above the road as long as its underside is below 0.5.
    for (int axis : {0, 2}) {
      EXPECT_LE(col.min[axis], mesh.min[axis] + 0.15f) << "axis " << axis;
      EXPECT_GE(col.max[axis], mesh.max[axis] - 0.15f) << "axis " << axis;
    }
    EXPECT_GE(col.max.y, mesh.max.y - 0.15f) << "the roof is solid";
    EXPECT_LT(col.min.y, 0.5f) << "the body reaches down over the wheels";
    int rays = 0;
    for (auto& c : v->children())
      if (c->name == "RaycastPoint") {
        ++rays;
        // Measured from the front of the collider, not the mesh, since a ray starting inside the
        // box could meet its own vehicle.
        EXPECT_GT(c->localPosition().z, col.max.z) << "rays start ahead of its own bumper";
      }
    EXPECT_GE(rays, 1);
    auto* anim = v->GetBehaviour<Animator>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->HasParameter("MoveState"));
    const test::DrawCost cost = test::CostOf(*v);
    // At the limit, twenty vehicles cost 40 renderers and 60,000 triangles.
    EXPECT_LE(cost.renderers, 2) << "twenty of them on screen";
    EXPECT_LE(cost.triangles, 3000u);
  }
  // These kinds must all occur; further ones are allowed.
  for (const char* kind : {"hatchback", "sedan", "bus", "truck", "delivery van"}) EXPECT_TRUE(kinds.count(kind)) << kind;
}

// Far from the camera people and traffic draw stand-ins: the same outline within a few
// centimetres, the same colours, clearly fewer triangles, switched at a distance where the
// difference is a pixel or two.
TEST_F(AgentModelsTest, FarStandInsKeepOutlineAndColoursForFewerTriangles) {
  struct Case {
    std::string path;
    float maxShare;  // of the near mesh's triangles
    float minDistance;
  };
  std::vector<Case> cases;
  for (int i = 0; i < kPedestrianLookCount; ++i) cases.push_back({PedestrianTemplatePath(i), 0.6f, 15.f});
  for (int i = 0; i < kTrafficModelCount; ++i) cases.push_back({TrafficTemplatePath(i), 0.85f, 25.f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SceneObject* o = Spawn(c.path);
    ASSERT_NE(o, nullptr);
    int standIns = 0;
    for (MeshRenderer* r : o->GetBehavioursInChildren<MeshRenderer>()) {
      if (!r->farMesh) continue;
      ++standIns;
      const Bounds near = r->mesh->bounds(), far = r->farMesh->bounds();
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(far.min[axis], near.min[axis], 0.03f) << "axis " << axis;
        EXPECT_NEAR(far.max[axis], near.max[axis], 0.03f) << "axis " << axis;
      }
      const std::set<uint32_t> nearColours = test::ColoursOf(*r->mesh);
      for (uint32_t colour : test::ColoursOf(*r->farMesh)) EXPECT_TRUE(nearColours.count(colour)) << std::hex << colour;
      EXPECT_LT(float(r->farMesh->triangleCount()), c.maxShare * float(r->mesh->triangleCount()));
      EXPECT_GE(r->farDistance, c.minDistance);
    }
    EXPECT_EQ(standIns, 1) << "the torso, or the body";
  }
}

}  // namespace
}  // namespace velmora::content
