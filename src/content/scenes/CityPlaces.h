#pragma once
// Places on the city's streets that levels and tests stand things on, read from the authored
// layout: along a lane from a free-roam start, a kerb-side stop at about a distance.
#include "content/city/CityLayout.h"
#include "platform/object/Math.h"

namespace velmora::content {

/// Unit ground-plane direction of a heading in degrees about Y (0 is +Z).
Vec3 HeadingDirection(float heading);
/// How far one can go from p along dir (up to `wanted`) and still be on a carriageway.
float RoadAhead(const city::CityLayout& layout, const Vec3& p, const Vec3& dir, float wanted);
/// A point on the road `wanted` metres ahead of a start (less where the road ends sooner).
Vec3 AlongRoad(const city::CityLayout& layout, const city::SpawnPoint& from, float wanted);
/// The kerb-side destination whose straight-line distance from p is closest to `distance`.
const city::Destination* DestinationAbout(const city::CityLayout& layout, const Vec3& p, float distance);

}  // namespace velmora::content
