/*
 * Keeps one process-wide screen state that the window system writes and the getters read. Sizes
 * fall back from the reported size to the current runtime's options, then to 1280x720, and the
 * safe area is fitted to that size on each read.
 */
#include "platform/render/Screen.h"

#include <algorithm>

#include "platform/runtime/Runtime.h"

namespace velmora {
namespace {
struct State {
  int w = 0, h = 0;
  bool fullscreen = false;
  ScreenRect safe;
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
  // Only passes the request on: fullScreen() changes when SetFullScreenState is called.
  if (S().handler) S().handler(on);
}
void Screen::SetSize(int w, int h) {
  S().w = w;
  S().h = h;
}
ScreenRect Screen::safeArea() {
  const int w = width(), h = height();
  const ScreenRect a = S().safe;
  if (a.w <= 0 || a.h <= 0) return ScreenRect{0, 0, w, h};
  // Kept inside the screen whatever the platform reported.
  const int x0 = std::clamp(a.x, 0, w), y0 = std::clamp(a.y, 0, h);
  // The far edge is clamped from x0 up, so the width can't go negative: x = 100, w = 2000 on a
  // 1280 screen gives x0 = 100, x1 = 1280, width 1180.
  const int x1 = std::clamp(a.x + a.w, x0, w), y1 = std::clamp(a.y + a.h, y0, h);
  return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}
void Screen::SetSafeArea(ScreenRect area) { S().safe = area; }
void Screen::SetFullScreenState(bool on) {
  S().fullscreen = on;
}
void Screen::SetFullScreenHandler(std::function<void(bool)> handler) {
  S().handler = std::move(handler);
}
void Screen::Reset() {
  // Drops the handler and the safe area as well as the size.
  S() = State{};
}

}  // namespace velmora
