#pragma once
// A passenger's ride data: the base payment of a ride and, once the ride is offered, the final
// payment worked out for the distance, the player level and the vehicle. The passengers'
// descriptions, range and luggage join it with the passengers themselves.
#include "platform/scene/DataAsset.h"

namespace velmora {

class PassengerData {
 public:
  /// Base coins of a ride.
  int reward = 0;
  /// Base experience of a ride.
  int exp = 0;
  /// Written when the ride is offered.
  int finalReward = 0;
  int finalExp = 0;

  VELMORA_RECORD(PassengerData, reward, exp)
};

}  // namespace velmora
