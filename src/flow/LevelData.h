#pragma once
// The authored data of one level of one mode, read from
// resources/Prefabs/LevelsScriptables/<mode>/<n>.json.
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/DataAsset.h"

namespace velmora {

/// In the files the enumerations are their numbers, as in the profile: citySceneType 2 to 5
/// (Day, Night, Autumn, Snow), playerType 0 Character or 1 Vehicle.
class LevelData {
 public:
  CitySceneType citySceneType = CitySceneType::Day;
  PlayerType playerType = PlayerType::Vehicle;
  /// Seconds; kept for the designers, not read by the game.
  float levelTime = 120.f;
  /// Name of the level's music track among the in-game clips (empty: none).
  std::string bgMusic;
  std::vector<std::string> objectives;

  CitySceneType GetCityType() const { return citySceneType; }
  PlayerType GetPlayerType() const { return playerType; }
  float GetLevelTime() const { return levelTime; }
  const std::string& GetBgMusic() const { return bgMusic; }
  const std::vector<std::string>& GetObjectives() const { return objectives; }

  VELMORA_RECORD(LevelData, citySceneType, playerType, levelTime, bgMusic, objectives)
};

/// "CITY_ROAM" or "LEVELS": the folder name of a mode.
const char* ModeName(Mode mode);
/// "Character" or "Vehicle".
const char* PlayerTypeName(PlayerType type);
/// "Prefabs/LevelsScriptables/<mode>/<level>"
std::string LevelDataPath(Mode mode, int level);
/// "Prefabs/Levels/<mode>/<level>"
std::string LevelTemplatePath(Mode mode, int level);
/// "Prefabs/Players/<type>/<index>"
std::string PlayerTemplatePath(PlayerType type, int index);

}  // namespace velmora
