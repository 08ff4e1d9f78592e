#pragma once
// The screen the game draws to, in pixels. With a window: its drawable size. Headless: the
// runtime options' window size (--window WxH), so screen maths works the same in tests.
#include <functional>

namespace velmora {

/// Pixels, top-left origin.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  /// The screen area that no notch, rounded corner or system bar covers (the whole
  /// screen on a desktop).
  static ScreenRect safeArea();
  /// Asks the window to enter or leave fullscreen (ignored headless).
  static void SetFullScreen(bool on);

  // Used by the window system (and tests that simulate a resize).
  static void SetSize(int w, int h);
  static void SetFullScreenState(bool on);
  /// The platform's (or a test's) safe area; w == 0 means the whole screen.
  static void SetSafeArea(ScreenRect area);
  static void SetFullScreenHandler(std::function<void(bool)> handler);
  /// Back to the options' size (window closed).
  static void Reset();
};

}  // namespace velmora
