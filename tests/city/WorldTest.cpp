// Hit points and what a death leaves behind: the injured count, the ragdoll in the person's
// place and the person back in its pool; explosions pushing bodies by how near they stand.
#include <gtest/gtest.h>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "content/citylife/CityLife.h"
#include "content/models/GameLayers.h"
#include "core/Toolbox.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "support/GameFixture.h"
#include "world/ExplisionForceOnInit.h"
#include "world/Health.h"
#include "world/RagdollScript.h"

namespace velmora {
namespace {

// Plays damage, death and blasts through in a running game world, stepping frames and then reading
// back health, the injured counter, the pool and the speeds of bodies. Each test makes its own
// actors on top of the floor and layers that setup prepares. Effects that need the simulation are
// awaited with a time limit, so a missing one fails the test instead of hanging it.
class WorldTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    content::DefineCityLifeLayers();
    SceneObject* ground = world().CreateObject("Ground");
    ground->AddBehaviour<BoxCollider>()->SetSize({200.f, 1.f, 200.f});
    // The box is 1 thick, so sinking its centre by half puts the top of the floor at y = 0.
    ground->SetPosition({0.f, -0.5f, 0.f});
  }
};

TEST_F(WorldTest, DamageKillsOnceAtZeroAndCountsOnePersonInjured) {
  struct Case {
    std::vector<float> hits;
    float left;
    int injured;
  };
  // Three hits of 60 take 100 to 40, then to 0 rather than -20, and the third finds the target
  // already dead: one death, one injured.
  for (const Case& c :
       {Case{{100.f}, 0.f, 1}, Case{{99.9f}, 0.1f, 0}, Case{{60.f, 60.f, 60.f}, 0.f, 1},
        Case{{100.f, 100.f}, 0.f, 1}, Case{{0.f}, 100.f, 0}}) {
    // The counter carries on from case to case, so only its growth is compared.
    const int before = prefs().analytic_PeopleInjured;
    SceneObject* o = world().CreateObject("Target");
    auto* h = o->AddBehaviour<Health>();
    // Keeps the object after death, so its health can still be read below.
    h->destroyOnZeroHealth = false;
    int deaths = 0;
    h->onDead.Add(h, [&deaths] { ++deaths; });
    Frames(1);
    for (float d : c.hits) h->ApplyDamage(d);  // all in the same frame
    EXPECT_NEAR(h->curHealth, c.left, 1e-3f);
    EXPECT_EQ(deaths, c.injured);
    EXPECT_EQ(prefs().analytic_PeopleInjured - before, c.injured);
  }
}

TEST_F(WorldTest, APedestrianHitByTheTaxiDiesRagdollsAndIsBackInItsPool) {
  auto* spawner = world().CreateObject("Spawner")->AddBehaviour<PedestrianSpawnerNew>();
  auto* manager = world().CreateObject("System")->AddBehaviour<PedestrianSystemManager>();
  manager->spawner = spawner;
  // Nobody is placed until the test asks for a person, which keeps the spawned count exact.
  manager->spawnAllAvailableInStart = false;
  manager->pooledPediParent = world().CreateObject("Pool");
  content::BuildWaypointChain(*manager, {{0.f, 0.f, 10.f}, {0.f, 0.f, 40.f}}, false);
  for (int i = 0; i < 3; ++i) content::MakePedestrianAgent(manager->pooledPediParent.Get(), i);
  Frames(1);
  SceneObject* person =
      manager->waypointObjects[0]->GetBehaviour<Waypoint>()->InitPooled_Pedestrian();
  ASSERT_NE(person, nullptr);
  auto* health = person->GetBehaviour<Health>();
  Frames(2);
  const int injured = prefs().analytic_PeopleInjured;

  // The taxi: a dynamic box tagged "Player", driving into the person at 54 km/h.
  SceneObject* taxi = world().CreateObject("Taxi");
  taxi->tag = "Player";
  taxi->layer = content::kPlayerLayer;
  taxi->SetPosition({0.f, 0.8f, -2.f});
  auto* rb = taxi->AddBehaviour<RigidBody>();
  rb->SetMass(1200.f);
  // Without gravity the box hovers: its centre is at 0.8 and its half height is 0.7, which leaves
  // 0.1 above the floor and no friction to slow it.
  rb->SetUseGravity(false);
  taxi->AddBehaviour<BoxCollider>()->SetSize({1.8f, 1.4f, 4.2f});
  Frames(1);
  rb->SetVelocity({0.f, 0.f, 15.f});
  // The front starts at z = 0.1 and the person near z = 10, so at 15 m/s the hit is due in about
  // 0.7 s.
  ASSERT_TRUE(RunUntil([&] { return !person->activeSelf(); }, 3.f)) << "never hit";

  EXPECT_EQ(prefs().analytic_PeopleInjured, injured + 1);
  EXPECT_EQ(manager->curPedestiansSpawned, 0);
  EXPECT_EQ(person->GetSiblingIndex(), 0) << "back at the free end of the pool";
  SceneObject* ragdoll = health->lastRagdoll();
  ASSERT_NE(ragdoll, nullptr);
  Frames(2);
  auto* joints = ragdoll->GetBehaviour<RagdollJoints>();
  ASSERT_NE(joints, nullptr);
  EXPECT_EQ(joints->made(), 4) << "arms and legs hang from the torso";
  // Takes the fastest part, since single limbs may be slowed by their joints or the floor.
  float fastest = 0.f;
  for (RigidBody* part : ragdoll->GetBehavioursInChildren<RigidBody>())
    fastest = std::max(fastest, part->speed());
  EXPECT_GT(fastest, 3.f) << "the body flies on with the hit";

  // The taxi brakes and leaves; the body lies down within a few seconds, then clears away.
  rb->SetVelocity(Vec3(0.f));
  // Moved well aside so that it cannot keep pushing the body and stop it from settling.
  taxi->SetPosition({50.f, 0.8f, 0.f});
  // The ragdoll may already be cleared away, so lastRagdoll is tested first and the raw pointer is
  // used only while it still exists.
  ASSERT_TRUE(RunUntil(
      [&] { return !health->lastRagdoll() || ragdoll->GetBehaviour<RagdollSettle>()->settled(); },
      6.f));
  ASSERT_TRUE(RunUntil([&] { return health->lastRagdoll() == nullptr; }, 10.f));

  // Placed again, the same person is whole.
  SceneObject* again =
      manager->waypointObjects[0]->GetBehaviour<Waypoint>()->InitPooled_Pedestrian();
  ASSERT_NE(again, nullptr);
  Frames(1);
  // This person died at zero, so full health here shows that placing resets it.
  EXPECT_FLOAT_EQ(again->GetBehaviour<Health>()->curHealth, 100.f);
  EXPECT_EQ(manager->curPedestiansSpawned, 1);
  // Still the three made at the start: dying and returning neither lost nor added anyone.
  EXPECT_EQ(manager->pooledPediParent->children().size(), 3u);
}

TEST_F(WorldTest, AnExplosionPushesNearBodiesHarderAndDamagesEverythingInReach) {
  struct Body {
    float distance;
    Ref<RigidBody> rb;
    Ref<Health> health;
  };
  // Two stand within the blast's default reach and one beyond it; only the power is set below.
  std::vector<Body> bodies{{2.f}, {7.f}, {12.f}};
  for (Body& b : bodies) {
    SceneObject* o = world().CreateObject("Crate");
    o->SetPosition({b.distance, 0.5f, 0.f});
    b.rb = o->AddBehaviour<RigidBody>();
    // Equal masses leave distance as the only cause of different speeds.
    b.rb->SetMass(10.f);
    o->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.f));
    b.health = o->AddBehaviour<Health>();
  }
  // One without a body takes the damage all the same.
  SceneObject* sign = world().CreateObject("Sign");
  sign->SetPosition({4.f, 0.5f, 0.f});
  sign->AddBehaviour<BoxCollider>()->SetSize(Vec3(0.5f));
  auto* signHealth = sign->AddBehaviour<Health>();
  Frames(2);

  SceneObject* blast = world().CreateObject("Blast");
  // Level with the centres of the crates, so the upward speed checked below cannot come from the
  // blast lying beneath them.
  blast->SetPosition({0.f, 0.5f, 0.f});
  auto* ex = blast->AddBehaviour<ExplisionForceOnInit>();
  ex->power = 400.f;
  Frames(2);
  const float near = bodies[0].rb->velocity().x, mid = bodies[1].rb->velocity().x;
  EXPECT_GT(near, 0.f);
  EXPECT_GT(mid, 0.f);
  EXPECT_GT(near, mid * 1.5f) << "nearer bodies are pushed harder";
  EXPECT_GT(bodies[0].rb->velocity().y, 0.f) << "and thrown up";
  EXPECT_NEAR(bodies[2].rb->speed(), 0.f, 0.05f) << "out of reach";
  // Unlike the push, damage does not fall with distance: the crates at 2 and 7 both lose 10.
  EXPECT_FLOAT_EQ(bodies[0].health->curHealth, 90.f);
  EXPECT_FLOAT_EQ(bodies[1].health->curHealth, 90.f);
  EXPECT_FLOAT_EQ(bodies[2].health->curHealth, 100.f);
  EXPECT_FLOAT_EQ(signHealth->curHealth, 90.f);
}

}  // namespace
}  // namespace velmora
