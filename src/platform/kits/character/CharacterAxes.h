#pragma once
// Named axes the character kit reads ("Horizontal", "Vertical", "Mouse X", "Mouse Y").
#include <functional>
#include <string_view>

namespace velmora {

using AxisSource = std::function<float(std::string_view)>;
/// The platform input's axes when the input library is built in, otherwise always 0.
AxisSource DefaultAxisSource();
/// Left Shift held (run), false without the input library.
bool DefaultRunHeld();

}  // namespace velmora
