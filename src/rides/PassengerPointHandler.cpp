/*
 * Rebuilds the passenger list from the subtree on each call, dropping the earlier entries first.
 */
#include "rides/PassengerPointHandler.h"

#include "rides/PassengerHandler.h"

namespace velmora {

void PassengerPointHandler::GetPassengers() {
  passengers.clear();
  for (PassengerHandler* p : sceneObject()->GetBehavioursInChildren<PassengerHandler>())
    passengers.emplace_back(p);
}

}  // namespace velmora
