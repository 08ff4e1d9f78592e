#include "city/PedestrianSpawnerNew.h"

#include "city/Waypoint.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace velmora {

void PedestrianSpawnerNew::WaypointsInRange() {
  found_ = Physics::OverlapSphere(sceneObject()->position(), range, mask,
                                  QueryTriggerInteraction::Collide);
}

bool PedestrianSpawnerNew::Qualifies(const Waypoint& w) const {
  if (!w.IsSeen()) return true;
  return math::Distance(w.sceneObject()->position(), sceneObject()->position()) >
         inCameraFarSpawnRange;
}

SceneObject* PedestrianSpawnerNew::SpawnPedestrian() {
  WaypointsInRange();
  candidates_.clear();
  for (Collider* c : found_)
    if (Waypoint* w = c->sceneObject()->GetBehaviour<Waypoint>())
      if (Qualifies(*w)) candidates_.push_back(w);
  if (candidates_.empty()) return nullptr;
  return candidates_[size_t(Random::Range(0, int(candidates_.size())))]->InitPooled_Pedestrian();
}

int PedestrianSpawnerNew::SpawnAllPedestrian(PedestrianSystemManager* _manager) {
  (void)_manager;  // each waypoint places from its own manager's pool
  WaypointsInRange();
  int placed = 0;
  for (Collider* c : found_)
    if (Waypoint* w = c->sceneObject()->GetBehaviour<Waypoint>())
      if (!fillSkipsSeen || Qualifies(*w)) placed += w->InitPooled_Pedestrian() ? 1 : 0;
  return placed;
}

}  // namespace velmora
