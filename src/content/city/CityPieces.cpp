#include "content/city/CityPieces.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velmora::content {

namespace {

using RM = RoadMetrics;

constexpr float kGroundY = RoadMetrics::kGroundY;

// Vertex colours. Materials multiply them: grass, roofs, foliage and glass carry white and
// take their colour from the variant; asphalt and pavement carry their snow-light colour and
// the other variants darken them.
constexpr uint32_t kAsphalt = 0x7A7E86FFu;
constexpr uint32_t kAsphaltPatch = 0x777B83FFu;
constexpr uint32_t kPavement = 0xE4E0DAFFu;
constexpr uint32_t kKerb = 0xB4B2AEFFu;
constexpr uint32_t kConcrete = 0xA9A7A2FFu;
constexpr uint32_t kDarkMetal = 0x3A3E44FFu;
constexpr uint32_t kMetal = 0x7C828AFFu;
constexpr uint32_t kTrunk = 0x6B4A2FFFu;
constexpr uint32_t kWood = 0x9A6B3CFFu;
constexpr uint32_t kWater = 0x2F6A8CFFu;

// Paint on the asphalt. It is written into the pavement's mesh, whose material stays near
// white in every variant, so the paint keeps its colour while the asphalt darkens.
constexpr uint32_t kMarkWhite = 0xF4F4F0FFu;
constexpr uint32_t kMarkYellow = 0xF2C230FFu;

Vec3 RightOf(const Vec3& dir) {
  return {dir.z, 0.f, -dir.x};
}

Vec3 Flat(const Vec3& v) {
  return math::Normalized(Vec3(v.x, 0.f, v.z));
}

float HeadingRad(const Vec3& d) {
  return std::atan2(d.x, d.z);
}

Vec3 DirOf(float headingRad) {
  return {std::sin(headingRad), 0.f, std::cos(headingRad)};
}

/// Vertical wall from b0 to b1 (bottom points), tops at t0/t1 above; it faces right of b0->b1.
void Wall(MeshWriter w, const Vec3& b0, const Vec3& b1, float top0, float top1, uint32_t c) {
  w.Quad(b0, b1, Vec3(b1.x, top1, b1.z), Vec3(b0.x, top0, b0.z), c);
}

void WallSoup(CollisionSoup& s, const Vec3& b0, const Vec3& b1, float top0, float top1) {
  s.Quad(b0, b1, Vec3(b1.x, top1, b1.z), Vec3(b0.x, top0, b0.z));
}

/// A horizontal band on a span: lateral offsets lo..hi from the centreline, t0..t1 along it.
void Band(MeshWriter w, CollisionSoup* soup, const Vec3& a, const Vec3& b, const Vec3& r, float lo,
          float hi, float t0, float t1, float lift, uint32_t c) {
  const Vec3 p0 = glm::mix(a, b, t0) + Vec3(0.f, lift, 0.f);
  const Vec3 p1 = glm::mix(a, b, t1) + Vec3(0.f, lift, 0.f);
  const Vec3 q0 = p0 + r * lo, q1 = p0 + r * hi, q2 = p1 + r * hi, q3 = p1 + r * lo;
  w.Quad(q0, q1, q2, q3, c);
  if (soup) soup->Quad(q0, q1, q2, q3);
}

/// Dashes along a span at lateral offset x: dash metres of paint every period metres.
void Dashes(MeshWriter w, const Vec3& a, const Vec3& b, const Vec3& r, float x, float width,
            float dash, float period, uint32_t c) {
  const float len = glm::length(Vec3(b.x - a.x, 0.f, b.z - a.z));
  if (len < dash) return;
  const int n = int((len - dash) / period) + 1;
  const float start = (len - (float(n - 1) * period + dash)) * 0.5f;
  for (int i = 0; i < n; ++i) {
    const float s0 = start + float(i) * period;
    Band(w, nullptr, a, b, r, x - width * 0.5f, x + width * 0.5f, s0 / len, (s0 + dash) / len,
         RM::kMarkingLift, c);
  }
}

/// Fan of an upward polygon listed by increasing heading around o.
void UpFan(MeshWriter w, CollisionSoup* soup, const Vec3& o, const std::vector<Vec3>& ring,
           uint32_t c) {
  for (size_t k = 0; k < ring.size(); ++k) {
    const Vec3& p0 = ring[k];
    const Vec3& p1 = ring[(k + 1) % ring.size()];
    w.Tri(o, p1, p0, c);
    if (soup) soup->Tri(o, p1, p0);
  }
}

/// Convex hull (x, z) of points, by increasing heading around their centroid.
std::vector<Vec3> HullByHeading(std::vector<Vec3> pts) {
  std::sort(pts.begin(), pts.end(),
            [](const Vec3& a, const Vec3& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
  auto cross = [](const Vec3& o, const Vec3& a, const Vec3& b) {
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
  };
  std::vector<Vec3> h(pts.size() * 2);
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0.f) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0.f) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k > 1 ? k - 1 : k);
  // Counter-clockwise in (x, z) is decreasing heading: reverse for increasing.
  std::reverse(h.begin(), h.end());
  return h;
}

Vec3 Centroid(const std::vector<Vec3>& pts) {
  Vec3 c(0.f);
  for (const Vec3& p : pts) c += p;
  return pts.empty() ? c : c / float(pts.size());
}

/// The raised top of a sidewalk piece: a convex outline at height y with its outer faces.
void SidewalkPiece(CityGeometry& g, const std::vector<Vec3>& hull, float y) {
  if (hull.size() < 3) return;
  std::vector<Vec3> top;
  for (const Vec3& p : hull) top.push_back({p.x, y, p.z});
  UpFan(g[CitySurface::Pavement], &g.ground, Centroid(top), top, kPavement);
  for (size_t k = 0; k < hull.size(); ++k) {
    const Vec3 p0(hull[k].x, kGroundY, hull[k].z);
    const Vec3& q = hull[(k + 1) % hull.size()];
    const Vec3 p1(q.x, kGroundY, q.z);
    // Listed by increasing heading, so the outside is to the left of p0->p1: wall p1->p0.
    Wall(g[CitySurface::Pavement], p1, p0, y, y, kKerb);
  }
}

}  // namespace

const char* CitySurfaceName(CitySurface s) {
  static const char* names[kCitySurfaceCount] = {"Asphalt",   "Pavement", "Ground",
                                                 "Structure", "Roof",     "Foliage",
                                                 "Glass",     "Glow"};
  const int i = int(s);
  return i >= 0 && i < kCitySurfaceCount ? names[i] : "Unknown";
}

size_t CityGeometry::triangleCount() const {
  size_t n = 0;
  for (const Mesh& m : meshes) n += m.triangleCount();
  return n;
}

// --- roads

namespace {

/// A parapet along p0 -> p1 (0.9 m high, 0.4 m thick) with its collider.
void Parapet(CityGeometry& g, const Vec3& p0, const Vec3& p1) {
  const Vec3 along = math::Normalized(p1 - p0);
  const Vec3 r = RightOf(Flat(p1 - p0));
  const float len = glm::length(p1 - p0);
  const Vec3 up = math::Normalized(glm::cross(along, r));
  g[CitySurface::Structure].FrameBox((p0 + p1) * 0.5f + up * 0.45f, r, up, along,
                                     {0.2f, 0.45f, len * 0.5f}, kConcrete);
  for (float dx : {-0.2f, 0.2f}) {
    const Vec3 q0 = p0 + r * dx, q1 = p1 + r * dx;
    WallSoup(g.solid, q0, q1, q0.y + 0.9f, q1.y + 0.9f);
  }
}

}  // namespace

void AddRoadSpan(CityGeometry& g, const RoadSpanDef& d) {
  const Vec3 dir = Flat(d.b - d.a);
  if (glm::length(Vec3(d.b.x - d.a.x, 0.f, d.b.z - d.a.z)) < 0.2f) return;
  const Vec3 r = RightOf(dir);
  const float hw = d.width * 0.5f;
  const int lanes = std::max(1, d.lanesForward + d.lanesBackward);
  const float lane = d.width / float(lanes);
  MeshWriter asphalt = g[CitySurface::Asphalt];
  MeshWriter paint = g[CitySurface::Pavement];
  Band(asphalt, &g.ground, d.a, d.b, r, -hw, hw, 0.f, 1.f, 0.f, kAsphalt);

  // Paint: edge lines, the centre line of a two-way road, dashes between lanes of one way.
  const float edge = hw - RM::kEdgeLineInset;
  for (float side : {-1.f, 1.f})
    Band(paint, nullptr, d.a, d.b, r, side * edge - 0.08f, side * edge + 0.08f, 0.f, 1.f,
         RM::kMarkingLift, kMarkWhite);
  const float divider = -hw + float(d.lanesBackward) * lane;
  if (d.lanesBackward > 0 && d.lanesForward > 0) {
    for (float off : {-0.14f, 0.14f})
      Band(paint, nullptr, d.a, d.b, r, divider + off - 0.06f, divider + off + 0.06f, 0.f, 1.f,
           RM::kMarkingLift, kMarkYellow);
  }
  for (int i = 1; i < d.lanesForward; ++i)
    Dashes(paint, d.a, d.b, r, divider + float(i) * lane, 0.14f, 3.f, 9.f, kMarkWhite);
  for (int i = 1; i < d.lanesBackward; ++i)
    Dashes(paint, d.a, d.b, r, divider - float(i) * lane, 0.14f, 3.f, 9.f, kMarkWhite);
  const float len = glm::length(Vec3(d.b.x - d.a.x, 0.f, d.b.z - d.a.z));
  if (d.lanesBackward == 0) {
    // One-way: an arrow in every lane every 40 m.
    for (float s = 14.f; s + 4.f < len - 6.f; s += 40.f)
      for (int i = 0; i < d.lanesForward; ++i) {
        const float x = divider + (float(i) + 0.5f) * lane;
        const float t0 = s / len, t1 = (s + 2.6f) / len, t2 = (s + 4.f) / len;
        Band(paint, nullptr, d.a, d.b, r, x - 0.12f, x + 0.12f, t0, t1, RM::kMarkingLift,
             kMarkWhite);
        const Vec3 lift(0.f, RM::kMarkingLift, 0.f);
        const Vec3 base = glm::mix(d.a, d.b, t1) + lift + r * x;
        const Vec3 tip = glm::mix(d.a, d.b, t2) + lift + r * x;
        paint.Tri(base - r * 0.55f, tip, base + r * 0.55f, kMarkWhite);
      }
  }

  const float k = RM::kKerbHeight;
  const float outerEdge = hw + std::max(d.sidewalk, 0.f);
  if (d.sidewalk > 0.f) {
    MeshWriter pave = g[CitySurface::Pavement];
    const float sw = std::max(d.sidewalk, RM::kKerbWidth + 0.1f);
    for (float side : {-1.f, 1.f}) {
      const float inner = side * hw, kerbOut = side * (hw + RM::kKerbWidth);
      const float outer = side * (hw + sw);
      Band(pave, &g.ground, d.a, d.b, r, std::min(inner, kerbOut), std::max(inner, kerbOut), 0.f,
           1.f, k, kKerb);
      Band(pave, &g.ground, d.a, d.b, r, std::min(kerbOut, outer), std::max(kerbOut, outer), 0.f,
           1.f, k, kPavement);
      // The kerb's face towards the road and the sidewalk's outer edge down to the ground (a
      // retaining wall on a ramp); a deck's fascia is drawn below instead.
      const Vec3 i0 = d.a + r * inner, i1 = d.b + r * inner;
      const Vec3 o0 = d.a + r * outer, o1 = d.b + r * outer;
      const float bottom0 = d.deck ? o0.y : RM::kGroundY, bottom1 = d.deck ? o1.y : RM::kGroundY;
      const Vec3 ob0(o0.x, bottom0, o0.z), ob1(o1.x, bottom1, o1.z);
      if (side > 0.f) {
        Wall(pave, i1, i0, i1.y + k, i0.y + k, kKerb);
        Wall(pave, ob0, ob1, o0.y + k, o1.y + k, kKerb);
      } else {
        Wall(pave, i0, i1, i0.y + k, i1.y + k, kKerb);
        Wall(pave, ob1, ob0, o1.y + k, o0.y + k, kKerb);
      }
      // The kerb is what a tyre rolls against; a ramp's retaining wall is what it falls by.
      WallSoup(g.solid, i0, i1, i0.y + k, i1.y + k);
      if (!d.deck) WallSoup(g.solid, ob0, ob1, o0.y + k, o1.y + k);
    }
  } else if (!d.deck) {
    // No sidewalk: the asphalt's own edges down to the ground.
    for (float side : {-1.f, 1.f}) {
      const Vec3 o0 = d.a + r * (side * hw), o1 = d.b + r * (side * hw);
      const Vec3 ob0(o0.x, RM::kGroundY, o0.z), ob1(o1.x, RM::kGroundY, o1.z);
      if (side > 0.f)
        Wall(g[CitySurface::Structure], ob0, ob1, o0.y, o1.y, kConcrete);
      else
        Wall(g[CitySurface::Structure], ob1, ob0, o1.y, o0.y, kConcrete);
    }
  }

  const float rise = d.sidewalk > 0.f ? k : 0.f;
  // Abutments: close the embankment's end where a deck carries on.
  for (int end = 0; end < 2; ++end) {
    if (!(end == 0 ? d.closeA : d.closeB)) continue;
    const Vec3 p = end == 0 ? d.a : d.b;
    const float w = outerEdge + 0.6f;
    const Vec3 l(p.x - r.x * w, RM::kGroundY, p.z - r.z * w), q(p.x + r.x * w, RM::kGroundY, p.z + r.z * w);
    if (end == 0)
      Wall(g[CitySurface::Structure], l, q, p.y + rise, p.y + rise, kConcrete);
    else
      Wall(g[CitySurface::Structure], q, l, p.y + rise, p.y + rise, kConcrete);
  }
  if (d.railings) {
    for (float side : {-1.f, 1.f}) {
      const Vec3 off = r * (side * (outerEdge + 0.2f)) + Vec3(0.f, rise, 0.f);
      Parapet(g, d.a + off, d.b + off);
    }
  }
  if (!d.deck) return;
  // The deck: fascia, underside and pillars every 24 m.
  MeshWriter st = g[CitySurface::Structure];
  const float depth = 1.2f, half = outerEdge + 0.4f;
  const Vec3 down(0.f, -depth, 0.f);
  for (float side : {-1.f, 1.f}) {
    const Vec3 o = r * (side * half);
    const Vec3 b0 = d.a + o + down, b1 = d.b + o + down;
    if (side > 0.f)
      Wall(st, b0, b1, d.a.y + rise, d.b.y + rise, kConcrete);
    else
      Wall(st, b1, b0, d.b.y + rise, d.a.y + rise, kConcrete);
  }
  const Vec3 l0 = d.a - r * half + down, r0 = d.a + r * half + down;
  const Vec3 l1 = d.b - r * half + down, r1 = d.b + r * half + down;
  st.Quad(r0, l0, l1, r1, Shade(kConcrete, 0.7f));  // faces down
  if (rise > 0.f) {
    // The deck's top between the sidewalk and the parapet.
    for (float side : {-1.f, 1.f})
      Band(st, &g.ground, d.a, d.b, r, side > 0.f ? outerEdge : -half,
           side > 0.f ? half : -outerEdge, 0.f, 1.f, rise, kConcrete);
  }
  const int pillars = std::max(1, int(len / 24.f));
  for (int i = 0; i < pillars; ++i) {
    const Vec3 at = glm::mix(d.a, d.b, (float(i) + 0.5f) / float(pillars)) + down;
    AddPillar(g, at, HeadingOf(dir) + 90.f, half * 1.3f);
  }
}

void AddPillar(CityGeometry& g, const Vec3& top, float heading, float across) {
  const float bottom = -4.f;  // down into the water or the ground
  if (top.y - bottom < 0.5f) return;
  const Vec3 c(top.x, (top.y + bottom) * 0.5f, top.z);
  const Vec3 size(across, top.y - bottom, 1.4f);
  g[CitySurface::Structure].Box(c, size, heading, Shade(kConcrete, 0.92f));
  g.solid.Box(c, size, heading);
}

float JunctionMouth(const std::vector<JunctionArm>& arms) {
  float hw = 0.f;
  bool crossing = false;
  for (const auto& a : arms) {
    hw = std::max(hw, a.width * 0.5f);
    crossing = crossing || a.crossing;
  }
  if (arms.size() <= 1) return hw + 5.f;   // a turning circle at a dead end
  if (arms.size() == 2) return hw + 0.5f;  // a bend: no crossing needed
  return hw + (crossing ? 4.2f : 0.6f);
}

void AddJunction(CityGeometry& g, const Vec3& c, const std::vector<JunctionArm>& in) {
  const size_t n = in.size();
  if (n == 0) return;
  // Arms by increasing heading (clockwise seen from above).
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return HeadingRad(in[a].direction) < HeadingRad(in[b].direction);
  });
  const float m = JunctionMouth(in);
  const float k = RM::kKerbHeight;

  std::vector<Vec3> ring;
  MeshWriter asphalt = g[CitySurface::Asphalt];
  for (size_t oi = 0; oi < n; ++oi) {
    const JunctionArm& ai = in[order[oi]];
    const JunctionArm& aj = in[order[(oi + 1) % n]];
    const Vec3 di = Flat(ai.direction), dj = Flat(aj.direction);
    const Vec3 ri = RightOf(di), rj = RightOf(dj);
    const float hwi = ai.width * 0.5f, hwj = aj.width * 0.5f;
    const Vec3 L = c + di * m - ri * hwi, A = c + di * m + ri * hwi;
    const Vec3 B = c + dj * m - rj * hwj;
    ring.push_back(L);
    ring.push_back(A);
    // Angle from arm i round to arm j, clockwise.
    float turn = HeadingRad(dj) - HeadingRad(di);
    if (n == 1) turn = 2.f * math::kPi;
    while (turn <= 0.f) turn += 2.f * math::kPi;
    const bool wide = turn > math::kPi * 1.06f;
    const float swi = std::max(ai.sidewalk, 0.f), swj = std::max(aj.sidewalk, 0.f);
    std::vector<Vec3> arcInner, arcOuter;
    if (wide) {
      // The outside of a bend or a dead end: round it off.
      const float h0 = HeadingRad(A - c), radius = glm::length(Vec3(A.x - c.x, 0.f, A.z - c.z));
      float h1 = HeadingRad(B - c);
      while (h1 <= h0) h1 += 2.f * math::kPi;
      const int steps = std::max(2, int((h1 - h0) / (math::kPi / 6.f)));
      for (int s = 1; s < steps; ++s) {
        const Vec3 dir = DirOf(h0 + (h1 - h0) * float(s) / float(steps));
        arcInner.push_back(c + dir * radius);
        arcOuter.push_back(c + dir * (radius + std::max(swi, swj)));
        ring.push_back(arcInner.back());
      }
    }
    if (swi <= 0.f && swj <= 0.f) continue;
    const Vec3 Ao = A + ri * swi, Bo = B - rj * swj;
    if (!wide) {
      std::vector<Vec3> pts{A, Ao, Bo, B};
      const float det = di.x * dj.z - di.z * dj.x;
      if (std::fabs(det) > 0.2f) {
        // Where the two sidewalks' outer lines meet: A' + s di = B' + t dj.
        const Vec3 w = Bo - Ao;
        const float s = (w.x * dj.z - w.z * dj.x) / det;
        const Vec3 q = Ao + di * s;
        if (glm::length(q - c) < m * 3.f) pts.push_back(q);
      }
      SidewalkPiece(g, HullByHeading(pts), c.y + k);
    } else {
      // A ring strip round the outside.
      std::vector<Vec3> inner{A}, outer{Ao};
      inner.insert(inner.end(), arcInner.begin(), arcInner.end());
      outer.insert(outer.end(), arcOuter.begin(), arcOuter.end());
      inner.push_back(B);
      outer.push_back(Bo);
      for (size_t s = 0; s + 1 < inner.size(); ++s)
        SidewalkPiece(g, HullByHeading({inner[s], outer[s], outer[s + 1], inner[s + 1]}),
                      c.y + k);
    }
    // The kerb face between the two arms, towards the junction.
    std::vector<Vec3> edge{A};
    edge.insert(edge.end(), arcInner.begin(), arcInner.end());
    edge.push_back(B);
    for (size_t s = 0; s + 1 < edge.size(); ++s) {
      Wall(g[CitySurface::Pavement], edge[s], edge[s + 1], c.y + k, c.y + k, kKerb);
      WallSoup(g.solid, edge[s], edge[s + 1], c.y + k, c.y + k);
    }
  }
  UpFan(asphalt, &g.ground, c, ring, kAsphaltPatch);

  // Crossings and stop lines on every arm that asks for them (not at bends or dead ends).
  if (n >= 3) {
    for (const JunctionArm& a : in) {
      if (!a.crossing) continue;
      const Vec3 d = Flat(a.direction), r = RightOf(d);
      const float hw = a.width * 0.5f;
      const Vec3 p = c + d * (m - 3.4f), q = c + d * (m - 0.6f);
      for (float x = -hw + 0.5f; x < hw - 0.5f; x += 1.1f)
        Band(g[CitySurface::Pavement], nullptr, p, q, r, x, x + 0.55f, 0.f, 1.f, RM::kMarkingLift, kMarkWhite);
      // Incoming lanes run on the arm's left: their stop line just beyond the crossing.
      const int lanes = std::max(1, a.lanesIn + a.lanesOut);
      const float divider = -hw + float(a.lanesIn) * a.width / float(lanes);
      const Vec3 s0 = c + d * (m + 0.2f), s1 = c + d * (m + 0.7f);
      if (a.lanesIn > 0)
        Band(g[CitySurface::Pavement], nullptr, s0, s1, r, -hw + 0.3f, divider - 0.2f, 0.f, 1.f, RM::kMarkingLift,
             kMarkWhite);
    }
  }
}

void AddTaxiBay(CityGeometry& g, const Vec3& c, const Vec3& dir3, float length, float width) {
  const Vec3 dir = Flat(dir3), r = RightOf(dir);
  const Vec3 a = c - dir * (length * 0.5f), b = c + dir * (length * 0.5f);
  MeshWriter w = g[CitySurface::Pavement];
  const float hw = width * 0.5f, t = 0.15f;
  Band(w, nullptr, a, b, r, -hw, -hw + t, 0.f, 1.f, RM::kMarkingLift, kMarkYellow);
  Band(w, nullptr, a, b, r, hw - t, hw, 0.f, 1.f, RM::kMarkingLift, kMarkYellow);
  Band(w, nullptr, a, b, r, -hw + t, hw - t, 0.f, t / length, RM::kMarkingLift, kMarkYellow);
  Band(w, nullptr, a, b, r, -hw + t, hw - t, 1.f - t / length, 1.f, RM::kMarkingLift, kMarkYellow);
  // A diagonal hatch at each end marks it as a stand, not a parking space.
  for (float s : {0.12f, 0.88f})
    Band(w, nullptr, a, b, r, -0.1f, 0.1f, s - 0.06f, s + 0.06f, RM::kMarkingLift, kMarkYellow);
}

void AddPlate(CityGeometry& g, const std::vector<Vec2>& outline, float top, CitySurface surface,
              uint32_t color) {
  if (outline.size() < 3) return;
  std::vector<Vec3> pts;
  for (const Vec2& p : outline) pts.push_back({p.x, top, p.y});
  // Convex outlines come in either order: list them by increasing heading round their centre.
  const Vec3 o = Centroid(pts);
  std::sort(pts.begin(), pts.end(),
            [&](const Vec3& a, const Vec3& b) { return HeadingRad(a - o) < HeadingRad(b - o); });
  UpFan(g[surface], &g.ground, o, pts, color);
  for (size_t k = 0; k < pts.size(); ++k) {
    const Vec3& p = pts[k];
    const Vec3& q = pts[(k + 1) % pts.size()];
    Wall(g[CitySurface::Pavement], Vec3(q.x, RM::kGroundY, q.z), Vec3(p.x, RM::kGroundY, p.z),
         top, top, kKerb);
  }
}

// --- buildings

namespace {

struct StyleLook {
  uint32_t walls[4];
  float floorHeight;
  float windowWidth, windowHeight, windowGap;
};

const StyleLook& LookOf(FacadeStyle s) {
  static const StyleLook looks[int(FacadeStyle::Count)] = {
      // Tower: blue-grey glass and pale steel bands.
      {{0x8FA3B5FFu, 0xA7B4C0FFu, 0x7D93A8FFu, 0xB9C3CCFFu}, 3.6f, 0.f, 2.4f, 0.f},
      // Office: concrete and sandstone.
      {{0xD9C9A8FFu, 0xC8C2B6FFu, 0xB5AC9EFFu, 0xE2DED4FFu}, 3.4f, 1.6f, 1.9f, 1.2f},
      // Apartment: brick, terracotta, pastels.
      {{0xB86F52FFu, 0xC98B5EFFu, 0xD8B98CFFu, 0x9FB7A0FFu}, 3.f, 1.2f, 1.5f, 1.5f},
      // Shop row: warm plaster above the shopfronts.
      {{0xE6D2A8FFu, 0xD7A98CFFu, 0xC4CFA8FFu, 0xE8C9C0FFu}, 3.1f, 1.2f, 1.5f, 1.4f},
      // Industrial: corrugated steel, faded paint.
      {{0x8A9096FFu, 0x9C8F7AFFu, 0x6F8C7EFFu, 0xA59A8AFFu}, 6.f, 2.4f, 1.f, 4.f},
      // House: painted boards.
      {{0xF0E6D2FFu, 0xCFE0E8FFu, 0xE8D0B0FFu, 0xD8E4C8FFu}, 3.f, 1.1f, 1.3f, 1.8f},
  };
  return looks[std::clamp(int(s), 0, int(FacadeStyle::Count) - 1)];
}

/// Where a wall's windows go: cells of pitch x floorHeight from (start, y0), cols x rows of
/// them, the glass covering across/16 and up/16 of each cell from its lower left.
struct WindowGrid {
  float start = 0.f, pitch = 1.f, y0 = 0.f, floorHeight = 3.f;
  int cols = 0, rows = 0, across = 8, up = 8;
};

int Sixteenths(float share, int most) {
  return std::clamp(int(std::lround(share * 16.f)), 1, most);
}

/// The windows of one wall, columns centred on it: pairs of windows share one pane of glass
/// with the mullion left to the eye, a narrow wall keeps one window.
WindowGrid WindowsOf(float len, float y0, float top, const StyleLook& look) {
  WindowGrid g;
  if (len < look.windowWidth + 1.f) return g;
  const float pair = look.windowWidth * 2.f + 0.25f;
  g.pitch = pair + look.windowGap;
  g.cols = std::max(1, int((len - look.windowGap) / g.pitch));
  float width = pair;
  if (len < g.pitch + look.windowGap) {
    g.cols = 1;
    width = look.windowWidth;
    g.pitch = width + look.windowGap;
  }
  g.y0 = y0;
  g.floorHeight = look.floorHeight;
  for (float y = y0; y + look.windowHeight <= top - 0.5f; y += look.floorHeight) ++g.rows;
  g.across = Sixteenths(width / g.pitch, 14);
  g.up = Sixteenths(look.windowHeight / look.floorHeight, 14);
  return g;
}

/// A tower's glass bands: one per floor, in runs of about 12 m.
WindowGrid GlassBandsOf(float len, float y0, float top, float floorH, float bandH) {
  WindowGrid g;
  g.cols = std::max(1, int(len / 12.f));
  g.pitch = len / float(g.cols);
  g.y0 = y0;
  g.floorHeight = floorH;
  for (float y = y0; y + bandH <= top - 0.3f; y += floorH) ++g.rows;
  g.across = Sixteenths((g.pitch - 0.3f) / g.pitch, 15);
  g.up = Sixteenths(bandH / floorH, 14);
  return g;
}

/// A wall rectangle facing right of b0->b1 (bottom points) from y0 to y1, its uv from uv0 at
/// the lower left to uv1 at the upper right.
void CellQuad(MeshWriter w, const Vec3& b0, const Vec3& b1, float y0, float y1, uint32_t c,
              const Vec2& uv0, const Vec2& uv1) {
  const Vec3 a(b0.x, y0, b0.z), b(b1.x, y0, b1.z), d(b0.x, y1, b0.z), e(b1.x, y1, b1.z);
  const Vec3 n = math::Normalized(glm::cross(e - a, b - a));
  const uint32_t i = w.Vertex(a, n, c, uv0);
  w.Vertex(b, n, c, {uv1.x, uv0.y});
  w.Vertex(e, n, c, uv1);
  w.Vertex(d, n, c, {uv0.x, uv1.y});
  w.mesh().indices.insert(w.mesh().indices.end(), {i, i + 2, i + 1, i, i + 3, i + 2});
}

/// A wall from p0 to p1 (bottom points) up to top with its windows painted on (see
/// Material::windows): plain bands round one rectangle of window cells. key tells one wall's
/// random lit windows from another's.
void FacadeWall(MeshWriter w, const Vec3& p0, const Vec3& p1, float top, uint32_t color,
                const WindowGrid& g, uint32_t key, bool sparse) {
  const float len = glm::length(Vec3(p1.x - p0.x, 0.f, p1.z - p0.z));
  if (g.cols <= 0 || g.rows <= 0 || len <= 0.f) {
    Wall(w, p0, p1, top, top, color);
    return;
  }
  const Vec3 along = (p1 - p0) / len;
  const float across = float(g.across) / 16.f;
  const float up = sparse ? 0.9f : float(g.up) / 16.f;
  const float width = (float(g.cols - 1) + across) * g.pitch;
  const float s0 = std::max((len - width) * 0.5f, 0.f), s1 = std::min(s0 + width, len);
  const float y0 = g.y0, y1 = std::min(g.y0 + (float(g.rows - 1) + float(g.up) / 16.f) * g.floorHeight, top);
  const Vec3 a = p0 + along * s0, b = p0 + along * s1;
  Wall(w, p0, p1, y0, y0, color);  // below the windows
  Wall(w, Vec3(p0.x, y1, p0.z), Vec3(p1.x, y1, p1.z), top, top, color);  // above them
  if (s0 > 0.01f) Wall(w, Vec3(p0.x, y0, p0.z), Vec3(a.x, y0, a.z), y1, y1, color);
  if (len - s1 > 0.01f) Wall(w, Vec3(b.x, y0, b.z), Vec3(p1.x, y0, p1.z), y1, y1, color);
  const uint32_t code = uint32_t(g.across) * 16u + (sparse ? 15u : uint32_t(g.up));
  const float u0 = 64.f * float(1u + key % 500u);
  const float v1 = sparse ? up : float(g.rows - 1) + up;
  CellQuad(w, Vec3(a.x, 0.f, a.z), Vec3(b.x, 0.f, b.z), y0, y1, (color & 0xFFFFFF00u) | code,
           {u0, 0.f}, {u0 + float(g.cols - 1) + across, v1});
}

}  // namespace

void AddBuilding(CityGeometry& g, const BuildingDef& d) {
  if (d.footprint.size() < 3) return;
  RandomStream rng(d.seed * 2654435761u + 17u);
  const StyleLook& look = LookOf(d.style);
  const uint32_t wallColor = look.walls[rng.Range(0, 4)];
  const float h = std::max(d.height, 3.f);
  // Corners counter-clockwise seen from above, so every wall faces out (see Wall).
  std::vector<Vec3> corners;
  float area = 0.f;
  for (size_t i = 0; i < d.footprint.size(); ++i) {
    const Vec2& p = d.footprint[i];
    const Vec2& q = d.footprint[(i + 1) % d.footprint.size()];
    area += p.x * q.y - q.x * p.y;
    corners.push_back({p.x, kGroundY, p.y});
  }
  if (area < 0.f) std::reverse(corners.begin(), corners.end());
  const size_t n = corners.size();
  // The box round it along its longest wall: roofs, plant rooms and the collider use it.
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i)
    if (glm::length(corners[(i + 1) % n] - corners[i]) >
        glm::length(corners[(longest + 1) % n] - corners[longest]))
      longest = i;
  const Vec3 ux = Flat(corners[(longest + 1) % n] - corners[longest]);
  const Vec3 uz(-ux.z, 0.f, ux.x);
  const float yaw = HeadingOf(ux) - 90.f;
  Vec2 lo(1e9f), hi(-1e9f);
  for (const Vec3& p : corners) {
    const Vec2 q(glm::dot(p, ux), glm::dot(p, uz));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  const Vec2 mid = (lo + hi) * 0.5f;
  const Vec3 c = ux * mid.x + uz * mid.y + Vec3(0.f, kGroundY, 0.f);
  const Vec2 size = hi - lo;
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;

  MeshWriter st = g[CitySurface::Structure];
  const bool pitched = d.style == FacadeStyle::House || d.style == FacadeStyle::Industrial;
  // Flat roofs hide behind a parapet: the walls run on 0.7 m above the roof.
  const float wallTop = pitched ? h : h + 0.7f;
  g.solid.Box({c.x, kGroundY + h * 0.5f, c.z}, {size.x, h, size.y}, yaw);

  for (size_t i = 0; i < n; ++i) {
    const Vec3& p0 = corners[i];
    const Vec3& p1 = corners[(i + 1) % n];
    const float len = glm::length(p1 - p0);
    const uint32_t key = d.seed * 7u + uint32_t(i);
    switch (d.style) {
      case FacadeStyle::Tower:
        FacadeWall(st, p0, p1, wallTop, wallColor,
                   GlassBandsOf(len, 1.2f, h, look.floorHeight, 2.4f), key, false);
        break;
      case FacadeStyle::Shop: {
        // Shopfront glazing on the ground floor, windows above.
        const Vec3 along = math::Normalized(p1 - p0), out = RightOf(along);
        const Vec3 s0 = p0 + along * 0.6f + out * 0.06f, s1 = p1 - along * 0.6f + out * 0.06f;
        Wall(g[rng.Value() < 0.6f ? CitySurface::Glow : CitySurface::Glass], {s0.x, 0.2f, s0.z},
             {s1.x, 0.2f, s1.z}, 2.6f, 2.6f, 0xFFFFFFFFu);
        // A striped awning over it.
        const uint32_t awning = std::array<uint32_t, 4>{0xC8321EFFu, 0x2E7D4FFFu, 0x2B5C9EFFu,
                                                        0xE0A030FFu}[size_t(rng.Range(0, 4))];
        const Vec3 mid = (p0 + p1) * 0.5f + out * 0.8f;
        st.FrameBox({mid.x, 3.05f, mid.z}, along, {0, 1, 0}, out * -1.f,
                    {len * 0.5f - 0.4f, 0.08f, 0.8f}, awning);
        FacadeWall(st, p0, p1, wallTop, wallColor, WindowsOf(len, 4.f, h, look), key, false);
        break;
      }
      case FacadeStyle::Industrial: {
        // One row of high windows, sparsely lit.
        FacadeWall(st, p0, p1, wallTop, wallColor, WindowsOf(len, h - 2.2f, h, look), key, true);
        if (i == 0) {
          // A roller door on the front.
          const Vec3 along = math::Normalized(p1 - p0), out = RightOf(along) * 0.05f;
          const Vec3 m = (p0 + p1) * 0.5f + out;
          Wall(st, m - along * 2.2f, m + along * 2.2f, 4.2f, 4.2f, 0x5A5F66FFu);
        }
        break;
      }
      default:
        FacadeWall(st, p0, p1, wallTop, wallColor, WindowsOf(len, 1.4f, h, look), key, false);
        break;
    }
  }
  if (d.style == FacadeStyle::Apartment) {
    // Balconies every other floor on the front and back.
    for (size_t i : {size_t(0), n / 2}) {
      const Vec3& p0 = corners[i];
      const Vec3& p1 = corners[(i + 1) % n];
      const Vec3 along = math::Normalized(p1 - p0), out = RightOf(along);
      const float len = glm::length(p1 - p0);
      for (float y = 3.f; y < h - 2.f; y += 6.f)
        for (float s = 2.f; s + 2.f < len; s += 6.f) {
          const Vec3 at = p0 + along * (s + 1.f) + out * 0.55f;
          st.FrameBox({at.x, y, at.z}, along, {0, 1, 0}, out * -1.f, {1.1f, 0.08f, 0.55f},
                      0xE4E0D8FFu);
          // The rail: one pane facing the street.
          const Vec3 rail = at + out * 0.55f;
          Wall(st, Vec3(rail.x, y, rail.z) - along * 1.1f, Vec3(rail.x, y, rail.z) + along * 1.1f,
               y + 0.9f, y + 0.9f, 0xD0CCC4FFu);
        }
    }
  }

  MeshWriter roof = g[CitySurface::Roof];
  const Vec3 c0(c.x, 0.f, c.z);
  auto at = [&](const Vec3& local, float y) { return c0 + Yawed(local, yaw) + Vec3(0.f, y, 0.f); };
  if (pitched) {
    // A gable along the longer side; the frame stays a rotation, so the windings hold.
    const bool alongX = size.x >= size.y;
    const float rise = d.style == FacadeStyle::House ? std::min(hx, hz) * 0.8f : 1.6f;
    const float eave = h - 0.2f;
    const Vec3 axis = alongX ? Vec3(hx, 0.f, 0.f) : Vec3(0.f, 0.f, hz);
    const Vec3 across = alongX ? Vec3(0.f, 0.f, hz + 0.3f) : Vec3(-(hx + 0.3f), 0.f, 0.f);
    const Vec3 e0m = at(-axis - across, eave), e1m = at(axis - across, eave);
    const Vec3 e0p = at(-axis + across, eave), e1p = at(axis + across, eave);
    const Vec3 ridge0 = at(-axis, h + rise), ridge1 = at(axis, h + rise);
    roof.Quad(e0m, e1m, ridge1, ridge0, 0xFFFFFFFFu);
    roof.Quad(e1p, e0p, ridge0, ridge1, 0xFFFFFFFFu);
    // The gable ends, seen from both sides.
    for (const auto& [p, q, top] : {std::tuple{e0p, e0m, ridge0}, std::tuple{e1m, e1p, ridge1}}) {
      st.Tri(p, top, q, wallColor);
      st.Tri(q, top, p, wallColor);
    }
    if (d.style == FacadeStyle::Industrial) {
      // Roof lights along both slopes, a hand above the sheeting.
      const float len = glm::length(ridge1 - ridge0);
      const Vec3 along = (ridge1 - ridge0) / std::max(len, 1e-3f);
      for (const auto& [lo, hi] : {std::pair{e0m, ridge0}, std::pair{e0p, ridge0}}) {
        const Vec3 up = (hi - lo) * 0.35f, lift(0.f, 0.08f, 0.f);
        for (float s = 3.f; s + 4.f < len; s += 9.f) {
          const Vec3 a = lo + along * s + up + lift, b = a + along * 4.f;
          const Vec3 c = b + up * 0.8f, dd = a + up * 0.8f;
          g[CitySurface::Glass].Quad(a, b, c, dd, 0xFFFFFFFFu);
          g[CitySurface::Glass].Quad(a, dd, c, b, 0xFFFFFFFFu);
        }
      }
    }
  } else {
    Vec3 o(0.f);
    for (const Vec3& p : corners) o += p;
    o = o / float(n);
    for (size_t i = 0; i < n; ++i) {
      const Vec3& p = corners[i];
      const Vec3& q = corners[(i + 1) % n];
      roof.Tri({o.x, h, o.z}, {p.x, h, p.z}, {q.x, h, q.z}, 0xFFFFFFFFu);
    }
    // The parapet's cap and its face towards the roof; a plant room or water tank on bigger
    // roofs.
    const uint32_t cap = Shade(wallColor, 0.85f);
    for (size_t i = 0; i < n; ++i) {
      const Vec3& p0 = corners[i];
      const Vec3& p1 = corners[(i + 1) % n];
      const Vec3 in = RightOf(math::Normalized(p1 - p0)) * -0.3f;
      const Vec3 a(p0.x, wallTop, p0.z), b(p1.x, wallTop, p1.z);
      // The cap runs a little past both corners so neighbouring caps close the corner.
      const Vec3 ext = math::Normalized(p1 - p0) * 0.3f;
      st.Quad(a - ext, b + ext, b + ext + in, a - ext + in, cap);
      Wall(st, Vec3(b.x, h, b.z) + in, Vec3(a.x, h, a.z) + in, wallTop, wallTop, cap);
    }
    if (size.x * size.y > 180.f) {
      st.Box(at({hx * 0.3f, 0.f, -hz * 0.25f}, h + 1.f), {size.x * 0.3f, 2.f, size.y * 0.25f}, yaw,
             0x9A9A98FFu);
      if (d.style == FacadeStyle::Apartment || rng.Value() < 0.3f) {
        const Vec3 tank = at({-hx * 0.45f, 0.f, hz * 0.4f}, h);
        st.Prism(tank, 0.15f, 2.f, 3, kDarkMetal);
        st.Prism(tank + Vec3(0.f, 2.f, 0.f), 1.3f, 2.2f, 6, kWood, 1.1f);
      }
    }
  }
  if (d.chimney) {
    // A brick stack with a dark band near the top, well above the roof.
    const Vec3 base = at({hx * 0.55f, 0.f, hz * 0.35f}, h - 0.5f);
    const float tall = std::max(12.f, h * 0.9f);
    st.Prism(base, 1.3f, tall, 8, 0x8A4A3AFFu, 0.95f);
    st.Prism(base + Vec3(0.f, tall - 1.2f, 0.f), 1.02f, 1.3f, 8, 0x2E2A28FFu, 1.f);
    g.solid.Box(base + Vec3(0.f, tall * 0.5f, 0.f), {2.4f, tall, 2.4f}, 0.f);
  }
}

// --- street furniture and nature

void AddTree(CityGeometry& g, const Vec3& base, TreeKind kind, float s) {
  MeshWriter st = g[CitySurface::Structure];
  MeshWriter leaf = g[CitySurface::Foliage];
  const uint32_t shade = Shade(0xFFFFFFFFu, 0.82f + 0.18f * std::fabs(std::sin(base.x * 0.7f + base.z)));
  switch (kind) {
    case TreeKind::Round:
      st.Prism(base, 0.2f * s, 2.2f * s, 4, kTrunk, 0.14f * s);
      leaf.Blob(base + Vec3(0.f, 3.4f * s, 0.f), Vec3(1.9f, 1.6f, 1.9f) * s, shade, 2);
      leaf.Blob(base + Vec3(0.5f, 4.3f * s, -0.3f) * Vec3(s, 1.f, s), Vec3(1.2f, 1.1f, 1.2f) * s,
                Shade(shade, 1.05f), 2);
      break;
    case TreeKind::Conifer:
      st.Prism(base, 0.18f * s, 1.4f * s, 4, kTrunk);
      leaf.Prism(base + Vec3(0.f, 1.1f * s, 0.f), 1.8f * s, 2.6f * s, 7, shade, 0.f);
      leaf.Prism(base + Vec3(0.f, 2.6f * s, 0.f), 1.35f * s, 2.4f * s, 7, Shade(shade, 1.05f), 0.f);
      leaf.Prism(base + Vec3(0.f, 4.f * s, 0.f), 0.9f * s, 2.f * s, 7, Shade(shade, 1.1f), 0.f);
      break;
    case TreeKind::Tall:
      st.Prism(base, 0.22f * s, 4.f * s, 4, kTrunk, 0.12f * s);
      // A poplar-like column: two crowns stacked, the upper one narrower.
      leaf.Blob(base + Vec3(0.f, 4.6f * s, 0.f), Vec3(1.5f, 1.7f, 1.5f) * s, shade, 2);
      leaf.Blob(base + Vec3(0.f, 6.3f * s, 0.f), Vec3(1.05f, 1.4f, 1.05f) * s, Shade(shade, 1.06f), 2);
      break;
  }
  g.solid.Box(base + Vec3(0.f, 1.f * s, 0.f), Vec3(0.45f, 2.f, 0.45f) * s, 0.f);
}

void AddStreetLamp(CityGeometry& g, const Vec3& base, float heading) {
  MeshWriter st = g[CitySurface::Structure];
  const Vec3 out = Yawed({0.f, 0.f, 1.f}, heading);
  st.Prism(base, 0.12f, 6.f, 4, kDarkMetal, 0.06f);
  const Vec3 arm = base + Vec3(0.f, 5.95f, 0.f) + out * 0.7f;
  st.Box(arm, {0.08f, 0.08f, 1.5f}, heading, kDarkMetal);
  const Vec3 head = base + Vec3(0.f, 5.9f, 0.f) + out * 1.45f;
  st.Box(head + Vec3(0.f, 0.08f, 0.f), {0.36f, 0.12f, 0.7f}, heading, kDarkMetal);
  // The lit underside only: the rest of the lamp head is the metal box above it.
  const Vec3 f = out * 0.3f, r = Yawed({0.18f, 0.f, 0.f}, heading), y(0.f, 0.02f, 0.f);
  g[CitySurface::Glow].Quad(head + y - r - f, head + y - r + f, head + y + r + f, head + y + r - f,
                            0xFFFFFFFFu);
  g.lamps.push_back(head - Vec3(0.f, 0.3f, 0.f));
  g.solid.Box(base + Vec3(0.f, 1.5f, 0.f), {0.26f, 3.f, 0.26f}, 0.f);
}

void AddBench(CityGeometry& g, const Vec3& base, float heading) {
  MeshWriter st = g[CitySurface::Structure];
  const Vec3 back = Yawed({0.f, 0.f, -1.f}, heading);
  for (float x : {-0.75f, 0.75f}) {
    const Vec3 leg = base + Yawed({x, 0.f, 0.f}, heading);
    st.Box(leg + Vec3(0.f, 0.22f, 0.f), {0.08f, 0.44f, 0.5f}, heading, kDarkMetal);
  }
  st.Box(base + Vec3(0.f, 0.46f, 0.f), {1.8f, 0.06f, 0.48f}, heading, kWood);
  st.Box(base + back * 0.24f + Vec3(0.f, 0.75f, 0.f), {1.8f, 0.32f, 0.05f}, heading, kWood);
  g.solid.Box(base + Vec3(0.f, 0.45f, 0.f), {1.8f, 0.9f, 0.5f}, heading);
}

void AddBusStop(CityGeometry& g, const Vec3& base, float heading) {
  MeshWriter st = g[CitySurface::Structure];
  const Vec3 back = Yawed({0.f, 0.f, -1.f}, heading);
  for (float x : {-1.7f, 1.7f})
    for (float z : {-0.7f, 0.5f}) {
      const Vec3 p = base + Yawed({x, 0.f, z}, heading);
      st.Box(p + Vec3(0.f, 1.2f, 0.f), {0.08f, 2.4f, 0.08f}, heading, kMetal);
    }
  st.Box(base + back * 0.1f + Vec3(0.f, 2.45f, 0.f), {3.7f, 0.12f, 1.6f}, heading, 0xE8E4DCFFu);
  // The shelter's back pane, tinted glass in the frame's own material (one draw less).
  st.Box(base + back * 0.7f + Vec3(0.f, 1.3f, 0.f), {3.3f, 1.9f, 0.04f}, heading, 0x5A7088FFu);
  AddBench(g, base + back * 0.3f, heading);
  // The stop's sign: a pole with a green-and-white disc.
  const Vec3 pole = base + Yawed({2.3f, 0.f, 0.4f}, heading);
  st.Prism(pole, 0.05f, 2.6f, 4, kMetal);
  st.Prism(pole + Vec3(0.f, 2.6f, 0.f) + back * 0.02f, 0.32f, 0.04f, 10, 0x2E8B57FFu);
  g.solid.Box(base + back * 0.1f + Vec3(0.f, 1.25f, 0.f), {3.7f, 2.5f, 1.6f}, heading);
}

void AddTrafficLight(CityGeometry& g, const Vec3& base, float heading) {
  MeshWriter st = g[CitySurface::Structure];
  st.Prism(base, 0.08f, 3.2f, 4, kDarkMetal);
  const Vec3 box = base + Vec3(0.f, 3.7f, 0.f);
  st.Box(box, {0.36f, 1.05f, 0.3f}, heading, 0x24272BFFu);
  g.solid.Box(base + Vec3(0.f, 1.5f, 0.f), {0.22f, 3.f, 0.22f}, 0.f);
}

void AddSignalLens(MeshWriter w, const Vec3& base, float heading, int lens, uint32_t color) {
  const int i = lens < 0 ? 0 : lens > 2 ? 2 : lens;
  const Vec3 face = Yawed({0.f, 0.f, 1.f}, heading);
  const Vec3 at = base + Vec3(0.f, 3.7f, 0.f) + face * 0.16f + Vec3(0.f, 0.3f - 0.3f * float(i), 0.f);
  w.Box(at, {0.2f, 0.2f, 0.03f}, heading, color);
}

void AddSign(CityGeometry& g, const Vec3& base, float heading, SignKind kind) {
  MeshWriter st = g[CitySurface::Structure];
  const Vec3 face = Yawed({0.f, 0.f, 1.f}, heading);
  st.Prism(base, 0.045f, 2.5f, 4, kMetal);
  const Vec3 at = base + Vec3(0.f, 2.3f, 0.f) + face * 0.05f;
  switch (kind) {
    case SignKind::Stop:
      st.Box(at, {0.7f, 0.7f, 0.04f}, heading + 0.f, 0xC8281EFFu);
      st.Box(at + face * 0.025f, {0.46f, 0.1f, 0.01f}, heading, 0xF4F4F0FFu);
      break;
    case SignKind::OneWay:
      st.Box(at, {0.9f, 0.32f, 0.04f}, heading, 0x1F4E9CFFu);
      st.Box(at + face * 0.025f, {0.6f, 0.08f, 0.01f}, heading, 0xF4F4F0FFu);
      break;
    case SignKind::Parking:
      st.Box(at, {0.6f, 0.6f, 0.04f}, heading, 0x1F4E9CFFu);
      st.Box(at + face * 0.025f + Vec3(-0.08f, 0.f, 0.f), {0.08f, 0.4f, 0.01f}, heading,
             0xF4F4F0FFu);
      break;
    case SignKind::StreetName:
      st.Box(base + Vec3(0.f, 2.6f, 0.f), {1.2f, 0.26f, 0.04f}, heading, 0x2E7D4FFFu);
      st.Box(base + Vec3(0.f, 2.6f, 0.f), {0.04f, 0.26f, 1.2f}, heading, 0x2E7D4FFFu);
      break;
    case SignKind::Taxi:
      st.Box(at, {0.7f, 0.5f, 0.04f}, heading, 0xF2B817FFu);
      st.Box(at + face * 0.025f, {0.5f, 0.12f, 0.01f}, heading, 0x1E1F22FFu);
      break;
  }
  g.solid.Box(base + Vec3(0.f, 1.2f, 0.f), {0.16f, 2.4f, 0.16f}, 0.f);
}

void AddBin(CityGeometry& g, const Vec3& base) {
  MeshWriter st = g[CitySurface::Structure];
  st.Prism(base, 0.28f, 0.85f, 8, 0x2E5E3AFFu, 0.3f);
  st.Prism(base + Vec3(0.f, 0.85f, 0.f), 0.32f, 0.06f, 8, kDarkMetal);
  g.solid.Box(base + Vec3(0.f, 0.45f, 0.f), {0.6f, 0.9f, 0.6f}, 0.f);
}

void AddWater(CityGeometry& g, const std::vector<Vec2>& outline, float level) {
  if (outline.size() < 3) return;
  // A convex piece (the builder cuts rivers into triangles), fanned counter-clockwise seen
  // from above, which is the winding that faces up.
  float area = 0.f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vec2& p = outline[i];
    const Vec2& q = outline[(i + 1) % outline.size()];
    area += p.x * q.y - q.x * p.y;
  }
  MeshWriter st = g[CitySurface::Structure];
  const size_t n = outline.size();
  for (size_t i = 1; i + 1 < n; ++i) {
    const Vec2& a = outline[0];
    const Vec2& b = outline[area >= 0.f ? i : n - i];
    const Vec2& c = outline[area >= 0.f ? i + 1 : n - i - 1];
    st.Tri({a.x, level, a.y}, {b.x, level, b.y}, {c.x, level, c.y}, kWater);
  }
}

void AddQuay(CityGeometry& g, const Vec2& a2, const Vec2& b2, float level) {
  // Water lies left of a -> b; the promenade runs along the right, 3 m wide.
  const Vec3 a(a2.x, 0.f, a2.y), b(b2.x, 0.f, b2.y);
  const Vec3 dir = Flat(b - a);
  if (glm::length(b - a) < 0.1f) return;
  const Vec3 r = RightOf(dir);
  const float top = RM::kKerbHeight;
  // A little past both ends, so neighbouring pieces close the corner.
  const Vec3 a1 = a - dir * 0.6f, b1 = b + dir * 0.6f;
  MeshWriter pave = g[CitySurface::Pavement];
  Band(pave, &g.ground, a1, b1, r, 0.f, 3.f, 0.f, 1.f, top, Shade(kPavement, 0.9f));
  // The quay wall down to the water, facing it, and the promenade's back edge.
  Wall(g[CitySurface::Structure], Vec3(b1.x, level - 0.5f, b1.z), Vec3(a1.x, level - 0.5f, a1.z),
       top, top, kConcrete);
  const Vec3 back0 = a1 + r * 3.f, back1 = b1 + r * 3.f;
  Wall(pave, Vec3(back0.x, RM::kGroundY, back0.z), Vec3(back1.x, RM::kGroundY, back1.z), top, top,
       kKerb);
  // A low railing at the water's edge.
  MeshWriter st = g[CitySurface::Structure];
  const Vec3 rail0 = a1 + r * 0.25f + Vec3(0.f, top + 0.9f, 0.f);
  const Vec3 rail1 = b1 + r * 0.25f + Vec3(0.f, top + 0.9f, 0.f);
  st.FrameBox((rail0 + rail1) * 0.5f, r, {0, 1, 0}, dir, {0.04f, 0.04f, glm::length(b1 - a1) * 0.5f},
              kDarkMetal);
  for (float s = 0.f; s < glm::length(b1 - a1); s += 6.f) {
    const Vec3 p = a1 + dir * s + r * 0.25f;
    st.Box({p.x, top + 0.45f, p.z}, {0.06f, 0.9f, 0.06f}, 0.f, kDarkMetal);
  }
  WallSoup(g.solid, a1 + r * 0.25f + Vec3(0.f, top, 0.f), b1 + r * 0.25f + Vec3(0.f, top, 0.f),
           top + 1.f, top + 1.f);
}

void AddGroundQuad(CityGeometry& g, const Vec2& lo, const Vec2& hi) {
  const float y = RM::kGroundY;
  const Vec3 p0(lo.x, y, lo.y), p1(hi.x, y, lo.y), p2(hi.x, y, hi.y), p3(lo.x, y, hi.y);
  g[CitySurface::Ground].Quad(p0, p1, p2, p3, Shade(0xFFFFFFFFu, 0.92f));
  g.ground.Quad(p0, p1, p2, p3);
}

void AddRailDeck(CityGeometry& g, const Vec3& a, const Vec3& b, float width) {
  const Vec3 dir = Flat(b - a);
  const Vec3 r = RightOf(dir);
  const float len = glm::length(Vec3(b.x - a.x, 0.f, b.z - a.z));
  if (len < 1.f) return;
  MeshWriter st = g[CitySurface::Structure];
  const float hw = width * 0.5f;
  // The deck: top, fascias and underside 1.4 m deep.
  Band(st, &g.ground, a, b, r, -hw, hw, 0.f, 1.f, 0.f, Shade(kConcrete, 0.95f));
  const Vec3 down(0.f, -1.4f, 0.f);
  Wall(st, a + r * hw + down, b + r * hw + down, a.y, b.y, kConcrete);
  Wall(st, b - r * hw + down, a - r * hw + down, b.y, a.y, kConcrete);
  st.Quad(a + r * hw + down, a - r * hw + down, b - r * hw + down, b + r * hw + down,
          Shade(kConcrete, 0.7f));
  // Ballast and two tracks with sleepers.
  Band(st, nullptr, a, b, r, -hw + 0.8f, hw - 0.8f, 0.f, 1.f, 0.12f, 0x7A7068FFu);
  for (float x : {-1.8f, 1.8f}) {
    for (float gauge : {-0.72f, 0.72f})
      Band(st, nullptr, a, b, r, x + gauge - 0.05f, x + gauge + 0.05f, 0.f, 1.f, 0.3f, 0x9CA2A8FFu);
    for (float s = 0.4f; s + 0.3f < len; s += 1.6f)
      Band(st, nullptr, a, b, r, x - 1.2f, x + 1.2f, s / len, (s + 0.3f) / len, 0.2f, 0x5A4A3AFFu);
  }
  for (float side : {-1.f, 1.f}) {
    const Vec3 off = r * (side * (hw - 0.2f));
    Parapet(g, a + off, b + off);
  }
}

void AddFountain(CityGeometry& g, const Vec3& base) {
  MeshWriter st = g[CitySurface::Structure];
  st.Prism(base, 4.f, 0.6f, 12, kConcrete);
  st.Prism(base + Vec3(0.f, 0.6f, 0.f), 3.6f, 0.02f, 12, kWater);
  st.Prism(base + Vec3(0.f, 0.6f, 0.f), 0.5f, 1.6f, 8, kConcrete, 0.3f);
  st.Prism(base + Vec3(0.f, 2.2f, 0.f), 1.2f, 0.25f, 8, kConcrete, 1.f);
  g.solid.Box(base + Vec3(0.f, 0.5f, 0.f), {7.6f, 1.f, 7.6f}, 0.f);
  g.solid.Box(base + Vec3(0.f, 0.5f, 0.f), {7.6f, 1.f, 7.6f}, 45.f);
}

}  // namespace velmora::content
