/*
 * Checks scene objects as gameplay code sees them: sibling order, parenting, transform maths, weak
 * references, events and layer masks. Each test builds what it needs through the runtime fixture
 * and reads the result back through public calls. Destruction is deferred, so a test that needs an
 * object gone calls Destroy and then Frames(1) before it looks. Poses and angles are compared
 * within a tolerance, since rotations leave rounding errors.
 */
#include <gtest/gtest.h>

#include "platform/object/Event.h"
#include "platform/object/Layers.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

class ObjectTest : public test::RuntimeFixture {
 protected:
  static std::vector<std::string> Names(SceneObject* parent) {
    std::vector<std::string> out;
    for (auto& c : parent->children()) out.push_back(c->name);
    return out;
  }
};

using Names_ = std::vector<std::string>;

TEST_F(ObjectTest, SiblingMovesKeepOrder) {
  SceneObject* p = CreateObject("p");
  for (const char* n : {"a", "b", "c", "d"}) p->CreateChild(n);
  p->GetChild(3)->SetAsFirstSibling();
  EXPECT_EQ(Names(p), (Names_{"d", "a", "b", "c"}));
  p->GetChild(0)->SetAsLastSibling();
  EXPECT_EQ(Names(p), (Names_{"a", "b", "c", "d"}));
  // The index is the place after the move: a leaves 0, b and c shift down to 0 and 1, and a lands
  // at 2, before d.
  p->GetChild(0)->SetSiblingIndex(2);
  EXPECT_EQ(Names(p), (Names_{"b", "c", "a", "d"}));
  EXPECT_EQ(p->Find("a")->GetSiblingIndex(), 2);
  p->GetChild(1)->SetSiblingIndex(99);  // clamps to the last place
  EXPECT_EQ(Names(p), (Names_{"b", "a", "d", "c"}));
}

TEST_F(ObjectTest, ReparentingKeepsWorldPoseAndRefusesCycles) {
  SceneObject* a = CreateObject("a");
  a->SetPosition({10, 0, 0});
  a->SetEulerAngles({0, 90, 0});
  SceneObject* b = CreateObject("b");
  b->SetPosition({10, 0, 5});
  b->SetParent(a);
  EXPECT_NEAR(glm::distance(b->position(), Vec3(10, 0, 5)), 0.f, 1e-4f);
  // Local +Z of a is world +X after a 90 degree yaw: b sits 5 units along a's left.
  EXPECT_NEAR(glm::distance(b->localPosition(), Vec3(-5, 0, 0)), 0.f, 1e-4f);
  a->SetPosition({0, 0, 0});
  EXPECT_NEAR(glm::distance(b->position(), Vec3(0, 0, 5)), 0.f, 1e-4f);
  a->SetParent(b);  // would make a cycle
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(log->Contains("cannot become a child"));
  // SetParent keeps the world pose by default, as above; passing false keeps the local pose
  // instead, so the old local (-5, 0, 0) becomes b's world position once it has no parent.
  b->SetParent(nullptr, false);
  EXPECT_NEAR(glm::distance(b->position(), Vec3(-5, 0, 0)), 0.f, 1e-4f);
}

TEST_F(ObjectTest, EulerAnglesUseRollPitchYawOrderAndRoundTrip) {
  // Pure heading: yaw 90 turns forward (+Z) to +X; pitch 90 turns it down (-Y).
  EXPECT_NEAR(glm::distance(math::Euler(0, 90, 0) * Vec3(0, 0, 1), Vec3(1, 0, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::distance(math::Euler(90, 0, 0) * Vec3(0, 0, 1), Vec3(0, -1, 0)), 0.f, 1e-5f);
  // Roll is applied first, yaw last.
  const Quat q = math::Euler(30, 40, 50);
  // Quaternion products act from right to left, so the rightmost factor, the roll about Z, turns
  // first.
  const Quat manual = math::AngleAxis(40, {0, 1, 0}) * math::AngleAxis(30, {1, 0, 0}) *
                      math::AngleAxis(50, {0, 0, 1});
  EXPECT_LT(math::Angle(q, manual), 1e-3f);

  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 5, 270}, {45, 180, 0}, {80, 300, 120}, {0, 359, 1}};
  for (const Vec3& e : cases) {
    const Vec3 back = math::ToEuler(math::Euler(e));
    // The rotations are compared, not the angles, because different angle triples can describe one
    // rotation.
    EXPECT_LT(math::Angle(math::Euler(back), math::Euler(e)), 1e-2f) << e.x << "," << e.y << "," << e.z;
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.f);
      EXPECT_LT(back[i], 360.f);
    }
  }
  EXPECT_NEAR(math::ToEuler(math::Euler(10, 20, 30)).y, 20.f, 1e-3f);
  // Gimbal lock still reproduces the rotation.
  const Quat lock = math::Euler(90, 30, 20);
  // At pitch 90, yaw and roll turn about the same axis, so only their difference, here 30 - 20 =
  // 10, is fixed and the angles themselves may come back different.
  EXPECT_LT(math::Angle(math::Euler(math::ToEuler(lock)), lock), 1e-2f);
}

TEST_F(ObjectTest, LookAtPointsForwardAtTheTarget) {
  SceneObject* o = CreateObject("o");
  o->SetPosition({1, 2, 3});
  o->LookAt({1, 2, 13});
  EXPECT_NEAR(glm::distance(o->forward(), Vec3(0, 0, 1)), 0.f, 1e-5f);
  o->LookAt({-9, 2, 3});
  EXPECT_NEAR(glm::distance(o->forward(), Vec3(-1, 0, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::distance(o->up(), Vec3(0, 1, 0)), 0.f, 1e-5f);
  // Facing -X could also be read as -90 degrees; angles are reported from 0 up to 360, hence 270.
  EXPECT_NEAR(o->eulerAngles().y, 270.f, 1e-3f);
}

TEST_F(ObjectTest, ChildWorldPoseFollowsScaledRotatedParent) {
  SceneObject* p = CreateObject("p");
  p->SetLocalScale({2, 2, 2});
  p->SetEulerAngles({0, 90, 0});
  p->SetPosition({0, 1, 0});
  SceneObject* c = p->CreateChild("c");
  c->SetLocalPosition({0, 0, 1});
  // Scale, then rotate, then move: (0, 0, 1) doubles to (0, 0, 2), yaw 90 makes it (2, 0, 0), and
  // the parent's position adds (0, 1, 0).
  EXPECT_NEAR(glm::distance(c->position(), Vec3(2, 1, 0)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::distance(p->InverseTransformPoint(c->position()), Vec3(0, 0, 1)), 0.f, 1e-5f);
  const uint64_t stamp = c->transformStamp();
  p->Translate({0, 0, 1});  // local +Z of p is world +X
  // Only the parent moved, yet the child's stamp must change too, or code that compares stamps
  // would keep a stale world pose.
  EXPECT_NE(c->transformStamp(), stamp);
  // X goes from 2 to 3, not to 4: the distance given to Translate is not multiplied by p's own
  // scale.
  EXPECT_NEAR(glm::distance(c->position(), Vec3(3, 1, 0)), 0.f, 1e-5f);
}

TEST_F(ObjectTest, RefsReadAbsentAfterDestructionEvenWhenSlotsAreReused) {
  Ref<SceneObject> empty;
  EXPECT_FALSE(empty);
  SceneObject* a = CreateObject("a");
  Ref<SceneObject> ra(a);
  Destroy(a);
  Frames(1);
  EXPECT_FALSE(ra);
  SceneObject* b = CreateObject("b");  // likely takes a's slot
  EXPECT_FALSE(ra);
  EXPECT_NE(ra.Get(), b);
  EXPECT_TRUE(Ref<SceneObject>(b));
}

struct Listener : Behaviour {
  int hits = 0;
  void Hit() { ++hits; }
};

// Counts into a tally that outlives it, so a call after its destruction would be seen.
struct Tally : Behaviour {
  // Must be set before the first Hit, which writes through it without a check.
  int* sink = nullptr;
  void Hit(int v) { *sink += v; }
};

TEST_F(ObjectTest, EventKeepsDuplicatesRunsInOrderAndRemovesOneOccurrence) {
  Event<> ev;
  std::vector<int> order;
  auto* l = CreateObject("l")->AddBehaviour<Listener>();
  ev.Add([&] { order.push_back(1); });
  ev.Add(l, &Listener::Hit);
  ev.Add([&] { order.push_back(2); });
  ev.Add(l, &Listener::Hit);
  ev.Invoke();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(l->hits, 2);
  ev.Remove(l, &Listener::Hit);  // one occurrence only
  EXPECT_EQ(ev.Count(), 3u);
  ev.Invoke();
  EXPECT_EQ(l->hits, 3);
  ev.Remove(l, &Listener::Hit);
  ev.Remove(l, &Listener::Hit);  // nothing left to remove: no effect
  EXPECT_EQ(ev.Count(), 2u);

  int keyed = 0;
  int token = 0;
  // A lambda cannot be compared with another, so the address of token serves as the key by which
  // Remove finds this callback.
  ev.Add([&] { ++keyed; }, &token);
  ev.Remove(&token);
  ev.Invoke();
  EXPECT_EQ(keyed, 0);
}

TEST_F(ObjectTest, CallbacksBoundToAnObjectStopWithIt) {
  Event<int> ev;
  int memberCalls = 0, ownedCalls = 0, freeCalls = 0;
  auto* t = CreateObject("t")->AddBehaviour<Tally>();
  t->sink = &memberCalls;
  SceneObject* owner = CreateObject("owner");
  ev.Add(t, &Tally::Hit);
  ev.Add(owner, [&](int v) { ownedCalls += v; });
  ev.Add([&](int v) { freeCalls += v; });
  ev.Invoke(1);
  EXPECT_EQ(memberCalls, 1);
  EXPECT_EQ(ownedCalls, 1);

  // Pending destruction: still alive until the end of the frame, so still called.
  Destroy(t->sceneObject());
  Destroy(owner);
  ev.Invoke(1);
  EXPECT_EQ(memberCalls, 2);
  EXPECT_EQ(ownedCalls, 2);
  Frames(1);
  ev.Invoke(1);
  EXPECT_EQ(memberCalls, 2);
  EXPECT_EQ(ownedCalls, 2);
  EXPECT_EQ(freeCalls, 3);

  // RemoveOwner drops every callback of that owner and nothing else.
  SceneObject* other = CreateObject("other");
  ev.Add(other, [&](int) { ++ownedCalls; });
  ev.Add(other, [&](int) { ++ownedCalls; });
  // Read here rather than written as a number, so the check does not depend on whether entries of
  // the destroyed objects still count.
  const size_t before = ev.Count();
  ev.RemoveOwner(other);
  EXPECT_EQ(ev.Count(), before - 2);
  ev.Invoke(1);
  EXPECT_EQ(ownedCalls, 2);
  EXPECT_EQ(freeCalls, 4);
}

#ifndef NDEBUG
TEST_F(ObjectTest, DereferencingADeadRefAssertsInDebugBuilds) {
  // This style runs the death test in a freshly started process instead of a bare fork, which
  // matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SceneObject* a = CreateObject("a");
  Ref<SceneObject> ra(a);
  Destroy(a);
  Frames(1);
  EXPECT_EQ(ra.Get(), nullptr);  // Get stays the checked way to ask
  EXPECT_DEATH((void)ra->name, "Ref dereferenced");
}
#endif

TEST_F(ObjectTest, LayersAndMasks) {
  Layers::Define(8, "Traffic");
  Layers::Define(9, "Pedestrian");
  EXPECT_EQ(Layers::NameToLayer("Traffic"), 8);
  EXPECT_EQ(Layers::NameToLayer("Nope"), -1);
  // The unknown name adds no bit and does not spoil the rest: 256 + 512 = 768.
  const LayerMask m = LayerMask::GetMask({"Traffic", "Pedestrian", "Nope"});
  EXPECT_EQ(m.value, (1u << 8) | (1u << 9));
  EXPECT_TRUE(m.Contains(9));
  EXPECT_FALSE(m.Contains(0));
  EXPECT_FALSE((~m).Contains(8));
  EXPECT_TRUE(LayerMask::Everything().Contains(31));
}

}  // namespace
}  // namespace velmora
