#pragma once
// What the minimap draws of the city: blocks, parks, plazas and water as areas, then the
// roads and the rail line as lines, in the map's palette.
#include "content/city/CityLayout.h"
#include "platform/kits/minimap/Minimap.h"

namespace velmora::city {

/// Fills a minimap with the city's areas and lines.
void DrawCityOnMinimap(Minimap& map, const CityLayout& layout);

/// A simple polygon cut into triangles (ear clipping), for areas that are not convex.
std::vector<std::vector<Vec2>> Triangulate(const std::vector<Vec2>& polygon);

}  // namespace velmora::city
