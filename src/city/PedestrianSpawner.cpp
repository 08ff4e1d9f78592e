#include "city/PedestrianSpawner.h"

#include <algorithm>

#include "city/Waypoint.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"

namespace velmora {

void PedestrianSpawner::OnTriggerEnter(Collider& other) {
  SceneObject* o = other.sceneObject();
  if (o->tag != "Waypoint") return;
  Waypoint* w = o->GetBehaviour<Waypoint>();
  if (!w) return;
  // Never in view: a waypoint the camera sees waits until a later entry or a replacement.
  if (instantiatePediOnEnter && !w->IsSeen()) w->InitPooled_Pedestrian();
  inTriggerWaypoints.emplace_back(w);
}

void PedestrianSpawner::OnTriggerExit(Collider& other) {
  SceneObject* o = other.sceneObject();
  if (o->tag == "Waypoint") {
    Waypoint* w = o->GetBehaviour<Waypoint>();
    std::erase_if(inTriggerWaypoints, [w](const Ref<Waypoint>& r) { return !r || r.Get() == w; });
  } else if ((o->tag == "Pedestrian" || o->tag == "Traffic") && destroyPediOnExit &&
             afterKillSpawnPedi) {
    Invoke("InstantiatePediOnRandomInTriggerWaypoint", 1.f,
           [this] { InstantiatePediOnRandomInTriggerWaypoint(); });
  }
}

void PedestrianSpawner::InstantiatePediOnRandomInTriggerWaypoint() {
  std::erase_if(inTriggerWaypoints, [](const Ref<Waypoint>& r) { return !r; });
  if (inTriggerWaypoints.empty()) return;
  const int count = int(inTriggerWaypoints.size());
  const int index = count == 1 ? 0 : Random::Range(0, count - 1);
  Waypoint* w = inTriggerWaypoints[size_t(index)].Get();
  if (w && !w->IsSeen()) w->InitPooled_Pedestrian();
}

}  // namespace velmora
