/*
 * Stores roads as straight edges between nodes, snaps points to the nearest edge or lane, and
 * finds shortest routes that respect the directions in which lanes run. Adding a node or edge
 * marks the arc table stale, and FindRoute has BuildArcs renew it before searching. FindRoute
 * snaps both ends with NearestEdge, runs A* between the snapped points, and returns the nodes
 * passed and the points to draw.
 */
#include "platform/kits/navigation/RoadGraph.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace velmora::nav {

// Signed distance from the road's middle, positive to the right of from -> to. Lane 0 is innermost
// on a two-way road: with 2 + 2 lanes over width 12, forward lanes lie at 1.5 and 4.5, backward
// ones at -1.5 and -4.5.
float LaneOffset(int lanesForward, int lanesBackward, float width, bool forward, int lane) {
  const float w = width / static_cast<float>(std::max(1, lanesForward + lanesBackward));
  // Counted from the left kerb (seen along from -> to): the backward lanes come first.
  if (forward) return -width * 0.5f + (static_cast<float>(lanesBackward + lane) + 0.5f) * w;
  return -width * 0.5f + (static_cast<float>(lanesBackward - lane) - 0.5f) * w;
}

// Degrees clockwise from +Z: +X is 90. Adding 360 before fmod turns -90 into 270.
float HeadingOf(const Vec3& d) { return std::fmod(std::atan2(d.x, d.z) * math::kRad2Deg + 360.f, 360.f); }

int RoadGraph::AddNode(const Vec3& position) {
  nodes_.push_back(position);
  arcsValid_ = false;
  return NodeCount() - 1;
}

// Returns -1 and stores nothing for unknown nodes, a loop onto itself or a missing forward lane.
// One-way roads must therefore be given in their driving direction, and later code can index
// nodes_ by an edge's ends unchecked.
int RoadGraph::AddEdge(const RoadGraphEdge& e) {
  const int n = NodeCount();
  if (e.from < 0 || e.from >= n || e.to < 0 || e.to >= n || e.from == e.to || e.lanesForward < 1 ||
      e.lanesBackward < 0)
    return -1;
  edges_.push_back(e);
  arcsValid_ = false;
  return EdgeCount() - 1;
}

Vec3 RoadGraph::EdgePoint(int edge, float t) const {
  const auto& e = edges_.at(edge);
  return nodes_[e.from] + (nodes_[e.to] - nodes_[e.from]) * t;
}

Vec3 RoadGraph::EdgeDirection(int edge) const {
  const auto& e = edges_.at(edge);
  Vec3 d = nodes_[e.to] - nodes_[e.from];
  d.y = 0.f;
  return math::Normalized(d);
}

float RoadGraph::Length(int edge) const {
  const auto& e = edges_[edge];
  return glm::length(nodes_[e.to] - nodes_[e.from]);
}

// Groups arcs by the node they leave: those of v fill arcStart_[v] up to arcStart_[v + 1]. Counts
// of 2, 0, 1 give starts 0, 2, 2, 3. A road with backward lanes gets a second arc.
void RoadGraph::BuildArcs() const {
  if (arcsValid_) return;
  std::vector<int> count(nodes_.size() + 1, 0);
  for (const auto& e : edges_) {
    count[e.from]++;
    if (e.lanesBackward > 0) count[e.to]++;
  }
  arcStart_.assign(nodes_.size() + 1, 0);
  for (size_t i = 0; i < nodes_.size(); ++i) arcStart_[i + 1] = arcStart_[i] + count[i];
  arcs_.assign(arcStart_.back(), Arc{});
  // Next free slot per node, kept apart so that arcStart_ survives the filling.
  std::vector<int> fill(arcStart_.begin(), arcStart_.end() - 1);
  for (int i = 0; i < EdgeCount(); ++i) {
    const auto& e = edges_[i];
    const float len = Length(i);
    arcs_[fill[e.from]++] = {e.to, i, len};
    if (e.lanesBackward > 0) arcs_[fill[e.to]++] = {e.from, i, len};
  }
  arcsValid_ = true;
}

EdgeSnap RoadGraph::NearestEdge(const Vec3& p) const {
  EdgeSnap best;
  const Vec2 q(p.x, p.z);
  for (int i = 0; i < EdgeCount(); ++i) {
    const auto& e = edges_[i];
    const Vec2 a(nodes_[e.from].x, nodes_[e.from].z), b(nodes_[e.to].x, nodes_[e.to].z);
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.f ? std::clamp(glm::dot(q - a, ab) / len2, 0.f, 1.f) : 0.f;
    const float d = glm::length(q - (a + ab * t));
    // Compared on the ground plane, ignoring height; a tie keeps the edge added first.
    if (d < best.distance) {
      best.edge = i;
      best.t = t;
      best.distance = d;
    }
  }
  if (best) best.point = EdgePoint(best.edge, best.t);
  return best;
}

LanePose RoadGraph::NearestLane(const Vec3& p, const Vec3* preferredForward) const {
  LanePose pose;
  const EdgeSnap snap = NearestEdge(p);
  if (!snap) return pose;
  const auto& e = edges_[snap.edge];
  const Vec3 dir = EdgeDirection(snap.edge);
  const Vec3 right(dir.z, 0.f, -dir.x);
  // Positive when the point is right of the edge. Traffic keeps right, so that side means driving
  // along it, unless the preferred direction overrules this. A one-way road overrules both.
  const float side = glm::dot(p - snap.point, right);
  bool along = side >= 0.f;
  if (preferredForward) along = glm::dot(*preferredForward, dir) >= 0.f;
  if (e.lanesBackward == 0) along = true;
  // The lane of that direction nearest the point.
  const int lanes = along ? e.lanesForward : e.lanesBackward;
  int lane = 0;
  float bestGap = std::numeric_limits<float>::infinity();
  for (int l = 0; l < lanes; ++l) {
    const float gap = std::fabs(LaneOffset(e.lanesForward, e.lanesBackward, e.width, along, l) - side);
    if (gap < bestGap) bestGap = gap, lane = l;
  }
  pose.found = true;
  pose.edge = snap.edge;
  pose.alongEdge = along;
  pose.lane = lane;
  pose.position = snap.point + right * LaneOffset(e.lanesForward, e.lanesBackward, e.width, along, lane);
  pose.forward = along ? dir : -dir;
  pose.heading = HeadingOf(pose.forward);
  return pose;
}

Route RoadGraph::FindRoute(const Vec3& from, const Vec3& to) const {
  Route route;
  const EdgeSnap s = NearestEdge(from), g = NearestEdge(to);
  if (!s || !g) return route;
  BuildArcs();
  const auto& se = edges_[s.edge];
  const auto& ge = edges_[g.edge];
  const float sLen = Length(s.edge), gLen = Length(g.edge);

  // Nodes 0..n-1 are the graph's; the goal is n. Costs are metres along the roads.
  const int n = NodeCount();
  const int goal = n;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<float> cost(n + 1, kInf);
  std::vector<int> prev(n + 1, -1);
  std::vector<char> closed(n + 1, 0);
  using Item = std::pair<float, int>;  // (cost + estimate, node)
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  // The straight line never exceeds the way by road, so the first time the goal is taken from the
  // queue its cost is final. The goal has no entry in nodes_ and needs its own case.
  auto estimate = [&](int v) { return v == goal ? 0.f : glm::length(g.point - nodes_[v]); };
  auto relax = [&](int v, float c, int from) {
    if (c < cost[v]) {
      cost[v] = c;
      prev[v] = from;
      open.push({c + estimate(v), v});
    }
  };
  constexpr int kStart = -2;  // prev of a node reached straight from the start point
  // Along the start's own edge to the goal, when the goal lies ahead in a direction it runs.
  if (s.edge == g.edge) {
    if (g.t >= s.t) relax(goal, (g.t - s.t) * sLen, kStart);
    else if (se.lanesBackward > 0) relax(goal, (s.t - g.t) * sLen, kStart);
  }
  // The start lies within an edge, so the search begins at the ends it may drive to. At t = 0.25
  // of 100 units, that costs 75 to the to-node and 25 back.
  relax(se.to, (1.f - s.t) * sLen, kStart);
  if (se.lanesBackward > 0) relax(se.from, s.t * sLen, kStart);

  while (!open.empty()) {
    const auto [f, v] = open.top();
    open.pop();
    // A node is queued again whenever its cost drops; older entries surface later and are dropped
    // here.
    if (closed[v]) continue;
    closed[v] = 1;
    if (v == goal) break;
    for (int a = arcStart_[v]; a < arcStart_[v + 1]; ++a) relax(arcs_[a].to, cost[v] + arcs_[a].cost, v);
    // Onto the goal's edge: forward from its from-node, backward from its to-node.
    if (v == ge.from) relax(goal, cost[v] + g.t * gLen, v);
    if (v == ge.to && ge.lanesBackward > 0) relax(goal, cost[v] + (1.f - g.t) * gLen, v);
  }
  if (!closed[goal]) return route;

  route.found = true;
  route.length = cost[goal];
  // Walks back from the goal until the negative start mark. The list stays empty when the route
  // never leaves its first edge.
  for (int v = prev[goal]; v >= 0; v = prev[v]) route.nodes.push_back(v);
  std::reverse(route.nodes.begin(), route.nodes.end());
  auto add = [&](const Vec3& p) {
    if (route.points.empty() || glm::length(route.points.back() - p) > 1e-3f) route.points.push_back(p);
  };
  add(s.point);
  for (int v : route.nodes) add(nodes_[v]);
  add(g.point);
  // Start and goal coincide: the point is repeated so a found route still has the two points a
  // line needs.
  if (route.points.size() == 1) route.points.push_back(g.point);
  return route;
}

}  // namespace velmora::nav
