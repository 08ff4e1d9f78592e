/*
 * Gives each scene a process-wide serial, puts new root objects under its ownership, and on
 * destruction ends the objects before the extensions they may use.
 */
#include "platform/object/Scene.h"

namespace velmora {

namespace {
uint64_t g_nextSerial = 1;  // scenes are made on the main thread only
}

Scene::Scene(std::string name, int buildIndex)
    : name_(std::move(name)), buildIndex_(buildIndex), serial_(g_nextSerial++) {}

Scene::~Scene() {
  roots_.clear();
  extensions_.clear();
}

SceneObject* Scene::CreateObject(std::string objectName) {
  auto o = std::make_unique<SceneObject>(std::move(objectName));
  o->scene_ = this;
  SceneObject* raw = o.get();
  roots_.push_back(std::move(o));
  return raw;
}

}  // namespace velmora
