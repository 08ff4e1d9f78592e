#pragma once
// The stored data of one player object (a vehicle or a character), read from
// resources/Prefabs/PlayersScriptables/<Vehicle|Character>/<n>.json: what the vehicle screen
// shows for it.
#include <string>
#include <vector>

#include "platform/scene/DataAsset.h"

namespace velmora {

class PlayerObjData {
 public:
  std::string name;
  /// Unlock price in cash.
  int price = 0;
  /// Name of the list tile's picture among the game's sprites.
  std::string image;
  /// Resource path of the object's template.
  std::string obj;
  /// One value per specification bar, 0 to 1: the bar's fill.
  std::vector<float> specs;
  /// The text of each value, for a screen that prints them.
  std::vector<std::string> specsNumbers;

  VELMORA_RECORD(PlayerObjData, name, price, image, obj, specs, specsNumbers)
};

/// "Prefabs/PlayersScriptables/<type name>/<index>"
inline std::string PlayerObjDataPath(const char* typeName, int index) {
  return std::string("Prefabs/PlayersScriptables/") + typeName + "/" + std::to_string(index);
}

}  // namespace velmora
