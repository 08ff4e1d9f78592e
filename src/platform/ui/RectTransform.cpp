/*
 * Computes a UI element's rectangle from its anchors, pivot and offsets, and converts points
 * between its own space, canvas units and screen pixels. Apply stores the rect, matrix, scale and
 * screen height that the conversions read, so they answer for the last layout; the setters change
 * inputs that wait for the next one.
 */
#include "platform/ui/RectTransform.h"

#include "platform/ui/Canvas.h"

namespace velmora {

void RectTransform::SetAnchor(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotPoint) {
  anchorMin = anchorMax = anchor;
  anchoredPosition = position;
  sizeDelta = size;
  pivot = pivotPoint;
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = Vec2(0.f);
  anchorMax = Vec2(1.f);
  pivot = Vec2(0.5f);
  // Insets of 10 left and 30 right in a parent 100 wide give offset -10 and sizeDelta -40: a rect
  // from 10 to 70.
  anchoredPosition = Vec2((left - right) * 0.5f, (bottom - top) * 0.5f);
  sizeDelta = Vec2(-(left + right), -(bottom + top));
}

void RectTransform::StretchAcross(float anchorY, float y, float height, float left, float right) {
  anchorMin = Vec2(0.f, anchorY);
  anchorMax = Vec2(1.f, anchorY);
  pivot = Vec2(0.5f);
  anchoredPosition = Vec2((left - right) * 0.5f, y);
  sizeDelta = Vec2(-(left + right), height);
}

void RectTransform::Apply(const UiRect& parent, const glm::mat3& parentToCanvas, float pixelsPerUnit,
                          float screenHeight) {
  const Vec2 aMin = parent.min + anchorMin * parent.size;
  const Vec2 aMax = parent.min + anchorMax * parent.size;
  // Insets larger than the parent would make the size negative; it stops at zero.
  const Vec2 size = glm::max(aMax - aMin + sizeDelta, Vec2(0.f));
  // The pivot's fraction is applied to the anchor span here and to the element's size below, so
  // that point stays put when sizeDelta changes.
  const Vec2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
  rect_ = UiRect{pivotPos - size * pivot, size};
  // parent * translate(pivot) * rotate * scale * translate(-pivot)
  const float rad = rotation * math::kDeg2Rad;
  const float c = std::cos(rad), s = std::sin(rad);
  glm::mat3 t(1.f), rs(1.f), tb(1.f);
  t[2] = glm::vec3(pivotPos, 1.f);
  tb[2] = glm::vec3(-pivotPos, 1.f);
  rs[0] = glm::vec3(c * scale.x, s * scale.x, 0.f);
  rs[1] = glm::vec3(-s * scale.y, c * scale.y, 0.f);
  // Applied right to left: pivot to the origin, scale, rotate, move back, then the parent's
  // matrix. rect_ itself stays unrotated.
  toCanvas_ = parentToCanvas * t * rs * tb;
  scaleToPixels_ = pixelsPerUnit;
  screenHeight_ = screenHeight;
}

void RectTransform::GetCanvasCorners(Vec2 out[4]) const {
  const Vec2 mn = rect_.min, mx = rect_.max();
  const Vec2 local[4] = {mn, Vec2(mn.x, mx.y), mx, Vec2(mx.x, mn.y)};
  for (int i = 0; i < 4; ++i) out[i] = Vec2(toCanvas_ * glm::vec3(local[i], 1.f));
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  GetCanvasCorners(out);
  // Canvas y counts up from the bottom, pixel y down from the top, hence the subtraction.
  for (int i = 0; i < 4; ++i) out[i] = Vec2(out[i].x * scaleToPixels_, screenHeight_ - out[i].y * scaleToPixels_);
}

Vec2 RectTransform::ScreenCenter() const {
  const Vec2 c = Vec2(toCanvas_ * glm::vec3(rect_.center(), 1.f));
  return Vec2(c.x * scaleToPixels_, screenHeight_ - c.y * scaleToPixels_);
}

Vec2 RectTransform::ScreenToLocal(Vec2 pixel) const {
  if (scaleToPixels_ <= 0.f) return Vec2(0.f);
  const Vec2 canvasPoint(pixel.x / scaleToPixels_, (screenHeight_ - pixel.y) / scaleToPixels_);
  const float det = glm::determinant(toCanvas_);
  if (std::fabs(det) < 1e-12f) return Vec2(1e30f);  // scaled to nothing: nowhere
  return Vec2(glm::inverse(toCanvas_) * glm::vec3(canvasPoint, 1.f));
}

// Testing in local space fits a rotated element exactly, not just its bounding box.
bool RectTransform::ContainsScreenPoint(Vec2 pixel) const { return rect_.Contains(ScreenToLocal(pixel)); }

Canvas* RectTransform::canvas() const {
  return sceneObject() ? sceneObject()->GetBehaviourInParent<Canvas>(true) : nullptr;
}

void RectTransform::ForceLayout() {
  // Starts at the root canvas because a rect depends on its ancestors' rects; without a canvas
  // nothing happens.
  if (Canvas* c = canvas()) c->RootCanvas()->Layout();
}

}  // namespace velmora
