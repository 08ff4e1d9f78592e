#pragma once
// The rectangle of a UI element inside its parent's rectangle. Units are canvas units (the
// canvas's reference height of 1080 maps to the screen height); y points up and (0, 0) is the
// bottom left of the parent, as UI authors expect. Rotation (degrees, counter-clockwise) and
// scale turn the element about its pivot.
#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

namespace velmora {

class Canvas;

struct UiRect {
  Vec2 min{0.f}, size{0.f};
  Vec2 max() const { return min + size; }
  Vec2 center() const { return min + size * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

class RectTransform : public Behaviour {
 public:
  Vec2 anchorMin{0.5f}, anchorMax{0.5f};
  Vec2 pivot{0.5f};
  Vec2 anchoredPosition{0.f};
  Vec2 sizeDelta{100.f};
  float rotation = 0.f;  // degrees about the pivot, counter-clockwise
  Vec2 scale{1.f};

  /// Anchors on one point of the parent with a fixed size.
  void SetAnchor(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint = Vec2(0.5f));
  /// Stretches over the parent with insets (left, bottom, right, top).
  void Stretch(float left = 0.f, float bottom = 0.f, float right = 0.f, float top = 0.f);
  /// A band across the parent's whole width (less the insets) at height anchorY (0 bottom,
  /// 1 top), its centre y units from there: title bars and key strips that follow the width.
  void StretchAcross(float anchorY, float y, float height, float left = 0.f, float right = 0.f);

  /// The rectangle from the last layout, in the parent's (unrotated) space.
  const UiRect& rect() const { return rect_; }
  /// Maps a point of rect()'s space to canvas units.
  const glm::mat3& localToCanvas() const { return toCanvas_; }
  /// The four corners in canvas units (bottom-left, top-left, top-right, bottom-right).
  void GetCanvasCorners(Vec2 out[4]) const;
  /// Corners on screen in pixels (top-left origin), from the last layout.
  void GetScreenCorners(Vec2 out[4]) const;
  Vec2 ScreenCenter() const;
  /// Whether a screen pixel (top-left origin) falls inside this rectangle.
  bool ContainsScreenPoint(Vec2 pixel) const;
  /// A screen pixel in rect()'s space.
  Vec2 ScreenToLocal(Vec2 pixel) const;
  /// Canvas units per screen pixel inverse: pixels per canvas unit.
  float canvasScale() const { return scaleToPixels_; }
  float screenHeight() const { return screenHeight_; }

  /// Canvas this element is drawn by (nearest in its parents, itself included).
  Canvas* canvas() const;
  /// Lays the canvas out now (so a just-built element has a place before the next frame).
  void ForceLayout();

  // Used by the canvas layout.
  void Apply(const UiRect& parent, const glm::mat3& parentToCanvas, float pixelsPerUnit, float screenHeight);

 private:
  UiRect rect_;
  glm::mat3 toCanvas_{1.f};
  float scaleToPixels_ = 1.f;
  float screenHeight_ = 0.f;
};

}  // namespace velmora
