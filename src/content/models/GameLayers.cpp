/*
 * Gives physics layers 11, 12 and 13 their names in Layers.
 */
#include "content/models/GameLayers.h"

namespace velmora::content {

void DefineGameLayers() {
  Layers::Define(kPlayerLayer, "Player");
  Layers::Define(kPedestrianLayer, "Pedestrian");
  Layers::Define(kTrafficLayer, "Traffic");
}

}  // namespace velmora::content
