/*
 * Turns simulated input into closures queued through At, which run at the start of a later input
 * frame and call the same state setters as the SDL listener. Taps, clicks and drags queue several
 * closures at rising frame offsets instead of waiting. Axis overrides and pad attachment skip the
 * queue and act at once. The overloads taking a scene object turn it into a pixel position through
 * one shared locator, then use the position versions.
 */
#include "platform/input/InputSimulator.h"

#include <cmath>

#include "platform/input/InputInternal.h"
#include "platform/input/InputSystem.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"

namespace velmora {
namespace ii = input_internal;

namespace {
InputSimulator::Locator& TheLocator() {
  static InputSimulator::Locator l;
  return l;
}
// Simulated fingers never collide with a real device's ids.
int64_t FingerId(int finger) { return int64_t(0x5100000000LL) + finger; }
}  // namespace

// Does nothing when there is no current runtime. The InputSystem has to exist before events are
// queued, because constructing one clears the queue.
InputSimulator::InputSimulator() {
  if (Runtime* r = Runtime::Current()) InputSystem::Ensure(*r);
}
InputSimulator::InputSimulator(Runtime& runtime) { InputSystem::Ensure(runtime); }

void InputSimulator::At(int framesAhead, std::function<void()> fn) { ii::Queue(framesAhead, std::move(fn)); }

void InputSimulator::Press(Key key) {
  At(1, [key] { ii::SetKey(key, true); });
}
void InputSimulator::Release(Key key) {
  At(1, [key] { ii::SetKey(key, false); });
}
void InputSimulator::Tap(Key key) {
  Press(key);
  At(2, [key] { ii::SetKey(key, false); });
}

void InputSimulator::SetAxis(const std::string& name, float value) { ii::SetAxisOverride(name, value); }
void InputSimulator::ClearAxis(const std::string& name) { ii::SetAxisOverride(name, std::nanf("")); }

void InputSimulator::MoveMouse(Vec2 p) {
  At(1, [p] { ii::SetMousePosition(p); });
}
void InputSimulator::MouseDown(Vec2 p, MouseButton b) {
  At(1, [p, b] {
    ii::SetMousePosition(p);
    ii::SetMouseButton(b, true);
  });
}
void InputSimulator::MouseUp(Vec2 p, MouseButton b) {
  At(1, [p, b] {
    ii::SetMousePosition(p);
    ii::SetMouseButton(b, false);
  });
}
void InputSimulator::Click(Vec2 p) {
  MouseDown(p);
  At(2, [p] {
    ii::SetMousePosition(p);
    ii::SetMouseButton(MouseButton::Left, false);
  });
}
void InputSimulator::Scroll(float notches) {
  At(1, [notches] { ii::AddScroll(Vec2(0.f, notches)); });
}

void InputSimulator::TouchDown(int finger, Vec2 p) {
  At(1, [finger, p] { ii::FingerDown(FingerId(finger), p); });
}
void InputSimulator::TouchMove(int finger, Vec2 p) {
  At(1, [finger, p] { ii::FingerMove(FingerId(finger), p); });
}
void InputSimulator::TouchUp(int finger) {
  At(1, [finger] { ii::FingerUp(FingerId(finger), Vec2(std::nanf("")), false); });
}
void InputSimulator::Drag(int finger, Vec2 from, Vec2 to, int steps) {
  // At least one step, so the finger reaches `to` before it lifts; with -1 the release would land
  // in frame 1 together with the press.
  steps = std::max(steps, 1);
  At(1, [finger, from] { ii::FingerDown(FingerId(finger), from); });
  for (int i = 1; i <= steps; ++i) {
    // With steps = 4, from x = 0 to x = 40, the moves give 10, 20, 30 and 40 in frames 2 to 5, and
    // the release follows in frame 6.
    const Vec2 p = from + (to - from) * (float(i) / float(steps));
    At(1 + i, [finger, p] { ii::FingerMove(FingerId(finger), p); });
  }
  At(2 + steps, [finger, to] { ii::FingerUp(FingerId(finger), to); });
}

void InputSimulator::Type(const std::string& utf8) {
  At(1, [utf8] {
    std::string run;
    for (char c : utf8) {
      // Text collected so far is flushed before the key goes down: "ab\nc" adds "ab", presses
      // Return, then adds "c", all in one frame.
      if (c == '\b' || c == '\n') {
        ii::AddText(run);
        run.clear();
        const Key k = c == '\b' ? Key::Backspace : Key::Return;
        ii::SetKey(k, true);
      } else {
        run += c;
      }
    }
    ii::AddText(run);
  });
  // Keys pressed by the text come up the frame after.
  if (utf8.find('\b') != std::string::npos) At(2, [] { ii::SetKey(Key::Backspace, false); });
  if (utf8.find('\n') != std::string::npos) At(2, [] { ii::SetKey(Key::Return, false); });
}

// Attached at once, since the index has to be returned. The negative id (-1000 for the first pad,
// -1001 for a second) stays clear of SDL's instance ids, which are not negative.
int InputSimulator::AttachGamepad() { return ii::AddPad(nullptr, -1000 - Input::gamepadCount()); }
void InputSimulator::SetGamepadButton(int pad, GamepadButton b, bool down) {
  At(1, [pad, b, down] { ii::SetPadButton(pad, b, down); });
}
void InputSimulator::SetGamepadAxis(int pad, GamepadAxis a, float v) {
  At(1, [pad, a, v] { ii::SetPadAxis(pad, a, v); });
}

std::optional<Vec2> InputSimulator::ScreenPointOf(SceneObject& obj) {
  if (!TheLocator()) return std::nullopt;
  return TheLocator()(obj);
}
void InputSimulator::SetLocator(Locator locator) { TheLocator() = std::move(locator); }

// The position is taken when the call is made, not when the queued event runs, so an object that
// moves in between is still aimed at where it was.
static std::optional<Vec2> Locate(SceneObject& obj) {
  auto p = InputSimulator::ScreenPointOf(obj);
  if (!p) Log::Error("InputSimulator: \"", obj.name, "\" is not on screen");
  return p;
}

bool InputSimulator::Click(SceneObject& obj) {
  auto p = Locate(obj);
  if (p) Click(*p);
  return p.has_value();
}
bool InputSimulator::TouchDown(int finger, SceneObject& obj) {
  auto p = Locate(obj);
  if (p) TouchDown(finger, *p);
  return p.has_value();
}
bool InputSimulator::Drag(int finger, SceneObject& obj, Vec2 offset, int steps) {
  auto p = Locate(obj);
  if (p) Drag(finger, *p, *p + offset, steps);
  return p.has_value();
}

}  // namespace velmora
