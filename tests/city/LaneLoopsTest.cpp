// Traffic on every street: the lane loops the city derives cover every lane of the road graph
// that the authored loops leave out, every link of them is drivable, and the traffic chains of
// a composed city scene drive them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "city/PedestrianSystemManager.h"
#include "city/TrafficSignals.h"
#include "city/Waypoint.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLayoutCheck.h"
#include "content/citylife/CityLife.h"
#include "core/Toolbox.h"
#include "flow/FlowFixture.h"
#include "platform/object/SceneObject.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"

namespace velmora {
namespace {

std::string LaneName(const city::CityLayout& layout, const content::LaneCover& cover, int lane) {
  for (size_t e = 0; e < layout.edges.size(); ++e) {
    const auto& edge = layout.edges[e];
    for (int k = 0; k < edge.lanesForward + edge.lanesBackward; ++k)
      if (cover.first[e] + k == lane)
        return "road " + std::to_string(edge.id) + " (" + edge.name + ") " +
               (k < edge.lanesForward ? "forward lane " + std::to_string(k)
                                      : "backward lane " + std::to_string(k - edge.lanesForward));
  }
  return "lane " + std::to_string(lane);
}

void ExpectEveryLaneCovered(const city::CityLayout& layout, const content::LaneCover& cover) {
  for (int lane = 0; lane < cover.Count(); ++lane)
    EXPECT_TRUE(cover.covered[size_t(lane)]) << "no traffic on " << LaneName(layout, cover, lane);
}

TEST(LaneLoopsTest, TheDerivedLoopsDriveEveryLaneTheAuthoredOnesLeaveOutAndEveryLinkIsDrivable) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  content::LaneCover authored(*layout);
  for (const auto& loop : layout->laneLoops) authored.Add(loop.points);
  // The gap this closes: the authored loops alone leave lanes without a car.
  EXPECT_LT(authored.CoveredCount(), authored.Count());

  const auto derived =
      content::DerivedLaneLoops(*layout, content::CityLifeDef{}.trafficNodeSpacing);
  ASSERT_FALSE(derived.empty());
  content::LaneCover all = authored;
  for (const auto& loop : derived) all.Add(loop);
  ExpectEveryLaneCovered(*layout, all);
  for (size_t i = 0; i < derived.size(); ++i) {
    city::WaypointLoop loop{int(i), derived[i]};
    for (const auto& problem : city::CheckWaypointLoop(*layout, loop, true))
      ADD_FAILURE() << "derived " << problem;
  }
  // Along a road (lane changes too) the nodes stand at most a node spacing apart, the last
  // before a stop line a little more: a car queued anywhere still reaches one every few car
  // lengths, so a long wait is a wait at the light, not a stretch without nodes.
  const float spacing = content::CityLifeDef{}.trafficNodeSpacing;
  const std::vector<Vec3> junctions = content::Junctions(*layout);
  auto nearJunction = [&](const Vec3& p) {
    for (const Vec3& c : junctions)
      if (std::hypot(p.x - c.x, p.z - c.z) < 14.f) return true;
    return false;
  };
  for (const auto& loop : derived)
    for (size_t k = 0; k < loop.size(); ++k) {
      const Vec3 a = loop[k], b = loop[(k + 1) % loop.size()];
      if (nearJunction(a) || nearJunction(b)) continue;
      EXPECT_LE(std::hypot(b.x - a.x, b.z - a.z), spacing + 8.f)
          << "from " << a.x << ", " << a.z << " to " << b.x << ", " << b.z;
    }
}

// Every lane change of the derived loops is told to the cars that make it: each stretch off
// every lane away from the junctions lies within a change, and each change starts on another
// lane and ends on the middle of the lane it names, heading along it.
TEST(LaneLoopsTest, EveryLaneChangeOfTheDerivedLoopsNamesTheLaneItJoins) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  std::vector<std::vector<content::LaneJoin>> joins;
  const auto derived =
      content::DerivedLaneLoops(*layout, content::CityLifeDef{}.trafficNodeSpacing, &joins);
  ASSERT_EQ(joins.size(), derived.size());
  const content::LaneCover cover(*layout);
  // Links through a junction or round a dead end are off every lane too.
  auto nearNode = [&](const Vec3& p) {
    for (const auto& n : layout->nodes)
      if (std::hypot(p.x - n.position.x, p.z - n.position.z) < 14.f) return true;
    return false;
  };
  int changes = 0;
  for (size_t l = 0; l < derived.size(); ++l) {
    const auto& loop = derived[l];
    for (const content::LaneJoin& j : joins[l]) {
      ASSERT_LT(j.first, j.last);
      ASSERT_LT(j.last, loop.size());
      ++changes;
      auto beside = [&](const Vec3& p) {
        return (p.x - j.at.x) * j.direction.z - (p.z - j.at.z) * j.direction.x;
      };
      const Vec3 a = loop[j.first], b = loop[j.last];
      EXPECT_GT(std::fabs(beside(a)), 2.f)
          << "a change from " << a.x << ", " << a.z << " starts in the lane it joins";
      EXPECT_LT(std::fabs(beside(b)), 0.2f)
          << "a change to " << b.x << ", " << b.z << " ends off the lane it names";
      const Vec3 ab = glm::normalize(Vec3(b.x - a.x, 0.f, b.z - a.z));
      // Forward along it (a short road's changes are steep, never across it).
      EXPECT_GT(glm::dot(ab, j.direction), 0.7f) << "at " << a.x << ", " << a.z;
    }
    for (size_t k = 0; k < loop.size(); ++k) {
      const Vec3 a = loop[k], b = loop[(k + 1) % loop.size()];
      if (cover.LaneOf(a, b) >= 0 || nearNode((a + b) * 0.5f)) continue;
      const bool told = std::any_of(joins[l].begin(), joins[l].end(),
                                    [&](const auto& j) { return j.first <= k && k < j.last; });
      EXPECT_TRUE(told) << "the lane change from " << a.x << ", " << a.z << " to " << b.x << ", "
                        << b.z << " is not marked";
    }
  }
  EXPECT_GT(changes, 20);
}

// The lane check itself: a loop round a block on the right-hand lanes passes, the same loop
// driven the wrong way (on the left of the road) and a loop cutting across a block fail.
TEST(LaneLoopsTest, TheLinkCheckTellsADrivableLoopFromOneAgainstTheTraffic) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  ASSERT_FALSE(layout->laneLoops.empty());
  city::WaypointLoop good = layout->laneLoops[0];
  EXPECT_TRUE(city::CheckWaypointLoop(*layout, good, true).empty());
  city::WaypointLoop reversed = good;
  std::reverse(reversed.points.begin(), reversed.points.end());
  EXPECT_FALSE(city::CheckWaypointLoop(*layout, reversed, true).empty());
  city::WaypointLoop shortcut = good;
  shortcut.points = {good.points[0], good.points[good.points.size() / 2], good.points[1]};
  EXPECT_FALSE(city::CheckWaypointLoop(*layout, shortcut, true).empty());
}

class LaneLoopsSceneTest : public test::FlowFixture {};

// Every lane has traffic, and every link that enters a junction starts at a node that holds
// its cars for the junction's signal (the approach's group), so no stream drives into a red;
// no node inside a junction holds a car there.
TEST_F(LaneLoopsSceneTest, TheCityScenesTrafficChainsStopForEveryJunctionsSignal) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  GameplayScript* game = Toolbox::GameplayScript();
  ASSERT_NE(game, nullptr);
  auto* cars = game->trafficSystem->GetBehaviour<PedestrianSystemManager>();
  ASSERT_NE(cars, nullptr);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  // The paved square of each junction: as far out as the lanes stop short of it.
  struct Square {
    Vec3 centre;
    float radius;
  };
  std::vector<Square> squares;
  for (const Vec3& c : content::Junctions(*layout)) {
    float r = 0.f;
    for (const auto& e : layout->edges) {
      const Vec3 a = layout->nodes[size_t(e.from)].position,
                 b = layout->nodes[size_t(e.to)].position;
      if (glm::length(a - c) < 0.1f || glm::length(b - c) < 0.1f)
        r = std::max(r, e.width * 0.5f + 1.f);
    }
    squares.push_back({c, r});
  }
  int crossings = 0;
  // Every chain, followed from each node not yet seen round to where it closes.
  std::set<const Waypoint*> seen;
  for (auto& o : cars->waypointObjects) {
    const Waypoint* w = o.Get() ? o->GetBehaviour<Waypoint>() : nullptr;
    if (!w || seen.count(w)) continue;
    for (const Waypoint* at = w; at && !seen.count(at); at = at->nextWaypoint.Get()) {
      seen.insert(at);
      const Waypoint* to = at->nextWaypoint.Get();
      if (!to) continue;
      const Vec3 a = at->sceneObject()->position(), b = to->sceneObject()->position();
      const Vec3 mid = (a + b) * 0.5f;
      for (const Square& sq : squares) {
        if (std::hypot(mid.x - sq.centre.x, mid.z - sq.centre.z) > sq.radius) continue;
        // Inside already: a car there went in on green and clears the junction.
        if (std::hypot(a.x - sq.centre.x, a.z - sq.centre.z) <= sq.radius) {
          EXPECT_LT(at->signalGroup, 0) << "a car could be held inside the junction at "
                                        << sq.centre.x << ", " << sq.centre.z;
          continue;
        }
        ++crossings;
        EXPECT_EQ(at->signalGroup, TrafficSignals::GroupOf(sq.centre.x - a.x, sq.centre.z - a.z))
            << "the link from " << a.x << ", " << a.z << " into the junction at " << sq.centre.x
            << ", " << sq.centre.z << " does not stop for its signal";
      }
    }
  }
  EXPECT_GT(crossings, 20);
}

// Every entry whose way through the junction turns left gives way to the oncoming half of the
// road across: a stretch left of its own approach's line that reaches past the junction's
// middle to the far side; nothing else gives way.
TEST_F(LaneLoopsSceneTest, LeftTurnsGiveWayToTheOncomingLanes) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  GameplayScript* game = Toolbox::GameplayScript();
  ASSERT_NE(game, nullptr);
  auto* cars = game->trafficSystem->GetBehaviour<PedestrianSystemManager>();
  ASSERT_NE(cars, nullptr);
  std::map<const Waypoint*, const Waypoint*> prevOf;
  for (auto& o : cars->waypointObjects)
    if (const Waypoint* w = o->GetBehaviour<Waypoint>(); w && w->nextWaypoint.Get())
      prevOf[w->nextWaypoint.Get()] = w;
  int lefts = 0;
  for (auto& o : cars->waypointObjects) {
    const Waypoint* w = o->GetBehaviour<Waypoint>();
    if (!w || !prevOf.count(w) || !w->nextWaypoint.Get()) continue;
    const Vec3 p = w->sceneObject()->position();
    const Vec3 in = glm::normalize(p - prevOf[w]->sceneObject()->position());
    const Vec3 out = glm::normalize(w->nextWaypoint->sceneObject()->position() - p);
    const bool left = w->signalGroup >= 0 && in.z * out.x - in.x * out.z < -0.3f;
    const WaypointRules& rules = w->rules();
    if (!(rules.giveWayRadius > 0.f)) continue;
    EXPECT_TRUE(left) << "a node at " << p.x << ", " << p.z << " gives way but turns no left";
    if (!left) continue;
    ++lefts;
    const Vec3 leftOf{-in.z, 0.f, in.x};
    for (const Vec3& end : {rules.giveWayFrom, rules.giveWayTo})
      EXPECT_GT(glm::dot(end - p, leftOf), 1.f)
          << "the stretch lies left of the approach at " << p.x << ", " << p.z;
    EXPECT_GT(glm::dot(rules.giveWayTo - p, in), 20.f) << "it reaches across the junction";
    EXPECT_LT(glm::dot(rules.giveWayFrom - p, in), 3.f) << "it starts at this side";
  }
  EXPECT_GT(lefts, 5);
}

}  // namespace
}  // namespace velmora
