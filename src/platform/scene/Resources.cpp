/*
 * Turns resource paths into templates built by code and into JSON for data assets. Builders are
 * registered by path, and the shared template is created on first request, so a modification made
 * through one reference shows in later instances for all holders. JSON comes from an override or
 * from a file under the root; Load then uses CheckRecord and DropChangedKeys to strip unusable
 * keys before it caches the record.
 */
#include "platform/scene/Resources.h"

#include <filesystem>

#include "platform/json/SafeJson.h"
#include "platform/object/World.h"

namespace velmora {
namespace {
struct Registry {
  std::map<std::string, Template::Builder> builders;
  std::map<std::string, TemplateRef> templates;
  std::map<std::string, nlohmann::json> jsonOverrides;
  std::string root;
};
// Created on first use, so templates can be registered even while other files' static objects are
// still being initialised.
Registry& Reg() {
  static Registry r;
  return r;
}
void LogKeptDefaults(const std::string& source, const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  std::string list;
  for (const std::string& k : keys) list += (list.empty() ? "" : ", ") + k;
  Log::Error(source, " is malformed; these keys keep their defaults: ", list);
}
// "Menus/Pause" gives "Pause"; a path without a slash comes back whole.
std::string LastPart(const std::string& path) {
  const auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}
}  // namespace

Template::Template(std::string path, Builder builder)
    : path_(std::move(path)), builder_(std::move(builder)) {}

SceneObject* Template::Build(SceneObject* parent, const Vec3* pos, const Quat* rot) {
  World* w = World::Current();
  if (!w) return nullptr;
  // Hooks wait until the whole hierarchy and its modifications are in place.
  w->BeginConstruction();
  SceneObject* root = parent ? parent->CreateChild(LastPart(path_)) : w->CreateObject(LastPart(path_));
  if (builder_) builder_(*root);
  // Modifications run in the order they were added, after the builder, so they find the complete
  // hierarchy.
  for (auto& m : mods_) m(*root);
  // The pose is applied last and overrides what the builder or a modification set; a null pointer
  // leaves theirs in place. It still falls inside construction, so the waiting hooks find the
  // object where it belongs.
  if (rot) root->SetRotation(*rot);
  if (pos) root->SetPosition(*pos);
  w->EndConstruction();
  return root;
}

SceneObject* Template::Instantiate(const Vec3& position, const Quat& rotation, SceneObject* parent) {
  return Build(parent, &position, &rotation);
}

SceneObject* Template::Instantiate(SceneObject* parent) { return Build(parent, nullptr, nullptr); }

std::map<std::string, Resources::CacheEntry>& Resources::Cache() {
  static std::map<std::string, CacheEntry> cache;
  return cache;
}

void Resources::RegisterTemplate(const std::string& path, Template::Builder builder) {
  auto& r = Reg();
  r.builders[path] = std::move(builder);
  // Forgets the template made from the former builder, along with its modifications; the next
  // LoadTemplate makes a new one. References already handed out keep the old template.
  r.templates.erase(path);
}

bool Resources::HasTemplate(const std::string& path) { return Reg().builders.count(path) > 0; }

TemplateRef Resources::LoadTemplate(const std::string& path) {
  auto& r = Reg();
  if (auto it = r.templates.find(path); it != r.templates.end()) return it->second;
  auto b = r.builders.find(path);
  if (b == r.builders.end()) {
    Log::Error("Resources: no template at '", path, "'");
    return nullptr;
  }
  auto t = std::make_shared<Template>(path, b->second);
  r.templates[path] = t;
  return t;
}

void Resources::SetRoot(const std::string& dir) { Reg().root = dir; }
const std::string& Resources::Root() { return Reg().root; }

void Resources::SetJson(const std::string& path, nlohmann::json value) {
  Reg().jsonOverrides[path] = std::move(value);
  // Without this, Load would keep returning the record converted from the earlier JSON.
  Cache().erase(path);
}

bool Resources::Exists(const std::string& path) {
  auto& r = Reg();
  if (r.jsonOverrides.count(path)) return true;
  std::error_code ec;
  // With an error code passed in, a file system failure yields false instead of an exception.
  return std::filesystem::is_regular_file(r.root + "/" + path + ".json", ec);
}

std::optional<nlohmann::json> Resources::LoadJson(const std::string& path) {
  auto& r = Reg();
  // Overrides win over files and skip the path check below. The caller gets a copy, so the keys
  // Load erases later stay in the stored override.
  if (auto it = r.jsonOverrides.find(path); it != r.jsonOverrides.end()) return it->second;
  if (path.find("..") != std::string::npos) {
    Log::Error("Resources: refused path '", path, "'");
    return std::nullopt;
  }
  const std::string file = r.root + "/" + path + ".json";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Log::Error("Resources: no data asset at '", path, "'");
    return std::nullopt;
  }
  std::string error;
  auto j = ReadJsonFileSafe(file, kMaxJsonBytes, &error);
  if (!j) {
    Log::Error("Resources: data asset '", path, "' cannot be used: ", error);
    return std::nullopt;
  }
  return j;
}

bool Resources::CheckRecord(const std::string& path, nlohmann::json& value,
                            const nlohmann::json& shape) {
  const std::string source = "Resources: data asset '" + path + "'";
  if (!value.is_object()) {
    Log::Error(source, " is malformed: it holds ", value.type_name(), ", not an object");
    return false;
  }
  // An unknown key is a typo or a field that no longer exists: logged, the rest still loads.
  // A bad value would be converted wrongly: logged, and the field keeps its default.
  const JsonShapeReport report = CheckJsonShape(value, shape, source);
  // Erasing a bad key makes it look missing, and a missing key leaves the record's default in
  // place. The asset as a whole is still accepted.
  for (const std::string& key : report.badKeys) value.erase(key);
  LogKeptDefaults(source, report.badKeys);
  return true;
}

// Compares the input with the JSON written back from the converted record. A 3.5 read into an int
// field comes back as 3, so its key is dropped; returning true tells Load to convert again without
// it.
bool Resources::DropChangedKeys(const std::string& path, nlohmann::json& value,
                                const nlohmann::json& back) {
  const auto changed = JsonRoundTripMismatches(value, back, "Resources: data asset '" + path + "'");
  for (const std::string& key : changed) value.erase(key);
  LogKeptDefaults("Resources: data asset '" + path + "'", changed);
  return !changed.empty();
}

// Records still held elsewhere stay alive through their shared pointers, but the next Load of the
// same path creates a separate object.
void Resources::ClearAssetCache() { Cache().clear(); }

// The root folder stays as it was set.
void Resources::ResetAll() {
  auto& r = Reg();
  r.builders.clear();
  r.templates.clear();
  r.jsonOverrides.clear();
  Cache().clear();
}

}  // namespace velmora
