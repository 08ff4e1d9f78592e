#pragma once
// Sits on the root of each level template: where the level's player starts, and the level's
// character and vehicle once they are spawned or switched to.
#include "platform/object/Behaviour.h"

namespace velmora {

class PlayerHandler;

class LevelHandler : public Behaviour {
 public:
  Ref<SceneObject> playerSpawnPoint;
  Ref<PlayerHandler> characterObj;
  Ref<PlayerHandler> vehicleObj;
  /// Authored; nothing reads it.
  Ref<PlayerHandler> heliObj;
};

}  // namespace velmora
