/*
 * Tests an authored city layout for geometric and traffic mistakes and returns each one as a
 * readable line; an empty list means nothing was found. A Checker borrows the layout, runs its
 * checks in a fixed order and collects messages in one shared list, which is moved out at the end.
 * Most tests work in the ground plane and rest on a few segment and polygon helpers, with heights
 * compared separately where they matter. Edge ids and the node numbers in edges are used directly
 * as vector indexes, so they must match before any check runs.
 */
#include "content/city/CityLayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace velmora::city {

namespace {

Vec2 Flat(const Vec3& p) { return Vec2(p.x, p.z); }

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Projects p onto the segment and clamps, so a point beyond an end is measured to that end. With a
// (0, 0), b (10, 0) and p (13, 4), the raw parameter 1.3 becomes 1 and the distance is 5. A
// zero-length segment gives t 0 and the distance to a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b, float* tOut = nullptr) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  if (tOut) *tOut = t;
  return glm::length(p - (a + t * ab));
}

// Solves a + t*r = c + u*s, where both parameters must lie in 0..1, so touching ends count as
// crossing. For (0, 0)-(4, 0) and (1, -1)-(1, 1), den is 8, t is 0.25, u is 0.5 and the point is
// (1, 0). The at output is written only on success.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec2* at = nullptr) {
  const Vec2 r = b - a, s = d - c;
  const float den = Cross(r, s);
  if (std::fabs(den) < 1e-9f) return false;  // parallel: treated as not crossing
  const float t = Cross(c - a, s) / den;
  const float u = Cross(c - a, r) / den;
  if (t < 0.f || t > 1.f || u < 0.f || u > 1.f) return false;
  if (at) *at = a + t * r;
  return true;
}

bool Inside(const std::vector<Vec2>& poly, Vec2 p) { return PolygonContains(poly, p); }

/// Smallest distance between a segment and a polygon's area (0 when they touch or overlap).
float SegmentPolygonDistance(Vec2 a, Vec2 b, const std::vector<Vec2>& poly) {
  // This catches a segment lying wholly inside the polygon, which crosses no side and would
  // otherwise get a positive distance.
  if (Inside(poly, a) || Inside(poly, b)) return 0.f;
  float best = 1e30f;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if (SegmentsCross(a, b, poly[j], poly[i])) return 0.f;
    // Two segments that do not cross are closest at an end of one of them, so testing the ends is
    // enough. Corner poly[j] is left out because it has its turn as poly[i].
    best = std::min({best, SegmentDistance(poly[i], a, b), SegmentDistance(a, poly[j], poly[i]),
                     SegmentDistance(b, poly[j], poly[i])});
  }
  return best;
}

/// Interiors overlap (touching along an edge or corner does not count).
bool PolygonsOverlap(const std::vector<Vec2>& p, const std::vector<Vec2>& q) {
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    for (size_t k = 0, l = q.size() - 1; k < q.size(); l = k++) {
      Vec2 at;
      if (SegmentsCross(p[j], p[i], q[l], q[k], &at)) {
        // A crossing at a shared vertex is a touch, not an overlap.
        const bool endpoint = glm::length(at - p[i]) < 1e-3f || glm::length(at - p[j]) < 1e-3f ||
                              glm::length(at - q[k]) < 1e-3f || glm::length(at - q[l]) < 1e-3f;
        if (!endpoint) return true;
      }
    }
  // With no proper crossing, one polygon may still lie within the other, or both may coincide. The
  // mean of the corners lies inside a convex shape, so testing it against the other polygon finds
  // these cases. Both polygons need at least one corner, or the division is by zero.
  Vec2 cp(0.f), cq(0.f);
  for (auto v : p) cp += v;
  for (auto v : q) cq += v;
  cp /= static_cast<float>(p.size());
  cq /= static_cast<float>(q.size());
  return Inside(q, cp) || Inside(p, cq);
}

struct Box {
  // The bounds start inverted so that the first corner replaces both.
  Vec2 lo{1e30f}, hi{-1e30f};
  explicit Box(const std::vector<Vec2>& poly) {
    for (auto v : poly) {
      lo = glm::min(lo, v);
      hi = glm::max(hi, v);
    }
  }
  // The boxes are near unless a gap wider than margin separates them on x or z; touching boxes
  // count as near.
  bool Near(const Box& o, float margin) const {
    return lo.x - margin <= o.hi.x && o.lo.x - margin <= hi.x && lo.y - margin <= o.hi.y &&
           o.lo.y - margin <= hi.y;
  }
};

std::string N(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string P(const Vec3& v) {
  std::ostringstream s;
  s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
  return s.str();
}

Vec3 HeadingVector(float yaw) {
  return Vec3(std::sin(yaw * math::kDeg2Rad), 0.f, std::cos(yaw * math::kDeg2Rad));
}

// Keeps only a reference to the layout, which must outlive the object. Run and RunLoop each move
// the message list out, so one object is good for one call.
class Checker {
 public:
  explicit Checker(const CityLayout& c) : c_(c) {}

  std::vector<std::string> Run() {
    Connectivity();
    Districts();
    for (const auto& p : c_.pickups) Kerb("pickups[" + std::to_string(p.id) + "]", p.position, p.edge, &p.facing);
    for (const auto& m : c_.markers) Kerb("markers[" + std::to_string(m.id) + "]", m.position, m.edge, &m.facing);
    for (const auto& d : c_.destinations) Kerb("destinations[" + std::to_string(d.id) + "]", d.position, d.edge, nullptr);
    for (const auto& s : c_.spawns) Spawn(s);
    for (const auto& course : c_.courses)
      for (size_t i = 0; i < course.points.size(); ++i)
        Carriageway("courses[" + std::to_string(course.id) + "].points[" + std::to_string(i) + "]",
                    course.points[i]);
    for (const auto& l : c_.sidewalkLoops) Loop("sidewalkLoops", l, false);
    for (const auto& l : c_.laneLoops) Loop("laneLoops", l, true);
    Buildings();
    Roads();
    return std::move(problems_);
  }

  std::vector<std::string> RunLoop(const WaypointLoop& loop, bool lanes) {
    Loop(lanes ? "laneLoops" : "sidewalkLoops", loop, lanes);
    return std::move(problems_);
  }

 private:
  void Fail(const std::string& s) { problems_.push_back(s); }

  float HalfWidth(const RoadEdge& e) const { return e.width * 0.5f; }

  /// Nearest edge to p in the ground plane: its index, distance and parameter.
  int Nearest(const Vec3& p, float& dist, float& t) const {
    // The strict comparison below keeps the first of equally near edges. Without edges the result
    // is -1 and t stays unset, so callers test the index first.
    int best = -1;
    dist = 1e30f;
    for (const auto& e : c_.edges) {
      float et;
      const float d = DistanceToEdge(c_, e.id, p, &et);
      if (d < dist) {
        dist = d;
        t = et;
        best = e.id;
      }
    }
    return best;
  }

  /// Inside a junction: the paved square where the roads of one node meet.
  bool InJunction(const Vec3& p) const {
    for (const auto& n : c_.nodes) {
      // The radius reaches the outer sidewalk border of the widest road at the node, and the test
      // is a circle. A 10 m road with 3 m sidewalks gives 5 + 3 = 8 m.
      float r = 0.f;
      for (const auto& e : c_.edges)
        if (e.from == n.id || e.to == n.id) r = std::max(r, HalfWidth(e) + e.sidewalk);
      if (glm::length(Flat(p) - Flat(n.position)) <= r) return true;
    }
    return false;
  }

  // Returns the reason a point is unusable, worded to follow "is" in a message, or an empty string
  // when nothing blocks it. Buildings block even on a deck; water does not.
  std::string Blocked(const Vec3& p) const {
    const Vec2 f = Flat(p);
    for (const auto& b : c_.blocks)
      for (size_t i = 0; i < b.buildings.size(); ++i)
        if (Inside(b.buildings[i].footprint, f))
          return "inside building " + std::to_string(i) + " of block " + std::to_string(b.id);
    if (!OnDeck(p))
      for (const auto& w : c_.water)
        if (Inside(w.outline, f)) return "in the water (" + w.name + ")";
    return {};
  }

  /// On a bridge or elevated deck, where water or streets below do not matter.
  bool OnDeck(const Vec3& p) const {
    for (const auto& e : c_.edges)
      if (e.structure != RoadStructure::Ground &&
          DistanceToEdge(c_, e.id, p) <= HalfWidth(e) + e.sidewalk + 0.5f)
        return true;
    return false;
  }

  // Every node must be able to reach every other. That holds exactly when node 0 reaches all nodes
  // and all nodes reach node 0, so two searches suffice: one along the allowed directions and one
  // along the reversed links. If node 1 has only a one-way road from 0, the second search reports
  // it. At least one node is required.
  void Connectivity() {
    const size_t n = c_.nodes.size();
    std::vector<std::vector<int>> out(n), in(n);
    for (const auto& e : c_.edges) {
      out[e.from].push_back(e.to);
      in[e.to].push_back(e.from);
      if (!e.OneWay()) {
        out[e.to].push_back(e.from);
        in[e.from].push_back(e.to);
      }
    }
    auto reach = [&](const std::vector<std::vector<int>>& adj, const char* how) {
      std::vector<char> seen(n, 0);
      std::vector<int> stack{0};
      seen[0] = 1;
      while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        // Marking a node when it is pushed, not when popped, keeps it from entering the stack
        // twice.
        for (int w : adj[v])
          if (!seen[w]) seen[w] = 1, stack.push_back(w);
      }
      for (size_t i = 0; i < n; ++i)
        if (!seen[i]) Fail("nodes[" + std::to_string(i) + "] " + how + " node 0 along the allowed directions");
    };
    reach(out, "cannot be reached from");
    reach(in, "cannot reach");
  }

  void Districts() {
    for (const auto& node : c_.nodes) {
      int count = 0;
      for (const auto& d : c_.districts) count += Inside(d.outline, Flat(node.position)) ? 1 : 0;
      // Zero means a gap between districts, two or more means that outlines overlap.
      if (count != 1)
        Fail("nodes[" + std::to_string(node.id) + "] lies in " + std::to_string(count) +
             " districts, expected exactly one");
    }
  }

  // Allows 0.6 m either way around the expected height. With the road at 2 and above at 0.15, p.y
  // may run from 1.55 to 2.75.
  void Height(const std::string& what, const Vec3& p, int edge, float t, float above) {
    const float road = c_.EdgePoint(edge, t).y;
    if (std::fabs(p.y - (road + above)) > 0.6f)
      Fail(what + " at " + P(p) + " stands at height " + N(p.y) + ", the road there is " + N(road));
  }

  void Kerb(const std::string& what, const Vec3& p, int edge, const float* facing) {
    const RoadEdge& e = c_.edges.at(edge);
    float t;
    const float d = DistanceToEdge(c_, edge, p, &t);
    // A 10 m road with a 3 m sidewalk accepts 5 to 8.5 m from the centre line. Where the sidewalk
    // is narrower than 1 m, 1 m is assumed, so a road without one still accepts 5 to 6.5 m.
    if (d < HalfWidth(e) || d > HalfWidth(e) + std::max(e.sidewalk, 1.f) + 0.5f)
      Fail(what + " at " + P(p) + " is " + N(d) + " from the centre of edge " +
           std::to_string(edge) + ", not on its sidewalk");
    Height(what, p, edge, t, c_.kerbHeight);
    // Destinations pass null because they have no facing. The height difference is dropped before
    // comparing, and 0.7 allows about 45 degrees off the direction to the nearest road point.
    if (facing) {
      const Vec3 toRoad = math::Normalized(c_.EdgePoint(edge, t) - p);
      Vec3 flat(toRoad.x, 0.f, toRoad.z);
      if (glm::dot(HeadingVector(*facing), math::Normalized(flat)) < 0.7f)
        Fail(what + " at " + P(p) + " does not face its road");
    }
    if (auto b = Blocked(p); !b.empty()) Fail(what + " at " + P(p) + " is " + b);
  }

  void Spawn(const SpawnPoint& s) {
    const std::string what = "spawns[" + std::to_string(s.id) + "]";
    const RoadEdge& e = c_.edges.at(s.edge);
    float t;
    const float d = DistanceToEdge(c_, s.edge, s.position, &t);
    if (d > HalfWidth(e)) {
      Fail(what + " at " + P(s.position) + " is off the carriageway of edge " + std::to_string(s.edge));
      // Off the road, the lane tests below would only add follow-on messages.
      return;
    }
    Height(what, s.position, s.edge, t, 0.f);
    const Vec3 dir = c_.EdgeDirection(s.edge);
    // Right of travel with Y up: a direction of +Z gives +X, so a positive side lies where forward
    // traffic keeps.
    const Vec3 right(dir.z, 0.f, -dir.x);
    const float side = glm::dot(s.position - c_.EdgePoint(s.edge, t), right);
    const float along = glm::dot(HeadingVector(s.heading), dir);
    // The heading may differ from the lane by about 25 degrees. On a two-way edge along +Z, a
    // spawn 2.5 m east passes with heading 0 and fails with 180. A spawn exactly on the centre
    // line fails both ways, while a one-way road accepts either side but only forward.
    const bool forward = along > 0.9f && (side > 0.f || e.OneWay());
    const bool backward = along < -0.9f && side < 0.f && !e.OneWay();
    if (!forward && !backward)
      Fail(what + " at " + P(s.position) + " does not head along a lane that runs that way");
    if (auto b = Blocked(s.position); !b.empty()) Fail(what + " is " + b);
  }

  void Carriageway(const std::string& what, const Vec3& p) {
    float d, t;
    const int e = Nearest(p, d, t);
    if (e < 0 || d > HalfWidth(c_.edges[e])) Fail(what + " at " + P(p) + " is not on a road");
  }

  /// On a sidewalk (and on no carriageway), in a park or plaza, or crossing at a junction.
  bool Walkable(const Vec3& p) const {
    bool sidewalk = false, carriageway = false;
    for (const auto& e : c_.edges) {
      const float d = DistanceToEdge(c_, e.id, p);
      // Both limits use the same half metre of slack, so one edge never counts a point as both.
      // For a 10 m road with 3 m sidewalks, the carriageway ends at 4.5 m and the sidewalk runs
      // from there to 8.5 m. Another road's carriageway still overrules the sidewalk.
      carriageway = carriageway || d < HalfWidth(e) - 0.5f;
      sidewalk = sidewalk || (d >= HalfWidth(e) - 0.5f && d <= HalfWidth(e) + e.sidewalk + 0.5f);
    }
    if (sidewalk && !carriageway) return true;
    for (const auto& a : c_.areas)
      if (Inside(a.outline, Flat(p))) return true;
    return InJunction(p);
  }

  /// Drivable along dir: on a carriageway on the side traffic keeps to, or in a junction.
  bool Drivable(const Vec3& p, const Vec3& dir) const {
    float d, t;
    const int ei = Nearest(p, d, t);
    if (ei < 0) return false;
    const RoadEdge& e = c_.edges[ei];
    // Corner paving can lie beyond the nearest road's kerb, so the junction test decides here.
    if (d > HalfWidth(e)) return InJunction(p);
    const Vec3 along = c_.EdgeDirection(ei);
    // Needs dir to be flat and of unit length, as Loop passes it. The sign tells whether travel
    // runs with or against the edge, which selects the side required below.
    const float dot = glm::dot(dir, along);
    if (std::fabs(dot) < 0.7f) return InJunction(p);  // turning: only inside a junction
    const Vec3 right(along.z, 0.f, -along.x);
    const float side = glm::dot(p - c_.EdgePoint(ei, t), right);
    if (dot > 0.f) return e.OneWay() || side > 0.f || InJunction(p);
    return (!e.OneWay() && side < 0.f) || InJunction(p);
  }

  void Loop(const char* kind, const WaypointLoop& l, bool lanes) {
    const std::string what = std::string(kind) + "[" + std::to_string(l.id) + "]";
    if (l.points.size() < 3) {
      Fail(what + " has fewer than three points");
      return;
    }
    if (glm::length(l.points.front() - l.points.back()) < 0.5f)
      Fail(what + " repeats its first point at the end; the last point leads back to the first by itself");
    for (size_t i = 0; i < l.points.size(); ++i) {
      // The modulo makes the last link lead back to the first point, so the closing stretch is
      // tested like the others.
      const Vec3 a = l.points[i], b = l.points[(i + 1) % l.points.size()];
      const float len = glm::length(Flat(b) - Flat(a));
      if (len < 0.5f) {
        Fail(what + " link " + std::to_string(i) + " has no length");
        continue;
      }
      const Vec3 dir = math::Normalized(Vec3(b.x - a.x, 0.f, b.z - a.z));
      // Samples both ends and points between them, always less than 4 m apart. A 7 m link gives 3
      // steps, so four samples 2.33 m apart.
      const int steps = std::max(1, static_cast<int>(len / 2.f));
      for (int s = 0; s <= steps; ++s) {
        const Vec3 p = a + (b - a) * (static_cast<float>(s) / steps);
        const bool ok = lanes ? Drivable(p, dir) : Walkable(p);
        std::string blocked = Blocked(p);
        if (!ok || !blocked.empty()) {
          Fail(what + " link " + std::to_string(i) + " from " + P(a) + " to " + P(b) + " is not " +
               (lanes ? "drivable" : "walkable") + " at " + P(p) + (blocked.empty() ? "" : " (" + blocked + ")"));
          // One message per link is enough; later samples would mostly repeat it.
          break;
        }
      }
    }
  }

  void Buildings() {
    struct Item {
      // Points into the layout's own vectors, which stay unchanged while the checks run.
      const Building* b;
      int block;
      size_t index;
      Box box;
    };
    std::vector<Item> all;
    for (const auto& block : c_.blocks)
      for (size_t i = 0; i < block.buildings.size(); ++i) {
        const Building& b = block.buildings[i];
        const std::string what = "building " + std::to_string(i) + " of block " + std::to_string(block.id);
        all.push_back({&b, block.id, i, Box(b.footprint)});
        // Corners may sit on the block outline, where the inside test can go either way, so 1 cm
        // is tolerated. Passing v twice makes a zero-length segment, which turns the helper into a
        // point-to-polygon distance.
        for (auto v : b.footprint)
          if (!Inside(block.outline, v) && SegmentPolygonDistance(v, v, block.outline) > 0.01f)
            Fail(what + " reaches outside its block");
        for (const auto& e : c_.edges) {
          const Vec2 a = Flat(c_.nodes[e.from].position), z = Flat(c_.nodes[e.to].position);
          // The strict comparison lets a building stand flush with the back of the sidewalk: with
          // a 10 m road and 3 m sidewalks, exactly 8 m from the centre line passes.
          if (SegmentPolygonDistance(a, z, b.footprint) < HalfWidth(e) + e.sidewalk)
            Fail(what + " overlaps edge " + std::to_string(e.id) + " or its sidewalk");
        }
        for (const auto& w : c_.water)
          if (PolygonsOverlap(b.footprint, w.outline)) Fail(what + " stands in the water (" + w.name + ")");
        for (const auto& a : c_.areas)
          if (PolygonsOverlap(b.footprint, a.outline)) Fail(what + " overlaps area " + std::to_string(a.id));
        for (const auto& r : c_.rails)
          for (size_t k = 0; k + 1 < r.points.size(); ++k)
            if (SegmentPolygonDistance(Flat(r.points[k]), Flat(r.points[k + 1]), b.footprint) < r.width * 0.5f)
              Fail(what + " stands in the way of the rail line");
      }
    // Starting j after i compares each pair once, and the cheap box test spares most distant pairs
    // the side-by-side comparison.
    for (size_t i = 0; i < all.size(); ++i)
      for (size_t j = i + 1; j < all.size(); ++j)
        if (all[i].box.Near(all[j].box, 0.f) && PolygonsOverlap(all[i].b->footprint, all[j].b->footprint))
          Fail("building " + std::to_string(all[i].index) + " of block " + std::to_string(all[i].block) +
               " overlaps building " + std::to_string(all[j].index) + " of block " + std::to_string(all[j].block));
  }

  void Roads() {
    for (const auto& e : c_.edges) {
      const Vec2 a = Flat(c_.nodes[e.from].position), b = Flat(c_.nodes[e.to].position);
      if (glm::length(b - a) < 1.f) Fail("edges[" + std::to_string(e.id) + "] has no length");
      if (e.structure == RoadStructure::Ground)
        for (const auto& w : c_.water)
          if (SegmentPolygonDistance(a, b, w.outline) == 0.f)
            Fail("edges[" + std::to_string(e.id) + "] runs through the water (" + w.name + ") without a bridge");
      for (const auto& f : c_.edges) {
        // The id comparison handles each pair once and skips the edge itself. Roads sharing a node
        // are meant to meet there, so they are skipped too.
        if (f.id <= e.id || f.from == e.from || f.from == e.to || f.to == e.from || f.to == e.to) continue;
        const Vec2 c = Flat(c_.nodes[f.from].position), d = Flat(c_.nodes[f.to].position);
        Vec2 at;
        if (!SegmentsCross(a, b, c, d, &at)) continue;
        float te, tf;
        // Called only for the parameter of the crossing on each road, from which both surface
        // heights are read. A deck at 6.5 m over a street at 0 passes; one at 4 m is reported.
        SegmentDistance(at, a, b, &te);
        SegmentDistance(at, c, d, &tf);
        // One passing over the other is fine when there is headroom.
        if (std::fabs(c_.EdgePoint(e.id, te).y - c_.EdgePoint(f.id, tf).y) < 5.f)
          Fail("edges[" + std::to_string(e.id) + "] crosses edges[" + std::to_string(f.id) + "] away from a node");
      }
    }
  }

  const CityLayout& c_;
  std::vector<std::string> problems_;
};

}  // namespace

// Measures in the ground plane, ignoring height, to the centre line between the two nodes. The
// optional t receives the nearest point's position along the edge, 0 at from and 1 at to. An edge
// index out of range throws through at().
float DistanceToEdge(const CityLayout& layout, int edge, const Vec3& p, float* t) {
  const RoadEdge& e = layout.edges.at(edge);
  return SegmentDistance(Flat(p), Flat(layout.nodes.at(e.from).position),
                         Flat(layout.nodes.at(e.to).position), t);
}

std::vector<std::string> CheckCityLayout(const CityLayout& layout) { return Checker(layout).Run(); }

// Applies the same loop test to a single loop, which need not belong to the layout; lanes selects
// driving rules instead of walking rules.
std::vector<std::string> CheckWaypointLoop(const CityLayout& layout, const WaypointLoop& loop,
                                           bool lanes) {
  return Checker(layout).RunLoop(loop, lanes);
}

}  // namespace velmora::city
