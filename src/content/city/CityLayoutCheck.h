#pragma once
// Geometric checks of a parsed layout: what the loader's type checks cannot see. Used by the
// layout test and the layout generator, so a broken city never reaches a player.
#include <string>
#include <vector>

#include "content/city/CityLayout.h"

namespace velmora::city {

/// Every problem found, one readable line each; empty when the layout is sound:
/// - every road node reaches every other along the allowed directions;
/// - pickups, markers and destinations stand on a sidewalk beside their road, spawns and
///   checkpoints on a carriageway (spawns heading along a lane that runs that way);
///   none of them in a building or in water;
/// - every waypoint loop is closed and each of its links (the last back to the first too)
///   is walkable (sidewalk loops) or drivable the right way (lane loops);
/// - buildings overlap no road, sidewalk, rail, water, park, plaza or other building, and stay
///   inside their block; ground roads cross no water and no other road except at a node.
std::vector<std::string> CheckCityLayout(const CityLayout& layout);

/// The loop check alone, for loops made in code: closed, and each link walkable (sidewalk
/// loops) or drivable the right way (lane loops); empty when sound.
std::vector<std::string> CheckWaypointLoop(const CityLayout& layout, const WaypointLoop& loop,
                                           bool lanes);

/// Distance in the ground plane from p to an edge's centre line, and the closest point's
/// parameter t along it (0 at from, 1 at to).
float DistanceToEdge(const CityLayout& layout, int edge, const Vec3& p, float* t = nullptr);

}  // namespace velmora::city
