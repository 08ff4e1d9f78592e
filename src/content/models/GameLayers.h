#pragma once
// The game's own physics layers, so rays and overlap spheres can ask for players, pedestrians
// or traffic alone (a pedestrian's obstacle rays, a passenger's search for the taxi).
#include "platform/object/Layers.h"

namespace velmora::content {

inline constexpr int kPlayerLayer = 8;
inline constexpr int kPedestrianLayer = 9;
inline constexpr int kTrafficLayer = 10;

/// Names the layers above ("Player", "Pedestrian", "Traffic"); safe to call again.
void DefineGameLayers();

}  // namespace velmora::content
