/*
 * Keeps the undriven part of a route as a line of points that starts at the driver's place.
 * SetGoal and Follow fill the line, Update shortens it from the front or plans again from the
 * driver's position, and PointAhead walks along it. Follow and Update finish with Measure, so
 * remaining_ stays in step with the points.
 */
#include "platform/kits/navigation/RouteTracker.h"

#include <algorithm>

namespace velmora::nav {

namespace {
float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec2(b.x - a.x, b.z - a.z)); }
}  // namespace

bool RouteTracker::SetGoal(const RoadGraph& graph, const Vec3& from, const Vec3& goal) {
  Follow(graph.FindRoute(from, goal), goal);
  return active_;
}

void RouteTracker::Follow(const Route& route, const Vec3& goal) {
  goal_ = goal;
  active_ = route.found && route.points.size() >= 2;
  points_ = active_ ? route.points : std::vector<Vec3>{};
  Measure();
}

void RouteTracker::Clear() {
  active_ = false;
  points_.clear();
  remaining_ = 0.f;
}

bool RouteTracker::Update(const RoadGraph& graph, const Vec3& position) {
  if (!active_ || points_.size() < 2) return false;
  // The nearest place on the line; of equally near ones the first, so a route that comes
  // back along the same road is not cut short on the way out.
  size_t best = 0;
  float bestDist = 1e30f, bestT = 0.f;
  const Vec2 p(position.x, position.z);
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const Vec2 a(points_[i].x, points_[i].z), b(points_[i + 1].x, points_[i + 1].z);
    const Vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    const float d = glm::length(p - (a + ab * t));
    // A later segment must be nearer by more than 1e-3 to win, so rounding noise cannot pick the
    // return leg over the outward one.
    if (d < bestDist - 1e-3f) {
      best = i, bestDist = d, bestT = t;
    }
  }
  if (bestDist > offRouteDistance) {
    SetGoal(graph, position, goal_);
    return true;
  }
  const Vec3 at = points_[best] + (points_[best + 1] - points_[best]) * bestT;
  points_.erase(points_.begin(), points_.begin() + static_cast<long>(best));
  points_[0] = at;
  if (points_.size() >= 2 && Flat(points_[0], points_[1]) < 1e-3f) points_.erase(points_.begin());
  // At the goal a single point is left; doubling it keeps the two points that the check at the top
  // of Update needs.
  if (points_.size() == 1) points_.push_back(points_[0]);
  Measure();
  return false;
}

Vec3 RouteTracker::PointAhead(float metres) const {
  if (points_.empty()) return goal_;
  float left = std::max(0.f, metres);
  for (size_t i = 0; i + 1 < points_.size(); ++i) {
    const float len = glm::length(points_[i + 1] - points_[i]);
    // With segments of 10 and 20 and 15 asked for, the first uses up 10 and the result lies 5 / 20
    // = 0.25 along the second.
    if (left <= len && len > 0.f) return points_[i] + (points_[i + 1] - points_[i]) * (left / len);
    left -= len;
  }
  return points_.back();
}

void RouteTracker::Measure() {
  remaining_ = 0.f;
  for (size_t i = 0; i + 1 < points_.size(); ++i) remaining_ += glm::length(points_[i + 1] - points_[i]);
}

}  // namespace velmora::nav
