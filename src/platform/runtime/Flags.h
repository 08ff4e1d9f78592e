#pragma once
// Command-line flags of the velmora executable.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct RuntimeOptions {
  bool headless = false;
  int64_t frames = -1;          // run this many frames, then quit (-1: until quit)
  std::string dataDir;          // empty: the platform's per-user folder
  std::string resourceDir;      // empty: the built-in resources folder
  uint64_t seed = 0;
  bool seedSet = false;
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  std::string demo;             // --demo NAME: a look test instead of the game
  std::vector<std::pair<int64_t, std::string>> screenshots;  // --screenshot-after N:path
  float fixedFrameTime = 0.f;   // --dt S: every frame advances S seconds (0: real time)
  bool uncapped = false;        // --uncapped: no vsync, no frame limiter (benchmarks)
  bool showFrameStats = false;  // --fps: the frame-time overlay from the start (F2 toggles)
  int startScene = -1;          // --scene N: straight into build index N (-1: the normal start)
  int startLevel = -1;          // --level N: straight into level N of the level mode
  bool help = false;
};

/// Parses argv; on a bad flag returns nothing and fills error.
std::optional<RuntimeOptions> ParseFlags(int argc, const char* const* argv, std::string& error);
std::string HelpText();

}  // namespace velmora
