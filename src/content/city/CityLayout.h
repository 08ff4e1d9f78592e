#pragma once
// The authored city as data: the road graph, blocks with buildings, parks, water, the rail
// viaduct and every named point the game reads (pickup kerbs, spawn points, mission markers,
// checkpoint courses, waypoint loops, destinations, districts). One layout serves all four
// city scenes; the variants change the look, never the streets.
//
// Coordinates: world units are metres, Y up, +X east, +Z north. A 2D footprint point is
// (x, z) stored in a Vec2 as (.x, .y). Headings are yaw degrees: 0 faces +Z, 90 faces +X.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/kits/navigation/RoadGraph.h"
#include "platform/object/Math.h"

namespace velmora::city {

inline constexpr int kCityLayoutVersion = 1;
/// Resource path of the one authored layout (resources/City/Layout.json).
inline constexpr const char* kCityLayoutPath = "City/Layout";

enum class RoadKind { Street, Avenue, Ring };
/// Ground roads follow the node heights (ramps included); bridges and elevated decks stand
/// on piers and need a deck, railings and no terrain under them.
enum class RoadStructure { Ground, Bridge, Elevated };
enum class BuildingStyle { Tower, Office, Shop, Apartment, House, Warehouse, Factory };
enum class AreaKind { Park, Plaza };

struct RoadNode {
  int id = 0;
  Vec3 position{0.f};  ///< y is the road surface height here
};

/// A road between two nodes. "Forward" is from -> to. Traffic keeps right: forward lanes lie
/// right of the from -> to direction, backward lanes left of it. A one-way street has no
/// backward lanes.
struct RoadEdge {
  int id = 0;
  int from = 0;
  int to = 0;
  int lanesForward = 1;
  int lanesBackward = 1;
  float width = 10.f;     ///< kerb to kerb
  float sidewalk = 3.f;   ///< sidewalk width on each side (0: none, e.g. a quay or deck)
  RoadKind kind = RoadKind::Street;
  RoadStructure structure = RoadStructure::Ground;
  std::string name;

  bool OneWay() const { return lanesBackward == 0; }
  int Lanes() const { return lanesForward + lanesBackward; }
  float LaneWidth() const { return width / static_cast<float>(Lanes()); }
  /// Signed offset right of the from -> to direction of a lane's centre line.
  /// forward: one of the forward lanes, index 0 nearest the middle of the road.
  float LaneOffset(bool forward, int lane) const;
};

struct Building {
  std::vector<Vec2> footprint;  ///< convex, counter-clockwise seen from above
  float height = 10.f;
  BuildingStyle style = BuildingStyle::Office;
};

struct Block {
  int id = 0;
  std::vector<Vec2> outline;  ///< the lot inside the surrounding sidewalks
  std::vector<Building> buildings;
};

/// A park (grass and trees) or a plaza (paved, walkable).
struct Area {
  int id = 0;
  AreaKind kind = AreaKind::Park;
  std::string name;
  std::vector<Vec2> outline;
  std::vector<Vec2> trees;
};

struct Water {
  std::string name;
  std::vector<Vec2> outline;
  float level = -2.f;  ///< water surface height
};

/// The rail line: a polyline of track centre points (y is the rail height) on a viaduct
/// where y is above the ground.
struct Rail {
  std::string name;
  std::vector<Vec3> points;
  float width = 8.f;
};

/// A passenger stands here on the sidewalk, facing the road edge it belongs to.
struct PickupPoint {
  int id = 0;
  Vec3 position{0.f};
  float facing = 0.f;
  int edge = 0;
};

/// A free-roam start: on a lane centre, heading along the lane.
struct SpawnPoint {
  int id = 0;
  Vec3 position{0.f};
  float heading = 0.f;
  int edge = 0;
};

/// A side-mission marker beside a road; course names the checkpoint course it offers.
struct MissionMarker {
  int id = 0;
  Vec3 position{0.f};
  float facing = 0.f;
  int edge = 0;
  int course = 0;
};

struct CheckpointCourse {
  int id = 0;
  std::string name;
  std::vector<Vec3> points;  ///< in driving order
  float timeToCollect = 10.f;
};

/// A closed waypoint chain: the last point leads back to the first.
struct WaypointLoop {
  int id = 0;
  std::vector<Vec3> points;
};

/// A kerb-side spot a ride can end at.
struct Destination {
  int id = 0;
  std::string name;
  Vec3 position{0.f};
  int edge = 0;
};

/// A named part of the city; district i is free-roam area i.
struct District {
  int id = 0;
  std::string name;
  std::vector<Vec2> outline;
};

struct CityLayout {
  int version = kCityLayoutVersion;
  std::string name;
  Vec2 boundsMin{0.f};
  Vec2 boundsMax{0.f};
  float kerbHeight = 0.15f;  ///< sidewalks stand this far above the road surface

  std::vector<District> districts;
  std::vector<RoadNode> nodes;
  std::vector<RoadEdge> edges;
  std::vector<Block> blocks;
  std::vector<Area> areas;
  std::vector<Water> water;
  std::vector<Rail> rails;
  std::vector<PickupPoint> pickups;
  std::vector<SpawnPoint> spawns;
  std::vector<MissionMarker> markers;
  std::vector<CheckpointCourse> courses;
  std::vector<WaypointLoop> sidewalkLoops;
  std::vector<WaypointLoop> laneLoops;
  std::vector<Destination> destinations;

  /// Road surface point at parameter t (0 at from, 1 at to) of an edge.
  Vec3 EdgePoint(int edge, float t) const;
  /// Unit direction from -> to of an edge, flattened to the ground plane.
  Vec3 EdgeDirection(int edge) const;
  /// Index of the district whose outline holds the point, or -1.
  int DistrictAt(const Vec3& p) const;
  /// Nodes where three or more roads meet.
  int IntersectionCount() const;
};

/// Whether a ground-plane point (x, z) lies inside a polygon (even-odd rule).
bool PolygonContains(const std::vector<Vec2>& polygon, Vec2 p);

/// Reads a layout from parsed JSON. Every problem is appended to errors as
/// "<source>: <key>: <what>", and nothing is returned when there is any.
std::optional<CityLayout> ParseCityLayout(const nlohmann::json& j, const std::string& source,
                                          std::vector<std::string>& errors);

/// The road graph routes, lanes and the minimap use; edge and node indexes are the layout's.
nav::RoadGraph BuildRoadGraph(const CityLayout& layout);

/// The layout at a resource path, or nothing with one error log line per problem.
std::shared_ptr<const CityLayout> LoadCityLayout(const std::string& path = kCityLayoutPath);

const char* ToString(RoadKind v);
const char* ToString(RoadStructure v);
const char* ToString(BuildingStyle v);
const char* ToString(AreaKind v);

}  // namespace velmora::city
