#include "platform/app/Settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/object/Log.h"

namespace velmora {
namespace {
nlohmann::json& Data() {
  static nlohmann::json j = nlohmann::json::object();
  return j;
}
constexpr size_t kMaxSettingsBytes = 1u << 20;

bool ReadObject(const std::string& file, nlohmann::json& out, bool required) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    if (required) Log::Error("Settings: missing ", file);
    return false;
  }
  if (size > kMaxSettingsBytes) {
    Log::Error("Settings: ", file, " is too large");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    Log::Error("Settings: ", file, " is not a JSON object; ignored");
    return false;
  }
  out = std::move(j);
  return true;
}
}  // namespace

void Settings::Load(const std::string& resourceRoot, const std::string& dataDir) {
  auto& d = Data();
  d = nlohmann::json::object();
  ReadObject(resourceRoot + "/Settings.json", d, true);
  nlohmann::json over;
  if (!dataDir.empty() && ReadObject(dataDir + "/settings.json", over, false))
    for (auto& [k, v] : over.items()) d[k] = v;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
  auto& d = Data();
  auto it = d.find(key);
  return it != d.end() && it->is_string() ? it->get<std::string>() : fallback;
}
bool Settings::GetBool(const std::string& key, bool fallback) {
  auto& d = Data();
  auto it = d.find(key);
  return it != d.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
int Settings::GetInt(const std::string& key, int fallback) {
  auto& d = Data();
  auto it = d.find(key);
  return it != d.end() && it->is_number_integer() ? it->get<int>() : fallback;
}
double Settings::GetNumber(const std::string& key, double fallback) {
  auto& d = Data();
  auto it = d.find(key);
  return it != d.end() && it->is_number() ? it->get<double>() : fallback;
}
void Settings::Set(const std::string& key, nlohmann::json value) { Data()[key] = std::move(value); }
const nlohmann::json& Settings::All() { return Data(); }
void Settings::Reset() { Data() = nlohmann::json::object(); }

}  // namespace velmora
