// Used while the platform input library is not in the build.
#include "platform/kits/character/CharacterAxes.h"

namespace velmora {

AxisSource DefaultAxisSource() {
  return [](std::string_view) { return 0.f; };
}
bool DefaultRunHeld() {
  return false;
}

}  // namespace velmora
