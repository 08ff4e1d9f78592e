#pragma once
// Shared by the 3D and 2D worlds when they deliver trigger and collision hooks.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/SceneObject.h"

namespace velmora::physics_detail {

/// Calls f on every behaviour of o that is active, enabled and not being destroyed. The list
/// is taken first, so a hook may add behaviours to the object.
template <class F>
void ForEachHookReceiver(SceneObject* o, F&& f) {
  std::vector<Behaviour*> list;
  list.reserve(o->behaviours().size());
  for (auto& b : o->behaviours()) list.push_back(b.get());
  for (Behaviour* b : list)
    if (b->isActiveAndEnabled() && !b->IsDestroyPending()) f(*b);
}

}  // namespace velmora::physics_detail
