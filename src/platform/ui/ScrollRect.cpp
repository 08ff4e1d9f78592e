#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/object/Log.h"

namespace velmora {
namespace {

constexpr float kEpsilon = 1e-3f;  // canvas units: below this a move is float noise

glm::mat2 Linear(const glm::mat3& m) { return glm::mat2(Vec2(m[0]), Vec2(m[1])); }

bool Invertible(const glm::mat2& m) { return std::fabs(glm::determinant(m)) > 1e-12f; }

// target's corners in the space of view's rect.
bool BoundsIn(const RectTransform& view, const RectTransform& target, Vec2& mn, Vec2& mx) {
  const glm::mat3& toCanvas = view.localToCanvas();
  if (std::fabs(glm::determinant(toCanvas)) < 1e-12f) return false;
  const glm::mat3 toView = glm::inverse(toCanvas);
  Vec2 c[4];
  target.GetCanvasCorners(c);
  mn = mx = Vec2(toView * glm::vec3(c[0], 1.f));
  for (int i = 1; i < 4; ++i) {
    const Vec2 p(toView * glm::vec3(c[i], 1.f));
    mn = glm::min(mn, p), mx = glm::max(mx, p);
  }
  return true;
}

}  // namespace

RectTransform* ScrollRect::viewRect() const { return viewport ? viewport.Get() : GetBehaviour<RectTransform>(); }

float ScrollRect::dragThresholdPixels() const {
  const RectTransform* v = viewRect();
  return dragThreshold * (v ? v->canvasScale() : 1.f);
}

bool ScrollRect::Measure(Bounds& b) {
  RectTransform* view = viewRect();
  if (!view || !content || !view->canvas()) return false;
  view->ForceLayout();
  b.viewMin = view->rect().min;
  b.viewMax = view->rect().max();
  return BoundsIn(*view, *content, b.contentMin, b.contentMax);
}

Vec2 ScrollRect::Normalized(const Bounds& b) const {
  Vec2 n(0.f);
  for (int i = 0; i < 2; ++i) {
    const float hidden = (b.contentMax[i] - b.contentMin[i]) - (b.viewMax[i] - b.viewMin[i]);
    if (hidden > kEpsilon) n[i] = std::clamp((b.viewMin[i] - b.contentMin[i]) / hidden, 0.f, 1.f);
  }
  return n;
}

Vec2 ScrollRect::normalizedPosition() {
  Bounds b;
  return Measure(b) ? Normalized(b) : Vec2(0.f);
}

void ScrollRect::MoveBy(Vec2 delta, Vec2 axes) {
  Bounds b;
  if (!Measure(b)) return;
  Vec2 d(0.f);
  for (int i = 0; i < 2; ++i) {
    if (axes[i] == 0.f) continue;
    const float contentSize = b.contentMax[i] - b.contentMin[i];
    const float viewSize = b.viewMax[i] - b.viewMin[i];
    if (contentSize <= viewSize + kEpsilon) {
      // Fits: does not scroll, but content moved out of the view comes back to its edge.
      d[i] = std::clamp(0.f, b.viewMin[i] - b.contentMin[i], b.viewMax[i] - b.contentMax[i]);
    } else {
      // The ends stay outside the view: contentMin <= viewMin and contentMax >= viewMax.
      d[i] = std::clamp(delta[i], b.viewMax[i] - b.contentMax[i], b.viewMin[i] - b.contentMin[i]);
    }
    if (std::fabs(d[i]) < kEpsilon) d[i] = 0.f;
  }
  if (d == Vec2(0.f)) return;
  // The delta is in the viewport's space; anchoredPosition is in the content's parent's.
  glm::mat2 toParent(1.f);
  SceneObject* parent = content->sceneObject()->parent();
  RectTransform* parentRt = parent ? parent->GetBehaviour<RectTransform>() : nullptr;
  const glm::mat2 viewLinear = Linear(viewRect()->localToCanvas());
  if (parentRt && parentRt != viewRect()) {
    const glm::mat2 parentLinear = Linear(parentRt->localToCanvas());
    if (Invertible(parentLinear)) toParent = glm::inverse(parentLinear) * viewLinear;
  }
  content->anchoredPosition += toParent * d;
  onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
    Log::Warning("ScrollRect ", sceneObject()->name, ": normalized position is not a number; ignored");
    return;
  }
  Bounds b;
  if (!Measure(b)) return;
  Vec2 d(0.f);
  for (int i = 0; i < 2; ++i) {
    const float hidden = (b.contentMax[i] - b.contentMin[i]) - (b.viewMax[i] - b.viewMin[i]);
    d[i] = (b.viewMin[i] - std::clamp(p[i], 0.f, 1.f) * hidden) - b.contentMin[i];
  }
  MoveBy(d, Vec2(1.f));
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition(Vec2(x, normalizedPosition().y)); }
void ScrollRect::SetVerticalNormalizedPosition(float y) { SetNormalizedPosition(Vec2(normalizedPosition().x, y)); }

void ScrollRect::ScrollIntoView(RectTransform& target) {
  Bounds b;
  Vec2 tMin, tMax;
  if (!Measure(b) || !BoundsIn(*viewRect(), target, tMin, tMax)) return;
  Vec2 d(0.f);
  // Too wide: its left end shows; too tall: its top.
  if (tMax.x - tMin.x > b.viewMax.x - b.viewMin.x || tMin.x < b.viewMin.x) d.x = b.viewMin.x - tMin.x;
  else if (tMax.x > b.viewMax.x) d.x = b.viewMax.x - tMax.x;
  if (tMax.y - tMin.y > b.viewMax.y - b.viewMin.y || tMax.y > b.viewMax.y) d.y = b.viewMax.y - tMax.y;
  else if (tMin.y < b.viewMin.y) d.y = b.viewMin.y - tMin.y;
  MoveBy(d, Vec2(horizontal, vertical));
}

bool ScrollRect::OnBeginDrag(const PointerEvent& e) {
  if (isDragging() || !content || !isActiveAndEnabled()) return false;
  dragPointer_ = e.pointerId;
  dragLastPointer_ = e.position;
  return true;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
  if (e.pointerId != dragPointer_ || !isActiveAndEnabled()) return;
  RectTransform* view = viewRect();
  const Vec2 pixels = e.position - dragLastPointer_;
  dragLastPointer_ = e.position;
  const float s = view ? view->canvasScale() : 0.f;
  if (s <= 0.f) return;
  // Screen pixels (y down) to canvas units (y up), then into the viewport's space.
  const Vec2 canvasDelta(pixels.x / s, -pixels.y / s);
  const glm::mat2 viewLinear = Linear(view->localToCanvas());
  if (!Invertible(viewLinear)) return;
  MoveBy(glm::inverse(viewLinear) * canvasDelta, Vec2(horizontal, vertical));
}

void ScrollRect::OnEndDrag(const PointerEvent& e) {
  if (e.pointerId == dragPointer_) dragPointer_ = kNoPointer;
}

void ScrollRect::OnScroll(float amount) {
  if (!isActiveAndEnabled() || !content || !std::isfinite(amount) || amount == 0.f) return;
  // Turning the wheel away from the player goes towards the start: the top, or the left end
  // of a list that only scrolls sideways.
  if (vertical) MoveBy(Vec2(0.f, -amount * scrollSensitivity), Vec2(0.f, 1.f));
  else if (horizontal) MoveBy(Vec2(amount * scrollSensitivity, 0.f), Vec2(1.f, 0.f));
}

void ScrollRect::OnDisable() { dragPointer_ = kNoPointer; }

void ScrollRect::LateUpdate() {
  // Content that shrank (or a view that grew) is pulled back inside its ends.
  if (content) MoveBy(Vec2(0.f), Vec2(1.f));
}

}  // namespace velmora
