/*
 * Finds how to set an object's opacity: a usable binding on the object wins, then the registered
 * resolvers are asked in order.
 */
#include "platform/animation/AlphaTarget.h"

#include "platform/object/SceneObject.h"

namespace velmora {

std::vector<AlphaTarget::Resolver>& AlphaTarget::Resolvers() {
  // Built on first use, so registering during static initialisation works.
  static std::vector<Resolver> resolvers;
  return resolvers;
}

void AlphaTarget::RegisterResolver(Resolver resolver) {
  if (resolver) Resolvers().push_back(std::move(resolver));
}

AlphaAccess AlphaTarget::Find(SceneObject& object) {
  if (auto* b = object.GetBehaviour<AlphaBinding>(); b && b->access) return b->access;
  for (auto& r : Resolvers())
    if (AlphaAccess a = r(object)) return a;
  return {};
}

}  // namespace velmora
