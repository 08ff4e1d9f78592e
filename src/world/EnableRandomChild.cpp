/*
 * Picks one child at random on activation and remembers it, so that deactivation can hide the same
 * one.
 */
#include "world/EnableRandomChild.h"

#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "world/Health.h"

namespace velmora {

void EnableRandomChild::OnEnable() {
  SceneObject* self = sceneObject();
  const auto& kids = self->children();
  if (kids.empty()) return;
  // All go off first, so a child left active can't show beside the chosen one.
  for (auto& c : kids) c->SetActive(false);
  const int index = Random::Range(0, int(kids.size()));
  if (Health* h = modelHealth.Get()) h->modelVal = index;
  SceneObject* chosen = kids[size_t(index)].get();
  chosen->SetActive(true);
  enableObj = chosen;
}

void EnableRandomChild::OnDisable() {
  if (SceneObject* o = enableObj.Get()) o->SetActive(false);
}

}  // namespace velmora
