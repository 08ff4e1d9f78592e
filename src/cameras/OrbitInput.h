#pragma once
// What turns and zooms the orbit cameras: a drag of the mouse (left or right button) or of one
// finger that did not begin on the UI, and the first gamepad's right stick, turn; the mouse
// wheel (off the UI) and a two-finger pinch zoom. Turning answers in the units of the
// "Mouse X" / "Mouse Y" axes the character kit's orbit camera reads: x turns right, y looks up.
#include "platform/kits/character/CharacterAxes.h"
#include "platform/object/Math.h"

namespace velmora {

class OrbitInput {
 public:
  /// Axis units for a drag across the screen's short side.
  static inline float dragUnitsPerScreen = 60.f;
  /// Axis units per second with the right stick pushed fully.
  static inline float stickUnitsPerSecond = 40.f;
  /// Zoom for one wheel notch away from the player, and for fingers spread by the short side.
  static inline float zoomPerNotch = 0.15f;
  static inline float pinchZoomPerScreen = 1.5f;

  /// This frame's turn; the same value however often it is asked within a frame.
  static Vec2 Turn();
  /// This frame's zoom: positive moves in. A camera's distance is divided by e^zoom.
  static float Zoom();
  /// Whether a drag that turns the camera is under way (a finger or button held off the UI).
  static bool Dragging();
  /// "Mouse X" and "Mouse Y" from Turn(), every other axis from the platform input.
  static AxisSource Axes();
  /// Forgets the drag in progress (tests, scene changes).
  static void Reset();
};

}  // namespace velmora
