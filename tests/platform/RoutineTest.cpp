/*
 * Drives coroutines and delayed calls by name through whole frames, and checks when they resume
 * and what ends them. Waiter supplies the routines; the tests start them, step time with Frames
 * and read the counters they leave. StartRoutine runs a body at once up to its first wait, so a
 * count read straight after it already includes that part.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/TestRuntime.h"

namespace velmora {
namespace {

struct Waiter : Behaviour {
  int scaledDone = 0, realDone = 0, untilDone = 0, frames = 0, nested = 0;
  bool flag = false;
  Routine Scaled(float s) {
    co_await Wait(s);
    ++scaledDone;
  }
  Routine Real(float s) {
    co_await WaitRealtime(s);
    ++realDone;
  }
  Routine Until() {
    co_await WaitUntil([this] { return flag; });
    ++untilDone;
  }
  Routine Counter() {
    // Has no exit of its own: it ends only from outside, by StopRoutine, deactivation or
    // destruction.
    for (;;) {
      ++frames;
      co_await NextFrame();
    }
  }
  Routine Child() {
    co_await Wait(0.1f);
    ++nested;
  }
  Routine Parent() {
    co_await Child();
    co_await Child();
    // Ten marks the parent's own end: nested reads 1 after the first child, and 1 + 1 + 10 = 12
    // once all are done.
    nested += 10;
  }
  Routine Throws() {
    // Waits first, so that the exception comes up while a frame resumes the routine and not inside
    // StartRoutine.
    co_await NextFrame();
    throw std::runtime_error("flat tyre");
  }
  int calls = 0;
  // Delayed calls find their method by name, so Tick must be registered before Invoke asks for it.
  void Awake() override { RegisterMessage("Tick", [this] { ++calls; }); }
};

class RoutineTest : public test::RuntimeFixture {
 protected:
  Waiter* MakeWaiter() {
    auto* w = CreateObject("w")->AddBehaviour<Waiter>();
    Frames(1);
    return w;
  }
};

TEST_F(RoutineTest, WaitsEndAfterTheirTime) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Scaled(0.5f));
  w->StartRoutine(w->Real(0.5f));
  // 24 x 0.02 = 0.48 s falls one frame short of the wait, and 26 frames give 0.52 s; the slack on
  // both sides keeps float rounding from deciding.
  Frames(24, 0.02f);
  EXPECT_EQ(w->scaledDone, 0);
  Frames(2, 0.02f);
  EXPECT_EQ(w->scaledDone, 1);
  EXPECT_EQ(w->realDone, 1);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledTimeButNotRealTime) {
  Waiter* w = MakeWaiter();
  struct FixedCounter : Behaviour {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  auto* fc = CreateObject("f")->AddBehaviour<FixedCounter>();
  Frames(1);
  w->StartRoutine(w->Scaled(0.1f));
  w->StartRoutine(w->Real(0.1f));
  Time::SetTimeScale(0.f);
  const int stepsBefore = fc->steps;
  const float scaledBefore = Time::time();
  // 0.6 s of real time passes, well over the 0.1 s real wait, while scaled time gains nothing.
  Frames(30, 0.02f);
  EXPECT_EQ(w->scaledDone, 0);
  EXPECT_EQ(w->realDone, 1);
  EXPECT_EQ(fc->steps, stepsBefore);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.f);
  EXPECT_FLOAT_EQ(Time::time(), scaledBefore);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
  Time::SetTimeScale(1.f);
  Frames(6, 0.02f);
  EXPECT_EQ(w->scaledDone, 1);
  EXPECT_GT(fc->steps, stepsBefore);
}

TEST_F(RoutineTest, FixedStepsFollowScaledTime) {
  struct FixedCounter : Behaviour {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
  };
  auto* fc = CreateObject("f")->AddBehaviour<FixedCounter>();
  Frames(1, 0.02f);
  const int base = fc->steps;
  Frames(50, 0.02f);  // one second
  EXPECT_EQ(fc->steps - base, 50);
  Time::SetTimeScale(0.2f);  // slow motion: a fifth of the steps
  // 50 frames of 0.02 x 0.2 add 0.2 s of scaled time, which is ten more steps: 50 + 10 = 60.
  Frames(50, 0.02f);
  EXPECT_EQ(fc->steps - base, 60);
}

TEST_F(RoutineTest, NextFrameAndWaitUntilResumeInLaterFrames) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Counter());
  EXPECT_EQ(w->frames, 1);  // runs at once until its first wait
  Frames(3);
  EXPECT_EQ(w->frames, 4);
  w->StartRoutine(w->Until());
  Frames(3);
  EXPECT_EQ(w->untilDone, 0);
  w->flag = true;
  Frames(1);
  EXPECT_EQ(w->untilDone, 1);
}

TEST_F(RoutineTest, AwaitingARoutineRunsItAsAChild) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Parent());
  Frames(8, 0.02f);  // 0.16 s: first child done
  EXPECT_EQ(w->nested, 1);
  Frames(8, 0.02f);
  EXPECT_EQ(w->nested, 12);
}

TEST_F(RoutineTest, RoutinesAndDelayedCallsEndWithTheirObject) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Counter());
  w->StartRoutine(w->Scaled(0.1f));
  w->Invoke("Tick", 0.1f);
  Destroy(w->sceneObject());
  Frames(1);
  EXPECT_EQ(world().routines.Count(), 0u);  // nothing left to touch the destroyed object
  // 0.4 s passes both 0.1 s deadlines, so a routine or call left behind would run here on the
  // destroyed object.
  Frames(20, 0.02f);
}

TEST_F(RoutineTest, DeactivationEndsRoutinesButNotDelayedCalls) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Counter());
  w->Invoke("Tick", 0.1f);
  w->sceneObject()->SetActive(false);
  const int frames = w->frames;
  Frames(10, 0.02f);
  EXPECT_EQ(w->frames, frames);
  EXPECT_EQ(w->calls, 1);
  EXPECT_FALSE(w->StartRoutine(w->Counter()));  // refused while inactive
}

TEST_F(RoutineTest, DelayedCallsByNameCanBeCancelledAndRepeated) {
  Waiter* w = MakeWaiter();
  w->Invoke("Tick", 0.1f);
  EXPECT_TRUE(w->IsInvoking("Tick"));
  w->CancelInvoke("Tick");
  EXPECT_FALSE(w->IsInvoking("Tick"));
  Frames(10, 0.02f);
  EXPECT_EQ(w->calls, 0);

  w->InvokeRepeating("Tick", 0.1f, 0.1f);
  Frames(16, 0.02f);  // 0.32 s: calls at 0.1, 0.2, 0.3
  EXPECT_EQ(w->calls, 3);
  w->CancelInvoke();
  Frames(10, 0.02f);
  EXPECT_EQ(w->calls, 3);

  w->Invoke("NoSuchMethod", 0.1f);
  // The log is read with no frame in between: an unknown name is reported when the call is asked
  // for, not when its delay is over.
  EXPECT_TRUE(log->Contains("NoSuchMethod couldn't be called."));
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutineAndIsLogged) {
  Waiter* w = MakeWaiter();
  w->StartRoutine(w->Throws());
  w->StartRoutine(w->Counter());
  const int frames = w->frames;
  Frames(3);
  EXPECT_TRUE(log->Contains("Routine ended by exception: flat tyre"));
  EXPECT_EQ(w->frames, frames + 3);  // the other routine and the frame loop go on
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutine) {
  Waiter* w = MakeWaiter();
  auto h = w->StartRoutine(w->Counter());
  w->StartRoutine(w->Scaled(0.05f));
  w->StopRoutine(h);
  const int frames = w->frames;
  // 0.1 s covers the other routine's 0.05 s wait, so its end shows that stopping h left it alone.
  Frames(5, 0.02f);
  EXPECT_EQ(w->frames, frames);
  EXPECT_EQ(w->scaledDone, 1);
}

}  // namespace
}  // namespace velmora
