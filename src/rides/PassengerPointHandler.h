#pragma once
// A pickup point that can list the passengers standing in it (for authored events).
#include <vector>

#include "platform/object/Behaviour.h"

namespace velmora {

class PassengerHandler;

class PassengerPointHandler : public Behaviour {
 public:
  Ref<SceneObject> passengerPickedPoint;
  std::vector<Ref<PassengerHandler>> passengers;

  /// The list becomes the active passengers found in this point's subtree.
  void GetPassengers();
};

}  // namespace velmora
