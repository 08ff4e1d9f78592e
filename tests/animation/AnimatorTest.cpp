/*
 * Checks the animator against small controllers built in code: triggers, int, bool and float
 * conditions, exit-time chaining, clip events, fading, time modes and parameter errors. Each test
 * puts an animator on an object, then advances it either by whole frames through the runtime
 * fixture or by exact amounts through Step. A step of 0 lets a transition be taken without moving
 * clip time, so the first pose of the new state can be checked.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/animation/AlphaTarget.h"
#include "platform/animation/Animator.h"
#include "platform/time/Time.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

using P = AnimatorParamType;

// A ride popup's star: hidden until "ShowStar" pops it, with a sound cue at the pop's peak.
AnimatorControllerPtr StarController(std::shared_ptr<AnimationClip> pop) {
  auto c = std::make_shared<AnimatorController>();
  // No transition leads out of Pop, so a shown star stays in that state after its clip has ended.
  c->AddParameter("ShowStar", P::Trigger)
      .AddState("Hidden", AnimationClip::Custom(0.f, false, [](SceneObject& o, float) { o.SetLocalScale(Vec3(0.f)); }))
      .AddState("Pop", pop)
      .OnTrigger("Hidden", "Pop", "ShowStar");
  return c;
}

// A walking figure: "MoveState" 0 idle, 1 slow, 2 fast; the swing grows with "Stride".
AnimatorControllerPtr WalkerController() {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("MoveState", P::Int)
      .AddParameter("Stride", P::Float, 1.f)
      .AddState("Idle")
      .AddState("Walk", AnimationClip::LimbSwing({"LegL", "LegR"}, 30.f, 1.f, "Stride"))
      .AddState("Run", AnimationClip::LimbSwing({"LegL", "LegR"}, 45.f, 2.f));
  for (auto [state, value] : {std::pair{"Idle", 0}, {"Walk", 1}, {"Run", 2}}) {
    AnimatorTransition t;
    t.to = state;
    // Conditions hold a float threshold even for an integer parameter, hence the cast.
    t.conditions = {{"MoveState", AnimatorCondition::Mode::Equals, float(value)}};
    c->AddTransition(t);  // from any state
  }
  return c;
}

class AnimatorTest : public test::RuntimeFixture {
 protected:
  // The controller is assigned after the behaviour has been added, and may be null for an animator
  // that animates nothing.
  Animator* Make(AnimatorControllerPtr controller, const char* name = "thing") {
    SceneObject* o = CreateObject(name);
    auto* a = o->AddBehaviour<Animator>();
    a->controller = std::move(controller);
    return a;
  }
};

TEST_F(AnimatorTest, TriggerPopsOnceAndIsConsumed) {
  auto pop = AnimationClip::ScalePop(0.3f, 0.f, 1.2f);
  Animator* a = Make(StarController(pop), "star");
  SceneObject* o = a->sceneObject();
  Frames(3);
  EXPECT_TRUE(a->IsInState("Hidden"));
  EXPECT_EQ(o->localScale(), Vec3(0.f));

  a->SetTrigger("ShowStar");
  Frames(1);
  EXPECT_TRUE(a->IsInState("Pop"));
  EXPECT_FALSE(a->GetBool("ShowStar"));  // consumed by the transition
  // Overshoots on the way, then rests at the authored scale.
  float peak = 0.f;
  // Thirty frames of 1/60 s cover 0.5 s, longer than the 0.3 s pop, so the loop passes both the
  // peak and the rest.
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    peak = std::max(peak, o->localScale().x);
  }
  EXPECT_NEAR(peak, 1.2f, 0.05f);
  // Hidden had set the scale to 0, yet the rest is 1: the clip must work from the authored scale,
  // not from the one it finds on entry.
  EXPECT_NEAR(o->localScale().x, 1.f, 1e-5f);
}

TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTrigger) {
  Animator* a = Make(StarController(AnimationClip::ScalePop()));
  a->SetTrigger("ShowStar");
  // Set and cancelled before a frame runs, so no transition gets to see the trigger.
  a->ResetTrigger("ShowStar");
  Frames(2);
  EXPECT_TRUE(a->IsInState("Hidden"));
}

TEST_F(AnimatorTest, IntegerTransitionsFollowMoveState) {
  Animator* a = Make(WalkerController(), "walker");
  SceneObject* legL = a->sceneObject()->CreateChild("LegL");
  SceneObject* legR = a->sceneObject()->CreateChild("LegR");
  // A yaw of 10° in the rest pose shows whether the swing is added to that pose or overwrites it.
  legR->SetLocalEulerAngles({0.f, 10.f, 0.f});
  const Quat restR = legR->localRotation();
  struct Step {
    int moveState;
    const char* state;
  };
  // The repeated 2 asks for the state already playing and must leave it there; the last step
  // enters Walk a second time, from Idle.
  for (Step s : {Step{1, "Walk"}, Step{2, "Run"}, Step{2, "Run"}, Step{0, "Idle"}, Step{1, "Walk"}}) {
    a->SetInteger("MoveState", s.moveState);
    Frames(1);
    EXPECT_TRUE(a->IsInState(s.state)) << s.moveState << " gave " << a->currentState();
    EXPECT_EQ(a->GetInteger("MoveState"), s.moveState);
  }
  // A quarter cycle into the walk the legs are at ±30°, swinging about the authored pose.
  a->Play("Walk");
  a->Step(0.25f);
  EXPECT_NEAR(math::ToEuler(legL->localRotation()).x, 30.f, 0.1f);
  // Measures the size of the turn away from the rest pose, so neither the authored yaw nor the
  // direction of this leg's swing affects the result.
  EXPECT_NEAR(glm::degrees(glm::angle(glm::inverse(restR) * legR->localRotation())), 30.f, 0.1f);

  // The stride parameter scales the swing.
  a->SetFloat("Stride", 0.5f);
  // Play starts the state again from time 0, so the same quarter second now gives 30° × 0.5 = 15°.
  a->Play("Walk");
  a->Step(0.25f);
  EXPECT_NEAR(math::ToEuler(legL->localRotation()).x, 15.f, 0.1f);
}

TEST_F(AnimatorTest, AnyStateTransitionsRestartTheirStateOnlyWhenAllowed) {
  for (bool toSelf : {false, true}) {
    SCOPED_TRACE(toSelf ? "may re-enter" : "may not re-enter");
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("ShowStar", P::Trigger).AddState("Hidden").AddState("Pop", AnimationClip::ScalePop(1.f));
    AnimatorTransition t{"", "Pop", {{"ShowStar", AnimatorCondition::Mode::If, 0.f}}};
    t.canTransitionToSelf = toSelf;
    c->AddTransition(t);
    Animator* a = Make(c);
    a->SetTrigger("ShowStar");
    // Enters Pop with its time still at 0, which keeps the times below exact.
    a->Step(0.f);
    ASSERT_TRUE(a->IsInState("Pop"));
    a->Step(0.5f);
    a->SetTrigger("ShowStar");
    a->Step(0.25f);
    EXPECT_TRUE(a->IsInState("Pop"));
    // Pop has run 0.5 s when the second trigger comes. Re-entry resets the time before the 0.25 s
    // step, giving 0.25; otherwise it runs on to 0.75.
    EXPECT_NEAR(a->stateTime(), toSelf ? 0.25f : 0.75f, 1e-5f);
  }
}

TEST_F(AnimatorTest, BoolTransitionsAndExitTimeChainStates) {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Open", P::Bool)
      .AddState("Closed")
      .AddState("Opening", AnimationClip::Slide(0.5f, {0.f, -100.f, 0.f}))
      .AddState("Shown")
      .OnBool("Closed", "Opening", "Open", true)
      .AfterEnd("Opening", "Shown")
      .OnBool("Shown", "Closed", "Open", false);
  Animator* a = Make(c, "panel");
  // A position away from the origin shows that the slide is relative: it starts 100 below this
  // point and ends on it.
  a->sceneObject()->SetLocalPosition({5.f, 0.f, 0.f});
  a->SetBool("Open", true);
  a->Step(0.f);
  EXPECT_TRUE(a->IsInState("Opening"));
  EXPECT_NEAR(a->sceneObject()->localPosition().y, -100.f, 1e-4f);
  a->Step(0.25f);
  EXPECT_TRUE(a->IsInState("Opening"));
  // 0.25 + 0.3 = 0.55 s passes the end of the 0.5 s clip, so the panel is home; the move to Shown
  // is checked after one more step of 0.
  a->Step(0.3f);
  EXPECT_EQ(a->sceneObject()->localPosition(), Vec3(5.f, 0.f, 0.f));
  a->Step(0.f);
  EXPECT_TRUE(a->IsInState("Shown"));
  a->SetBool("Open", false);
  a->Step(0.f);
  EXPECT_TRUE(a->IsInState("Closed"));
}

TEST_F(AnimatorTest, FloatConditionsCompareExactly) {
  using M = AnimatorCondition::Mode;
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Speed", P::Float).AddState("Still").AddState("Moving").AddState("Cruise");
  c->AddTransition({"Still", "Moving", {{"Speed", M::Greater, 0.5f}}});
  c->AddTransition({"Moving", "Cruise", {{"Speed", M::Equals, 0.75f}}});
  c->AddTransition({"", "Still", {{"Speed", M::Less, 0.1f}}});
  Animator* a = Make(c);
  struct Case {
    float speed;
    const char* state;
  };
  // The cases share one animator, so each starts where the last one ended. 0.4 isn't above 0.5,
  // 0.6 is, 0.7 doesn't equal 0.75, and 0.05 returns to Still from Cruise through the any-state
  // transition. 0.75 is exact in binary, so the equality is dependable.
  for (Case k : {Case{0.4f, "Still"}, Case{0.6f, "Moving"}, Case{0.7f, "Moving"}, Case{0.75f, "Cruise"},
                 Case{0.05f, "Still"}}) {
    a->SetFloat("Speed", k.speed);
    a->Step(0.f);
    EXPECT_EQ(a->currentState(), k.state) << k.speed;
  }
}

TEST_F(AnimatorTest, ClipEventsCallTheObjectsMessagesOncePerPass) {
  auto clip = AnimationClip::Custom(1.f, true, [](SceneObject&, float) {});
  clip->events.push_back({0.5f, "OnHalf", {}, nullptr});
  int direct = 0;
  clip->events.push_back({0.f, "", {}, [&direct](Animator&) { ++direct; }});
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Loop", clip);
  Animator* a = Make(c, "popup");
  int halves = 0;
  a->RegisterMessage("OnHalf", [&halves] { ++halves; });
  // Total time runs 0.4, 0.6, 0.8, 1.3, 1.7. The half event is crossed on the second and fifth
  // steps, at 0.5 and 1.5, and the start event fires on entry and at 1.0.
  a->Step(0.4f);
  EXPECT_EQ(direct, 1);  // the start event fires on entry
  EXPECT_EQ(halves, 0);
  a->Step(0.2f);
  EXPECT_EQ(halves, 1);
  a->Step(0.2f);
  EXPECT_EQ(halves, 1);
  a->Step(0.5f);  // wraps: the next lap's start fires
  EXPECT_EQ(direct, 2);
  a->Step(0.4f);
  EXPECT_EQ(halves, 2);
}

TEST_F(AnimatorTest, FadeDrivesWhateverAlphaTheObjectHas) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("In", AnimationClip::Fade(1.f, 0.f, 1.f));
  SceneObject* o = CreateObject("label");
  // Starts outside the fade's range, so reading 0 after a step of 0 proves that the clip wrote it.
  float alpha = -1.f;
  o->AddBehaviour<AlphaBinding>()->access = {[&alpha] { return alpha; }, [&alpha](float v) { alpha = v; }};
  auto* a = o->AddBehaviour<Animator>();
  a->controller = c;
  a->Step(0.f);
  EXPECT_FLOAT_EQ(alpha, 0.f);
  a->Step(0.5f);
  EXPECT_FLOAT_EQ(alpha, 0.5f);
  // 2.5 s in total is well past the 1 s clip, and alpha holds at its end value.
  a->Step(2.f);
  EXPECT_FLOAT_EQ(alpha, 1.f);
  // An object with nothing to fade is left alone.
  Animator* bare = Make(c, "bare");
  bare->Step(0.5f);
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(AnimatorTest, DisabledAnimatorFreezesAndTimeModesDiffer) {
  auto c = std::make_shared<AnimatorController>();
  c->AddState("Slide", AnimationClip::Slide(1.f, {10.f, 0.f, 0.f}));
  Animator* scaled = Make(c, "scaled");
  Animator* menu = Make(c, "menu");
  menu->updateMode = Animator::UpdateMode::UnscaledTime;
  Frames(1);
  Time::SetTimeScale(0.f);
  // Six frames of 0.1 s add 0.6 s of unscaled time, but nothing to the scaled clock.
  Frames(6, 0.1f);
  EXPECT_NEAR(scaled->stateTime(), 1.f / 60.f, 1e-4f);  // a paused game holds its animations
  EXPECT_NEAR(menu->stateTime(), 1.f / 60.f + 0.6f, 1e-4f);
  Time::SetTimeScale(1.f);

  menu->SetEnabled(false);
  const Vec3 held = menu->sceneObject()->localPosition();
  Frames(10);
  EXPECT_EQ(menu->sceneObject()->localPosition(), held);
  menu->SetEnabled(true);
  // About 0.617 s had played before the freeze; 30 frames add 0.5 s, which passes the 1 s end and
  // leaves the object at its authored position.
  Frames(30);
  EXPECT_EQ(menu->sceneObject()->localPosition(), Vec3(0.f));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersWarnOnceAndAreIgnored) {
  Animator* a = Make(WalkerController());
  a->SetTrigger("ShowBtns");
  a->SetTrigger("ShowBtns");
  a->SetBool("MoveState", true);
  EXPECT_EQ(log->Count("unknown parameter 'ShowBtns'"), 1);
  EXPECT_TRUE(log->Contains("'MoveState' is of type integer, not bool"));
  // The rejected write leaves the initial 0 instead of turning true into 1.
  EXPECT_EQ(a->GetInteger("MoveState"), 0);

  // Without a controller the values are still kept (an agent whose animator animates nothing).
  Animator* bare = Make(nullptr);
  bare->SetInteger("MoveState", 2);
  EXPECT_EQ(bare->GetInteger("MoveState"), 2);
  Frames(1);
  EXPECT_EQ(bare->currentState(), "");
}

}  // namespace
}  // namespace velmora
