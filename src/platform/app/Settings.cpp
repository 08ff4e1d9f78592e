/*
 * Holds one in-memory JSON object of settings and answers typed reads from it. Load rebuilds it
 * from the authored file and then lays the player's file over it, checking each override against
 * the authored value. The getters look a key up, stay silent and return the fallback when it is
 * absent, and report an unusable value through ReportOnce. Load, Set and Reset also clear the
 * matching report marks, so new data can be reported afresh.
 */
#include "platform/app/Settings.h"

#include <cfloat>
#include <climits>
#include <set>

#include "platform/json/SafeJson.h"
#include "platform/object/Log.h"

namespace velmora {
namespace {
nlohmann::json& Data() {
  static nlohmann::json j = nlohmann::json::object();
  return j;
}
// Keys already reported by a getter, so a per-frame read logs its bad value once.
std::set<std::string>& Reported() {
  static std::set<std::string> keys;
  return keys;
}
constexpr size_t kMaxSettingsBytes = 1u << 20;

// Leaves out untouched on failure, so the caller keeps what it had. The optional file's silence
// depends on ": missing" appearing in the reader's error text; changing that wording would make
// each absent file log an error.
bool ReadObject(const std::string& file, nlohmann::json& out, bool required) {
  std::string error;
  auto j = ReadJsonFileSafe(file, kMaxSettingsBytes, &error);
  if (!j) {
    // A player's missing override file is the normal case; anything else is worth a line.
    if (required || error.find(": missing") == std::string::npos)
      Log::Error("Settings: ", error, "; ignored");
    return false;
  }
  if (!j->is_object()) {
    Log::Error("Settings: ", file, " is not a JSON object; ignored");
    return false;
  }
  out = std::move(*j);
  return true;
}

// The mark is per key, not per wanted type: once a key is reported, a bad read of it as another
// type is silent too. Values over 40 characters are cut to 37 plus "...", again 40.
void ReportOnce(const std::string& key, const nlohmann::json& v, const char* wanted) {
  if (!Reported().insert(key).second) return;
  std::string shown = v.dump();
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  Log::Error("Settings: key '", key, "' holds ", shown, ", not ", wanted, "; using the default");
}
}  // namespace

void Settings::Load(const std::string& resourceRoot, const std::string& dataDir) {
  auto& d = Data();
  d = nlohmann::json::object();
  Reported().clear();
  // The result is ignored on purpose of order: if this read fails, d stays an empty object, and
  // the overrides below are still loaded, each as an unknown key.
  ReadObject(resourceRoot + "/Settings.json", d, true);
  nlohmann::json over;
  if (dataDir.empty() || !ReadObject(dataDir + "/settings.json", over, false)) return;
  const std::string source = "Settings: " + dataDir + "/settings.json";
  for (auto& [k, v] : over.items()) {
    auto authored = d.find(k);
    if (authored == d.end()) {
      // Not an authored setting: kept for whoever asks for it, but a typo is worth a line.
      Log::Warning(source, ": key '", k, "' is not a known setting");
      d[k] = v;
      continue;
    }
    // An override must have the authored setting's type and ranges, or it is dropped.
    const auto report = CheckJsonShape(nlohmann::json{{k, v}}, nlohmann::json{{k, *authored}}, source);
    if (report.badValues + report.unknownKeys == 0) d[k] = v;
  }
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
  auto& d = Data();
  auto it = d.find(key);
  if (it == d.end()) return fallback;
  if (!it->is_string()) {
    ReportOnce(key, *it, "a string");
    return fallback;
  }
  return it->get<std::string>();
}
bool Settings::GetBool(const std::string& key, bool fallback) {
  auto& d = Data();
  auto it = d.find(key);
  if (it == d.end()) return fallback;
  if (!it->is_boolean()) {
    ReportOnce(key, *it, "true or false");
    return fallback;
  }
  return it->get<bool>();
}
// The narrowing cast at the end relies on JsonAsInteger accepting only values from lo to hi, which
// are ints themselves.
int Settings::GetInt(const std::string& key, int fallback, int lo, int hi) {
  auto& d = Data();
  auto it = d.find(key);
  if (it == d.end()) return fallback;
  int64_t v = 0;
  if (!JsonAsInteger(*it, lo, hi, v)) {
    ReportOnce(key, *it, ("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
    return fallback;
  }
  return int(v);
}
double Settings::GetNumber(const std::string& key, double fallback, double lo, double hi) {
  auto& d = Data();
  auto it = d.find(key);
  if (it == d.end()) return fallback;
  double v = 0;
  if (!JsonAsNumber(*it, lo, hi, v)) {
    ReportOnce(key, *it, "a finite number in range");
    return fallback;
  }
  return v;
}
// Changes memory only and applies no shape check; a value of the wrong type surfaces when a getter
// reads it.
void Settings::Set(const std::string& key, nlohmann::json value) {
  Reported().erase(key);
  Data()[key] = std::move(value);
}
// Refers to the live object, so later Load, Set and Reset calls show through it.
const nlohmann::json& Settings::All() { return Data(); }
void Settings::Reset() {
  Data() = nlohmann::json::object();
  Reported().clear();
}

}  // namespace velmora
