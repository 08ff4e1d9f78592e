#pragma once
// The include rule of the code base: each folder of src/ sits in a layer and includes only
// from its own layer or the layers below it:
//
//   app  ->  demos  ->  content  ->  game areas  ->  platform  ->  system and third-party libraries
//
// Game areas (core, flow, progression, rides, city, cameras, behaviours, services, world,
// missions, menus) may include one another. A platform header whose name ends in "Internal.h"
// is for the platform's own libraries: the code above reads a platform library through its
// public headers only. Above the platform, only the app reaches the libraries the platform
// wraps (SDL, GL, Bullet, curl, stb); the rest goes through the platform.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::tools {

struct LayerViolation {
  std::string file;  // relative to the source root
  int line = 0;
  std::string include;
  std::string reason;
};

/// Checks every source file under root (the src/ folder); violations in file and line order.
std::vector<LayerViolation> CheckLayers(const std::filesystem::path& root);

/// The layer of a path relative to root ("platform/render/Mesh.h"), or -1 for a folder the
/// table does not know (itself reported as a violation).
int LayerOf(const std::string& relativePath);

}  // namespace velmora::tools
