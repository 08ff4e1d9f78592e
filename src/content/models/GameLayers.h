#pragma once
// The game's own physics layers (the rides' passenger, destination and side-mission layers
// are 8 to 10), so rays and overlap spheres can ask for players, pedestrians
// or traffic alone (a pedestrian's obstacle rays, a passenger's search for the taxi).
#include "platform/object/Layers.h"

namespace velmora::content {

inline constexpr int kPlayerLayer = 11;
inline constexpr int kPedestrianLayer = 12;
inline constexpr int kTrafficLayer = 13;

/// Names the layers above ("Player", "Pedestrian", "Traffic"); safe to call again.
void DefineGameLayers();

}  // namespace velmora::content
