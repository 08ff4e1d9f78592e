#pragma once
// Follows a driver along a route: what is already driven falls away, and leaving the route
// finds a new one from where the driver is. Feeds the minimap's route line and the way ahead.
// The graph is handed in on every call; the tracker keeps no link to it.
#include <vector>

#include "platform/kits/navigation/RoadGraph.h"

namespace velmora::nav {

class RouteTracker {
 public:
  /// Farther than this from the route line, the driver is off it and a new route is found.
  float offRouteDistance = 25.f;

  /// A route from `from` to `goal`; false (and no route) when the roads do not lead there.
  bool SetGoal(const RoadGraph& graph, const Vec3& from, const Vec3& goal);
  /// Follows a route already found (to goal); a route that was not found clears the tracker.
  void Follow(const Route& route, const Vec3& goal);
  void Clear();

  /// Moves the start of the route to the driver's place on it. Returns true when the driver
  /// had left the route and a new one was found (or none could be).
  bool Update(const RoadGraph& graph, const Vec3& position);

  bool active() const { return active_; }
  const Vec3& goal() const { return goal_; }
  /// What is left to drive: the driver's place on the route first, the goal last.
  const std::vector<Vec3>& points() const { return points_; }
  /// Metres left along the route.
  float remaining() const { return remaining_; }
  /// The point the given distance further along the route (the goal when it is nearer).
  Vec3 PointAhead(float metres) const;

 private:
  void Measure();
  bool active_ = false;
  Vec3 goal_{0.f};
  std::vector<Vec3> points_;
  float remaining_ = 0.f;
};

}  // namespace velmora::nav
