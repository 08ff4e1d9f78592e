/*
 * Applies one blast at start: every collider overlapping the sphere is sent the damage message,
 * while only those attached to a rigid body are pushed.
 */
#include "world/ExplisionForceOnInit.h"

#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace velmora {

void ExplisionForceOnInit::Start() {
  const Vec3 at = sceneObject()->position();
  for (Collider* c : Physics::OverlapSphere(at, radius)) {
    if (RigidBody* rb = c->attachedRigidbody()) rb->AddExplosionForce(power, at, radius, 3.f);
    c->sceneObject()->SendMessage("ApplyDamage", damage);
  }
}

}  // namespace velmora
