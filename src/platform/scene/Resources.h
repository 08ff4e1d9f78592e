#pragma once
// Templates and data assets by resource path ("Menus/Pause", "Prefabs/LevelsScriptables/LEVELS/3").
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object/Log.h"
#include "platform/object/Math.h"
#include "platform/object/SceneObject.h"

namespace velmora {

/// A stored object hierarchy: a builder plus the modifications made to it since.
class Template {
 public:
  /// Fills the root (already named after the path's last segment): behaviours, children, pose.
  using Builder = std::function<void(SceneObject& root)>;
  Template(std::string path, Builder builder);

  const std::string& path() const { return path_; }
  /// Every later instance carries the change (applied to the first T on the root or below).
  template <class T>
  void Modify(std::function<void(T&)> fn) {
    mods_.push_back([fn = std::move(fn)](SceneObject& root) {
      if (T* t = root.GetBehaviourInChildren<T>(true)) fn(*t);
    });
  }
  void ModifyRoot(std::function<void(SceneObject&)> fn) { mods_.push_back(std::move(fn)); }

  /// A fresh instance at a world pose (root of the active scene, or under parent).
  SceneObject* Instantiate(const Vec3& position, const Quat& rotation, SceneObject* parent = nullptr);
  /// A fresh instance under parent, keeping the template's local pose.
  SceneObject* Instantiate(SceneObject* parent);
  /// A fresh instance at the template's own pose in the active scene.
  SceneObject* Instantiate() { return Instantiate(nullptr); }

 private:
  SceneObject* Build(SceneObject* parent, const Vec3* pos, const Quat* rot);
  std::string path_;
  Builder builder_;
  std::vector<std::function<void(SceneObject&)>> mods_;
};
using TemplateRef = std::shared_ptr<Template>;

class Resources {
 public:
  static void RegisterTemplate(const std::string& path, Template::Builder builder);
  static bool HasTemplate(const std::string& path);
  /// The one shared template of the path; logs an error and returns nullptr when unknown.
  static TemplateRef LoadTemplate(const std::string& path);

  /// A data asset from resources/<path>.json, cached and shared by every holder. Keys are
  /// checked against the JSON of a default T: an unknown key is logged (file and key) and
  /// skipped; a value of the wrong type or out of range is logged and the field keeps T's
  /// default. A file that is not a JSON object is refused.
  /// Missing or malformed: error log, nullptr.
  template <class T>
  static std::shared_ptr<T> Load(const std::string& path);

  /// The parsed JSON of resources/<path>.json (size- and depth-limited, json/SafeJson.h), or
  /// nothing with an error log.
  static std::optional<nlohmann::json> LoadJson(const std::string& path);
  /// Supplies an asset's JSON from code instead of a file (generated content, tests).
  static void SetJson(const std::string& path, nlohmann::json value);
  static bool Exists(const std::string& path);

  static void SetRoot(const std::string& dir);
  static const std::string& Root();
  static void ClearAssetCache();
  /// Drops every registered template and cached asset (tests).
  static void ResetAll();

  static constexpr size_t kMaxJsonBytes = 4u << 20;

 private:
  struct CacheEntry {
    std::type_index type = typeid(void);
    std::shared_ptr<void> value;
  };
  static std::map<std::string, CacheEntry>& Cache();
  /// Logs every problem of value against shape and drops the keys with bad values, so they
  /// keep the record's defaults; false when the asset must be refused (not an object).
  static bool CheckRecord(const std::string& path, nlohmann::json& value,
                          const nlohmann::json& shape);
  /// Drops (and logs) the keys whose values the converted record did not keep; false when
  /// every value was kept.
  static bool DropChangedKeys(const std::string& path, nlohmann::json& value,
                              const nlohmann::json& back);
};

template <class T>
std::shared_ptr<T> Resources::Load(const std::string& path) {
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) {
    if (it->second.type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(it->second.value);
    Log::Error("Resources: '", path, "' was loaded before as another type");
    return nullptr;
  }
  auto json = LoadJson(path);
  if (!json) return nullptr;
  auto value = std::make_shared<T>();
  nlohmann::json input = std::move(*json);
  if (!CheckRecord(path, input, nlohmann::json(*value))) return nullptr;
  // A value that changes on the way in (12.75 into an int) is dropped like any other bad value,
  // and the record is read again without it; each round drops at least one key.
  for (;;) {
    *value = T{};
    try {
      from_json(input, *value);
    } catch (const std::exception& e) {
      Log::Error("Resources: data asset '", path, "' is malformed: ", e.what());
      return nullptr;
    }
    if (!DropChangedKeys(path, input, nlohmann::json(*value))) break;
  }
  cache[path] = {std::type_index(typeid(T)), value};
  return value;
}

}  // namespace velmora
