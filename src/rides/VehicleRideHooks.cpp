/*
 * Links the car controller's speed and collision events to the ride logic while this component is
 * enabled. Subscriptions are made in OnEnable and dropped by owner in OnDisable, so enabling again
 * does not stack handlers. carStopped turns the stream of speeds into single stop and move-off
 * events.
 */
#include "rides/VehicleRideHooks.h"

#include "core/Toolbox.h"
#include "platform/kits/vehicle/CarController.h"
#include "rides/HUDListner.h"
#include "rides/PlayerHandler.h"

namespace velmora {

void VehicleRideHooks::OnEnable() {
  playerHandler = GetBehaviour<PlayerHandler>();
  if (CarController* car = GetBehaviour<CarController>()) {
    car->onSpeedUpdate.Add(this, &VehicleRideHooks::StopTest);
    car->onCollision.Add(this, &VehicleRideHooks::ForwardCollision);
  }
}

void VehicleRideHooks::OnDisable() {
  if (CarController* car = GetBehaviour<CarController>()) {
    car->onSpeedUpdate.RemoveOwner(this);
    car->onCollision.RemoveOwner(this);
  }
}

void VehicleRideHooks::StopTest(float _speed) {
  // Exactly 5 changes nothing either way, so one stop is reported once.
  if (!carStopped && _speed < PlayerHandler::kStopSpeed) {
    carStopped = true;
    // The flag is set even without a handler, so that stop is not reported later.
    if (PlayerHandler* p = playerHandler.Get()) p->OnStopHandling();
  } else if (carStopped && _speed > PlayerHandler::kStopSpeed) {
    carStopped = false;
    if (HUDListner* hud = Toolbox::HUDListner()) hud->RespawnBtnStatus(false);
  }
}

void VehicleRideHooks::ForwardCollision(const Collision& collision) {
  // Passes the collision on unchanged; without a player handler it is dropped.
  if (PlayerHandler* p = playerHandler.Get()) p->RideCollisionPaneltyHandling(collision);
}

}  // namespace velmora
