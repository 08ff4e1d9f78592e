// Used while the platform input library is not in the build.
#include "platform/kits/vehicle/CarInput.h"

namespace velmora {

CarInput KeyboardCarInput::Read() {
  return {};
}
std::shared_ptr<CarInputSource> MakeDefaultCarInput() {
  return std::make_shared<NullCarInput>();
}

}  // namespace velmora
