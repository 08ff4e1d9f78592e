/*
 * Checks the physics layer from the outside: hooks, ray and overlap queries, forces, layer
 * filtering, and objects moved, scaled or switched off by code. A test builds its objects, runs
 * frames so that the simulation steps and takes up changes, then compares recorded hooks, hits or
 * body state with values that follow from the shapes' sizes. Where a test leaves out the frame
 * between a change and its check, the immediate effect is what is being tested. Loops that build
 * objects for each variant destroy them and run a frame, so that leftovers can't answer the next
 * variant's queries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "physics/PhysicsFixture.h"
#include "platform/physics/Collider2D.h"

namespace velmora::test {
namespace {

using PhysicsTest = PhysicsFixture;

// A trigger crossed back and forth reports one enter and one exit per crossing, to both sides,
// whether the mover is kinematic (moved by code) or dynamic (moved by the simulation).
TEST_F(PhysicsTest, TriggerEnterAndExitOncePerCrossing) {
  for (bool kinematic : {true, false}) {
    SCOPED_TRACE(kinematic ? "kinematic mover" : "dynamic mover");
    SceneObject* gate = Box("Gate", Vec3(0, 0, 0), Vec3(2, 2, 2));
    gate->GetBehaviour<BoxCollider>()->SetIsTrigger(true);
    auto* gateLog = gate->AddBehaviour<HookRecorder>();
    SceneObject* mover = Ball("Mover", Vec3(-5, 0, 0));
    auto* rb = mover->AddBehaviour<RigidBody>();
    rb->SetUseGravity(false);
    rb->SetIsKinematic(kinematic);
    auto* moverLog = mover->AddBehaviour<HookRecorder>();
    // Both movers travel 0.1 per frame: the dynamic one at 5 m/s over 0.02 s, the kinematic one by
    // the step set here. The gate reaches to x = 1 and the ball's radius is 0.5, so they overlap
    // while |x| is below 1.5, and 100 frames carry the ball from one side to well past the other.
    for (int crossing = 0; crossing < 2; ++crossing) {
      const float dir = crossing == 0 ? 1.f : -1.f;
      if (!kinematic) rb->SetVelocity(Vec3(5.f * dir, 0, 0));
      for (int i = 0; i < 100; ++i) {
        if (kinematic) mover->SetPosition(Vec3(dir * (-5.f + 0.1f * float(i)), 0, 0));
        Frames(1);
      }
    }
    EXPECT_EQ(gateLog->log,
              (std::vector<std::string>{"enter Mover", "exit Mover", "enter Mover", "exit Mover"}));
    EXPECT_EQ(moverLog->log,
              (std::vector<std::string>{"enter Gate", "exit Gate", "enter Gate", "exit Gate"}));
    Destroy(gate);
    Destroy(mover);
    Frames(1);
  }
}

// Switching an object off must act inside the SetActive call itself: the exit hook and the query
// results are checked before another frame runs.
TEST_F(PhysicsTest, DeactivatingRaisesTriggerExitAndLeavesQueries) {
  SceneObject* zone = Box("Zone", Vec3(0, 0, 0), Vec3(4, 4, 4));
  zone->GetBehaviour<BoxCollider>()->SetIsTrigger(true);
  auto* zoneLog = zone->AddBehaviour<HookRecorder>();
  SceneObject* agent = Ball("Agent", Vec3(0, 0, 0));
  agent->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  Frames(2);
  ASSERT_EQ(zoneLog->log, std::vector<std::string>{"enter Agent"});
  // Both count, the zone although it is a trigger; the raycast further down has to ask for
  // triggers to be ignored.
  EXPECT_EQ(Physics::OverlapSphere(Vec3(0), 0.1f).size(), 2u);
  agent->SetActive(false);
  EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"enter Agent", "exit Agent"}));
  EXPECT_EQ(Physics::OverlapSphere(Vec3(0), 0.1f).size(), 1u);
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10.f, LayerMask::Everything(),
                                QueryTriggerInteraction::Ignore));
  // Frames spent inactive must not raise a second exit; the count of 1 at the end covers them.
  Frames(5);
  agent->SetActive(true);
  Frames(2);
  EXPECT_EQ(zoneLog->Count("enter Agent"), 2);
  EXPECT_EQ(zoneLog->Count("exit Agent"), 1);
}

TEST_F(PhysicsTest, RaycastNearestHitAndLayerFiltering) {
  const int far = 8;
  Box("Near", Vec3(0, 0, 5));
  Box("Far", Vec3(0, 0, 10), Vec3(1.f), far);
  SceneObject* ignored = Box("Ignored", Vec3(0, 0, 2));
  // The layer changes after the collider was added, so the queries must go by the object's present
  // layer.
  ignored->layer = Layers::IgnoreRaycast;
  struct Case {
    LayerMask mask;
    const char* expect;
    float distance;
  } cases[] = {
      {Physics::DefaultRaycastLayers(), "Near", 4.5f},
      {LayerMask::Of({far}), "Far", 9.5f},
      {LayerMask::Everything(), "Ignored", 1.5f},
      {LayerMask::Of({3}), nullptr, 0.f},
  };
  // Expected distances run to the near face, half a unit before the centre: 5 - 0.5 = 4.5 for
  // "Near". A null name means that no hit is expected.
  for (const Case& c : cases) {
    RaycastHit hit;
    // The direction has length 2, yet the distances are in world units, so it must be normalised
    // before use.
    const bool any = Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 2), hit, 100.f, c.mask);
    ASSERT_EQ(any, c.expect != nullptr);
    if (!any) continue;
    EXPECT_EQ(hit.sceneObject()->name, c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  }
  auto all = Physics::RaycastAll(Vec3(0, 0, 0), Vec3(0, 0, 1), 100.f);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].sceneObject()->name, "Near");
  EXPECT_EQ(all[1].sceneObject()->name, "Far");
  // Ends 0.1 short of the near face at 4.5, so the length limit has to cut the ray off.
  EXPECT_FALSE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 4.4f));
  // Moved by code: a static collider is seen at its new pose from the next frame phase on,
  // a body (an agent) at once.
  world().Find("Near")->SetPosition(Vec3(0, 0, 3));
  Frames(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  SceneObject* agent = Box("Agent", Vec3(0, 0, 20));
  agent->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
  // No frame runs between this move and the ray. The agent's near face is then at 1.5 - 0.5 = 1,
  // in front of "Near" at 2.5.
  agent->SetPosition(Vec3(0, 0, 1.5f));
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
  EXPECT_EQ(hit.sceneObject(), agent);
  EXPECT_NEAR(hit.distance, 1.f, 1e-3f);
}

// Rays looked along together find what each would alone, nearest first: whatever the mask and
// the trigger setting, whether a ray starts inside a shape, ends short of it or passes a
// compound's child on another layer.
TEST_F(PhysicsTest, RaysCastTogetherHitWhatEachHitsAlone) {
  const int other = 9;
  Box("Wall", Vec3(0, 0, 6), Vec3(6, 2, 0.5f));
  Ball("Zone", Vec3(-4, 0, 2), 1.5f)->GetBehaviour<SphereCollider>()->SetIsTrigger(true);
  Ball("Far", Vec3(4, 0, 2), 1.5f)->layer = other;
  SceneObject* car = world().CreateObject("Car");
  car->SetPosition(Vec3(0, 0, -4));
  car->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  car->AddBehaviour<BoxCollider>()->SetSize(Vec3(2, 1, 4));
  // The roof has no body of its own and counts as part of the car's, but it keeps its own layer,
  // so a mask can select one without the other.
  SceneObject* roof = car->CreateChild("Roof");
  roof->SetLocalPosition(Vec3(0, 1, 0));
  roof->layer = other;
  roof->AddBehaviour<BoxCollider>()->SetSize(Vec3(1, 1, 1));
  auto* capsule = world().CreateObject("Person")->AddBehaviour<CapsuleCollider>();
  capsule->sceneObject()->SetPosition(Vec3(2, 0, -1));
  capsule->SetRadius(0.3f);
  capsule->SetHeight(1.8f);
  // The capsule was positioned after its collider was added; as a static collider it is seen there
  // only after a frame.
  Frames(1);
  // Fans of rays from around the middle, some pointing at nothing, some starting inside.
  std::vector<Vec3> from, along;
  for (int i = 0; i < 40; ++i) {
    const float a = float(i) * 0.7f;
    from.push_back(Vec3(std::sin(a * 1.3f) * 3.f, std::cos(a * 0.9f) * 0.8f, std::sin(a * 0.5f) * 2.f));
    // Directions are left unnormalised, and every fifth ray climbs steeply so that some of them
    // miss.
    along.push_back(Vec3(std::cos(a), (i % 5 == 0) ? 1.f : 0.1f * float(i % 3), std::sin(a)));
  }
  from.push_back(Vec3(0, 1, -4));  // inside the roof, then along the top of the wall
  along.push_back(Vec3(0, 0, 1));
  along.push_back(Vec3(0));  // no direction: never hits
  // from and along are paired by index, so this origin belongs to the zero direction pushed just
  // before it. Both lists must end up the same length.
  from.push_back(Vec3(0, 0, 0));
  struct Case {
    const char* what;
    LayerMask mask;
    QueryTriggerInteraction triggers;
    float length;
  };
  for (const Case& c : {Case{"everything", LayerMask::Everything(), QueryTriggerInteraction::Collide, 20.f},
                        Case{"no triggers", LayerMask::Everything(), QueryTriggerInteraction::Ignore, 20.f},
                        Case{"one layer", LayerMask::Of({other}), QueryTriggerInteraction::Collide, 20.f},
                        Case{"short", Physics::DefaultRaycastLayers(), QueryTriggerInteraction::Collide, 2.5f}}) {
    int hitCount = 0;
    // The 42 rays make 14 fans of three; the min keeps a shorter last fan in bounds if the number
    // of rays changes.
    for (size_t first = 0; first < from.size(); first += 3) {
      const int n = int(std::min<size_t>(3, from.size() - first));
      RaycastHit hits[3];
      Physics::RaycastFan(&from[first], &along[first], n, c.length, c.mask, c.triggers, hits);
      for (int k = 0; k < n; ++k) {
        const size_t i = first + size_t(k);
        RaycastHit alone;
        const bool any = Physics::Raycast(from[i], along[i], alone, c.length, c.mask, c.triggers);
        // A null collider marks a miss in the fan's results. The other fields are compared only
        // once both ways agree that there is a hit.
        ASSERT_EQ(hits[k].collider != nullptr, any) << c.what << ", ray " << i;
        if (!any) continue;
        ++hitCount;
        EXPECT_EQ(hits[k].collider, alone.collider) << c.what << ", ray " << i;
        EXPECT_EQ(hits[k].rigidbody, alone.rigidbody) << c.what << ", ray " << i;
        EXPECT_NEAR(hits[k].distance, alone.distance, 1e-4f) << c.what << ", ray " << i;
        EXPECT_NEAR(glm::length(hits[k].point - alone.point), 0.f, 1e-4f) << c.what << ", ray " << i;
        // A dot product near 1 means that two unit normals point the same way.
        EXPECT_NEAR(glm::dot(hits[k].normal, alone.normal), 1.f, 1e-4f) << c.what << ", ray " << i;
      }
    }
    // Neither all nor none: the fans have something to tell apart.
    EXPECT_GT(hitCount, 2) << c.what;
    EXPECT_LT(hitCount, int(from.size()) - 2) << c.what;
  }
}

// A body moved by code while it has no shape (its box is left behind then) is found where it
// stands once it gets one, whether it moved again after or not.
TEST_F(PhysicsTest, ABodyGivenAShapeAfterMovingIsFoundWhereItStands) {
  for (const bool movesAfter : {false, true}) {
    SCOPED_TRACE(movesAfter ? "moved after" : "still");
    SceneObject* o = world().CreateObject("Shapeless");
    o->AddBehaviour<RigidBody>()->SetIsKinematic(true);
    Frames(1);
    // Thirty moves of 0.5 take the shapeless body to x = 15, far from where it was created, before
    // it gets a collider.
    for (int i = 1; i <= 30; ++i) {
      o->SetPosition(Vec3(0.5f * float(i), 0, 0));
      Frames(1);
    }
    o->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.f));
    const Vec3 at = movesAfter ? Vec3(20, 0, 0) : o->position();
    if (movesAfter) o->SetPosition(at);
    Frames(1);
    RaycastHit hit;
    // From 5 above the centre down to the top face at 0.5 is 4.5. The ray after it looks at the
    // starting point, where a stale box would still answer.
    ASSERT_TRUE(Physics::Raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.sceneObject(), o);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10.f)) << "nothing where it began";
    Destroy(o);
    Frames(1);
  }
}

// A hit on a compound names the child whose collider was struck, but the rigidbody of the parent
// that carries it. The roof spans y from 0.5 to 1.5, so a ray from y = 10 meets it after 8.5; with
// only layer 0 in the mask it passes through to the car's top at 0.5, after 9.5.
TEST_F(PhysicsTest, RaycastHitsTheRightColliderOfACompoundBody) {
  SceneObject* car = world().CreateObject("Car");
  car->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  car->AddBehaviour<BoxCollider>()->SetSize(Vec3(2, 1, 4));
  SceneObject* roof = car->CreateChild("Roof");
  roof->SetLocalPosition(Vec3(0, 1, 0));
  roof->layer = 9;
  roof->AddBehaviour<BoxCollider>()->SetSize(Vec3(1, 1, 1));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
  EXPECT_EQ(hit.sceneObject(), roof);
  EXPECT_EQ(hit.rigidbody, car->GetBehaviour<RigidBody>());
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit, 100.f, LayerMask::Of({0})));
  EXPECT_EQ(hit.sceneObject(), car);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
}

// Scaling an object by code resizes its collider: alone, or inside a (kinematic) body.
TEST_F(PhysicsTest, ScaledByCodeCollidersTakeTheirNewSize) {
  for (bool body : {false, true}) {
    SCOPED_TRACE(body ? "under a body" : "alone");
    SceneObject* crate = Box("Crate", Vec3(0, 0, 10));
    if (body) crate->AddBehaviour<RigidBody>()->SetIsKinematic(true);
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // Half the edge grows from 0.5 to 2, so the near face moves from 9.5 to 8. The ray at x = 1.5
    // would have missed the unscaled box.
    crate->SetLocalScale(Vec3(4.f));
    Frames(1);
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
    EXPECT_TRUE(Physics::Raycast(Vec3(1.5f, 0, 0), Vec3(0, 0, 1), 20.f)) << "wider as well";
    Destroy(crate);
    Frames(1);
  }
}

// Overlap results come in creation order; a collider that only reaches into the sphere, or
// touches its edge, counts.
TEST_F(PhysicsTest, OverlapSphereOrderAndTouchingEdge) {
  Ball("B", Vec3(3, 0, 0));                      // centre inside
  Box("Wall", Vec3(0, 0, 15), Vec3(40, 4, 20));  // centre far outside, reaches in
  Ball("A", Vec3(-1, 0, 0));                     // nearest, created later
  Box("Edge", Vec3(0, 0, -5.5f));                // face exactly at r = 5
  Box("Beyond", Vec3(0, 0, -5.52f));             // 2 cm short
  Ball("Other", Vec3(0, 2, 0))->layer = 7;       // filtered out by layer
  auto* mesh = world().CreateObject("Road")->AddBehaviour<MeshCollider>();
  // A single triangle 4.9 above the sphere's centre: all its corners are far outside, but its
  // surface passes within the radius of 5.
  mesh->SetMesh({{-100, 4.9f, -100}, {100, 4.9f, -100}, {0, 4.9f, 100}}, {0, 1, 2});
  std::vector<std::string> names;
  for (Collider* c : Physics::OverlapSphere(Vec3(0), 5.f, ~LayerMask::Of({7})))
    names.push_back(c->sceneObject()->name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "Wall", "A", "Edge", "Road"}));
  EXPECT_TRUE(Physics::OverlapSphere(Vec3(0, 50, 0), 1.f).empty());
}

// A mesh collider's triangles are read in place from its own arrays: a new mesh while in the
// world, a scale and a scale back each give the surface they describe, never the old one.
TEST_F(PhysicsTest, MeshColliderFollowsNewTrianglesAndScale) {
  SceneObject* road = world().CreateObject("Road");
  auto* mesh = road->AddBehaviour<MeshCollider>();
  auto flat = [](float y) {
    return std::vector<Vec3>{{-50, y, -50}, {50, y, -50}, {0, y, 50}};
  };
  mesh->SetMesh(flat(0.f), {0, 1, 2});
  // Returns -1 for a miss, which can't be mistaken for a surface here because the heights used are
  // 0, 2 and 6.
  auto groundAt = [&] {
    RaycastHit hit;
    return Physics::Raycast(Vec3(0, 20, 0), Vec3(0, -1, 0), hit) ? hit.point.y : -1.f;
  };
  Frames(1);
  EXPECT_NEAR(groundAt(), 0.f, 1e-3f);
  mesh->SetMesh(flat(2.f), {0, 1, 2});
  Frames(1);
  EXPECT_NEAR(groundAt(), 2.f, 1e-3f);
  // The surface is at y = 2 in the mesh's own space, so a scale of 3 lifts it to 6. At height 0
  // the scale would not show.
  road->SetLocalScale(Vec3(1.f, 3.f, 1.f));
  Frames(1);
  EXPECT_NEAR(groundAt(), 6.f, 1e-3f);
  road->SetLocalScale(Vec3(1.f));
  Frames(1);
  EXPECT_NEAR(groundAt(), 2.f, 1e-3f);
  // Empty arrays must take the old surface away, so the ray finds nothing.
  mesh->SetMesh({}, {});
  Frames(1);
  EXPECT_EQ(groundAt(), -1.f);
}

TEST_F(PhysicsTest, KinematicBodyKeepsItsPoseWhenHit) {
  SceneObject* post = Box("Post", Vec3(0, 0, 0), Vec3(1, 4, 1));
  post->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  auto* postLog = post->AddBehaviour<HookRecorder>();
  SceneObject* ball = Ball("Ball", Vec3(-3, 0, 0));
  auto* rb = ball->AddBehaviour<RigidBody>();
  rb->SetUseGravity(false);
  rb->SetVelocity(Vec3(10, 0, 0));
  auto* ballLog = ball->AddBehaviour<HookRecorder>();
  // The ball covers 0.2 per frame and touches the post when its centre reaches x = -1, after about
  // 10 frames; the rest leave time for the bounce.
  Frames(50);
  EXPECT_EQ(post->position(), Vec3(0, 0, 0));
  EXPECT_NEAR(math::Angle(post->rotation(), math::Identity()), 0.f, 1e-4f);
  EXPECT_LT(rb->velocity().x, 0.f) << "the ball bounces back";
  EXPECT_EQ(postLog->Count("hit Ball"), 1);
  // An assert, since collisions[0] is read next.
  ASSERT_EQ(ballLog->collisions.size(), 1u);
  const Collision& c = ballLog->collisions[0];
  EXPECT_EQ(c.collider, post->GetBehaviour<BoxCollider>());
  ASSERT_GT(c.contactCount(), 0);
  EXPECT_NEAR(c.contacts[0].point.x, -0.5f, 0.1f);
  EXPECT_LT(c.contacts[0].normal.x, -0.9f) << "normal points from the post toward the ball";
  // Each side reads its own velocity minus the other's: 10 - 0 for the ball, 0 - 10 for the post.
  EXPECT_NEAR(c.relativeVelocity.x, 10.f, 0.5f);
  EXPECT_NEAR(postLog->collisions[0].relativeVelocity.x, -10.f, 0.5f);
}

TEST_F(PhysicsTest, ExplosionPushesBodiesOutAndUp) {
  Ground();
  std::vector<RigidBody*> bodies;
  const Vec3 spots[] = {{2, 0.5f, 0}, {-2, 0.5f, 0}, {0, 0.5f, 2}, {0, 0.5f, -2}, {30, 0.5f, 0}};
  for (const Vec3& p : spots) bodies.push_back(Box("Crate", p)->AddBehaviour<RigidBody>());
  Frames(10);
  for (RigidBody* b : bodies)
    b->AddExplosionForce(800.f, Vec3(0, 0.5f, 0), 10.f, 3.f, ForceMode::Impulse);
  Frames(10);
  // Only the four crates 2 units from the centre are checked for movement; the fifth, 30 away,
  // must stay put.
  for (size_t i = 0; i < 4; ++i) {
    const Vec3 moved = bodies[i]->sceneObject()->position() - spots[i];
    // The height is left out of the outward direction, so lift alone can't pass the outward check.
    const Vec3 out = math::Normalized(Vec3(spots[i].x, 0, spots[i].z));
    EXPECT_GT(glm::dot(moved, out), 0.5f) << i;
    EXPECT_GT(moved.y, 0.3f) << i;
  }
  EXPECT_LT(glm::length(bodies[4]->sceneObject()->position() - spots[4]), 0.01f)
      << "outside the radius";
}

// One push of 4 N (or 4 N·s, 4 m/s², 4 m/s) on a 2 kg body over one 0.02 s step, at its centre
// and off-centre through AddForceAtPosition (which also spins it).
TEST_F(PhysicsTest, ForceModesChangeVelocityAsNamed) {
  // dv is the expected gain in speed. Force gives 4 / 2 * 0.02 = 0.04 and Acceleration 4 * 0.02 =
  // 0.08; Impulse gives 4 / 2 = 2 without the time step, and VelocityChange 4 with neither mass
  // nor time.
  struct Case {
    ForceMode mode;
    float dv;
  } cases[] = {{ForceMode::Force, 0.04f},
               {ForceMode::Acceleration, 0.08f},
               {ForceMode::Impulse, 2.f},
               {ForceMode::VelocityChange, 4.f}};
  for (const Case& c : cases)
    for (bool atPoint : {false, true}) {
      SCOPED_TRACE(std::to_string(int(c.mode)) + (atPoint ? " at a point" : " central"));
      SceneObject* o = Ball("Puck", Vec3(0, 10, 0));
      auto* rb = o->AddBehaviour<RigidBody>();
      rb->SetMass(2.f);
      rb->SetUseGravity(false);
      // Keeps drag from eating into the spin that is checked after the step.
      rb->SetAngularDrag(0.f);
      if (atPoint)
        rb->AddForceAtPosition(Vec3(4, 0, 0), Vec3(0, 10.5f, 0), c.mode);
      else
        rb->AddForce(Vec3(4, 0, 0), c.mode);
      // Exactly one frame, as a further step would add to the result if the push were applied
      // again.
      Frames(1);
      EXPECT_NEAR(rb->velocity().x, c.dv, c.dv * 1e-3f);
      EXPECT_NEAR(rb->velocity().y, 0.f, 1e-5f);
      if (atPoint)
        EXPECT_LT(rb->angularVelocity().z, 0.f) << "pushed +X above the centre: spins about -Z";
      else
        EXPECT_NEAR(glm::length(rb->angularVelocity()), 0.f, 1e-5f);
      Destroy(o);
      Frames(1);
    }
}

// Two balls fall from the same height and only the layer differs: the ghost's is paired with the
// ground's layer 0 as ignored, the rock's is not. The fixture resets the matrix afterwards.
TEST_F(PhysicsTest, LayerMatrixLetsIgnoredLayersPass) {
  Physics::IgnoreLayerCollision(0, 9);
  Ground();
  SceneObject* ghost = Ball("Ghost", Vec3(0, 3, 0));
  ghost->layer = 9;
  ghost->AddBehaviour<RigidBody>();
  SceneObject* rock = Ball("Rock", Vec3(5, 3, 0));
  rock->AddBehaviour<RigidBody>();
  auto* rockLog = rock->AddBehaviour<HookRecorder>();
  // 1.2 s of simulated time, enough for the rock to land and settle and for the ghost to drop well
  // below the ground.
  Frames(60);
  EXPECT_LT(ghost->position().y, -2.f) << "falls through the ground";
  EXPECT_NEAR(rock->position().y, 0.5f, 0.05f);
  // Lying on the ground is one lasting contact, so the enter hook must not repeat.
  EXPECT_EQ(rockLog->Count("hit Ground"), 1);
}

TEST_F(PhysicsTest, DynamicBodyTeleportedByCode) {
  Ground();
  SceneObject* ball = Ball("Ball", Vec3(0, 0.5f, 0));
  auto* rb = ball->AddBehaviour<RigidBody>();
  Frames(5);
  ball->SetPosition(Vec3(10, 0.5f, 0));
  Frames(5);
  EXPECT_NEAR(ball->position().x, 10.f, 0.01f);
  // A jump of 10 units in one 0.02 s step, if read as motion, would be 500 m/s; the body must move
  // without gaining that speed.
  EXPECT_LT(rb->speed(), 0.5f);
  // Freezing and releasing (as a popup does) keeps the body where it is.
  rb->SetIsKinematic(true);
  ball->SetPosition(Vec3(-10, 0.5f, 0));
  // Released before any frame has run, so the new position must survive the switch back to dynamic
  // without a step in between.
  rb->SetIsKinematic(false);
  Frames(5);
  EXPECT_NEAR(ball->position().x, -10.f, 0.01f);
}

// Counts are enough here, without names, because only two objects take part.
class Hud2D : public Behaviour {
 public:
  int enters = 0, exits = 0;
  void OnTriggerEnter2D(Collider2D&) override { ++enters; }
  void OnTriggerExit2D(Collider2D&) override { ++exits; }
};

// Neither object has a body: the 2D hooks must fire from the colliders' positions alone.
TEST_F(PhysicsTest, TwoDimensionalTriggersInTheXYPlane) {
  SceneObject* coin = world().CreateObject("Coin");
  coin->AddBehaviour<CircleCollider2D>()->radius = 10.f;
  auto* coinLog = coin->AddBehaviour<Hud2D>();
  SceneObject* player = world().CreateObject("Player");
  player->SetPosition(Vec3(100, 0, 0));
  auto* box = player->AddBehaviour<BoxCollider2D>();
  box->size = Vec2(20, 20);
  box->isTrigger = false;
  Frames(1);
  EXPECT_EQ(coinLog->enters, 0);
  // The box is 20 wide, so its left edge is at 20 - 10 = 10, exactly the circle's radius; touching
  // counts as entering.
  player->SetPosition(Vec3(20, 0, 500));  // z does not matter; box edge touches the circle
  Frames(3);
  EXPECT_EQ(coinLog->enters, 1);
  player->SetActive(false);
  // Read right after SetActive with no frame between, as with the 3D triggers.
  EXPECT_EQ(coinLog->exits, 1);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// A persistent object's collider moves to the persistent scene's world and survives the
// unloading of the scene it was made in.
TEST_F(PhysicsFixture, ColliderFollowsItsObjectIntoThePersistentScene) {
  SceneObject* taxi = Box("Taxi", Vec3(0, 0, 5));
  taxi->AddBehaviour<RigidBody>()->SetIsKinematic(true);
  SceneObject* gate = Box("Gate", Vec3(0, 0, 5), Vec3(3.f));
  gate->GetBehaviour<BoxCollider>()->SetIsTrigger(true);
  DontDestroyOnLoad(gate);
  DontDestroyOnLoad(taxi);
  auto* log = taxi->AddBehaviour<HookRecorder>();
  Frames(2);
  EXPECT_EQ(log->log, std::vector<std::string>{"enter Gate"});
  // Both objects have left this scene by now, so unloading it must not destroy them or raise
  // hooks.
  world().UnloadScene(scene);
  world().CreateScene("Next", 2);
  Frames(2);
  RaycastHit hit;
  // The gate's near face at 3.5 lies in front of the taxi's at 4.5, so triggers are ignored to let
  // the ray reach the taxi.
  ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit, 100.f, LayerMask::Everything(),
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.sceneObject(), taxi);
  taxi->SetPosition(Vec3(0, 0, 50));
  Frames(2);
  // One enter and one exit in all: neither the unloading nor the new scene may have added an
  // entry, and the pair must still be tracked for the exit to come.
  EXPECT_EQ(log->log, (std::vector<std::string>{"enter Gate", "exit Gate"}));
}

}  // namespace
}  // namespace velmora::test
