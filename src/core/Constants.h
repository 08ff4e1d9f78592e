#pragma once
// The game's fixed tables: read-only, created once before first use, never changed.
#include <array>
#include <string_view>

namespace velmora {

class Constants {
 public:
  Constants() = delete;

  /// Free-roam city scenes, used in turn (CitySceneType Day and Night).
  static constexpr std::array<int, 2> gameSceneIndex = {2, 3};
  /// Coins of the daily reward by day 0 to 6.
  static constexpr std::array<int, 7> dailyReward = {1500, 4000, 7000, 9000, 12000, 15000, 20000};
  /// Coins that unlock a free-roam area; areas 3 to 6 really cost 10.
  static constexpr std::array<int, 7> lvlCost = {0, 10000, 15000, 10, 10, 10, 10};
  /// Experience needed to pass from a player level to the next.
  static constexpr std::array<int, 8> playerLevelsTotal = {400,   1000,  5000,  12000,
                                                           20000, 35000, 50000, 100000};
  /// Level-up bonus by the new player level.
  static constexpr std::array<int, 8> playerLevelUpCoinReward = {1000,  3000,  5000,  8000,
                                                                 12000, 15000, 20000, 25000};
  /// Ride coin bonus by player level, added before the distance factor.
  static constexpr std::array<int, 8> playerLevelsCoinReward = {20,  50,  75,  100,
                                                                140, 200, 250, 300};
  /// Ride experience bonus by player level.
  static constexpr std::array<int, 8> playerLevelExpReward = {30,  75,   250,  500,
                                                              800, 1200, 1500, 2000};
  /// Ride coin bonus by vehicle.
  static constexpr std::array<int, 4> playerVehicleCoinReward = {30, 100, 300, 500};
  /// Ride experience bonus by vehicle.
  static constexpr std::array<int, 4> playerVehicleExpReward = {30, 75, 350, 700};
  /// Index of the last level of each mode (entry 2 is spare).
  static constexpr std::array<int, 3> modeLevel = {10, 10, 10};

  static constexpr std::array<std::string_view, 23> maleNames = {
      "Adrian", "Bruno",  "Carlos", "Daniel", "Elias",  "Felix",  "Gabriel", "Hugo",
      "Ivan",   "Jonas",  "Kevin",  "Leon",   "Marco",  "Nico",   "Oscar",   "Pablo",
      "Rafael", "Samuel", "Tomas",  "Victor", "Walter", "Xavier", "Yusuf"};
  static constexpr std::array<std::string_view, 18> femaleNames = {
      "Alice", "Bianca", "Clara", "Diana", "Elena",  "Fiona", "Grace", "Hannah", "Iris",
      "Julia", "Laura",  "Maya",  "Nora",  "Olivia", "Paula", "Rosa",  "Sofia",  "Vera"};
};

}  // namespace velmora
