#pragma once
// What the taxi's car controller tells the rides: each physics step its speed goes through the
// stop test (one report per stop below 5 km/h; moving off above 5 km/h hides the respawn
// button), and every collision reaches the ride's penalty before the kit's crash handling.
// Sits on every player vehicle beside its CarController and PlayerHandler.
#include "platform/object/Behaviour.h"

namespace velmora {

class PlayerHandler;
struct Collision;

class VehicleRideHooks : public Behaviour {
 public:
  /// Taken from the same object on every activation; without one nothing is reported.
  Ref<PlayerHandler> playerHandler;
  /// From a reported stop until the vehicle moves above 5 km/h again.
  bool carStopped = false;

  /// activation: takes the player handler and listens to the car controller.
  void OnEnable() override;
  void OnDisable() override;

  /// The stop test, with the speed just computed (km/h).
  void StopTest(float _speed);
  void ForwardCollision(const Collision& collision);
};

}  // namespace velmora
