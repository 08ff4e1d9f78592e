#pragma once
// The in-game HUD's layout and the city's shared road graph it and the direction arrow use.
#include <memory>

#include "platform/object/Scene.h"

namespace velmora {
class ArrowPointerHandler;
class Minimap;
namespace nav {
class RoadGraph;
}
}  // namespace velmora

namespace velmora::content {

/// The city layout's road graph, built once (nullptr when the layout is missing).
std::shared_ptr<const nav::RoadGraph> SharedRoadGraph();
/// The 3D direction arrow (switched off until a ride gives it a target), drawing its route
/// on map.
ArrowPointerHandler* BuildDirectionArrow(Scene& scene, Minimap* map);

}  // namespace velmora::content
