#pragma once
// Pointer and keyboard events for the UI. Once per frame, right after the input state is
// complete, every pointer (the mouse and each finger, independently) is hit-tested against the
// canvases: the topmost raycast target under it wins, and the nearest Selectable above that
// graphic gets press, drag, release and click (a click needs the release over the same
// element). A press over a non-interactable element is swallowed.
// Keys and pads: Tab / Shift+Tab (the pad's shoulder buttons) move between groups, arrows (the
// d-pad) to the nearest element in that direction, within the group first; Return, Space (the
// pad's A) submit; a slider takes left and right. A group is a SelectionGroup's or a scroll
// view's selectables; any other selectable is a group of its own. A selection made with keys
// or a pad shows a focus ring.
#include "platform/object/Math.h"

namespace velmora {

class Selectable;

/// How the focus ring is drawn around the element selected with keys or a pad.
struct FocusStyle {
  Vec4 color{1.f, 0.82f, 0.29f, 1.f};
  float thickness = 6.f;  // canvas units
  float outset = 3.f;     // how far the ring reaches past the element's edge (the rest is inside,
                          // so it still shows where a list's viewport cuts the outside off)
};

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
  /// A selection made with keys or a pad (a pointer's hides the ring again).
  static bool focusVisible();
  static const FocusStyle& focusStyle();
  static void SetFocusStyle(const FocusStyle& style);
  /// Releases every pointer held on s (s is going away or was disabled).
  static void Release(Selectable* s);
  /// Whether any pointer is over a UI raycast target (game code ignores such clicks).
  static bool IsPointerOverUi(int pointerId = -1);
};

}  // namespace velmora
