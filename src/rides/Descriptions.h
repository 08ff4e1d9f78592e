#pragma once
#include <string>
#include <vector>

#include "platform/scene/DataAsset.h"

namespace velmora {

/// The lines a passenger may say when a ride is offered
/// (resources/Prefabs/Descriptions/<set>.json).
class Descriptions {
 public:
  std::vector<std::string> description;

  VELMORA_RECORD(Descriptions, description)
};

}  // namespace velmora
