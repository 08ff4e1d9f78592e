/*
 * Runs one fixed step across the persistent scene and the loaded ones, 3D physics before 2D.
 */
#include "platform/physics/PhysicsSystem.h"

#include <vector>

#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace velmora {

void PhysicsSystem::OnFixedStep(Runtime& runtime) {
  World& w = runtime.world();
  const float dt = w.time.fixedDeltaTime;
  // A scene still loading is not simulated yet.
  std::vector<Scene*> scenes;
  if (Scene* p = w.persistentScene()) scenes.push_back(p);
  for (auto& s : w.scenes())
    if (!s->isLoading()) scenes.push_back(s.get());
  std::vector<PhysicsWorld*> worlds;
  for (Scene* s : scenes)
    if (auto* pw = s->FindExtension<PhysicsWorld>()) worlds.push_back(pw);
  // All worlds finish stepping before the first hook runs, so hooks see every 3D world at the same
  // step.
  for (auto* pw : worlds) pw->Step(dt);
  for (auto* pw : worlds) pw->DeliverEvents();
  for (Scene* s : scenes)
    if (auto* p2 = s->FindExtension<Physics2DWorld>()) p2->Step();
}

void PhysicsSystem::EnsureInstalled() {
  Runtime* r = Runtime::Current();
  // Each physics world's constructor calls this, so repeats must add nothing.
  if (r && !r->GetSystem<PhysicsSystem>()) r->AddSystem(std::make_unique<PhysicsSystem>());
}

}  // namespace velmora
