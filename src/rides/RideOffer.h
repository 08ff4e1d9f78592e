#pragma once
// What the pickup popup is given when a ride is offered, and what the completion popup is
// given when it ends: the game manager fills these from the passenger and the fare.
#include <memory>
#include <string>

#include "rides/PassengerData.h"

namespace velmora {

/// The pickup popup's "UpdateMsg".
struct RideOffer {
  std::string name;
  std::string description;
  /// Kilometres (100 units each).
  float distance = 0.f;
  int luggage = 0;
  int reward = 0;
  int exp = 0;
};

/// The completion popup's "UpdateMsg".
struct RideResult {
  int reward = 0;
  int exp = 0;
};

}  // namespace velmora
