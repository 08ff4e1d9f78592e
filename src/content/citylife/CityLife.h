#pragma once
// The city's life as content: waypoint chains from the layout's sidewalk and lane loops, the
// pedestrian and traffic systems with their pools, the spawner on the camera, signal timing
// for the junctions, the ragdolls and health bar of people, and the street's sounds.
#include <memory>
#include <vector>

#include "platform/object/Math.h"
#include "platform/object/Object.h"

namespace velmora {
class PedestrianSystemManager;
class PedestrianSpawnerNew;
class Scene;
class SceneBuild;
class SceneObject;
}  // namespace velmora

namespace velmora::city {
struct CityLayout;
}

namespace velmora::content {

inline constexpr int kPedestrianWaypointLayer = 14;
inline constexpr int kTrafficWaypointLayer = 15;
/// A trigger spawner's volume: it alone meets the waypoints (and the agents it sees leave).
inline constexpr int kWaypointSensorLayer = 16;
inline constexpr const char* kHealthBarPath = "Prefabs/World/HealthBar";
std::string RagdollTemplatePath(int look);

struct CityLifeDef {
  int pedestrians = 40;
  int traffic = 20;
  /// Agents made per scene-build step.
  int agentsPerStep = 10;
  float walkSpeed = 1.4f;
  float driveSpeed = 9.f;
  float pedestrianRange = 60.f;
  float trafficRange = 70.f;
  /// Agents one 3 s attempt may place: as many as the pool has free, so a street the player
  /// races into is peopled again at the next attempt.
  int placementsPerAttempt = 40;
  /// Most room between two nodes of a chain, metres (a car length and a gap for traffic).
  float pedestrianNodeSpacing = 8.f;
  float trafficNodeSpacing = 10.f;
  /// Loops of our own over the lanes the authored loops leave out, so every lane carries
  /// traffic. They hold up at the busiest junction because cars pass oncoming cars and cars
  /// waiting across their way (TrafficSignals::PassesBy); the crossing soak watches it.
  bool deriveLaneLoops = true;
};

/// Names the waypoint layers and keeps agents and waypoints out of each other's collisions
/// (only the queries look at them); safe to call again.
void DefineCityLifeLayers();
/// Registers the ragdolls and the health bar; again is harmless.
void RegisterCityLifeTemplates();

/// Makes a pool member: an instance of a pedestrian look (or traffic model) under pool,
/// inactive, with its agent, health, ragdoll and sounds.
SceneObject* MakePedestrianAgent(SceneObject* pool, int look, const CityLifeDef& def = {});
SceneObject* MakeTrafficAgent(SceneObject* pool, int model, const CityLifeDef& def = {});

/// A chain of waypoints under the manager's object from a closed loop of points. Junction
/// entries (a point whose next point is in the same junction) get the junction's signal when
/// junctions are given (positions of the nodes where three or more roads meet). With a
/// spacing, longer stretches get nodes in between about that far apart (none inside a
/// junction): agents enter the city only at nodes, so more nodes make fuller streets.
void BuildWaypointChain(PedestrianSystemManager& manager, const std::vector<Vec3>& points,
                        bool traffic, const std::vector<Vec3>& junctions = {},
                        float spacing = 0.f);
/// Where the traffic chains give way (WaypointRules::giveWayRadius): a junction entry whose way
/// through turns left gives way to the oncoming half of the road across, from a car's length
/// before its stop line to this side's. Looks at every traffic waypoint of the manager.
void AddGiveWays(PedestrianSystemManager& traffic, const city::CityLayout& layout);
/// Junction centres of a layout.
std::vector<Vec3> Junctions(const city::CityLayout& layout);
/// Walks round the blocks that have no authored sidewalk loop: each lot's outline pushed out
/// to the middle of its pavement, at kerb height. A block whose pavement is missing on a
/// side (the loop would run on a road) gets none.
std::vector<std::vector<Vec3>> PavementLoops(const city::CityLayout& layout, float out = 1.5f);

/// The road graph's directed lanes, numbered edge by edge (an edge's forward lanes, lane 0
/// nearest the middle, then its backward lanes), and which of them some chain drives.
struct LaneCover {
  explicit LaneCover(const city::CityLayout& layout);
  int Count() const { return int(covered.size()); }
  int Lane(int edge, bool forward, int lane) const;
  /// The lane a link from a to b drives along (on its centre line, the way it runs), or -1
  /// for a turn, a link inside a junction or one off every lane.
  int LaneOf(const Vec3& a, const Vec3& b) const;
  /// Marks the lanes a closed chain drives.
  void Add(const std::vector<Vec3>& chain);
  int CoveredCount() const;

  const city::CityLayout& layout;
  std::vector<int> first;     // per edge: number of its first lane
  std::vector<char> covered;  // per lane
};

/// Closed lane loops over the lanes no authored lane loop drives, so that a car comes along
/// every lane of every street: for each lane left out, a walk from its end back to its start
/// by the shortest way the lanes allow (no U-turns where the junction offers another road),
/// taking other left-out lanes where it can. Points lie on lane centres from stop line to
/// stop line, like the authored loops'; with a spacing, the lanes no other loop drives get
/// points in between about that far apart. Turns are taken from and into the lane on their
/// side, changing lanes along the road; left turns at junctions only where no other way
/// leads back (two of them meeting in the middle would hold each other up).
/// Where a derived loop changes lanes: the loop's points from `first` to `last` lead onto the
/// lane through `at` running along `direction` (the point before the slant included, so a car
/// holds in its own lane rather than half across).
struct LaneJoin {
  size_t first = 0, last = 0;
  Vec3 at{0.f}, direction{0.f};
};
std::vector<std::vector<Vec3>> DerivedLaneLoops(
    const city::CityLayout& layout, float spacing = 0.f,
    std::vector<std::vector<LaneJoin>>* joins = nullptr);
/// Marks the waypoints of a chain built from points one node a point (no spacing), starting
/// at node `firstNode` of the manager, where the chain changes lanes
/// (WaypointRules::laneJoinWithin).
void MarkLaneJoins(PedestrianSystemManager& traffic, size_t firstNode,
                   const std::vector<LaneJoin>& joins);
/// Marks every traffic waypoint on a lane that a lane change joins, from a couple of car
/// lengths before the change to past its end (Waypoint::letsIn): the cars there let a
/// changing car ahead of them in. Call once every chain is built.
void MarkLanesJoined(PedestrianSystemManager& traffic);

/// A point driven round a closed loop of points: the taxi's autopilot in soaks and tests.
struct LoopDriver {
  std::vector<Vec3> route;
  size_t leg = 0;
  Vec3 at{0.f};
  explicit LoopDriver(std::vector<Vec3> points);
  /// Moves `metres` on along the loop, round its corners.
  void Advance(float metres);
  /// The loop point being driven to.
  Vec3 Ahead() const { return route.empty() ? at : route[(leg + 1) % route.size()]; }
};

/// The pedestrian and traffic systems of a composed city scene, on its "PedestrianSystem",
/// "TrafficSystem", "PooledObjects" and "PedestrianSpawner" objects: the chains and the
/// spawner first, then the pools a few agents per step.
void AddCityLifeSteps(SceneBuild& build, const CityLifeDef& def = {});

}  // namespace velmora::content
