/*
 * Turns a laid-out rectangle into textured triangles: one stretched quad, a 3 by 3 grid with fixed
 * borders, or a partial fill cut along an axis or swept round the centre. Populate reads the rect
 * of the last layout, works out the colour and picks the path. The rect's y grows upwards and
 * texture v downwards, so the rect's min corner is paired with the image's lower v edge.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {
// Rect space is y up; sprite uv v grows downwards.
struct Uv {
  Vec2 at0, at1;  // uv at the rect's min and max corners
  Vec2 Map(Vec2 t) const { return at0 + (at1 - at0) * t; }
};
}  // namespace

// std::clamp lets NaN through, so non-finite input is replaced first; infinity therefore becomes
// 0, not 1.
void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(std::isfinite(amount) ? amount : 0.f, 0.f, 1.f); }

void Image::SetNativeSize() {
  auto* rt = rectTransform();
  if (!rt || !sprite) return;
  // With both anchors on one point the anchor span is zero, so sizeDelta alone is the size. rect()
  // keeps the old size until the next layout.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = sprite->size;
}

void Image::Quad(UiMesh& mesh, Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, uint32_t rgba) {
  mesh.AddRect(mn, mx, uv0, uv1, rgba, sprite ? sprite->texture : UiAtlas::Get().texture());
}

void Image::Populate(UiMesh& mesh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  UiRect r = rt->rect();
  const uint32_t rgba = PackColor(finalColor());
  if (preserveAspect && sprite && sprite->size.x > 0.f && sprite->size.y > 0.f && type != Type::Sliced) {
    const float aspect = sprite->size.x / sprite->size.y;
    Vec2 s = r.size;
    // A square sprite in a 200 by 100 rect: 2 > 1, so s becomes 100 by 100 and min moves right by
    // 50, which centres it.
    if (s.x / std::max(s.y, 1e-6f) > aspect) s.x = s.y * aspect; else s.y = s.x / aspect;
    r.min += (r.size - s) * 0.5f;
    r.size = s;
  }
  // A sliced image without a border falls through to the plain quad.
  if (type == Type::Sliced && sprite && sprite->border != Vec4(0.f)) return Sliced(mesh, r, rgba);
  if (type == Type::Filled) return Filled(mesh, r, rgba);
  if (!sprite) {
    // The same uv at both corners makes the whole quad sample one white texel, leaving just the
    // colour.
    const Vec2 w = UiAtlas::Get().whiteUv();
    return Quad(mesh, r.min, r.max(), w, w, rgba);
  }
  Quad(mesh, r.min, r.max(), Vec2(sprite->uv.x, sprite->uv.w), Vec2(sprite->uv.z, sprite->uv.y), rgba);
}

void Image::Sliced(UiMesh& mesh, const UiRect& r, uint32_t rgba) {
  const Vec4 b = sprite->border;  // left, bottom, right, top (pixels = canvas units)
  // Borders shrink together when the rect is smaller than them.
  const float sx = std::min(1.f, r.size.x / std::max(b.x + b.z, 1e-6f));
  const float sy = std::min(1.f, r.size.y / std::max(b.y + b.w, 1e-6f));
  // Borders of 24 + 24 in a rect 32 wide give sx = 32 / 48, so both are drawn 16 wide and the
  // middle column is empty.
  const float xs[4] = {r.min.x, r.min.x + b.x * sx, r.max().x - b.z * sx, r.max().x};
  const float ys[4] = {r.min.y, r.min.y + b.y * sy, r.max().y - b.w * sy, r.max().y};
  const Vec4 uv = sprite->uv;
  // Uv per sprite pixel, unaffected by sx and sy: a shrunken border still shows its full artwork.
  // The sprite's size must not be zero.
  const float du = (uv.z - uv.x) / sprite->size.x, dv = (uv.w - uv.y) / sprite->size.y;
  const float us[4] = {uv.x, uv.x + b.x * du, uv.z - b.z * du, uv.z};
  const float vs[4] = {uv.w, uv.w - b.y * dv, uv.y + b.w * dv, uv.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Zero borders and shrunken rects leave cells without area.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      Quad(mesh, Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j]), Vec2(us[i + 1], vs[j + 1]), rgba);
    }
}

void Image::Filled(UiMesh& mesh, const UiRect& r, uint32_t rgba) {
  if (fillAmount_ <= 0.f) return;
  Uv uv;
  if (sprite) {
    uv.at0 = Vec2(sprite->uv.x, sprite->uv.w);
    uv.at1 = Vec2(sprite->uv.z, sprite->uv.y);
  } else {
    uv.at0 = uv.at1 = UiAtlas::Get().whiteUv();
  }
  const TextureRef& tex = sprite ? sprite->texture : UiAtlas::Get().texture();
  auto at = [&](Vec2 t) { return r.min + r.size * t; };
  if (fillMethod != FillMethod::Radial360) {
    Vec2 t0(0.f), t1(1.f);
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    // Cuts the image instead of squeezing it: origin 1 with amount 0.25 on the x axis gives t0.x =
    // 0.75, the right quarter with that quarter's uv.
    if (fillOrigin == 1) t0[axis] = 1.f - fillAmount_; else t1[axis] = fillAmount_;
    mesh.AddRect(at(t0), at(t1), uv.Map(t0), uv.Map(t1), rgba, tex);
    return;
  }
  if (fillAmount_ >= 1.f) return mesh.AddRect(r.min, r.max(), uv.at0, uv.at1, rgba, tex);
  // A fan from the centre over the swept share of the rectangle's outline, in unit square space.
  static const float kStart[4] = {-90.f, 0.f, 90.f, 180.f};
  const float start = kStart[std::clamp(fillOrigin, 0, 3)] * math::kDeg2Rad;
  const float sweep = fillAmount_ * 2.f * math::kPi * (fillClockwise ? -1.f : 1.f);
  // Where a ray from the centre meets the unit square: the larger component is scaled to 0.5. 0
  // degrees gives (1, 0.5), 45 degrees gives (1, 1).
  auto edge = [](float a) {
    const Vec2 d(std::cos(a), std::sin(a));
    const float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2(0.5f) + d * t;
  };
  // Centre, start, at most four corners and the end make seven points.
  Vec2 pts[8], uvs[8];
  int n = 0;
  pts[n++] = Vec2(0.5f);
  pts[n++] = edge(start);
  // Corners lie at 45 + k*90 degrees; take those strictly inside the sweep, in sweep order.
  const float dir = sweep < 0.f ? -1.f : 1.f;
  // Without the corners the fan would cut straight across them.
  for (int k = 0; k < 5 && n < 7; ++k) {
    // The k-th corner met when sweeping from start.
    const float base = start / (math::kPi / 2.f) - 0.5f;
    // Clockwise from the bottom (-90 degrees): base = -1.5, so idx = -2 and a = -135 degrees, the
    // bottom-left corner.
    const float idx = dir > 0.f ? std::floor(base) + 1.f + float(k) : std::ceil(base) - 1.f - float(k);
    const float a = (idx + 0.5f) * (math::kPi / 2.f);
    if ((a - start) * dir <= 1e-5f) continue;
    // Later corners lie further on, so the loop can stop. A corner exactly at the end is left to
    // the end point below.
    if ((a - start) * dir >= std::fabs(sweep)) break;
    pts[n++] = edge(a);
  }
  pts[n++] = edge(start + sweep);
  for (int i = 0; i < n; ++i) {
    // The uv must be taken first, while pts[i] is still in unit space.
    uvs[i] = uv.Map(pts[i]);
    pts[i] = at(pts[i]);
  }
  // The centre has to stay first: past half a turn the outline is not convex, yet a fan from the
  // centre still covers it exactly.
  mesh.AddFan(pts, uvs, n, rgba, tex);
}

void RawImage::SetNativeSize() {
  auto* rt = rectTransform();
  if (!rt || !texture) return;
  rt->anchorMax = rt->anchorMin;
  // Counts just the part shown: a texture 256 wide with uvRect.z = 0.5 gives 128 units.
  rt->sizeDelta = Vec2(float(texture->width()) * uvRect.z, float(texture->height()) * uvRect.w);
}

void RawImage::Populate(UiMesh& mesh) {
  RectTransform* rt = rectTransform();
  if (!rt) return;
  const UiRect& r = rt->rect();
  const float u0 = uvRect.x, u1 = uvRect.x + uvRect.z, vTop = uvRect.y, vBottom = uvRect.y + uvRect.w;
  mesh.AddRect(r.min, r.max(), Vec2(u0, vBottom), Vec2(u1, vTop), PackColor(finalColor()), texture);
}

}  // namespace velmora
