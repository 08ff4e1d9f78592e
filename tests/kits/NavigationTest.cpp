/*
 * Checks route finding, lane snapping and route following on small road graphs whose answers can
 * be worked out by hand, plus seeded random ones compared with an independent search. Most route
 * tests build a 4 x 4 block grid and turn chosen streets one-way. Points are first snapped to the
 * nearest edge, and a route then joins the two snapped points along the directions the lanes
 * allow. The tracker tests keep such a route up to date while a position moves along it and then
 * leaves it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/kits/navigation/RoadGraph.h"
#include "platform/kits/navigation/RouteTracker.h"

namespace velmora::nav {
namespace {

// A 4 x 4 grid of nodes 100 m apart: node i + 4 j at (100 i, 0, 100 j).
RoadGraph Grid(const std::vector<std::pair<int, int>>& oneWay = {}) {
  RoadGraph g;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) g.AddNode(Vec3(100.f * i, 0.f, 100.f * j));
  auto add = [&](int a, int b) {
    RoadGraphEdge e{a, b};
    // A pair matches the street in either order, and its own order becomes the driving direction:
    // one forward lane, none back, 8 wide. If a street is listed twice the later pair wins, which
    // the random test can cause. A pair that joins no neighbouring nodes changes nothing.
    for (auto [f, t] : oneWay)
      if ((f == a && t == b) || (f == b && t == a)) e = {f, t, 1, 0, 8.f};
    g.AddEdge(e);
  };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) add(i + 4 * j, i + 1 + 4 * j);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) add(i + 4 * j, i + 4 * (j + 1));
  return g;
}

TEST(RoadGraph, RefusesEdgesItCannotDrive) {
  RoadGraph g;
  g.AddNode(Vec3(0.f));
  g.AddNode(Vec3(10.f, 0.f, 0.f));
  EXPECT_EQ(g.AddEdge({0, 2}), -1);
  EXPECT_EQ(g.AddEdge({-1, 1}), -1);
  EXPECT_EQ(g.AddEdge({1, 1}), -1);
  // An edge needs at least one forward lane; a street driven only backwards has to be added with
  // its ends swapped. The exhaustive search below relies on this when it treats each edge as
  // drivable from its first node to its second.
  EXPECT_EQ(g.AddEdge({0, 1, 0, 1}), -1);
  // Refused edges use up no index, so the first accepted one is still 0.
  EXPECT_EQ(g.AddEdge({0, 1}), 0);
  EXPECT_EQ(g.EdgeCount(), 1);
}

TEST(RoadGraph, NothingToFindOnAnEmptyGraph) {
  RoadGraph g;
  EXPECT_FALSE(g.NearestEdge(Vec3(0.f)));
  EXPECT_FALSE(g.NearestLane(Vec3(0.f)).found);
  EXPECT_FALSE(g.FindRoute(Vec3(0.f), Vec3(1.f)).found);
}

// An empty node list means the nodes are not compared, as for the trip across the grid, where many
// routes tie at 600. Length counts only the road part: (50, 0, 30) snaps to z = 0 and (50, 0, 290)
// to z = 300, giving 50 + 300 + 50 = 400 without the 30 and 10 off the road.
struct RouteCase {
  const char* name;
  std::vector<std::pair<int, int>> oneWay;
  Vec3 from, to;
  bool found;
  float length;
  std::vector<int> nodes;
};

TEST(RoadGraph, FindsTheShortestWayTheLanesAllow) {
  const std::vector<RouteCase> cases = {
      {"along one road", {}, {20, 0, 3}, {80, 0, -2}, true, 60, {}},
      {"back along a two-way road", {}, {80, 0, 0}, {20, 0, 0}, true, 60, {}},
      {"ahead on a one-way road", {{0, 1}}, {20, 0, 0}, {80, 0, 0}, true, 60, {}},
      // Behind on a one-way road: on to node 1, round the block 1-5-4-0, then along again.
      {"behind on a one-way road", {{0, 1}}, {80, 0, 0}, {20, 0, 0}, true, 20 + 300 + 20, {1, 5, 4, 0}},
      {"across the grid", {}, {0, 0, 0}, {300, 0, 300}, true, 600, {}},
      // Both one-way roads lead into node 1: the goal half-way down 5 -> 1 is reached from 5.
      {"one-way streets force a detour", {{2, 1}, {5, 1}}, {150, 0, 0}, {100, 0, 50}, true,
       50 + 300 + 50, {1, 0, 4, 5}},
      {"points off the road snap to the nearest one", {}, {50, 0, 30}, {50, 0, 290}, true, 400, {}},
  };
  for (const auto& c : cases) {
    const RoadGraph g = Grid(c.oneWay);
    const Route r = g.FindRoute(c.from, c.to);
    ASSERT_EQ(r.found, c.found) << c.name;
    EXPECT_NEAR(r.length, c.length, 0.01f) << c.name;
    if (!c.nodes.empty()) {
      EXPECT_EQ(r.nodes, c.nodes) << c.name;
    }
    // The line starts and ends on the roads and its length is the route's.
    float len = 0.f;
    for (size_t i = 1; i < r.points.size(); ++i) len += glm::length(r.points[i] - r.points[i - 1]);
    EXPECT_NEAR(len, r.length, 0.01f) << c.name;
    EXPECT_NEAR(glm::length(r.points.front() - g.NearestEdge(c.from).point), 0.f, 1e-3f) << c.name;
    EXPECT_NEAR(glm::length(r.points.back() - g.NearestEdge(c.to).point), 0.f, 1e-3f) << c.name;
  }
}

TEST(RoadGraph, NoRouteIntoAPartOfTheCityTheLanesLeadOutOf) {
  // Every road at node 0 leads away from it.
  const RoadGraph g = Grid({{0, 1}, {0, 4}});
  EXPECT_FALSE(g.FindRoute(Vec3(300, 0, 300), Vec3(0, 0, 0)).found);
  EXPECT_TRUE(g.FindRoute(Vec3(0, 0, 0), Vec3(300, 0, 300)).found);
  RoadGraph islands = Grid();
  // The two new nodes form a road of their own. The goal snaps to it without trouble, so the
  // failure comes from the search and not from the snap.
  const int a = islands.AddNode(Vec3(1000, 0, 0)), b = islands.AddNode(Vec3(1100, 0, 0));
  islands.AddEdge({a, b});
  EXPECT_FALSE(islands.FindRoute(Vec3(0, 0, 0), Vec3(1050, 0, 0)).found);
}

TEST(RoadGraph, RouteLengthsMatchAnExhaustiveSearch) {
  // Random one-way streets on the grid; every route against the best of all node-to-node
  // distances (Floyd-Warshall) joined to the start and goal points.
  std::mt19937 rng(7);
  // The fixed seed repeats the same streets and queries on each run, so a reported round and query
  // can be reproduced.
  for (int round = 0; round < 20; ++round) {
    std::vector<std::pair<int, int>> oneWay;
    for (int k = 0; k < 5; ++k) {
      const int a = static_cast<int>(rng() % 16);
      // Picks a neighbour that exists: east unless the node is in the last column, otherwise
      // north, or south from the top row. Node 15, for example, always pairs with 11.
      const int b = (a % 4 < 3 && rng() % 2) ? a + 1 : (a < 12 ? a + 4 : a - 4);
      oneWay.push_back(rng() % 2 ? std::pair{a, b} : std::pair{b, a});
    }
    const RoadGraph g = Grid(oneWay);
    const int n = g.NodeCount();
    std::vector<float> d(n * n, INFINITY);
    for (int i = 0; i < n; ++i) d[i * n + i] = 0.f;
    for (int e = 0; e < g.EdgeCount(); ++e) {
      const auto& ed = g.Edge(e);
      const float len = glm::length(g.Node(ed.to) - g.Node(ed.from));
      d[ed.from * n + ed.to] = len;
      // Without a backward lane the reverse entry stays infinite, which is what makes the street
      // one-way in the table.
      if (ed.lanesBackward) d[ed.to * n + ed.from] = len;
    }
    // The intermediate node k has to be the outermost loop, or some paths would be joined before
    // their parts are final. Infinite entries add up to infinity, so unreachable pairs need no
    // special case.
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) d[i * n + j] = std::min(d[i * n + j], d[i * n + k] + d[k * n + j]);
    std::uniform_real_distribution<float> u(-20.f, 320.f);
    for (int q = 0; q < 30; ++q) {
      const Vec3 from(u(rng), 0, u(rng)), to(u(rng), 0, u(rng));
      // The snap fraction t runs from 0 at the edge's first node to 1 at its second. Points up to
      // 20 m outside the grid are included, so snaps to the very end of a road occur too.
      const EdgeSnap s = g.NearestEdge(from), t = g.NearestEdge(to);
      const auto& se = g.Edge(s.edge);
      const auto& te = g.Edge(t.edge);
      const float sl = glm::length(g.Node(se.to) - g.Node(se.from));
      const float tl = glm::length(g.Node(te.to) - g.Node(te.from));
      float best = INFINITY;
      // Leave the start edge by either end it may be driven to, reach the goal edge by either
      // end it may be driven from.
      std::vector<std::pair<int, float>> outs{{se.to, (1 - s.t) * sl}}, ins{{te.from, t.t * tl}};
      if (se.lanesBackward) outs.push_back({se.from, s.t * sl});
      if (te.lanesBackward) ins.push_back({te.to, (1 - t.t) * tl});
      for (auto [o, oc] : outs)
        for (auto [i, ic] : ins) best = std::min(best, oc + d[o * n + i] + ic);
      // On a shared edge the direct drive counts only if the goal lies ahead or the street is
      // two-way. On a 100 m one-way street from t = 0.8 to 0.2 it is left out, and the loops above
      // give 20 + 300 + 20 = 340 round the block.
      if (s.edge == t.edge && (t.t >= s.t || se.lanesBackward)) best = std::min(best, std::fabs(t.t - s.t) * sl);
      const Route r = g.FindRoute(from, to);
      // The best distance stays infinite when no combination connects, so this compares
      // reachability as well as length.
      ASSERT_EQ(r.found, std::isfinite(best)) << "round " << round << " query " << q;
      if (r.found) {
        EXPECT_NEAR(r.length, best, 0.05f) << "round " << round << " query " << q;
      }
    }
  }
}

// Lanes are numbered from the left as seen by their own traffic, so on a two-way road lane 0 lies
// next to the centre line. The road width is shared equally: 14 over four lanes is 3.5 each, with
// centres 1.75 and 5.25 from the middle. A one-way road 8 wide has its two lanes at 2 either side.
// A preferred direction outweighs the nearer lane, but is ignored where no lane runs that way.
struct LaneCase {
  const char* name;
  RoadGraphEdge edge;
  Vec3 at;
  bool hasPreferred;
  Vec3 preferred;
  bool along;
  int lane;
  Vec3 position;
  float heading;
};

TEST(RoadGraph, NearestLaneKeepsRightAndFacesTheWayTheLaneRuns) {
  // One road from (0,0,0) east to (100,0,0): forward lanes are south of its centre line.
  const std::vector<LaneCase> cases = {
      {"south side of a two-way road", {0, 1, 1, 1, 10}, {50, 0, -4}, false, {}, true, 0, {50, 0, -2.5f}, 90},
      {"north side of a two-way road", {0, 1, 1, 1, 10}, {50, 0, 1}, false, {}, false, 0, {50, 0, 2.5f}, 270},
      {"a car facing west on the south side", {0, 1, 1, 1, 10}, {50, 0, -3}, true, {-1, 0, 0}, false, 0, {50, 0, 2.5f}, 270},
      {"either side of a one-way road", {0, 1, 2, 0, 8}, {50, 0, 3}, true, {-1, 0, 0}, true, 0, {50, 0, 2}, 90},
      {"outer lane of an avenue", {0, 1, 2, 2, 14}, {50, 0, -6}, false, {}, true, 1, {50, 0, -5.25f}, 90},
      {"inner lane of an avenue", {0, 1, 2, 2, 14}, {50, 0, 1}, false, {}, false, 0, {50, 0, 1.75f}, 270},
      {"past the end of the road", {0, 1, 1, 1, 10}, {130, 0, -2}, false, {}, true, 0, {100, 0, -2.5f}, 90},
  };
  for (const auto& c : cases) {
    RoadGraph g;
    g.AddNode(Vec3(0.f));
    g.AddNode(Vec3(100.f, 0.f, 0.f));
    ASSERT_EQ(g.AddEdge(c.edge), 0) << c.name;
    const LanePose p = g.NearestLane(c.at, c.hasPreferred ? &c.preferred : nullptr);
    ASSERT_TRUE(p.found) << c.name;
    EXPECT_EQ(p.alongEdge, c.along) << c.name;
    EXPECT_EQ(p.lane, c.lane) << c.name;
    EXPECT_NEAR(glm::length(p.position - c.position), 0.f, 1e-3f) << c.name;
    EXPECT_NEAR(p.heading, c.heading, 1e-3f) << c.name;
    // Heading 0 is +z and 90 is +x, hence sine for x and cosine for z.
    EXPECT_NEAR(glm::length(p.forward - Vec3(std::sin(c.heading * math::kDeg2Rad), 0, std::cos(c.heading * math::kDeg2Rad))), 0.f, 1e-4f);
  }
}

TEST(RoadGraph, NearestLaneFollowsTheSlopeOfARamp) {
  RoadGraph g;
  g.AddNode(Vec3(0.f));
  g.AddNode(Vec3(0.f, 4.f, 40.f));
  g.AddEdge({0, 1});
  const LanePose p = g.NearestLane(Vec3(3, 10, 20));
  // The snap works in the ground plane: z = 20 of 40 is half-way, so the height is 2. Projecting
  // in three dimensions would let the query's height of 10 pull the point up the ramp, to about
  // 2.08.
  EXPECT_NEAR(p.position.y, 2.f, 1e-4f);
  EXPECT_NEAR(p.position.x, 2.5f, 1e-4f);
}

TEST(RouteTracker, DrivenPartFallsAwayAndLeavingTheRouteFindsANewOne) {
  const RoadGraph g = Grid();
  RouteTracker t;
  ASSERT_TRUE(t.SetGoal(g, Vec3(0, 0, 0), Vec3(300, 0, 200)));
  EXPECT_NEAR(t.remaining(), 500.f, 0.01f);
  struct Step {
    const char* name;
    Vec3 at;
    bool rerouted;
    float remaining;
  };
  // The route runs east along z = 0 and then north, or north and then east: drive whichever
  // it took by following its own line.
  const Vec3 corner = t.points()[1];
  // Either first leg gives a unit vector along x or z, so swapping its x and z, as the steps do,
  // gives the sideways direction.
  const Vec3 dir = math::Normalized(corner - t.points()[0]);
  const Step steps[] = {
      {"a little way along", dir * 40.f + Vec3(1.5f, 0, 1.5f) * Vec3(dir.z, 0, dir.x), false, 460.f},
      {"standing still", dir * 40.f, false, 460.f},
      {"further along", dir * 90.f, false, 410.f},
      // 60 m off to the side, back at the start's corner of the block: a new route from there.
      {"off the route", Vec3(dir.z, 0, dir.x) * 60.f, true, 0.f},
  };
  // The steps share one tracker and must run in this order, since progress carries over from one
  // to the next.
  for (const auto& s : steps) {
    EXPECT_EQ(t.Update(g, s.at), s.rerouted) << s.name;
    ASSERT_TRUE(t.active()) << s.name;
    if (!s.rerouted) {
      EXPECT_NEAR(t.remaining(), s.remaining, 0.5f) << s.name;
    } else {
      // The table's 0 is not used for this step. Both possible first legs lead to the same length:
      // from 60 m up the other road, 440 remain.
      const Route fresh = g.FindRoute(s.at, Vec3(300, 0, 200));
      EXPECT_NEAR(t.remaining(), fresh.length, 0.01f) << s.name;
    }
    EXPECT_NEAR(glm::length(t.points().back() - g.NearestEdge(Vec3(300, 0, 200)).point), 0.f, 1e-3f) << s.name;
  }
  // The way ahead: along the line, then the goal itself.
  const Vec3 ahead = t.PointAhead(10.f);
  EXPECT_NEAR(glm::length(ahead - t.points()[0]), 10.f, 0.01f);
  // A distance beyond the end of the route is held at its last point.
  EXPECT_NEAR(glm::length(t.PointAhead(1e4f) - t.points().back()), 0.f, 1e-4f);
}

TEST(RouteTracker, AGoalTheRoadsDoNotReachLeavesNoRoute) {
  const RoadGraph g = Grid({{0, 1}, {0, 4}});  // node 0 can be left, never reached
  RouteTracker t;
  EXPECT_FALSE(t.SetGoal(g, Vec3(300, 0, 300), Vec3(0, 0, 0)));
  EXPECT_FALSE(t.active());
  EXPECT_TRUE(t.points().empty());
  EXPECT_FALSE(t.Update(g, Vec3(100, 0, 100)));
}

}  // namespace
}  // namespace velmora::nav
