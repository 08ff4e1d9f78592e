#include "platform/render/Screen.h"

#include "platform/runtime/Runtime.h"

namespace velmora {
namespace {
struct State {
  int w = 0, h = 0;
  bool fullscreen = false;
  std::function<void(bool)> handler;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::width() {
  if (S().w > 0) return S().w;
  if (auto* r = Runtime::Current()) return r->options().width;
  return 1280;
}
int Screen::height() {
  if (S().h > 0) return S().h;
  if (auto* r = Runtime::Current()) return r->options().height;
  return 720;
}
bool Screen::fullScreen() {
  return S().fullscreen;
}
void Screen::SetFullScreen(bool on) {
  if (S().handler) S().handler(on);
}
void Screen::SetSize(int w, int h) {
  S().w = w;
  S().h = h;
}
void Screen::SetFullScreenState(bool on) {
  S().fullscreen = on;
}
void Screen::SetFullScreenHandler(std::function<void(bool)> handler) {
  S().handler = std::move(handler);
}
void Screen::Reset() {
  S() = State{};
}

}  // namespace velmora
