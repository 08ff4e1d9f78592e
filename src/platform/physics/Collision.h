#pragma once
// What a collision hook receives: copied out of the physics step, valid during the hook.
#include <vector>

#include "platform/object/Math.h"

namespace velmora {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0.f};
  /// Points out of the other collider, toward the receiving one.
  Vec3 normal{0.f};
  /// Negative while penetrating.
  float separation = 0.f;
};

struct Collision {
  /// The other side of the contact.
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  SceneObject* sceneObject = nullptr;
  /// The receiver's velocity minus the other's, taken before the step that saw the impact.
  Vec3 relativeVelocity{0.f};
  /// Total impulse the solver applied at the contact (N·s), along the normal.
  float impulse = 0.f;
  std::vector<ContactPoint> contacts;
  int contactCount() const { return int(contacts.size()); }
};

}  // namespace velmora
