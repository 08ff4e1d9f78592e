/*
 * Turns modes, player types and numbers into the resource paths under which level data, level
 * templates and player templates are looked up.
 */
#include "flow/LevelData.h"

namespace velmora {

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::CITY_ROAM: return "CITY_ROAM";
    case Mode::LEVELS: return "LEVELS";
  }
  // Reached by a mode value outside the two named ones, so the path functions still get a string.
  return "UNKNOWN";
}

const char* PlayerTypeName(PlayerType type) {
  return type == PlayerType::Character ? "Character" : "Vehicle";
}

// Level 3 of LEVELS gives "Prefabs/LevelsScriptables/LEVELS/3"; the number goes in as it is, with
// no offset.
std::string LevelDataPath(Mode mode, int level) {
  return std::string("Prefabs/LevelsScriptables/") + ModeName(mode) + "/" + std::to_string(level);
}

std::string LevelTemplatePath(Mode mode, int level) {
  return std::string("Prefabs/Levels/") + ModeName(mode) + "/" + std::to_string(level);
}

std::string PlayerTemplatePath(PlayerType type, int index) {
  return std::string("Prefabs/Players/") + PlayerTypeName(type) + "/" + std::to_string(index);
}

}  // namespace velmora
