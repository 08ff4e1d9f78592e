#pragma once
// Capsule character movement: walk, run, jump, ground check and slope limit, relative to its
// camera. Needs a RigidBody and a CapsuleCollider on the same object; disable the behaviour to
// take control away.
#include <memory>

#include "platform/kits/character/CharacterAxes.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace velmora {

class ThirdPersonCamera;

class ThirdPersonCharacter : public Behaviour {
 public:
  float walkSpeed = 2.5f;
  float runSpeed = 6.f;
  float jumpSpeed = 5.f;
  float turnSpeed = 720.f;  // degrees per second toward the walking direction
  float slopeLimit = 45.f;  // degrees
  float groundCheckDistance = 0.2f;
  LayerMask groundMask = Physics::DefaultRaycastLayers();
  /// Run instead of walk (also while Left Shift is held).
  bool run = false;
  /// Set to jump: the next physics step jumps if grounded and clears it either way.
  bool jump = false;
  /// Another flag to jump on, cleared the same way (the HUD's jump button).
  std::shared_ptr<bool> jumpFlag;
  AxisSource axes = DefaultAxisSource();

  /// The camera the input is relative to, and its orbit behaviour.
  Ref<SceneObject> cameraObject;
  Ref<ThirdPersonCamera> orbitCamera;
  void SetCamera(ThirdPersonCamera* camera, SceneObject* object);

  bool isGrounded() const { return grounded_; }
  const Vec3& groundNormal() const { return groundNormal_; }

  void Awake() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void CheckGround();
  Ref<RigidBody> body_;
  Ref<CapsuleCollider> capsule_;
  bool grounded_ = false;
  Vec3 groundNormal_{0, 1, 0};
};

}  // namespace velmora
