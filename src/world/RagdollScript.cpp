/*
 * Runs ragdolls through three independent behaviours: one switches all bodies between kinematic
 * and simulated, one removes the object once it has rested or grown too old, and one joins parent
 * and child bodies at start.
 */
#include "world/RagdollScript.h"

#include "platform/animation/Animator.h"
#include "platform/input/Input.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"

namespace velmora {

void RagdollScript::Start() {
  SetKinematic(true);
}

void RagdollScript::SetKinematic(bool on) {
  for (RigidBody* rb : sceneObject()->GetBehavioursInChildren<RigidBody>()) rb->SetIsKinematic(on);
}

void RagdollScript::Update() {
  if (Input::GetKeyDown(Key::Space)) {
    // Released before the push, since a kinematic body doesn't respond to an impulse.
    SetKinematic(false);
    if (Animator* a = GetBehaviour<Animator>()) a->SetEnabled(false);
    if (RigidBody* rb = GetBehaviour<RigidBody>())
      rb->AddForce({0.f, 0.f, -80.f}, ForceMode::Impulse);
  } else if (Input::GetKeyDown(Key::S)) {
    SetKinematic(true);
    if (Animator* a = GetBehaviour<Animator>()) a->SetEnabled(true);
  }
}

void RagdollSettle::Update() {
  const float dt = Time::deltaTime();
  age_ += dt;
  bool resting = true;
  for (RigidBody* rb : sceneObject()->GetBehavioursInChildren<RigidBody>())
    if (rb->speed() > restSpeed) {
      resting = false;
      break;
    }
  // Rest must be unbroken: 2.9 quiet seconds followed by one body moving start again from 0.
  settledFor_ = resting ? settledFor_ + dt : 0.f;
  if ((settledFor_ >= lieTime || age_ >= maxLife) && !sceneObject()->IsDestroyPending())
    Destroy(sceneObject());
}

}  // namespace velmora

namespace velmora {

void RagdollJoints::Start() {
  for (const Link& l : links) {
    RigidBody* a = l.parent.Get();
    RigidBody* b = l.child.Get();
    // A link lacking a body or a physics world is skipped and not counted in made_.
    if (!a || !b || !a->physicsWorld()) continue;
    made_ += a->physicsWorld()->AddBallJoint(*a, *b, b->sceneObject()->position(), l.swing) ? 1 : 0;
  }
}

}  // namespace velmora
