#include "cameras/OrbitInput.h"

#include <algorithm>
#include <string>

#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"

namespace velmora {
namespace {

struct DragState {
  uint64_t frame = ~0ull;
  Vec2 turn{0.f};
  float zoom = 0.f;
  // Mouse: held with the press off the UI.
  bool mouseDrag = false;
  Vec2 mouseLast{0.f};
  // Fingers that landed off the UI (-1: none): one turns, two pinch.
  int finger = -1, finger2 = -1;
  float pinchLast = 0.f;
};
DragState& S() {
  static DragState s;
  return s;
}

bool MouseHeld() {
  return Input::GetMouseButton(MouseButton::Left) || Input::GetMouseButton(MouseButton::Right);
}
bool MousePressed() {
  return Input::GetMouseButtonDown(MouseButton::Left) ||
         Input::GetMouseButtonDown(MouseButton::Right);
}

bool FindTouch(int id, Touch& out) {
  if (id < 0) return false;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.fingerId != id) continue;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) return false;
    out = t;
    return true;
  }
  return false;
}

/// Turn in pixels and pinch in pixels of finger spread, from the fingers this frame.
void Fingers(DragState& s, Vec2& turnPx, float& pinchPx) {
  s.mouseDrag = false;
  Touch a, b;
  if (!FindTouch(s.finger, a)) s.finger = -1;
  if (!FindTouch(s.finger2, b)) s.finger2 = -1;
  if (s.finger < 0 && s.finger2 >= 0) {  // the first finger lifted: the second one turns now
    s.finger = s.finger2;
    s.finger2 = -1;
    a = b;
  }
  const bool wasPinch = s.finger >= 0 && s.finger2 >= 0;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    if (t.phase != TouchPhase::Began || t.fingerId == s.finger || EventSystem::IsPointerOverUi(t.fingerId))
      continue;
    if (s.finger < 0) {
      s.finger = t.fingerId;
      a = t;
    } else if (s.finger2 < 0) {
      s.finger2 = t.fingerId;
      b = t;
    }
  }
  if (s.finger >= 0 && s.finger2 >= 0) {
    const float spread = glm::length(a.position - b.position);
    if (wasPinch) pinchPx = spread - s.pinchLast;
    s.pinchLast = spread;
    return;  // two fingers zoom; they do not turn
  }
  if (s.finger >= 0 && a.phase == TouchPhase::Moved) turnPx = a.deltaPosition;
}

Vec2 MousePixels(DragState& s, bool continuous) {
  s.finger = s.finger2 = -1;
  const Vec2 pos = Input::mousePosition();
  if (MousePressed()) {
    s.mouseDrag = !EventSystem::IsPointerOverUi(-1);
    s.mouseLast = pos;
    return Vec2(0.f);
  }
  if (!MouseHeld()) s.mouseDrag = false;
  if (!s.mouseDrag) return Vec2(0.f);
  const Vec2 d = continuous ? pos - s.mouseLast : Vec2(0.f);
  s.mouseLast = pos;
  return d;
}

void Compute(DragState& s) {
  const uint64_t frame = Input::frame();
  if (s.frame == frame) return;
  // A frame nobody asked about leaves the last mouse position stale: that step is not a drag.
  const bool continuous = s.frame + 1 == frame;
  s.frame = frame;
  const float shortSide = float(std::max(1, std::min(Screen::width(), Screen::height())));
  Vec2 px(0.f);
  float pinch = 0.f;
  // Fingers first: where touches exist, a mouse is an emulation of them.
  if (Input::touchCount() > 0)
    Fingers(s, px, pinch);
  else
    px = MousePixels(s, continuous);
  Vec2 turn(px.x, -px.y);  // pixels run down the screen; up looks up
  turn *= OrbitInput::dragUnitsPerScreen / shortSide;
  if (Input::gamepadCount() > 0) {
    const float dt = Time::deltaTime();
    turn.x += Input::GetGamepadAxis(0, GamepadAxis::RightX) * OrbitInput::stickUnitsPerSecond * dt;
    turn.y -= Input::GetGamepadAxis(0, GamepadAxis::RightY) * OrbitInput::stickUnitsPerSecond * dt;
  }
  s.turn = turn;
  float zoom = pinch / shortSide * OrbitInput::pinchZoomPerScreen;
  // The wheel over a list scrolls the list, not the camera.
  const float notches = Input::mouseScrollDelta().y;
  if (notches != 0.f && !EventSystem::IsPointerOverUi(-1)) zoom += notches * OrbitInput::zoomPerNotch;
  s.zoom = zoom;
}

}  // namespace

Vec2 OrbitInput::Turn() {
  Compute(S());
  return S().turn;
}

float OrbitInput::Zoom() {
  Compute(S());
  return S().zoom;
}

bool OrbitInput::Dragging() {
  Turn();
  return S().mouseDrag || S().finger >= 0;
}

AxisSource OrbitInput::Axes() {
  return [](std::string_view name) -> float {
    if (name == "Mouse X") return Turn().x;
    if (name == "Mouse Y") return Turn().y;
    // The wheel's own scale (0.1 a notch), with a pinch counted as notches.
    if (name == "Mouse ScrollWheel") return Zoom() * (0.1f / zoomPerNotch);
    return Input::GetAxis(name);
  };
}

void OrbitInput::Reset() { S() = DragState{}; }

}  // namespace velmora
