/*
 * Keeps the camera on a sphere around a pivot offset from the target. LateUpdate adds the axis
 * input to yaw and pitch, then Snap clamps pitch, wraps yaw, finds the free distance behind the
 * pivot and writes position and rotation together.
 */
#include "platform/kits/character/ThirdPersonCamera.h"

#include "platform/object/SceneObject.h"
#include "platform/physics/Physics.h"

namespace velmora {

void ThirdPersonCamera::LateUpdate() {
  if (!target) return;
  if (orbitInput && axes) {
    yaw += axes("Mouse X") * sensitivity;
    pitch -= axes("Mouse Y") * sensitivity;
  }
  Snap();
}

void ThirdPersonCamera::Snap() {
  SceneObject* t = target.Get();
  if (!t) return;
  pitch = math::Clamp(pitch, minPitch, maxPitch);
  yaw = math::WrapAngle(yaw);
  const Vec3 pivot = t->position() + targetOffset;
  const Quat rot = math::Euler(pitch, yaw, 0.f);
  const Vec3 back = rot * Vec3(0, 0, -1);
  float d = distance;
  // Move in front of walls between the target and the camera (the target's own colliders
  // do not count).
  for (const RaycastHit& hit :
       Physics::RaycastAll(pivot, back, distance, collisionMask, QueryTriggerInteraction::Ignore)) {
    SceneObject* o = hit.sceneObject();
    if (o == t || o->IsChildOf(t)) continue;
    // A hit at 3 puts the camera at 2.8, short of the surface; one at 0.6 gives minDistance, 0.5
    // by default.
    d = std::max(minDistance, hit.distance - 0.2f);
    break;
  }
  sceneObject()->SetPositionAndRotation(pivot + back * d, rot);
}

}  // namespace velmora
