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
  // Mouse: held with the press off the UI.
  bool mouseDrag = false;
  Vec2 mouseLast{0.f};
  // The one finger that turns the camera (-1: none).
  int finger = -1;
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

Vec2 DragPixels(DragState& s, bool continuous) {
  // Fingers first: where touches exist, a mouse is an emulation of them.
  if (Input::touchCount() > 0) {
    s.mouseDrag = false;
    const Touch* mine = nullptr;
    Touch t;
    for (int i = 0; i < Input::touchCount(); ++i) {
      t = Input::GetTouch(i);
      if (s.finger == t.fingerId) {
        mine = &t;
        break;
      }
    }
    if (!mine) {
      s.finger = -1;
      for (int i = 0; i < Input::touchCount(); ++i) {
        t = Input::GetTouch(i);
        if (t.phase == TouchPhase::Began && !EventSystem::IsPointerOverUi(t.fingerId)) {
          s.finger = t.fingerId;
          return Vec2(0.f);
        }
      }
      return Vec2(0.f);
    }
    if (mine->phase == TouchPhase::Ended || mine->phase == TouchPhase::Canceled) {
      s.finger = -1;
      return Vec2(0.f);
    }
    return mine->phase == TouchPhase::Moved ? mine->deltaPosition : Vec2(0.f);
  }
  s.finger = -1;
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

}  // namespace

Vec2 OrbitInput::Turn() {
  DragState& s = S();
  const uint64_t frame = Input::frame();
  if (s.frame == frame) return s.turn;
  // A frame nobody asked about leaves the last mouse position stale: that step is not a drag.
  const bool continuous = s.frame + 1 == frame;
  s.frame = frame;
  const Vec2 px = DragPixels(s, continuous);
  const float shortSide = float(std::max(1, std::min(Screen::width(), Screen::height())));
  Vec2 turn(px.x, -px.y);  // pixels run down the screen; up looks up
  turn *= dragUnitsPerScreen / shortSide;
  if (Input::gamepadCount() > 0) {
    const float dt = Time::deltaTime();
    turn.x += Input::GetGamepadAxis(0, GamepadAxis::RightX) * stickUnitsPerSecond * dt;
    turn.y -= Input::GetGamepadAxis(0, GamepadAxis::RightY) * stickUnitsPerSecond * dt;
  }
  s.turn = turn;
  return turn;
}

bool OrbitInput::Dragging() {
  Turn();
  return S().mouseDrag || S().finger >= 0;
}

AxisSource OrbitInput::Axes() {
  return [](std::string_view name) -> float {
    if (name == "Mouse X") return Turn().x;
    if (name == "Mouse Y") return Turn().y;
    return Input::GetAxis(name);
  };
}

void OrbitInput::Reset() { S() = DragState{}; }

}  // namespace velmora
