/*
 * Puts together the systems a Runtime runs with and gives Application its vibration handler. A
 * headless run gets neither event pump nor renderer, its audio goes to the null output, and no
 * haptic device is opened. Input, audio and the frame overlay are added either way.
 */
#include "app/Platform.h"

#include <SDL.h>

#include "app/FrameOverlay.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSystem.h"
#include "platform/object/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/SdlEvents.h"

namespace velmora::app {

namespace {
// One short rumble on the first haptic device that can rumble; a log line where none can.
void InstallVibration(bool headless) {
  SDL_Haptic* haptic = nullptr;
  if (!headless && SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
    // Stops at the first device that both opens and can rumble. One that opens but cannot is
    // closed and nulled again, which lets the loop go on to the next.
    for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
      haptic = SDL_HapticOpen(i);
      if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
        SDL_HapticClose(haptic);
        haptic = nullptr;
      }
    }
  }
  // The handler keeps its own copy of the pointer, so the device has to stay open for as long as
  // the handler may be called. Each rumble runs at 0.6 strength for 180 ms.
  Application::SetVibrateHandler([haptic] {
    if (!haptic || SDL_HapticRumblePlay(haptic, 0.6f, 180) != 0)
      Log::Info("Vibration: no device that vibrates; one vibration skipped");
  });
}
}  // namespace

void InstallPlatformSystems(Runtime& runtime) {
  InstallVibration(runtime.headless());
  if (!runtime.headless()) runtime.AddSystem(std::make_unique<SdlEventPump>());
  runtime.AddSystem(std::make_unique<InputSystem>());
  if (!runtime.headless()) runtime.AddSystem(std::make_unique<RenderSystem>(runtime.options()));
  runtime.AddSystem(std::make_unique<AudioSystem>(runtime.headless() ? AudioOutput::Null : AudioOutput::Device));
  runtime.AddSystem(std::make_unique<FrameOverlay>(runtime.options().showFrameStats));
}

}  // namespace velmora::app
