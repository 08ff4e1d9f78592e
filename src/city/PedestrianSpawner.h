#pragma once
// The trigger-volume spawner: a volume moving with its object; a waypoint entering it places an
// agent at once, and an agent leaving it is replaced a second later on a waypoint still inside.
// Waypoints carry no collider: once a physics step the spawner asks the scene's WaypointIndex
// which waypoints its trigger colliders reach (on the layers its own layer meets, the city's
// WaypointSensor layer), and the physics reports the agents that leave it.
#include <vector>

#include "platform/object/Behaviour.h"

namespace velmora {

class PedestrianSystemManager;
class Waypoint;

class PedestrianSpawner : public Behaviour {
 public:
  bool instantiatePediOnEnter = true;
  bool destroyPediOnExit = true;
  bool afterKillSpawnPedi = true;
  Ref<PedestrianSystemManager> pediSystemManager;
  Ref<PedestrianSystemManager> trafficSystemManager;
  std::vector<Ref<Waypoint>> inTriggerWaypoints;

  /// An agent leaving the volume is replaced a second later.
  void OnTriggerExit(Collider& other) override;
  /// Notices the waypoints that came into or went out of the volume since the last step.
  void FixedUpdate() override;

 private:
  void WaypointEntered(Waypoint& w);
  void InstantiatePediOnRandomInTriggerWaypoint();
  std::vector<Waypoint*> found_, inside_;
};

}  // namespace velmora
