/*
 * Runs a small headless world twice from one seed and compares a hash of the final object tree,
 * then checks that another seed gives another hash. The wanderers draw from the shared random
 * sequence in fixed steps, frame updates and a routine, so a change in the order or number of
 * those calls shifts what follows and alters the hash.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/object/Random.h"
#include "platform/scene/Resources.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Wanders with seeded random turns, spawns and destroys children on a timer.
struct Wanderer : Behaviour {
  Vec3 velocity{0.f};
  void Start() override { StartRoutine(Spawner()); }
  void FixedUpdate() override {
    velocity += Random::InsideUnitSphere() * 0.1f;
    sceneObject()->Translate(velocity * Time::deltaTime(), true);
  }
  void Update() override { sceneObject()->Rotate({0, Random::Range(-5.f, 5.f), 0}); }
  Routine Spawner() {
    for (;;) {
      co_await Wait(Random::Range(0.05f, 0.3f));
      SceneObject* c = sceneObject()->CreateChild("spark");
      c->SetLocalPosition(Random::InsideUnitSphere());
      Destroy(c, Random::Range(0.1f, 0.5f));
    }
  }
};

// Hashes raw bytes, so the last bit of a float counts, and walks children in order, so a
// reordering counts too.
uint64_t HashObject(uint64_t h, const SceneObject& o) {
  const Vec3 p = o.position();
  const Quat q = o.rotation();
  h = test::Fnv(h, &p, sizeof p);
  h = test::Fnv(h, &q, sizeof q);
  h = test::Fnv(h, o.name.data(), o.name.size());
  for (auto& c : o.children()) h = HashObject(h, *c);
  return h;
}

uint64_t RunSeeded(uint64_t seed) {
  test::TempDir dir;
  RuntimeOptions opts;
  opts.headless = true;
  opts.seed = seed;
  opts.seedSet = true;
  Runtime rt(opts);
  for (int i = 0; i < 20; ++i) {
    SceneObject* o = CreateObject("w" + std::to_string(i));
    o->SetPosition(Random::InsideUnitSphere() * 10.f);
    o->AddBehaviour<Wanderer>();
  }
  // Uneven frame times, 6.5 s in all, vary how frames line up with fixed steps and timers.
  for (int f = 0; f < 300; ++f) rt.Frame(f % 3 == 0 ? 0.033f : 0.016f);
  uint64_t h = test::kFnvSeed;
  for (auto& root : rt.world().activeScene()->roots()) h = HashObject(h, *root);
  return h;
}

TEST(DeterminismTest, SameSeedAndFramesGiveTheSameState) {
  const uint64_t a = RunSeeded(42);
  const uint64_t b = RunSeeded(42);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, RunSeeded(43));
}

}  // namespace
}  // namespace velmora
