#pragma once
// Pointer and keyboard events for the UI. Once per frame, right after the input state is
// complete, every pointer (the mouse and each finger, independently) is hit-tested against the
// canvases: the topmost raycast target under it wins, and the nearest Selectable above that
// graphic gets press, drag, release and click (a click needs the release over the same
// element). A press over a non-interactable element is swallowed. Tab (or the d-pad) moves the
// keyboard selection; Return, Space (or the pad's A) submit it; arrows move sliders.
#include "platform/object/Math.h"

namespace velmora {

class Selectable;

struct PointerEvent {
  int pointerId = -1;  // -1: the mouse; otherwise the finger id
  Vec2 position{0.f};  // pixels, top-left origin
  Vec2 pressPosition{0.f};
  Vec2 delta{0.f};
};

class EventSystem {
 public:
  /// Runs the frame's UI events (the input system calls this).
  static void Process();
  static Selectable* selected();
  static void SetSelected(Selectable* s);
  /// Releases every pointer held on s (s is going away or was disabled).
  static void Release(Selectable* s);
  /// Whether any pointer is over a UI raycast target (game code ignores such clicks).
  static bool IsPointerOverUi(int pointerId = -1);
};

}  // namespace velmora
