/*
 * Shows and hides the passengers at the pickup points around a ride. An accepted ride stores its
 * two ends, puts a hidden replacement at the start point and hides the rest; either ending refills
 * the points.
 */
#include "rides/PassengerSystemManager.h"

#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "rides/PassengerHandler.h"

namespace velmora {

void PassengerSystemManager::Start() { OnRoadPassengerStatus(true); }

void PassengerSystemManager::OnRoad_RideAcceptHandling(SceneObject* _startPoint,
                                                       SceneObject* _destionationPoint) {
  curRideStartPoint = _startPoint;
  curRideEndPoint = _destionationPoint;
  // The point the ride started from gets a new face, shown at a later fill.
  if (_startPoint && passengerTemplate) {
    if (SceneObject* fresh = passengerTemplate->Instantiate(_startPoint)) {
      fresh->SetLocalPosition(Vec3(0.f));
      fresh->SetLocalRotation(math::Identity());
      fresh->SetActive(false);
    }
  }
  OnRoadPassengerStatus(false);
}

void PassengerSystemManager::OnRoad_RideCompleteHandling() { RideEnded(); }
void PassengerSystemManager::OnRoad_RideFailHandling() { RideEnded(); }

void PassengerSystemManager::RideEnded() {
  // Must run before the two points are cleared, because the refill compares each point with
  // curRideEndPoint.
  OnRoadPassengerStatus(true);
  curRideStartPoint = nullptr;
  curRideEndPoint = nullptr;
}

void PassengerSystemManager::OnRoadPassengerStatus(bool _val) {
  SceneObject* end = curRideEndPoint.Get();
  for (const auto& point : sceneObject()->children()) {
    if (point->childCount() == 0) continue;
    SceneObject* passenger = point->GetChild(0);
    if (!_val) {
      passenger->SetActive(false);
      continue;
    }
    // The draw is 0 to 9, so a showChances of 6 lets 0 to 5 through; a failed draw leaves the
    // passenger as they were.
    if (Random::Range(0, 10) >= showChances) continue;
    passenger->SetActive(end ? point.get() != end : true);
  }
}

// Reads the first child's own active flag, so an inactive parent does not lower the result.
int PassengerSystemManager::WaitingCount() const {
  int n = 0;
  for (const auto& point : sceneObject()->children())
    if (point->childCount() > 0 && point->GetChild(0)->activeSelf()) ++n;
  return n;
}

}  // namespace velmora
