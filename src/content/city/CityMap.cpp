/*
 * Turns the city layout into flat coloured shapes for the minimap, taking world x and z as the
 * map's two axes. Outlines pass through AddArea, which keeps a convex one whole and has
 * Triangulate cut up the others. Areas and lines are collected in separate lists and handed to the
 * map once each is complete.
 */
#include "content/city/CityMap.h"

#include <cmath>

namespace velmora::city {

namespace {

const Vec4 kBlock{0.27f, 0.29f, 0.28f, 1.f};
const Vec4 kBuilding{0.36f, 0.37f, 0.38f, 1.f};
const Vec4 kGround{0.25f, 0.33f, 0.23f, 1.f};
const Vec4 kPark{0.3f, 0.52f, 0.27f, 1.f};
const Vec4 kPlaza{0.47f, 0.44f, 0.38f, 1.f};
const Vec4 kWater{0.16f, 0.34f, 0.55f, 1.f};
const Vec4 kRoad{0.86f, 0.86f, 0.82f, 1.f};
const Vec4 kAvenue{0.98f, 0.88f, 0.55f, 1.f};
const Vec4 kRail{0.12f, 0.12f, 0.13f, 1.f};

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Shoelace sum, positive for counter-clockwise points: the square (0,0), (1,0), (1,1), (0,1) gives
// +1.
float SignedArea(const std::vector<Vec2>& p) {
  float a = 0.f;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += Cross(p[j], p[i]);
  return a * 0.5f;
}

// Convex when the corners do not turn both ways. Either winding passes, and corners straight to
// within 1e-6 count for neither side.
bool Convex(const std::vector<Vec2>& p) {
  int pos = 0, neg = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const float c = Cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]);
    pos += c > 1e-6f ? 1 : 0;
    neg += c < -1e-6f ? 1 : 0;
  }
  return pos == 0 || neg == 0;
}

void AddArea(std::vector<MinimapArea>& out, const std::vector<Vec2>& outline, const Vec4& color) {
  if (outline.size() < 3) return;
  if (Convex(outline)) {
    out.push_back({outline, color});
    return;
  }
  for (auto& t : Triangulate(outline)) out.push_back({std::move(t), color});
}

}  // namespace

// Works on a counter-clockwise copy. In the L (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) the corner
// (0,0) is passed over, since (1,1) lies on the diagonal from (0,2) to (2,0); (2,0) is cut first.
// A full cut of n vertices gives n - 2 triangles.
std::vector<std::vector<Vec2>> Triangulate(const std::vector<Vec2>& polygon) {
  std::vector<std::vector<Vec2>> tris;
  std::vector<Vec2> p = polygon;
  if (p.size() < 3) return tris;
  if (SignedArea(p) < 0.f) std::reverse(p.begin(), p.end());
  // On the triangle's edge counts as inside: a diagonal through another vertex is no cut.
  auto inside = [](Vec2 a, Vec2 b, Vec2 c, Vec2 q) {
    if (q == a || q == b || q == c) return false;
    return Cross(b - a, q - a) >= 0.f && Cross(c - b, q - b) >= 0.f && Cross(a - c, q - c) >= 0.f;
  };
  // Cut off one convex corner holding no other vertex at a time; a polygon that has none
  // left (self-crossing) stops the cut rather than looping.
  while (p.size() > 3) {
    bool cut = false;
    for (size_t i = 0; i < p.size() && !cut; ++i) {
      const size_t ia = (i + p.size() - 1) % p.size(), ic = (i + 1) % p.size();
      const Vec2 a = p[ia], b = p[i], c = p[ic];
      // With counter-clockwise order a negative turn is a reflex corner and zero a straight one,
      // which would give a triangle without area.
      if (Cross(b - a, c - b) <= 0.f) continue;
      bool empty = true;
      for (size_t k = 0; k < p.size() && empty; ++k)
        if (k != ia && k != i && k != ic) empty = !inside(a, b, c, p[k]);
      if (!empty) continue;
      tris.push_back({a, b, c});
      p.erase(p.begin() + static_cast<long>(i));
      cut = true;
    }
    if (!cut) return tris;
  }
  tris.push_back(p);
  return tris;
}

void DrawCityOnMinimap(Minimap& map, const CityLayout& c) {
  // Around and between the blocks lies grass, as it does in the streets.
  map.backgroundColor = kGround;
  std::vector<MinimapArea> areas;
  for (const auto& w : c.water) AddArea(areas, w.outline, kWater);
  for (const auto& b : c.blocks) {
    AddArea(areas, b.outline, kBlock);
    for (const auto& bu : b.buildings) AddArea(areas, bu.footprint, kBuilding);
  }
  for (const auto& a : c.areas) AddArea(areas, a.outline, a.kind == AreaKind::Park ? kPark : kPlaza);
  map.SetAreas(std::move(areas));

  std::vector<MinimapLine> lines;
  for (const auto& e : c.edges) {
    const Vec3 a = c.nodes[e.from].position, b = c.nodes[e.to].position;
    // Every kind other than Street takes the avenue colour.
    lines.push_back({{Vec2(a.x, a.z), Vec2(b.x, b.z)}, e.width, e.kind == RoadKind::Street ? kRoad : kAvenue});
  }
  // The rail viaduct runs above the streets.
  for (const auto& r : c.rails) {
    MinimapLine l;
    for (const auto& p : r.points) l.points.emplace_back(p.x, p.z);
    l.width = r.width * 0.6f;
    l.color = kRail;
    lines.push_back(std::move(l));
  }
  map.SetLines(std::move(lines));
}

}  // namespace velmora::city
