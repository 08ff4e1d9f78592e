#pragma once
// Shows one random child (a model variant) on every activation and tells the Health which.
#include "platform/object/Behaviour.h"

namespace velmora {

class Health;

class EnableRandomChild : public Behaviour {
 public:
  Ref<Health> modelHealth;
  void OnEnable() override;
  void OnDisable() override;
  SceneObject* shown() const { return enableObj.Get(); }

 private:
  Ref<SceneObject> enableObj;
};

}  // namespace velmora
