#include "platform/input/Input.h"

namespace velmora {

const char* KeyName(Key) { return "None"; }
Key KeyFromName(std::string_view) { return Key::None; }
bool Input::GetKey(Key) { return false; }
bool Input::GetKeyDown(Key) { return false; }
bool Input::GetKeyUp(Key) { return false; }
bool Input::anyKey() { return false; }
bool Input::anyKeyDown() { return false; }
float Input::GetAxis(std::string_view) { return 0.f; }
float Input::GetAxisRaw(std::string_view) { return 0.f; }
void Input::SetVirtualAxis(std::string_view, float) {}
bool Input::mousePresent() { return false; }
Vec2 Input::mousePosition() { return {}; }
Vec2 Input::mouseScrollDelta() { return {}; }
bool Input::GetMouseButton(MouseButton) { return false; }
bool Input::GetMouseButtonDown(MouseButton) { return false; }
bool Input::GetMouseButtonUp(MouseButton) { return false; }
int Input::touchCount() { return 0; }
Touch Input::GetTouch(int) { return {}; }
const std::string& Input::inputString() {
  static const std::string empty;
  return empty;
}
void Input::BeginTextInput() {}
void Input::EndTextInput() {}
bool Input::textInputActive() { return false; }
int Input::gamepadCount() { return 0; }
bool Input::GetGamepadButton(int, GamepadButton) { return false; }
bool Input::GetGamepadButtonDown(int, GamepadButton) { return false; }
bool Input::GetGamepadButtonUp(int, GamepadButton) { return false; }
float Input::GetGamepadAxis(int, GamepadAxis) { return 0.f; }
bool Input::Rumble(int, float, float, float) { return false; }
uint64_t Input::frame() { return 0; }
void Input::ResetAll() {}

}  // namespace velmora
