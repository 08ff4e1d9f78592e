/*
 * Compares, once per physics step, the waypoints the object's trigger colliders reach now with the
 * list kept from the step before. Waypoints missing from the list are entries and may place an
 * agent; listed ones no longer reached are dropped. A departing agent takes another path: a
 * delayed call draws on the same list, so it works with the waypoints inside at that later moment,
 * not at the time of the exit.
 */
#include "city/PedestrianSpawner.h"

#include <algorithm>

#include "city/Waypoint.h"
#include "city/WaypointIndex.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace velmora {

namespace {
bool Listed(const std::vector<Waypoint*>& list, const Waypoint* w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}
}  // namespace

void PedestrianSpawner::FixedUpdate() {
  SceneObject* self = sceneObject();
  // The waypoint layers the volume's layer meets, as its trigger did with their spheres.
  LayerMask meets = LayerMask::Nothing();
  for (int l = 0; l < 32; ++l)
    if (Physics::LayersCollide(self->layer, l)) meets.value |= 1u << l;
  inside_.clear();
  for (const auto& b : self->behaviours()) {
    const auto* volume = dynamic_cast<const Collider*>(b.get());
    Vec3 centre;
    float reach = 0.f;
    if (!volume || !volume->isTrigger() || !volume->isActiveAndEnabled() ||
        !volume->WorldBoundingSphere(centre, reach))
      continue;
    // The bounding sphere can take in more than the shape itself, so this gives candidates and the
    // closest-point test below decides.
    WaypointIndex::OverlapSphere(centre, reach, meets, found_);
    for (Waypoint* w : found_) {
      const Vec3 p = w->sceneObject()->position();
      const bool reaches =
          glm::length(volume->ClosestPoint(p) - p) <= w->radius + WaypointIndex::kTouch;
      // Colliders of one object may overlap; a waypoint reached by two of them is still kept once.
      if (reaches && !Listed(inside_, w)) inside_.push_back(w);
    }
  }
  // Dropping a leaver here is what makes its return in a later step count as a new entry, which
  // may place an agent again.
  std::erase_if(inTriggerWaypoints,
                [this](const Ref<Waypoint>& r) { return !r || !Listed(inside_, r.Get()); });
  for (Waypoint* w : inside_) {
    const bool known = std::any_of(inTriggerWaypoints.begin(), inTriggerWaypoints.end(),
                                   [w](const Ref<Waypoint>& r) { return r.Get() == w; });
    if (!known) WaypointEntered(*w);
  }
}

void PedestrianSpawner::WaypointEntered(Waypoint& w) {
  if (w.sceneObject()->tag != "Waypoint") return;
  // Never in view: a waypoint the camera sees waits until a later entry or a replacement.
  if (instantiatePediOnEnter && !w.IsSeen()) w.InitPooled_Pedestrian();
  inTriggerWaypoints.emplace_back(&w);
}

void PedestrianSpawner::OnTriggerExit(Collider& other) {
  SceneObject* o = other.sceneObject();
  if ((o->tag == "Pedestrian" || o->tag == "Traffic") && destroyPediOnExit && afterKillSpawnPedi) {
    Invoke("InstantiatePediOnRandomInTriggerWaypoint", 1.f,
           [this] { InstantiatePediOnRandomInTriggerWaypoint(); });
  }
}

void PedestrianSpawner::InstantiatePediOnRandomInTriggerWaypoint() {
  // A waypoint can be destroyed after the last physics step, so dead references go before the
  // count is taken.
  std::erase_if(inTriggerWaypoints, [](const Ref<Waypoint>& r) { return !r; });
  if (inTriggerWaypoints.empty()) return;
  const int count = int(inTriggerWaypoints.size());
  const int index = count == 1 ? 0 : Random::Range(0, count - 1);
  Waypoint* w = inTriggerWaypoints[size_t(index)].Get();
  // There is no second pick: when the chosen waypoint is in view, this replacement is skipped.
  if (w && !w->IsSeen()) w->InitPooled_Pedestrian();
}

}  // namespace velmora
