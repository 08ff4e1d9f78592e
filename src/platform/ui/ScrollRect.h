#pragma once
// A scrolling view: `content` moves inside `viewport` (the scroll view's own rect when not
// set; usually carries a RectMask). Drag with the mouse or one finger, or turn the wheel over
// the viewport; a drag that starts on a button inside the content scrolls once it moves past
// dragThreshold and the button's click is cancelled. The content never scrolls past its ends.
// normalizedPosition is 0..1 per axis: x 0 shows the content's left end, y 0 its bottom end
// (a top-down list starts at y 1). An axis whose content fits the viewport does not scroll.
#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace velmora {

class ScrollRect : public Behaviour {
 public:
  Ref<RectTransform> content;
  /// Not set (or gone): this object's own rect.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  /// Canvas units per unit of "Mouse ScrollWheel" (0.1 a notch).
  float scrollSensitivity = 600.f;
  /// Canvas units a pointer moves before a press becomes a scroll.
  float dragThreshold = 12.f;
  /// normalizedPosition after every change.
  Event<Vec2> onValueChanged;

  Vec2 normalizedPosition();
  void SetNormalizedPosition(Vec2 position);
  void SetHorizontalNormalizedPosition(float x);
  void SetVerticalNormalizedPosition(float y);
  /// Scrolls the least distance that shows target (a descendant of content) whole.
  void ScrollIntoView(RectTransform& target);
  bool isDragging() const { return dragPointer_ != kNoPointer; }

  /// The viewport in use (viewport, or this object's rect).
  RectTransform* viewRect() const;
  /// dragThreshold in screen pixels.
  float dragThresholdPixels() const;

  void OnDisable() override;
  void LateUpdate() override;

  // Pointer hooks (the EventSystem calls these). OnBeginDrag returns false when another
  // pointer is already dragging.
  bool OnBeginDrag(const PointerEvent& e);
  void OnDrag(const PointerEvent& e);
  void OnEndDrag(const PointerEvent& e);
  void OnScroll(float amount);

 private:
  static constexpr int kNoPointer = -1000;
  struct Bounds {
    Vec2 viewMin{0.f}, viewMax{0.f}, contentMin{0.f}, contentMax{0.f};
  };
  /// Lays the canvas out and measures content and viewport in the viewport's space.
  bool Measure(Bounds& b);
  /// Moves content by delta (viewport space) on the axes with axes[i] != 0, clamped to its
  /// ends (which also pulls back content that is past them); notifies on change.
  void MoveBy(Vec2 delta, Vec2 axes);
  Vec2 Normalized(const Bounds& b) const;
  int dragPointer_ = kNoPointer;
  Vec2 dragLastPointer_{0.f};
};

}  // namespace velmora
