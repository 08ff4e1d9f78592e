#pragma once
// The player profile: every value that outlives a run. A plain record: apart from Cash, reading
// or writing has no side effect and nothing reaches the file before a save point.
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/scene/DataAsset.h"
#include "platform/time/Clock.h"

namespace velmora {

// Time stamps in the authored profile: {"year": 2024, "month": 5, ...}; missing keys keep the
// minimum time stamp's fields.
void to_json(nlohmann::json& j, const DateTime& t);
void from_json(const nlohmann::json& j, DateTime& t);

/// The per-mode share of the profile: unlock flags and stars of the levels of one mode.
class GameMode {
 public:
  std::string name;
  std::vector<bool> levelUnlocked;
  std::vector<int> levelStars;

  std::vector<bool>& LevelUnlocked() { return levelUnlocked; }
  const std::vector<bool>& LevelUnlocked() const { return levelUnlocked; }
  std::vector<int>& LevelStars() { return levelStars; }
  const std::vector<int>& LevelStars() const { return levelStars; }

  /// The index before the first locked level; the last index when every level is unlocked;
  /// -1 when level 0 is locked or there are no levels.
  int GetLastUnlockedLevel() const;

  bool operator==(const GameMode&) const = default;
  VELMORA_RECORD(GameMode, name, levelUnlocked, levelStars)
};

// A plain read/write property Name() / SetName(v) over a field.
#define VELMORA_PREFS_PROPERTY(Type, Name, field) \
  Type Name() const {                             \
    return field;                                 \
  }                                               \
  void Set##Name(Type value) {                    \
    field = value;                                \
  }

class Prefs {
 public:
  /// 0001-01-01 00:00:00, a Monday: a daily reward stamped with it is due at once.
  static DateTime MinTimeStamp();

  // Fields in stored order.
  float gameAudio = 0.5f;
  float gameMusic = 0.5f;
  bool gameVibration = true;
  int cash = 0;
  int experience = 0;
  int playerLevel = 0;
  int highScore = 0;
  int difficulty = 0;
  int lastPlayedScene = 0;
  int lastPlayedBGAudio = 0;
  int analytic_RidesIndex = 0;
  int analytic_RidesStarted = 0;
  int analytic_RidesCompleted = 0;
  int analytic_RidesFailed = 0;
  int analytic_SideMissionStarted = 0;
  int analytic_SideMissionComplete = 0;
  int analytic_SideMissionFailed = 0;
  int analytic_PeopleInjured = 0;
  int dailyRewardDay = 0;
  PlayerType lastSelectedPlayerObjType = PlayerType::Character;
  Mode lastSelectedMode = Mode::CITY_ROAM;
  int lastSelectedLevel = 0;
  int lastSelectedPlayerObjVal = 0;
  bool socialLoggedIn = false;
  bool firstRun = true;
  bool tutorialShowed = false;
  bool appRated = false;
  float vehicleSpawnPointPositionX = 0.f;
  float vehicleSpawnPointPositionY = 0.f;
  float vehicleSpawnPointPositionZ = 0.f;
  float vehicleSpawnPointRotationX = 0.f;
  float vehicleSpawnPointRotationY = 0.f;
  float vehicleSpawnPointRotationZ = 0.f;
  std::vector<velmora::GameMode> gameMode;
  std::vector<bool> playerObjectBought;
  std::vector<bool> sideMissionCompleted;
  DateTime lastDailyRewardTime = MinTimeStamp();

  /// The player's coins. Writing saves the whole profile at once through the registry's DB,
  /// because coins are what a player minds losing most.
  int Cash() const { return cash; }
  void SetCash(int value);

  VELMORA_PREFS_PROPERTY(bool, FirstRun, firstRun)
  VELMORA_PREFS_PROPERTY(bool, TutorialShowed, tutorialShowed)
  VELMORA_PREFS_PROPERTY(bool, AppRated, appRated)
  VELMORA_PREFS_PROPERTY(Mode, LastSelectedMode, lastSelectedMode)
  VELMORA_PREFS_PROPERTY(int, LastSelectedLevel, lastSelectedLevel)
  VELMORA_PREFS_PROPERTY(int, DailyRewardDay, dailyRewardDay)
  VELMORA_PREFS_PROPERTY(DateTime, LastDailyRewardTime, lastDailyRewardTime)
  VELMORA_PREFS_PROPERTY(PlayerType, LastSelectedPlayerObjType, lastSelectedPlayerObjType)
  VELMORA_PREFS_PROPERTY(int, LastSelectedPlayerObjVal, lastSelectedPlayerObjVal)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointPositionX, vehicleSpawnPointPositionX)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointPositionY, vehicleSpawnPointPositionY)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointPositionZ, vehicleSpawnPointPositionZ)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointRotationX, vehicleSpawnPointRotationX)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointRotationY, vehicleSpawnPointRotationY)
  VELMORA_PREFS_PROPERTY(float, VehicleSpawnPointRotationZ, vehicleSpawnPointRotationZ)
  VELMORA_PREFS_PROPERTY(bool, GameVibration, gameVibration)
  VELMORA_PREFS_PROPERTY(float, GameAudio, gameAudio)
  VELMORA_PREFS_PROPERTY(float, GameMusic, gameMusic)
  VELMORA_PREFS_PROPERTY(int, Experience, experience)
  VELMORA_PREFS_PROPERTY(int, PlayerLevel, playerLevel)
  VELMORA_PREFS_PROPERTY(int, LastPlayedScene, lastPlayedScene)
  VELMORA_PREFS_PROPERTY(int, LastPlayedBGAudio, lastPlayedBGAudio)
  VELMORA_PREFS_PROPERTY(int, Analytic_RidesIndex, analytic_RidesIndex)
  VELMORA_PREFS_PROPERTY(int, Analytic_RidesStarted, analytic_RidesStarted)
  VELMORA_PREFS_PROPERTY(int, Analytic_RidesCompleted, analytic_RidesCompleted)
  VELMORA_PREFS_PROPERTY(int, Analytic_RidesFailed, analytic_RidesFailed)
  VELMORA_PREFS_PROPERTY(int, Analytic_SideMissionStarted, analytic_SideMissionStarted)
  VELMORA_PREFS_PROPERTY(int, Analytic_SideMissionComplete, analytic_SideMissionComplete)
  VELMORA_PREFS_PROPERTY(int, Analytic_SideMissionFailed, analytic_SideMissionFailed)
  VELMORA_PREFS_PROPERTY(int, Analytic_PeopleInjured, analytic_PeopleInjured)

  std::vector<velmora::GameMode>& GameMode() { return gameMode; }
  const std::vector<velmora::GameMode>& GameMode() const { return gameMode; }
  void SetGameMode(std::vector<velmora::GameMode> modes) { gameMode = std::move(modes); }
  /// No setters: callers write the flags in place.
  std::vector<bool>& PlayerObjectBought() { return playerObjectBought; }
  std::vector<bool>& SideMissionCompleted() { return sideMissionCompleted; }

  bool operator==(const Prefs&) const = default;

  VELMORA_RECORD(Prefs, gameAudio, gameMusic, gameVibration, cash, experience, playerLevel,
                 highScore, difficulty, lastPlayedScene, lastPlayedBGAudio, analytic_RidesIndex,
                 analytic_RidesStarted, analytic_RidesCompleted, analytic_RidesFailed,
                 analytic_SideMissionStarted, analytic_SideMissionComplete,
                 analytic_SideMissionFailed, analytic_PeopleInjured, dailyRewardDay,
                 lastSelectedPlayerObjType, lastSelectedMode, lastSelectedLevel,
                 lastSelectedPlayerObjVal, socialLoggedIn, firstRun, tutorialShowed, appRated,
                 vehicleSpawnPointPositionX, vehicleSpawnPointPositionY, vehicleSpawnPointPositionZ,
                 vehicleSpawnPointRotationX, vehicleSpawnPointRotationY, vehicleSpawnPointRotationZ,
                 gameMode, playerObjectBought, sideMissionCompleted, lastDailyRewardTime)
};

#undef VELMORA_PREFS_PROPERTY

}  // namespace velmora
