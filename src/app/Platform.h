#pragma once
#include "platform/runtime/Runtime.h"

namespace velmora::app {
/// Adds the platform systems of a windowed or headless run (event pump, window and renderer,
/// input, audio device), in frame order.
void InstallPlatformSystems(Runtime& runtime);
}  // namespace velmora::app
