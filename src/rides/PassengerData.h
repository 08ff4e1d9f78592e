#pragma once
// One kind of fare, read from resources/Prefabs/PassengerData/<kind>.json: how far the
// passenger goes, their luggage, how hard the ride is on time and what it pays at its base.
// Many passengers share one asset; the final payment is written for each ride offered with it.
#include <string>

#include "platform/scene/DataAsset.h"

namespace velmora {

/// How early a ride loses its time star: EASY at 10 % of the ride time left, MEDIUM at 20 %,
/// HARD at 30 %.
enum class DifficultyType : int { EASY = 0, MEDIUM = 1, HARD = 2 };

class PassengerData {
 public:
  /// World units around the passenger within which the destination is chosen.
  int maxDestinationDistance = 10;
  /// Upper bound (exclusive) of the luggage weight the offer shows.
  int luggage = 10;
  DifficultyType difficulty = DifficultyType::EASY;
  /// Base coins of a ride.
  int reward = 10;
  /// Base experience of a ride.
  int exp = 10;
  /// Written when the ride is offered.
  int finalReward = 0;
  int finalExp = 0;

  /// Share of the ride time below which the time star is lost (an out-of-range value in a
  /// file counts as EASY).
  float TimeStarShare() const;

  VELMORA_RECORD(PassengerData, maxDestinationDistance, luggage, difficulty, reward, exp)
};

}  // namespace velmora
