/*
 * Answers placement questions about the city's streets from the layout's edges and destinations,
 * without keeping any state; AlongRoad combines a start's heading with RoadAhead.
 */
#include "content/scenes/CityPlaces.h"

#include <cmath>
#include <limits>

#include "content/city/CityLayoutCheck.h"

namespace velmora::content {

Vec3 HeadingDirection(float heading) {
  const float r = heading * math::kPi / 180.f;
  return {std::sin(r), 0.f, std::cos(r)};
}

namespace {
// Leaves a 1 m margin at each side: an 8 m road counts only within 3 m of its line.
bool OnCarriageway(const city::CityLayout& layout, const Vec3& p) {
  for (size_t e = 0; e < layout.edges.size(); ++e)
    if (city::DistanceToEdge(layout, int(e), p) < layout.edges[e].width * 0.5f - 1.f) return true;
  return false;
}
}  // namespace

// Probes every 2 m and stops at the first miss, so 5 m wanted gives at most 4.
float RoadAhead(const city::CityLayout& layout, const Vec3& p, const Vec3& dir, float wanted) {
  float ok = 0.f;
  for (float d = 2.f; d <= wanted; d += 2.f) {
    if (!OnCarriageway(layout, p + dir * d)) break;
    ok = d;
  }
  return ok;
}

Vec3 AlongRoad(const city::CityLayout& layout, const city::SpawnPoint& from, float wanted) {
  const Vec3 dir = HeadingDirection(from.heading);
  return from.position + dir * RoadAhead(layout, from.position, dir, wanted);
}

// Height is ignored, the first of equals wins, and an empty list gives null.
const city::Destination* DestinationAbout(const city::CityLayout& layout, const Vec3& p, float distance) {
  const city::Destination* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (const auto& dest : layout.destinations) {
    const float d = std::fabs(glm::length(Vec2(dest.position.x - p.x, dest.position.z - p.z)) - distance);
    if (d < bestD) bestD = d, best = &dest;
  }
  return best;
}

}  // namespace velmora::content
