#pragma once
// Settings: resources/Settings.json overlaid by settings.json in the data folder. An override of
// an authored setting must keep its type (and stay in range), or it is logged and dropped; a
// getter asked for the wrong type or an out-of-range value logs the key once and returns the
// fallback.
#include <cfloat>
#include <climits>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora {

class Settings {
 public:
  /// Reads the authored settings, then the player's overrides key by key.
  static void Load(const std::string& resourceRoot, const std::string& dataDir);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static bool GetBool(const std::string& key, bool fallback = false);
  static int GetInt(const std::string& key, int fallback = 0, int lo = INT_MIN, int hi = INT_MAX);
  static double GetNumber(const std::string& key, double fallback = 0.0, double lo = -DBL_MAX,
                          double hi = DBL_MAX);
  static void Set(const std::string& key, nlohmann::json value);
  static const nlohmann::json& All();
  static void Reset();
};

}  // namespace velmora
