// Built only when the platform input library is in the build.
#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/kits/vehicle/CarInput.h"

namespace velmora {

CarInput KeyboardCarInput::Read() {
  CarInput in;
  const bool up = Input::GetKey(Key::W) || Input::GetKey(Key::UpArrow);
  const bool down = Input::GetKey(Key::S) || Input::GetKey(Key::DownArrow);
  const bool left = Input::GetKey(Key::A) || Input::GetKey(Key::LeftArrow);
  const bool right = Input::GetKey(Key::D) || Input::GetKey(Key::RightArrow);
  in.throttle = up ? 1.f : 0.f;
  in.brake = down ? 1.f : 0.f;
  // Left and right held together cancel to 0.
  in.steer = (right ? 1.f : 0.f) - (left ? 1.f : 0.f);
  in.handbrake = Input::GetKey(Key::Space) ? 1.f : 0.f;
  if (Input::gamepadCount() > 0) {
    // Keys and gamepad work side by side: the stronger of key and trigger wins, so a resting
    // trigger does not cancel a held key.
    in.throttle = std::max(in.throttle, Input::GetGamepadAxis(0, GamepadAxis::RightTrigger));
    in.brake = std::max(in.brake, Input::GetGamepadAxis(0, GamepadAxis::LeftTrigger));
    const float stick = Input::GetGamepadAxis(0, GamepadAxis::LeftX);
    // The stick takes over only when pushed further than the keys steer. With D held (1), a stick
    // at -0.4 is ignored; with no key held, it steers.
    if (std::fabs(stick) > std::fabs(in.steer)) in.steer = stick;
    if (Input::GetGamepadButton(0, GamepadButton::A)) in.handbrake = 1.f;
  }
  return in;
}

std::shared_ptr<CarInputSource> MakeDefaultCarInput() {
  return std::make_shared<KeyboardCarInput>();
}

}  // namespace velmora
