#pragma once
// The one SDL event pump: polls SDL's queue in frame phase 1 and hands each event to the
// listeners (window, input, ...). Quit, focus and background events reach the runtime here.
#include <SDL.h>

#include <functional>

#include "platform/runtime/Runtime.h"

namespace velmora {

class SdlEventPump : public RuntimeSystem {
 public:
  SdlEventPump();
  ~SdlEventPump() override;

  using Listener = std::function<void(const SDL_Event&)>;
  /// Listeners see every event, in the order they were added.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
  /// Runs before the events of a frame are polled (input clears its per-frame states here).
  static int AddFrameStart(std::function<void()> fn);
  static void RemoveFrameStart(int id);

  void OnPlatformEvents(Runtime& runtime) override;
  /// Hands one event to the listeners and the runtime as if SDL had delivered it (tests).
  static void Dispatch(Runtime& runtime, const SDL_Event& e);
};

}  // namespace velmora
