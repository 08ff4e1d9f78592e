// Built only when the platform input library is in the build.
#include "platform/input/Input.h"
#include "platform/kits/character/CharacterAxes.h"

namespace velmora {

AxisSource DefaultAxisSource() {
  return [](std::string_view name) { return Input::GetAxis(name); };
}
bool DefaultRunHeld() {
  return Input::GetKey(Key::LeftShift);
}

}  // namespace velmora
