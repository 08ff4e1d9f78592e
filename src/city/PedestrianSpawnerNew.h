#pragma once
// The spawner that travels with the active camera: it looks around itself for waypoints of one
// kind (its mask) that the camera does not see, or sees only far away, and has one of them
// place an agent. Its position is also where agents measure their distance to the player.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"

namespace velmora {

class Collider;
class PedestrianSystemManager;
class Waypoint;

class PedestrianSpawnerNew : public Behaviour {
 public:
  float range = 40.f;
  /// A seen waypoint qualifies only beyond this distance.
  float inCameraFarSpawnRange = 40.f;
  LayerMask mask = LayerMask::Nothing();
  /// The start-up fill skips waypoints in view too, so nothing appears before the player's eyes.
  bool fillSkipsSeen = true;

  /// One placement attempt on one qualifying waypoint, picked at random; the agent or nullptr.
  SceneObject* SpawnPedestrian();
  /// The start-up fill: every waypoint in range tries once. Returns how many were placed.
  int SpawnAllPedestrian(PedestrianSystemManager* _manager);
  /// Whether a waypoint in range may be used now.
  bool Qualifies(const Waypoint& w) const;

 private:
  void WaypointsInRange();
  std::vector<Collider*> found_;
  std::vector<Waypoint*> candidates_;
};

}  // namespace velmora
