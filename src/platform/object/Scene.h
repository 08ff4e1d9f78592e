#pragma once
// A scene: its root objects, and per-scene services (extensions) such as its physics world.
#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/object/SceneObject.h"

namespace velmora {

/// A per-scene service; destroyed after every object of its scene.
struct SceneExtension {
  virtual ~SceneExtension() = default;
};

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  /// Unique for the process: tells a scene from a later one made at the same address.
  uint64_t serial() const { return serial_; }
  /// True while the scene is still being built by an asynchronous load.
  bool isLoading() const { return loading_; }

  /// Creates an empty root object in this scene.
  SceneObject* CreateObject(std::string objectName);
  const OwnedList<SceneObject>& roots() const { return roots_; }
  size_t rootCount() const { return roots_.size(); }

  template <class T>
  T& Extension() {
    if (T* t = FindExtension<T>()) return *t;
    auto e = std::make_unique<T>(*this);
    T* raw = e.get();
    extensions_.emplace_back(std::type_index(typeid(T)), std::move(e));
    return *raw;
  }
  template <class T>
  T* FindExtension() const {
    for (auto& [type, ext] : extensions_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(ext.get());
    return nullptr;
  }

 private:
  friend class World;
  friend class SceneObject;
  std::string name_;
  int buildIndex_;
  uint64_t serial_;
  bool loading_ = false;
  bool unloading_ = false;
  std::vector<ObjectId> pendingActivation_;
  // Declared before roots_, so objects are destroyed before the services they use.
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneExtension>>> extensions_;
  OwnedList<SceneObject> roots_;
};

}  // namespace velmora
