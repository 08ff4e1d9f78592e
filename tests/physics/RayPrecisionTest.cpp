// Rays must hit thin and long shapes every time and at the exact distance: wheel rays and
// agents' obstacle rays stand on this.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhysicsFixture.h"
#include "platform/physics/RigidBody.h"

namespace velmora::test {
namespace {

class RayPrecisionTest : public PhysicsFixture {};

TEST_F(RayPrecisionTest, ThinLongAndRotatedShapesAreHitExactly) {
  // Each row builds its shape in the shared world, and its lambda calls the fixture through [&].
  // topY is 0 in all of these rows: the box centres sit half a thickness below zero, such as -0.05
  // for a slab 0.1 thick.
  struct Case {
    const char* name;
    std::function<void()> build;
    float topY;  // where a straight-down ray must enter
  };
  const Case cases[] = {
      {"road slab 10 cm", [&] { Box("Slab", Vec3(0, -0.05f, 0), Vec3(12.f, 0.1f, 260.f)); }, 0.f},
      {"city block", [&] { Box("Block", Vec3(0, -10.f, 0), Vec3(400.f, 20.f, 400.f)); }, 0.f},
      {"sheet 1 cm, yawed",
       [&] {
         SceneObject* o = Box("Sheet", Vec3(0, -0.005f, 0), Vec3(300.f, 0.01f, 300.f));
         o->SetEulerAngles({0.f, 33.f, 0.f});
       },
       0.f},
      {"slab under a body",
       [&] {
         SceneObject* o = world().CreateObject("Deck");
         // The body sits on the parent and the collider on its child, so the ray has to find a
         // shape offset from the body that owns it.
         o->AddBehaviour<RigidBody>()->SetIsKinematic(true);
         SceneObject* plank = o->CreateChild("Plank");
         plank->SetLocalPosition(Vec3(0, -0.05f, 0));
         plank->AddBehaviour<BoxCollider>()->SetSize(Vec3(12.f, 0.1f, 260.f));
       },
       0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.build();
    Frames(1);
    int misses = 0, wrong = 0;
    // 28 x values, 65 z values and three lengths make 5460 rays per shape. The shortest, 0.55,
    // starts 0.5 above the surface and reaches only 0.05 past it.
    for (float x = -5.f; x <= 5.f; x += 0.37f)
      for (float z = -100.f; z <= 100.f; z += 3.1f)
        for (float len : {0.55f, 2.f, 40.f}) {
          RaycastHit hit;
          if (!Physics::Raycast(Vec3(x, 0.5f, z), Vec3(0, -1, 0), hit, len)) {
            ++misses;
          } else if (std::fabs(hit.distance - (0.5f - c.topY)) > 1e-3f || hit.normal.y < 0.999f) {
            ++wrong;
          }
        }
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(wrong, 0);
    // All rows have their top at 0, so a shape left behind would answer for the next one and hide
    // its misses.
    for (auto* o : world().FindObjectsWithTag("Untagged")) Destroy(o);
    Frames(1);
  }
}

TEST_F(RayPrecisionTest, SpheresAndCapsulesAreHitOnTheirSurface) {
  Ball("Ball", Vec3(0, 0, 10), 2.f);
  SceneObject* pole = world().CreateObject("Pole");
  pole->SetPosition(Vec3(10, 0, 0));
  auto* cap = pole->AddBehaviour<CapsuleCollider>();
  // The height includes the caps: the pole ends at y = 2 and its straight side stops at 1.5. So
  // the ray at y = 1.2 meets the side at x = 10 - 0.5 = 9.5, the one from y = 10 meets the cap
  // after 8, and x = 10.6 passes 0.1 outside.
  cap->SetRadius(0.5f);
  cap->SetHeight(4.f);
  Frames(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit, 50.f));
  EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 1.2f, 0), Vec3(1, 0, 0), hit, 50.f));  // cylinder side
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(Vec3(10, 10, 0), Vec3(0, -1, 0), hit, 50.f));  // top cap
  EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast(Vec3(10.6f, 10, 0), Vec3(0, -1, 0), 50.f));  // just beside it
}

}  // namespace
}  // namespace velmora::test
