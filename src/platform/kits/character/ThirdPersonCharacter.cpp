/*
 * Moves a physics body from axis input. Each fixed step probes the ground, turns the axes into a
 * direction relative to the camera, removes the parts that push into slopes too steep to walk, and
 * writes a single velocity to the body. Awake must have found the body and capsule first; without
 * either the step does nothing. Jump requests are taken and cleared in the same step.
 */
#include "platform/kits/character/ThirdPersonCharacter.h"

#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"

namespace velmora {

void ThirdPersonCharacter::SetCamera(ThirdPersonCamera* camera, SceneObject* object) {
  orbitCamera = camera;
  cameraObject = object;
}

void ThirdPersonCharacter::Awake() {
  body_ = GetBehaviour<RigidBody>();
  capsule_ = GetBehaviour<CapsuleCollider>();
  if (!body_ || !capsule_) {
    Log::Error("ThirdPersonCharacter on '", sceneObject()->name,
               "' needs a RigidBody and a CapsuleCollider on the same object");
    return;
  }
  body_->SetFreezeRotation(true);
}

void ThirdPersonCharacter::OnDisable() {
  // Control taken away: stop walking, keep falling.
  if (body_) body_->SetVelocity(Vec3(0.f, body_->velocity().y, 0.f));
}

void ThirdPersonCharacter::CheckGround() {
  grounded_ = false;
  groundNormal_ = Vec3(0, 1, 0);
  const float half = capsule_->worldHeight() * 0.5f;
  const Vec3 origin = sceneObject()->TransformPoint(capsule_->center());
  const float reach = half + groundCheckDistance;
  for (const RaycastHit& hit : Physics::RaycastAll(origin, Vec3(0, -1, 0), reach, groundMask,
                                                   QueryTriggerInteraction::Ignore)) {
    if (hit.collider->attachedRigidbody() == body_) continue;
    grounded_ = true;
    groundNormal_ = hit.normal;
    return;
  }
  // A ray down the middle misses a ledge under the capsule's rim: a small sphere test there.
  const float r = capsule_->worldRadius();
  // With height 2, radius 0.5 and a check distance of 0.1, the sphere sits 0.6 below the centre
  // with radius 0.45, so it reaches 0.05 past the feet. The normal stays straight up, so ground
  // found this way counts as level.
  for (Collider* c : Physics::OverlapSphere(origin - Vec3(0, half - r + groundCheckDistance, 0),
                                            r * 0.9f, groundMask, QueryTriggerInteraction::Ignore))
    if (c->attachedRigidbody() != body_) {
      grounded_ = true;
      return;
    }
}

void ThirdPersonCharacter::FixedUpdate() {
  if (!body_ || !capsule_ || body_->isKinematic()) return;
  CheckGround();
  const float h = axes ? math::Clamp(axes("Horizontal"), -1.f, 1.f) : 0.f;
  const float v = axes ? math::Clamp(axes("Vertical"), -1.f, 1.f) : 0.f;
  Vec3 fwd(0, 0, 1);
  if (SceneObject* cam = cameraObject.Get()) {
    const Vec3 f = cam->forward();
    // A camera looking straight up or down has no horizontal direction; fwd then stays at world
    // +Z.
    if (Vec3(f.x, 0, f.z) != Vec3(0.f)) fwd = math::Normalized(Vec3(f.x, 0, f.z));
  }
  const Vec3 right(fwd.z, 0, -fwd.x);
  Vec3 move = right * h + fwd * v;
  // Both axes at 1 give length 1.41, cut to 1 so diagonals are no faster; shorter inputs keep
  // their length for slow walking.
  if (glm::length(move) > 1.f) move = math::Normalized(move);
  const float speed = run || DefaultRunHeld() ? runSpeed : walkSpeed;
  Vec3 desired = move * speed;
  Vec3 vel = body_->velocity();
  const float slope = math::Angle(groundNormal_, Vec3(0, 1, 0));
  const bool walkable = grounded_ && slope <= slopeLimit;
  if (grounded_ && !walkable) {
    // Too steep: no walking up it.
    const Vec3 uphill = -math::Normalized(Vec3(groundNormal_.x, 0, groundNormal_.z));
    // Only the uphill part is removed; moving along or down the slope stays possible.
    const float up = glm::dot(desired, uphill);
    if (up > 0.f) desired -= uphill * up;
  }
  // A steep face ahead at the feet (a ramp past the slope limit) is a wall, not a ramp.
  if (desired != Vec3(0.f)) {
    const float r = capsule_->worldRadius();
    const float half = capsule_->worldHeight() * 0.5f;
    // The centre of the capsule's bottom sphere, so a ray of r + 0.05 from here looks just beyond
    // the capsule's side.
    const Vec3 feet = sceneObject()->TransformPoint(capsule_->center()) - Vec3(0, half - r, 0);
    const Vec3 dir = math::Normalized(desired);
    for (const RaycastHit& hit :
         Physics::RaycastAll(feet, dir, r + 0.05f, groundMask, QueryTriggerInteraction::Ignore)) {
      if (hit.collider->attachedRigidbody() == body_) continue;
      if (math::Angle(hit.normal, Vec3(0, 1, 0)) > slopeLimit) {
        const Vec3 into = -math::Normalized(Vec3(hit.normal.x, 0, hit.normal.z));
        const float push = glm::dot(desired, into);
        if (push > 0.f) desired -= into * push;
      }
      break;
    }
  }
  if (grounded_) {
    vel.x = desired.x;
    vel.z = desired.z;
  } else {
    // A little steering in the air.
    vel.x = math::Lerp(vel.x, desired.x, 0.05f);
    vel.z = math::Lerp(vel.z, desired.z, 0.05f);
  }
  // Both requests are cleared below even when no jump follows, so a press in the air is not saved
  // for the landing.
  bool wantJump = jump || (jumpFlag && *jumpFlag);
  jump = false;
  if (jumpFlag) *jumpFlag = false;
  if (wantJump && walkable) {
    vel.y = jumpSpeed;
    grounded_ = false;
  }
  body_->SetVelocity(vel);
  // Faces move, not desired, so the character still turns toward a wall that blocks it. At 0.1 or
  // less the last facing is kept.
  if (glm::length(move) > 0.1f) {
    const Quat face = math::LookRotation(move);
    sceneObject()->SetRotation(
        math::RotateTowards(sceneObject()->rotation(), face, turnSpeed * Time::fixedDeltaTime()));
  }
}

}  // namespace velmora
