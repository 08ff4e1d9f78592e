#pragma once
// The trigger-volume spawner: a volume moving with its object; a waypoint entering it places an
// agent at once, and an agent leaving it is replaced a second later on a waypoint still inside.
// Its volume goes on the layer the city's waypoints meet (content's WaypointSensor layer).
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

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  void InstantiatePediOnRandomInTriggerWaypoint();
};

}  // namespace velmora
