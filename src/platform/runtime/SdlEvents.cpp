/*
 * Passes SDL events on to the runtime and to callbacks kept in one process-wide registry. Each
 * frame the frame-start callbacks run first, then SDL's queue is emptied through Dispatch, which
 * informs the runtime before the listeners.
 */
#include "platform/runtime/SdlEvents.h"

#include <map>

#include "platform/app/Application.h"
#include "platform/object/Log.h"

namespace velmora {
namespace {
struct Listeners {
  // Both maps draw ids from this counter, which only goes up. Maps iterate by key, so callbacks
  // run in the order they were added.
  int next = 1;
  std::map<int, SdlEventPump::Listener> events;
  std::map<int, std::function<void()>> frameStart;
};
Listeners& L() {
  static Listeners l;
  return l;
}
}  // namespace

SdlEventPump::SdlEventPump() {
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) Log::Error("SDL events: ", SDL_GetError());
}
SdlEventPump::~SdlEventPump() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

int SdlEventPump::AddListener(Listener l) {
  const int id = L().next++;
  L().events[id] = std::move(l);
  return id;
}
void SdlEventPump::RemoveListener(int id) { L().events.erase(id); }
int SdlEventPump::AddFrameStart(std::function<void()> fn) {
  const int id = L().next++;
  L().frameStart[id] = std::move(fn);
  return id;
}
void SdlEventPump::RemoveFrameStart(int id) { L().frameStart.erase(id); }

void SdlEventPump::Dispatch(Runtime& runtime, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: Application::Quit(); break;
    case SDL_APP_WILLENTERBACKGROUND: runtime.SetApplicationPause(true); break;
    case SDL_APP_DIDENTERFOREGROUND: runtime.SetApplicationPause(false); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) runtime.SetApplicationFocus(true);
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) runtime.SetApplicationFocus(false);
      break;
    default: break;
  }
  // Because the loop walks a copy, a listener removed during an event still receives that event,
  // and one added during it starts with the next.
  const auto listeners = L().events;  // a listener may add or remove listeners
  for (auto& [id, fn] : listeners) fn(e);
}

void SdlEventPump::OnPlatformEvents(Runtime& runtime) {
  const auto starts = L().frameStart;
  for (auto& [id, fn] : starts) fn();
  SDL_Event e;
  while (SDL_PollEvent(&e)) Dispatch(runtime, e);
}

}  // namespace velmora
