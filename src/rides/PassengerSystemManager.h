#pragma once
// The roadside passengers of a city: every child of this object is a pickup point whose first
// child is the passenger standing there. While a ride runs every waiting passenger is hidden;
// when it ends the points fill again at random, never the one the ride went to.
#include "platform/object/Behaviour.h"
#include "platform/scene/Resources.h"

namespace velmora {

class PassengerSystemManager : public Behaviour {
 public:
  /// Designer-set: a fresh passenger for the point a ride started from.
  TemplateRef passengerTemplate;
  /// The running ride's pickup point and destination; absent between rides.
  Ref<SceneObject> curRideStartPoint;
  Ref<SceneObject> curRideEndPoint;
  /// Chances in 10 that a point shows its passenger when the points fill.
  int showChances = 6;

  /// start: the points fill.
  void Start() override;

  void OnRoad_RideAcceptHandling(SceneObject* _startPoint, SceneObject* _destionationPoint);
  void OnRoad_RideCompleteHandling();
  void OnRoad_RideFailHandling();
  /// false hides every point's passenger; true shows each with showChances in 10 (the ride's
  /// end point stays empty).
  void OnRoadPassengerStatus(bool _val);

  /// Passengers standing at their points now (benchmarks, tests).
  int WaitingCount() const;

 private:
  void RideEnded();
};

}  // namespace velmora
