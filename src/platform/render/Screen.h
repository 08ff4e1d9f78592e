#pragma once
// The screen the game draws to, in pixels. With a window: its drawable size. Headless: the
// runtime options' window size (--window WxH), so screen maths works the same in tests.
#include <functional>

namespace velmora {

class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  /// Asks the window to enter or leave fullscreen (ignored headless).
  static void SetFullScreen(bool on);

  // Used by the window system (and tests that simulate a resize).
  static void SetSize(int w, int h);
  static void SetFullScreenState(bool on);
  static void SetFullScreenHandler(std::function<void(bool)> handler);
  /// Back to the options' size (window closed).
  static void Reset();
};

}  // namespace velmora
