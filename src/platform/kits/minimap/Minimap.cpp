/*
 * Draws the map into a UI mesh and converts points between screen, map and world. Populate first
 * rebuilds outline_, which Clipped reads for each polygon it cuts, and takes one View so that
 * areas, lines and route share the same centre, turn and scale. Layers go back to front:
 * background, areas, lines, route, markers, target arrow, north pointer, rim. Shapes are worked
 * out in map space, and LocalCenter() is added just before their vertices enter the mesh. Clicks
 * run the other way: MinimapClick hands the pixel to ScreenToWorld, which undoes the turn and
 * scale, and the result goes to onMapClick.
 */
#include "platform/kits/minimap/Minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/minimap/MapMarker.h"
#include "platform/object/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {

namespace {
constexpr int kRoundSides = 64;

// Counter-clockwise for positive angles, with x right and y up: (1, 0) turned by 90 degrees
// becomes (0, 1).
Vec2 Rotate(Vec2 v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return Vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Projects the origin onto the segment and clamps to its ends. For (-3, 4) to (3, 4), t = 18 / 36
// = 0.5, the nearest point is (0, 4) and the distance 4. A zero-length segment gives the distance
// to a.
float SegmentDistanceToOrigin(Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? std::clamp(-glm::dot(a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(a + ab * t);
}
}  // namespace

Minimap::Minimap() { color = Vec4(1.f); }

// areaBounds_ stays parallel to areas_, since Populate reads both with one index, so areas must be
// replaced through here.
void Minimap::SetAreas(std::vector<MinimapArea> areas) {
  areas_ = std::move(areas);
  areaBounds_.clear();
  for (const auto& a : areas_) {
    // Starts inverted so that the first vertex sets all four sides. An empty outline keeps the
    // inverted box, which measures as immensely far away, so Populate skips it.
    Vec4 b(1e30f, 1e30f, -1e30f, -1e30f);
    for (const Vec2& v : a.outline) b = Vec4(std::min(b.x, v.x), std::min(b.y, v.y), std::max(b.z, v.x), std::max(b.w, v.y));
    areaBounds_.push_back(b);
  }
}

Vec3 Minimap::Center() const {
  if (SceneObject* t = target_.Get()) return t->position();
  return fixedCenter;
}

float Minimap::ViewHeading() const {
  SceneObject* t = target_.Get();
  if (!rotateWithTarget || !t) return 0.f;
  const Vec3 f = t->forward();
  // A target looking straight up or down has no heading on the ground, so the map falls back to
  // north-up.
  if (std::fabs(f.x) + std::fabs(f.z) < 1e-6f) return 0.f;
  return std::atan2(f.x, f.z) * math::kRad2Deg;
}

float Minimap::MapRadius() const {
  RectTransform* rt = rectTransform();
  if (!rt) return 0.f;
  const Vec2 s = rt->rect().size;
  return std::max(0.f, std::min(s.x, s.y) * 0.5f);
}

// Offset from map space, whose origin is the map's middle, to the rect's local space, which the
// mesh and HitTest use.
Vec2 Minimap::LocalCenter() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect().center() : Vec2(0.f);
}

Minimap::View Minimap::CurrentView() const {
  const Vec3 c = Center();
  // Turning the world by the heading brings the target's forward to map up (+y).
  const float h = ViewHeading() * math::kDeg2Rad;
  return View{Vec2(c.x, c.z), std::cos(h), std::sin(h), Scale()};
}

// Builds a fresh View per call. Loops over many points should take one CurrentView() and call Map
// on it, as Populate does.
Vec2 Minimap::WorldToMap(const Vec3& world) const { return CurrentView().Map(world.x, world.z); }

// Inverse of WorldToMap on the ground plane: turn back, then divide by the scale. Height is lost
// on the map, so y comes from the centre. A map without size has scale 0 and divides by 1 instead.
Vec3 Minimap::MapToWorld(Vec2 map) const {
  const Vec3 c = Center();
  const float s = Scale();
  const Vec2 d = Rotate(map, -ViewHeading() * math::kDeg2Rad) / (s > 0.f ? s : 1.f);
  return Vec3(c.x + d.x, c.y, c.z + d.y);
}

Vec2 Minimap::NorthDirection() const {
  const View v = CurrentView();
  // World north (0, 1) put through View::Map without the scale. With the target facing east
  // (heading 90) it is (-1, 0), so north lies to the left.
  return Vec2(-v.sin, v.cos);
}

bool Minimap::InsideMap(Vec2 m, float inset) const {
  const float r = MapRadius() - inset;
  if (r < 0.f) return false;
  if (shape == Shape::Round) return glm::length(m) <= r;
  return std::max(std::fabs(m.x), std::fabs(m.y)) <= r;
}

Minimap::Placement Minimap::Place(const Vec3& world, float iconSize, bool clamp) const {
  Placement p;
  const Vec2 m = WorldToMap(world);
  // The farthest an icon's centre may go with its half size still inside the rim. A 360-unit map,
  // a rim of 6 and an icon of 34 give 180 - 6 - 17 = 157.
  const float limit = std::max(0.f, MapRadius() - rimWidth - iconSize * 0.5f);
  // Distance measured in the map's own shape: the radius when round, the larger axis when square.
  // Scaling by limit / reach therefore lands on the matching edge: with limit 157, (314, 100) on a
  // square map goes to (157, 50).
  const float reach = shape == Shape::Round ? glm::length(m) : std::max(std::fabs(m.x), std::fabs(m.y));
  if (reach <= limit) {
    p.position = m;
    p.visible = true;
    return p;
  }
  if (!clamp) return p;
  // Along the ray from the centre to the point, onto the rim.
  p.position = reach > 0.f ? m * (limit / reach) : Vec2(0.f);
  p.visible = true;
  p.onRim = true;
  return p;
}

bool Minimap::ScreenToWorld(Vec2 pixel, Vec3& world) const {
  RectTransform* rt = rectTransform();
  if (!rt) return false;
  const Vec2 m = rt->ScreenToLocal(pixel) - LocalCenter();
  // Clicks on the rim still count, as no inset is given. On failure the caller's world is left
  // untouched.
  if (!InsideMap(m)) return false;
  world = MapToWorld(m);
  return true;
}

bool Minimap::HitTest(Vec2 local) const { return InsideMap(local - LocalCenter()); }

// Takes map-space points and needs outline_ filled for the current size, so it is called only from
// within Populate. The input must be convex: cut by a convex outline it stays convex, which lets a
// single fan fill it. Its winding doesn't matter.
void Minimap::Clipped(UiMesh& mesh, const Vec2* poly, int count, uint32_t rgba) const {
  // Sutherland-Hodgman against the map's convex outline, so nothing spills past the rim.
  static thread_local std::vector<Vec2> a, b;
  // Copied into a reused buffer, which saves an allocation per polygon. Callers must pass their
  // own storage, never a or b.
  a.assign(poly, poly + count);
  const size_t n = outline_.size();
  // Wholly inside the outline's inscribed circle (or square): nothing to cut.
  const float r = MapRadius();
  // The round outline is a polygon whose edges run slightly inside radius r, nearest at their
  // middles. With 64 sides that is r * cos(180 / 64 degrees), about 0.9988 r, so only points
  // within it surely need no cut.
  const float inner = shape == Shape::Round ? r * std::cos(math::kPi / static_cast<float>(n)) : r;
  bool inside = true;
  for (const Vec2& v : a)
    inside = inside && (shape == Shape::Round ? glm::length(v) <= inner : std::max(std::fabs(v.x), std::fabs(v.y)) <= inner);
  // A polygon seen from the centre within a narrow wedge can only cross the rim's edges in
  // that wedge: the others are skipped (the result is the same, the work much less).
  Vec2 centroid(0.f);
  for (const Vec2& v : a) centroid += v;
  centroid /= static_cast<float>(a.size());
  float spread = 0.f;
  for (const Vec2& v : a) spread = std::max(spread, glm::length(v - centroid));
  const float dist = glm::length(centroid);
  // The polygon's bounding circle must leave the centre outside, or it could touch the rim in
  // every direction. The 1.01 keeps clear of the limit where the circle passes through the centre.
  const bool wedge = shape == Shape::Round && dist > spread * 1.01f;
  const float step = 2.f * math::kPi / static_cast<float>(n);
  const float middle = std::atan2(centroid.y, centroid.x);
  // Half the angle the bounding circle fills as seen from the centre, plus one edge as margin.
  // Spread 10 at distance 20 gives 30 degrees plus 5.625.
  const float halfAngle = wedge ? std::asin(std::min(1.f, spread / dist)) + step : math::kPi;
  for (size_t i = 0; i < n && !a.empty() && !inside; ++i) {
    if (wedge) {
      const float edgeMiddle = (static_cast<float>(i) + 0.5f) * step;
      // Wraps the difference into -pi..pi, so directions just either side of the angle where atan2
      // jumps count as neighbours.
      float delta = std::fabs(std::remainder(edgeMiddle - middle, 2.f * math::kPi));
      if (delta > halfAngle) continue;
    }
    const Vec2 p = outline_[i], q = outline_[(i + 1) % n];
    const Vec2 e = q - p;
    b.clear();
    for (size_t k = 0; k < a.size(); ++k) {
      const Vec2 s = a[k], t = a[(k + 1) % a.size()];
      // The outline runs counter-clockwise, so a cross product of zero or more means the point is
      // on the inner side of this edge.
      const float ds = Cross(e, s - p), dt = Cross(e, t - p);
      if (ds >= 0.f) b.push_back(s);
      // The side changes between s and t, so the crossing point is added. ds = 3 and dt = -1 put
      // it at 3 / 4 of the way. The signs differ, so ds - dt is never zero here.
      if ((ds >= 0.f) != (dt >= 0.f)) b.push_back(s + (t - s) * (ds / (ds - dt)));
    }
    std::swap(a, b);
  }
  if (a.size() < 3) return;
  const Vec2 lc = LocalCenter();
  static thread_local std::vector<Vec2> uv;
  uv.assign(a.size(), UiAtlas::Get().whiteUv());
  for (auto& v : a) v += lc;
  mesh.AddFan(a.data(), uv.data(), static_cast<int>(a.size()), rgba, UiAtlas::Get().texture());
}

void Minimap::Segment(UiMesh& mesh, Vec2 a, Vec2 b, float hw, uint32_t rgba) const {
  // A square map reaches out to its corners, about 1.415 (the root of two) times its half side.
  const float reach = shape == Shape::Round ? MapRadius() : MapRadius() * 1.415f;
  if (SegmentDistanceToOrigin(a, b) > reach + hw) return;
  const Vec2 ab = b - a;
  const float len = glm::length(ab);
  // Too short to have a usable direction; dividing by this length would give wild or undefined
  // corners.
  if (len < 1e-4f) return;
  const Vec2 d = ab / len, n(-d.y, d.x);
  // Square caps, so consecutive segments meet without gaps.
  const Vec2 a2 = a - d * hw, b2 = b + d * hw;
  const Vec2 quad[4] = {a2 - n * hw, b2 - n * hw, b2 + n * hw, a2 + n * hw};
  Clipped(mesh, quad, 4, rgba);
}

// sides must be positive. With clip off the disc goes straight into the mesh, so the caller must
// have placed it where it fits.
void Minimap::Disc(UiMesh& mesh, Vec2 c, float radius, int sides, uint32_t rgba, bool clip) const {
  static thread_local std::vector<Vec2> p, uv;
  p.resize(sides);
  for (int i = 0; i < sides; ++i) {
    const float a = 2.f * math::kPi * static_cast<float>(i) / static_cast<float>(sides);
    p[i] = c + Vec2(std::cos(a), std::sin(a)) * radius;
  }
  if (clip) return Clipped(mesh, p.data(), sides, rgba);
  const Vec2 lc = LocalCenter();
  for (auto& v : p) v += lc;
  uv.assign(sides, UiAtlas::Get().whiteUv());
  mesh.AddFan(p.data(), uv.data(), sides, rgba, UiAtlas::Get().texture());
}

// Drawn without clipping: markers rely on Place to keep them inside. Without a sprite it becomes a
// dot of the same width, and the angle has no effect.
void Minimap::Icon(UiMesh& mesh, const SpriteRef& sprite, Vec2 at, float size, float angleDeg,
                   uint32_t rgba) const {
  if (!sprite) return Disc(mesh, at, size * 0.5f, 20, rgba, false);
  const float h = size * 0.5f;
  const float rad = angleDeg * math::kDeg2Rad;
  const Vec2 lc = LocalCenter() + at;
  const Vec2 p[4] = {lc + Rotate(Vec2(-h, -h), rad), lc + Rotate(Vec2(-h, h), rad),
                     lc + Rotate(Vec2(h, h), rad), lc + Rotate(Vec2(h, -h), rad)};
  const Vec4 u = sprite->uv;
  // The corners run bottom-left, top-left, top-right, bottom-right. The lower ones take u.w and
  // the upper ones u.y, because the sprite's v grows downwards while map y grows upwards.
  const Vec2 uv[4] = {Vec2(u.x, u.w), Vec2(u.x, u.y), Vec2(u.z, u.y), Vec2(u.z, u.w)};
  mesh.AddQuad(p, uv, rgba, sprite->texture);
}

void Minimap::Populate(UiMesh& mesh) {
  const float r = MapRadius();
  if (r <= 0.f) return;
  // Rebuilt on each call because the rect's size or the shape may have changed. Both forms must
  // run counter-clockwise, and the round one must start at angle 0, as Clipped derives edge
  // directions from the index.
  outline_.clear();
  if (shape == Shape::Round) {
    for (int i = 0; i < kRoundSides; ++i) {
      const float a = 2.f * math::kPi * static_cast<float>(i) / kRoundSides;
      outline_.push_back(Vec2(std::cos(a), std::sin(a)) * r);
    }
  } else {
    outline_ = {Vec2(-r, -r), Vec2(r, -r), Vec2(r, r), Vec2(-r, r)};
  }
  const Vec4 tint = finalColor();
  auto pack = [&](const Vec4& c) { return PackColor(c * tint); };

  Clipped(mesh, outline_.data(), static_cast<int>(outline_.size()), pack(backgroundColor));
  const View view = CurrentView();
  const float scale = view.scale;
  const float reach = (shape == Shape::Round ? r : r * 1.415f);
  std::vector<Vec2> poly;
  // World distance past which nothing can reach the map, whichever way it is turned.
  const float worldReach = reach / std::max(scale, 1e-6f);
  for (size_t k = 0; k < areas_.size(); ++k) {
    const auto& area = areas_[k];
    const Vec4& b = areaBounds_[k];
    // Gap from the view centre to the area's box along each axis, zero when the centre is within
    // its span. This rejects far areas before any vertex is transformed.
    const float dx = std::max({b.x - view.center.x, view.center.x - b.z, 0.f});
    const float dz = std::max({b.y - view.center.y, view.center.y - b.w, 0.f});
    if (dx * dx + dz * dz > worldReach * worldReach) continue;
    poly.clear();
    bool near = false;
    for (const Vec2& v : area.outline) {
      poly.push_back(view.Map(v.x, v.y));
      near = near || glm::length(poly.back()) <= reach;
    }
    // A far area can still cover the map when it is large: test its edges too.
    for (size_t i = 0; !near && i < poly.size(); ++i)
      near = SegmentDistanceToOrigin(poly[i], poly[(i + 1) % poly.size()]) <= reach;
    if (!near && poly.size() >= 3) {
      // The centre inside the (convex) area: on the same side of every edge.
      int left = 0, right = 0;
      for (size_t i = 0; i < poly.size(); ++i) {
        // The sign tells on which side of the edge the centre lies. Either winding is accepted, so
        // both signs are counted, and a centre exactly on an edge's line counts for both.
        const float c = Cross(poly[(i + 1) % poly.size()] - poly[i], -poly[i]);
        left += c >= 0.f ? 1 : 0;
        right += c <= 0.f ? 1 : 0;
      }
      near = left == static_cast<int>(poly.size()) || right == static_cast<int>(poly.size());
    }
    if (near) Clipped(mesh, poly.data(), static_cast<int>(poly.size()), pack(area.color));
  }
  for (const auto& line : lines_) {
    const uint32_t rgba = pack(line.color);
    // Half the width in canvas units, with a floor so that roads stay visible when zoomed out. A
    // 10-unit road at scale 1.2 gives 6.
    const float hw = std::max(0.75f, line.width * scale * 0.5f);
    for (size_t i = 0; i + 1 < line.points.size(); ++i) {
      const Vec2 a = line.points[i], b = line.points[i + 1];
      Segment(mesh, view.Map(a.x, a.y), view.Map(b.x, b.y), hw, rgba);
    }
  }
  if (route_.size() >= 2) {
    const uint32_t rgba = pack(routeColor);
    const float hw = std::max(1.5f, routeWidth * scale * 0.5f);
    for (size_t i = 0; i + 1 < route_.size(); ++i)
      Segment(mesh, view.Map(route_[i].x, route_[i].z), view.Map(route_[i + 1].x, route_[i + 1].z), hw, rgba);
    // The goal end, as a dot the driver can find.
    Disc(mesh, view.Map(route_.back().x, route_.back().z), hw * 2.2f, 16, rgba, true);
  }

  // Angle of a world direction on the map, in degrees counter-clockwise from map right. On a map
  // that turns, the target's own forward comes out as 90, straight up. Marker sprites already
  // point up at angle 0, hence the 90 taken off for them.
  auto mapAngle = [&](const Vec3& forward) {
    const Vec2 m(forward.x * view.cos - forward.z * view.sin, forward.x * view.sin + forward.z * view.cos);
    return std::atan2(m.y, m.x) * math::kRad2Deg;
  };
  SceneObject* self = target_.Get();
  for (MapMarker* m : MapMarker::Active()) {
    if (!m->iconVisible() || !m->sceneObject()) continue;
    SceneObject* obj = m->sceneObject();
    if (obj == self && drawTargetArrow) continue;  // the arrow stands for the target
    const Placement p = Place(obj->position(), m->size, m->clampToRim);
    if (!p.visible) continue;
    // An icon's top points along its object's forward.
    const float angle = m->rotateWithObject ? mapAngle(obj->forward()) - 90.f : 0.f;
    Icon(mesh, m->icon, p.position, m->size, angle, pack(m->color));
  }
  if (drawTargetArrow && self) {
    // The arrow sprite points right at angle 0; a dark copy under it keeps it readable on
    // light roads.
    const Vec2 at = WorldToMap(self->position());
    const float angle = mapAngle(self->forward());
    Icon(mesh, Sprites::Get("Arrow"), at, targetSize * 1.3f, angle, pack(Vec4(0.05f, 0.05f, 0.08f, 0.85f)));
    Icon(mesh, Sprites::Get("Arrow"), at, targetSize, angle, pack(targetColor));
  }

  if (showNorth) {
    // A triangle pointing out through the rim; on a square map it stays on the inscribed circle.
    const Vec2 n(-view.sin, view.cos), side(n.y, -n.x);
    // The tip stops one unit short of the rim, and the pointer grows with the map but never below
    // 12 units.
    const float tipAt = r - rimWidth - 1.f, size = std::max(12.f, r * 0.13f);
    Vec2 tri[3] = {n * tipAt, n * (tipAt - size) + side * (size * 0.55f), n * (tipAt - size) - side * (size * 0.55f)};
    Clipped(mesh, tri, 3, pack(northColor));
  }

  // The rim over everything that reaches it.
  const uint32_t rim = pack(rimColor);
  const Vec2 lc = LocalCenter();
  const Vec2 white = UiAtlas::Get().whiteUv();
  const Vec2 uv[4] = {white, white, white, white};
  const float inner = std::max(0.f, r - rimWidth);
  const size_t n = outline_.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = outline_[i], b = outline_[(i + 1) % n];
    // Each outline edge becomes a quad between the outline and a copy shrunk by inner / r. Radius
    // 180 and rim 6 give 174 / 180. The early return above keeps r from being zero.
    const Vec2 q[4] = {lc + a * (inner / r), lc + a, lc + b, lc + b * (inner / r)};
    mesh.AddQuad(q, uv, rim, UiAtlas::Get().texture());
  }
}

void MinimapClick::Awake() {
  Selectable::Awake();
  // The map is not a button: it keeps its colours when hovered or pressed.
  normalColor = highlightedColor = pressedColor = selectedColor = disabledColor = Vec4(1.f);
}

// ScreenToWorld refuses points outside the shape, so a click in the rect's corner beside a round
// map raises no event.
void MinimapClick::OnPointerClick(const PointerEvent& e) {
  Minimap* map = GetBehaviour<Minimap>();
  Vec3 world;
  if (map && map->ScreenToWorld(e.position, world)) map->onMapClick.Invoke(world);
}

Minimap* CreateMinimap(SceneObject* canvasObject, const MinimapDef& def) {
  // Starts as the top-right case; the other corners replace both values. The offset points inwards
  // from its corner: a margin of 24 gives (-24, -24) here and (24, 24) at the bottom left.
  Vec2 anchor(1.f, 1.f), offset(-def.margin, -def.margin);
  switch (def.corner) {
    case MinimapCorner::TopLeft: anchor = Vec2(0.f, 1.f), offset = Vec2(def.margin, -def.margin); break;
    case MinimapCorner::TopRight: break;
    case MinimapCorner::BottomLeft: anchor = Vec2(0.f, 0.f), offset = Vec2(def.margin, def.margin); break;
    case MinimapCorner::BottomRight: anchor = Vec2(1.f, 0.f), offset = Vec2(-def.margin, def.margin); break;
  }
  RectTransform* rt = ui::CreateRect(canvasObject, "Minimap", {anchor, offset, Vec2(def.size), anchor});
  SceneObject* obj = rt->sceneObject();
  auto* map = obj->AddBehaviour<Minimap>();
  map->shape = def.shape;
  map->rotateWithTarget = def.rotateWithTarget;
  map->worldRadius = def.worldRadius;
  map->raycastTarget = def.clickable;
  if (def.clickable) obj->AddBehaviour<MinimapClick>();
  rt->ForceLayout();  // placements are right before the first frame is drawn
  return map;
}

}  // namespace velmora
