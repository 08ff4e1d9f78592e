// Key states per frame, the named axes, fingers, gamepads and the SDL event path.
#include <gtest/gtest.h>

#include <memory>

#include "platform/input/InputSimulator.h"
#include "platform/input/InputSystem.h"
#include "platform/runtime/SdlEvents.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

// Feeds key, axis, touch and gamepad input into a running runtime and checks what the static Input
// queries report. Most tests queue input through the simulator, step with Frames so it arrives,
// then read Input. The SDL test instead hands events straight to the pump and reads the result
// without a step. Frame steps also expire one-frame states such as key down, so their number and
// place matter in each test.
class InputTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the simulator is built on the runtime.
    RuntimeFixture::SetUp();
    sim = std::make_unique<InputSimulator>(*runtime);
  }
  std::unique_ptr<InputSimulator> sim;
};

TEST_F(InputTest, KeyIsDownForOneFrameHeldUntilReleasedThenUpForOneFrame) {
  sim->Press(Key::Space);
  EXPECT_FALSE(Input::GetKey(Key::Space)) << "simulated input arrives with the next frame";
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));
  sim->Release(Key::Space);
  Frames(1);
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Space));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyUp(Key::Space));
}

TEST_F(InputTest, NamedAxesFromKeysSticksAndVirtualJoystick) {
  sim->Press(Key::D);
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.f);
  const float first = Input::GetAxis("Horizontal");
  EXPECT_GT(first, 0.f);
  EXPECT_LT(first, 1.f) << "keys ramp in";
  // Enough frames for the ramp to reach exactly 1, as the next check is for equality.
  Frames(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 1.f);
  sim->Press(Key::LeftArrow);  // both directions: they cancel
  Frames(1);
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.f);
  sim->Release(Key::D);
  sim->Release(Key::LeftArrow);
  Frames(30);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);

  // Stick forward (SDL's y is down) is Vertical +; the strongest source wins.
  const int pad = sim->AttachGamepad();
  sim->SetGamepadAxis(pad, GamepadAxis::LeftY, -0.6f);
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.6f, 1e-5f);
  // Wins by magnitude, not sign: 0.9 beats the stick's 0.6. It also shows without a frame step.
  Input::SetVirtualAxis("Vertical", -0.9f);
  EXPECT_NEAR(Input::GetAxis("Vertical"), -0.9f, 1e-5f);
  // Cleared first, or the -0.9 would still win and hide the dead zone result.
  Input::SetVirtualAxis("Vertical", 0.f);
  sim->SetGamepadAxis(pad, GamepadAxis::LeftY, 0.05f);  // inside the dead zone
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.f);

  // Two scroll units read as 0.2, for one frame only.
  sim->Scroll(2.f);
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Mouse ScrollWheel"), 0.2f, 1e-6f);
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.f);

  // An unknown axis name reads as zero and leaves the name in the log.
  EXPECT_EQ(Input::GetAxis("Sideways"), 0.f);
  EXPECT_TRUE(log->Contains("Sideways"));
}

TEST_F(InputTest, FingersKeepTheirIdsAndPhases) {
  sim->TouchDown(7, Vec2(100.f, 100.f));
  sim->TouchDown(9, Vec2(500.f, 100.f));
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 2);
  // Device ids 7 and 9 become the small ids 0 and 1.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  sim->TouchMove(7, Vec2(120.f, 90.f));
  Frames(1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(20.f, -10.f));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  sim->TouchUp(7);
  Frames(1);
  // A lifted finger stays listed for one frame at its last position, then drops out.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(120.f, 90.f));
  Frames(1);
  ASSERT_EQ(Input::touchCount(), 1);
  // The remaining finger moves down to index 0 but keeps id 1, so index and id can differ.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  sim->TouchDown(3, Vec2(0.f));
  Frames(1);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0) << "a freed id is reused";
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, SdlEventsFeedTheSameState) {
  // Through the pump's listeners, as a windowed run does (key repeats are not presses).
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_F3;
  SdlEventPump::Dispatch(*runtime, e);
  EXPECT_TRUE(Input::GetKeyDown(Key::F3));
  // Ends the down state of the real press, so a down reading after the next event could only come
  // from the repeat.
  Frames(1);
  e.key.repeat = 1;
  SdlEventPump::Dispatch(*runtime, e);
  EXPECT_FALSE(Input::GetKeyDown(Key::F3));
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = SDL_TOUCH_MOUSEID;  // SDL's copy of a touch: ignored
  SdlEventPump::Dispatch(*runtime, e);
  EXPECT_FALSE(Input::GetMouseButton(0));
  e.button.which = 0;
  e.button.x = 30, e.button.y = 40;
  SdlEventPump::Dispatch(*runtime, e);
  EXPECT_TRUE(Input::GetMouseButtonDown(MouseButton::Left));
  EXPECT_EQ(Input::mousePosition(), Vec2(30.f, 40.f));
  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SdlEventPump::Dispatch(*runtime, e);
  // F3 was never released by an event, so only the focus loss can have cleared it.
  EXPECT_FALSE(Input::GetKey(Key::F3)) << "keys held when focus goes are let go";
}

TEST(KeyNamesTest, RoundTrip) {
  // Two keys sharing a name would fail here, since a name maps back to one key.
  for (int k = 1; k < int(Key::Count); ++k) EXPECT_EQ(KeyFromName(KeyName(Key(k))), Key(k)) << k;
  EXPECT_EQ(KeyFromName("leftshift"), Key::LeftShift);
  EXPECT_EQ(KeyFromName("Nope"), Key::None);
}

}  // namespace
}  // namespace velmora::test
