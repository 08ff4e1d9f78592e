// The same seed and the same frame times give the same physics: boxes dropped in a seeded
// heap and a car driven by seeded pedal and steering changes end in bit-identical body states,
// run after run; another seed ends elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

// New seeded pedals and steering every half second or so, read every physics step.
struct SeededDriver : Behaviour {
  float left = 0.f;
  void FixedUpdate() override {
    left -= Time::fixedDeltaTime();
    if (left > 0.f) return;
    left = Random::Range(0.3f, 0.8f);
    const bool brake = Random::Value() < 0.15f;
    GetBehaviour<CarController>()->SetInput(
        {brake ? 0.f : Random::Range(0.4f, 1.f), brake ? 1.f : 0.f, Random::Range(-1.f, 1.f), 0.f});
  }
};

struct RunResult {
  uint64_t hash = kFnvSeed;
  float carTravel = 0.f;
};

RunResult RunSeeded(uint64_t seed) {
  TempDir dir;
  RuntimeOptions opts;
  opts.headless = true;
  opts.seed = seed;
  opts.seedSet = true;
  Runtime rt(opts);
  World& w = rt.world();
  w.CreateScene("Determinism", 1);
  SceneObject* ground = w.CreateObject("Ground");
  ground->SetPosition(Vec3(0, -0.5f, 0));
  ground->AddBehaviour<BoxCollider>()->SetSize(Vec3(400, 1, 400));
  for (int i = 0; i < 24; ++i) {
    SceneObject* b = w.CreateObject("box" + std::to_string(i));
    b->SetPosition(Vec3(Random::Range(-3.f, 3.f), 1.f + float(i) * 0.7f, Random::Range(17.f, 23.f)));
    b->SetEulerAngles(Vec3(0, Random::Range(0.f, 360.f), 0));
    b->AddBehaviour<RigidBody>()->SetMass(Random::Range(5.f, 40.f));
    b->AddBehaviour<BoxCollider>()->SetSize(Vec3(Random::Range(0.4f, 1.2f)));
  }
  SceneObject* c = w.CreateObject("Car");
  c->SetPosition(Vec3(0, 0.75f, 0));
  auto* rb = c->AddBehaviour<RigidBody>();
  rb->SetMass(1200.f);
  rb->SetCenterOfMass(Vec3(0, -0.25f, 0));
  c->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.8f, 0.6f, 4.2f));
  c->AddBehaviour<CarController>()->externalController = true;
  c->AddBehaviour<SeededDriver>();
  // Uneven frame times: fixed steps vary per frame, as on a real device.
  for (int f = 0; f < 600; ++f) rt.Frame(f % 3 == 0 ? 0.033f : 0.016f);

  RunResult r;
  for (auto& root : w.activeScene()->roots()) {
    auto* body = root->GetBehaviour<RigidBody>();
    if (!body) continue;
    const Vec3 p = root->position(), v = body->velocity(), av = body->angularVelocity();
    const Quat q = root->rotation();
    r.hash = Fnv(r.hash, &p, sizeof p);
    r.hash = Fnv(r.hash, &q, sizeof q);
    r.hash = Fnv(r.hash, &v, sizeof v);
    r.hash = Fnv(r.hash, &av, sizeof av);
  }
  r.carTravel = glm::length(c->position() - Vec3(0, 0.75f, 0));
  return r;
}

TEST(PhysicsDeterminismTest, SameSeedAndFramesGiveTheSameBodies) {
  const RunResult a = RunSeeded(7);
  const RunResult b = RunSeeded(7);
  EXPECT_EQ(a.hash, b.hash);
  // The run did something worth hashing: the car drove off.
  EXPECT_GT(a.carTravel, 10.f);
  EXPECT_NE(a.hash, RunSeeded(8).hash);
}

}  // namespace
}  // namespace velmora::test
