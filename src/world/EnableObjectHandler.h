#pragma once
// The model variants of a ragdoll, in the same order as the living model's: one is shown.
#include <vector>

#include "platform/object/Behaviour.h"

namespace velmora {

class EnableObjectHandler : public Behaviour {
 public:
  std::vector<Ref<SceneObject>> objects;
  void EnableObject(int _val);
};

}  // namespace velmora
