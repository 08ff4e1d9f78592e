#pragma once
// Routes and lanes on a road graph: nodes where roads meet, edges with lanes per direction.
// The kit knows nothing of the city it serves; the game fills a graph from its own layout.
//
// Traffic keeps right: an edge's forward lanes (from -> to) lie right of that direction, its
// backward lanes left of it. An edge without backward lanes is one-way. Headings are yaw
// degrees: 0 faces +Z, 90 faces +X.
#include <limits>
#include <vector>

#include "platform/object/Math.h"

namespace velmora::nav {

/// Signed offset, right of the from -> to direction, of a lane's centre line. Lane 0 of each
/// direction is the one nearest the middle of the road.
float LaneOffset(int lanesForward, int lanesBackward, float width, bool forward, int lane);

/// Yaw in degrees of a direction in the ground plane.
float HeadingOf(const Vec3& direction);

struct RoadGraphEdge {
  int from = 0;
  int to = 0;
  int lanesForward = 1;
  int lanesBackward = 1;
  float width = 10.f;  ///< kerb to kerb
};

/// The nearest point on any road's centre line.
struct EdgeSnap {
  int edge = -1;
  float t = 0.f;  ///< 0 at from, 1 at to
  Vec3 point{0.f};
  float distance = std::numeric_limits<float>::infinity();  ///< in the ground plane
  explicit operator bool() const { return edge >= 0; }
};

/// A place on a lane centre, facing the way that lane runs.
struct LanePose {
  bool found = false;
  Vec3 position{0.f};
  Vec3 forward{0.f, 0.f, 1.f};
  float heading = 0.f;
  int edge = -1;
  bool alongEdge = true;  ///< true on a forward lane (from -> to)
  int lane = 0;
};

struct Route {
  bool found = false;
  std::vector<Vec3> points;  ///< the start's snap point, the nodes passed, the goal's snap point
  std::vector<int> nodes;    ///< nodes passed, in order
  float length = 0.f;        ///< along the roads
};

class RoadGraph {
 public:
  int AddNode(const Vec3& position);
  /// The edge's index, or -1 (nothing added) when it names a missing node, joins a node to
  /// itself or has no forward lane.
  int AddEdge(const RoadGraphEdge& edge);

  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  int EdgeCount() const { return static_cast<int>(edges_.size()); }
  const Vec3& Node(int i) const { return nodes_.at(i); }
  const RoadGraphEdge& Edge(int i) const { return edges_.at(i); }
  Vec3 EdgePoint(int edge, float t) const;
  /// Unit from -> to direction in the ground plane.
  Vec3 EdgeDirection(int edge) const;

  /// The nearest road to p (ground-plane distance); empty on a graph without edges.
  EdgeSnap NearestEdge(const Vec3& p) const;
  /// The nearest lane to p on the nearest road. With a preferred direction (a car's forward)
  /// the lane running most nearly that way is chosen; otherwise the side of the road p is on
  /// decides, as far as the road's lanes allow.
  LanePose NearestLane(const Vec3& p, const Vec3* preferredForward = nullptr) const;
  /// Shortest way along the roads from the road nearest from to the road nearest to,
  /// driving only the ways lanes run (A* over the nodes).
  Route FindRoute(const Vec3& from, const Vec3& to) const;

 private:
  struct Arc {
    int to;
    int edge;
    float cost;
  };
  void BuildArcs() const;
  float Length(int edge) const;

  std::vector<Vec3> nodes_;
  std::vector<RoadGraphEdge> edges_;
  // Outgoing arcs per node (compressed rows), rebuilt after a change.
  mutable std::vector<int> arcStart_;
  mutable std::vector<Arc> arcs_;
  mutable bool arcsValid_ = false;
};

}  // namespace velmora::nav
