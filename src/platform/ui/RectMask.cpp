/*
 * Turns a mask's laid-out corners into a whole-pixel clip rectangle, and intersects and tests such
 * rectangles. ScreenRect can return w == 0 for an empty mask, which the helpers read as "no clip",
 * so callers must handle that case before passing it on.
 */
#include "platform/ui/RectMask.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RectTransform.h"

namespace velmora {

UiClipRect RectMask::ScreenRect() const {
  auto* rt = GetBehaviour<RectTransform>();
  if (!rt) return UiClipRect{0, 0, 0, 0};
  Vec2 c[4];
  rt->GetScreenCorners(c);
  Vec2 mn = c[0], mx = c[0];
  for (int i = 1; i < 4; ++i) mn = glm::min(mn, c[i]), mx = glm::max(mx, c[i]);
  // Rounded edges, so two masks sharing an edge clip at the same pixel.
  const int x0 = int(std::lround(mn.x)), y0 = int(std::lround(mn.y));
  const int x1 = int(std::lround(mx.x)), y1 = int(std::lround(mx.y));
  // Edges 10.4 and 20.6 round to 10 and 21, giving w = 11.
  return UiClipRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace ui_clip {

std::optional<UiClipRect> Intersect(const UiClipRect& a, const UiClipRect& b) {
  if (a.w == 0) return b;
  if (b.w == 0) return a;
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Rectangles that merely touch share no pixel.
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return UiClipRect{x0, y0, x1 - x0, y1 - y0};
}

bool Contains(const UiClipRect& c, float x, float y) {
  if (c.w == 0) return true;
  // Right and bottom edges are outside, so a point on an edge shared by two neighbours belongs to
  // one of them.
  return x >= float(c.x) && y >= float(c.y) && x < float(c.x + c.w) && y < float(c.y + c.h);
}

}  // namespace ui_clip
}  // namespace velmora
