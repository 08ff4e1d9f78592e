#pragma once
// Feeds the input state: windowed from SDL's events through the SdlEventPump (keys, mouse,
// fingers, text, game controllers, window size); headless it only advances the input frame,
// so the InputSimulator's events arrive in frame order. Added once per runtime.
#include <SDL.h>

#include "platform/runtime/Runtime.h"

namespace velmora {

class InputSystem : public RuntimeSystem {
 public:
  InputSystem();
  ~InputSystem() override;
  void OnPlatformEvents(Runtime& runtime) override;
  void OnShutdown(Runtime& runtime) override;

  /// The runtime's input system, added if it has none yet (call between frames).
  static InputSystem& Ensure(Runtime& runtime);

 private:
  void Handle(const SDL_Event& e);
  void OpenPad(int deviceIndex);
  int listener_ = 0;
  int frameStart_ = 0;
  bool begun_ = false;
  bool controllersInit_ = false;
};

}  // namespace velmora
