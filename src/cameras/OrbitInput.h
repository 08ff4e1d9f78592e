#pragma once
// What turns the orbit cameras: a drag of the mouse (left or right button) or of one finger
// that did not begin on the UI, and the first gamepad's right stick. It answers in the units
// of the "Mouse X" / "Mouse Y" axes the character kit's orbit camera reads: x turns right,
// y looks up.
#include "platform/kits/character/CharacterAxes.h"
#include "platform/object/Math.h"

namespace velmora {

class OrbitInput {
 public:
  /// Axis units for a drag across the screen's short side.
  static inline float dragUnitsPerScreen = 60.f;
  /// Axis units per second with the right stick pushed fully.
  static inline float stickUnitsPerSecond = 40.f;

  /// This frame's turn; the same value however often it is asked within a frame.
  static Vec2 Turn();
  /// Whether a drag that turns the camera is under way (a finger or button held off the UI).
  static bool Dragging();
  /// "Mouse X" and "Mouse Y" from Turn(), every other axis from the platform input.
  static AxisSource Axes();
  /// Forgets the drag in progress (tests, scene changes).
  static void Reset();
};

}  // namespace velmora
