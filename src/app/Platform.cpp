#include "app/Platform.h"

#include "app/FrameOverlay.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/SdlEvents.h"

namespace velmora::app {

void InstallPlatformSystems(Runtime& runtime) {
  if (!runtime.headless()) runtime.AddSystem(std::make_unique<SdlEventPump>());
  runtime.AddSystem(std::make_unique<InputSystem>());
  if (!runtime.headless()) runtime.AddSystem(std::make_unique<RenderSystem>(runtime.options()));
  runtime.AddSystem(std::make_unique<AudioSystem>(runtime.headless() ? AudioOutput::Null : AudioOutput::Device));
  runtime.AddSystem(std::make_unique<FrameOverlay>(runtime.options().showFrameStats));
}

}  // namespace velmora::app
