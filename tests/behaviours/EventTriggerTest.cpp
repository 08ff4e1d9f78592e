/*
 * Checks when an event trigger volume raises its event, in a physics world stepped frame by frame.
 * The fixture's listener writes the frame number of each raise into one shared vector, so a test
 * can read both how often and when a volume acted. A volume is configured while inactive and then
 * switched on, and a tagged ball is moved or dropped into it to cause the entry or contact. Frames
 * have to run between such a move and the check, and table tests clear the vector and destroy
 * their objects after each case so that cases stay independent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviours/EventTriggerSystem.h"
#include "physics/PhysicsFixture.h"
#include "platform/time/Time.h"

namespace velmora::test {
namespace {

using Type = EventTriggerSystem::Type;

/// Writes down the frame of every trigger entry its object sees.
class EntryFrames : public Behaviour {
 public:
  std::vector<int64_t> frames;
  void OnTriggerEnter(Collider&) override { frames.push_back(Time::frameCount()); }
};

class EventTriggerTest : public PhysicsFixture {
 protected:
  /// A 2 m trigger volume (or solid box) at the origin carrying the trigger system, set up by
  /// configure before it becomes active, as a scene builder would.
  template <class F>
  EventTriggerSystem* Volume(Type type, F configure, bool isTrigger = true) {
    // Centre and size put the box at x = -1 to 1 and y = 0 to 2, so a ball of radius 0.3 waiting
    // at x = -5 is 3.7 m clear of it.
    SceneObject* o = Box("Volume", Vec3(0, 1, 0), Vec3(2, 2, 2));
    // An ON_ENABLE volume acts inside the SetActive(true) below, so its type, listener and
    // settings must all be in place by then.
    o->SetActive(false);
    o->GetBehaviour<BoxCollider>()->SetIsTrigger(isTrigger);
    auto* t = o->AddBehaviour<EventTriggerSystem>();
    t->type = type;
    // Raises from every volume of a test land in the same vector; a test that builds a second
    // volume has to clear it first.
    t->eventsToTrigger.Add([this] { raised.push_back(Time::frameCount()); });
    configure(*t);
    o->SetActive(true);
    return t;
  }
  /// A kinematic ball placed by the test, standing 5 m away.
  SceneObject* Mover(const std::string& tag) {
    SceneObject* m = Ball("Mover", Vec3(-5, 1, 0), 0.3f);
    m->tag = tag;
    auto* rb = m->AddBehaviour<RigidBody>();
    // Physics does not push or drop a kinematic body, so the ball changes place only when a test
    // sets its position.
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);
    return m;
  }
  // The two frames give physics time to see the overlap and report it.
  void Enter(SceneObject* m) {
    m->SetPosition(Vec3(0, 1, 0));
    Frames(2);
  }
  // The ball has to be out of the volume before another Enter can count as a new entry.
  void Leave(SceneObject* m) {
    m->SetPosition(Vec3(-5, 1, 0));
    Frames(2);
  }
  std::vector<int64_t> raised;
};

// An entry cycle is 2 + 2 + 16 = 20 frames, or 0.4 s, so with a 1 s delay the second entry comes
// while the first is still waiting. Two raises in the second case therefore mean that each entry
// runs its own wait.
TEST_F(EventTriggerTest, TriggerEntryByTagOnceDelayAndSwitchOff) {
  struct Case {
    const char* what;
    std::string moverTag, volumeTag;
    bool triggerByAll, once, disable;
    float delay;
    int entries;  // entries 0.4 s apart
    size_t expectRaised;
    // A volume that ignored its visitors stays active even with the switch-off set, as the
    // "Pedestrian" case shows.
    bool expectActive;
  } cases[] = {
      {"defaults: one raise a second later, then gone", "Player", "Player", false, true, true, 1.f, 2, 1, false},
      {"not once: every entry has its own action", "Player", "Player", false, false, false, 1.f, 2, 2, true},
      {"once without switching off still fires once", "Player", "Player", false, true, false, 1.f, 3, 1, true},
      {"another tag is ignored", "Pedestrian", "Player", false, true, true, 1.f, 2, 0, true},
      {"any object when triggered by all", "Pedestrian", "Player", true, true, true, 0.f, 1, 1, false},
      {"a tag of the level's choosing", "Traffic", "Traffic", false, false, false, 0.f, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    raised.clear();
    EventTriggerSystem* t = Volume(Type::ON_TRIGGER_ENTER, [&](EventTriggerSystem& v) {
      v.triggerObjTag = c.volumeTag;
      v.triggerByAll = c.triggerByAll;
      v.performActionOnce = c.once;
      v.disbaleObjOnAction = c.disable;
      v.eventTriggerDelay = c.delay;
    });
    SceneObject* m = Mover(c.moverTag);
    Frames(2);
    for (int i = 0; i < c.entries; ++i) {
      Enter(m);
      Leave(m);
      Frames(16);  // 0.4 s from one entry to the next
    }
    // 60 frames are 1.2 s, longer than the longest delay in the table, so no wait is still pending
    // when the raises are counted.
    Frames(60);
    EXPECT_EQ(raised.size(), c.expectRaised);
    EXPECT_EQ(t->sceneObject()->activeSelf(), c.expectActive);
    Destroy(t->sceneObject());
    Destroy(m);
    Frames(1);
  }
}

TEST_F(EventTriggerTest, DelayIsScaledTimeAndZeroOrLessActsInTheEntryFrame) {
  struct Case {
    float delay;
    int64_t framesAfterEntry;  // at 0.02 s a frame
  } cases[] = {{0.f, 0}, {-1.f, 0}, {0.5f, 25}, {1.f, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    raised.clear();
    EventTriggerSystem* t =
        Volume(Type::ON_TRIGGER_ENTER, [&](EventTriggerSystem& v) {
          v.eventTriggerDelay = c.delay;
          v.disbaleObjOnAction = false;
        });
    // Sits on the volume's own object to get the same entry callback, which makes the measured
    // delay start at the entry and not at the move before it.
    auto* entries = t->sceneObject()->AddBehaviour<EntryFrames>();
    SceneObject* m = Mover("Player");
    Frames(2);
    Enter(m);
    Frames(60);
    // These two checks stop the test on failure because the next line reads element 0 of both
    // vectors.
    ASSERT_EQ(entries->frames.size(), 1u);
    ASSERT_EQ(raised.size(), 1u);
    // One frame of slack either way: a 0.5 s delay passes with 24 to 26 frames.
    EXPECT_NEAR(double(raised[0] - entries->frames[0]), double(c.framesAfterEntry), 1.0);
    Destroy(t->sceneObject());
    Destroy(m);
    Frames(1);
  }
}

TEST_F(EventTriggerTest, PausedTimeHoldsTheDelayAndDeactivationCancelsIt) {
  auto keepActive = [](EventTriggerSystem& v) { v.disbaleObjOnAction = false; };
  EventTriggerSystem* t = Volume(Type::ON_TRIGGER_ENTER, keepActive);
  SceneObject* m = Mover("Player");
  Frames(2);
  m->SetPosition(Vec3(0, 1, 0));
  Frames(3);
  // The action counts as done once the wait has begun, before anything is raised, so this confirms
  // that a wait is there to be paused.
  ASSERT_TRUE(t->actionDone());
  Time::SetTimeScale(0.f);
  // At normal speed 120 frames would be 2.4 s, well past the wait.
  Frames(120);
  EXPECT_TRUE(raised.empty()) << "a paused game holds the wait";
  Time::SetTimeScale(1.f);
  Frames(60);
  EXPECT_EQ(raised.size(), 1u);

  // A second instance switched off while it waits never acts, and stays done.
  raised.clear();
  EventTriggerSystem* u = Volume(Type::ON_TRIGGER_ENTER, keepActive);
  u->sceneObject()->SetPosition(Vec3(10, 1, 0));
  // Ball and volume are both moved before the next frame runs, away from the first volume that
  // still stands at the origin.
  m->SetPosition(Vec3(10, 1, 0));
  Frames(3);
  ASSERT_TRUE(u->actionDone());
  u->sceneObject()->SetActive(false);
  Frames(80);
  // The ball is still inside, so this covers both the old wait resuming and a fresh overlap
  // starting a new one.
  u->sceneObject()->SetActive(true);
  Frames(80);
  EXPECT_TRUE(raised.empty());
}

TEST_F(EventTriggerTest, CollisionFiresForTheTaggedCollider) {
  struct Case {
    std::string tag;
    bool triggerByAll;
    size_t expectRaised;
  } cases[] = {{"Player", false, 1}, {"Traffic", false, 0}, {"Traffic", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + (c.triggerByAll ? " by all" : ""));
    raised.clear();
    EventTriggerSystem* t = Volume(
        Type::ON_COLLISION_ENTER,
        [&](EventTriggerSystem& v) {
          v.eventTriggerDelay = 0.f;
          v.triggerByAll = c.triggerByAll;
          v.disbaleObjOnAction = false;
        },
        false);
    // The ball's underside starts at y = 3.6, 1.6 m above the box, a fall of roughly 0.6 s; the
    // 100 frames below give it 2 s to land and settle.
    SceneObject* ball = Ball("Faller", Vec3(0, 4, 0), 0.4f);
    ball->tag = c.tag;
    ball->AddBehaviour<RigidBody>()->SetMass(1.f);
    Frames(100);
    EXPECT_EQ(raised.size(), c.expectRaised);
    // Resting on it is one contact, not a stream of them.
    Destroy(t->sceneObject());
    Destroy(ball);
    Frames(1);
  }
}

TEST_F(EventTriggerTest, ActivationStartAndInteractionKinds) {
  // Activation: raises and switches off at every activation, whatever "once" says.
  auto now = [](EventTriggerSystem& v) { v.eventTriggerDelay = 0.f; };
  EventTriggerSystem* en = Volume(Type::ON_ENABLE, now);
  EXPECT_EQ(raised.size(), 1u);
  EXPECT_FALSE(en->sceneObject()->activeSelf());
  // Each raise switches the object off again, so every SetActive(true) is a real activation: 1 + 2
  // makes the 3 raises expected.
  for (int i = 0; i < 2; ++i) en->sceneObject()->SetActive(true);
  EXPECT_EQ(raised.size(), 3u);
  EXPECT_FALSE(en->sceneObject()->activeSelf());

  // Start: once, before the first frame, not again on re-activation.
  raised.clear();
  auto nowAndStay = [](EventTriggerSystem& v) {
    v.eventTriggerDelay = 0.f;
    v.disbaleObjOnAction = false;
  };
  EventTriggerSystem* st = Volume(Type::ON_START, nowAndStay);
  EXPECT_TRUE(raised.empty()) << "not before the first frame";
  Frames(1);
  st->sceneObject()->SetActive(false);
  st->sceneObject()->SetActive(true);
  Frames(5);
  EXPECT_EQ(raised.size(), 1u);

  // Interaction: silent by itself, fires when asked, once.
  raised.clear();
  EventTriggerSystem* in = Volume(Type::ON_INTERACTION, nowAndStay);
  SceneObject* m = Mover("Player");
  Frames(2);
  Enter(m);
  EXPECT_TRUE(raised.empty());
  // With no delay the raise happens inside the call, so no frame is needed before counting; the
  // second call adds nothing.
  in->Interact();
  in->Interact();
  EXPECT_EQ(raised.size(), 1u);
  // Other kinds ignore an interaction.
  st->Interact();
  EXPECT_EQ(raised.size(), 1u);
}

}  // namespace
}  // namespace velmora::test
