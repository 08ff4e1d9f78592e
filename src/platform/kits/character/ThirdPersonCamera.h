#pragma once
// Third-person orbit camera: orbits its target, turned by the "Mouse X" / "Mouse Y" axes,
// and moves in when geometry stands between the target and the camera.
#include "platform/kits/character/CharacterAxes.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class ThirdPersonCamera : public Behaviour {
 public:
  Ref<SceneObject> target;
  Vec3 targetOffset{0.f, 1.6f, 0.f};
  float distance = 5.f;
  float minDistance = 0.5f;
  float yaw = 0.f;     // degrees
  float pitch = 20.f;  // degrees, positive looks down on the target
  float minPitch = -20.f;
  float maxPitch = 70.f;
  float sensitivity = 3.f;  // degrees per unit of axis
  bool orbitInput = true;
  LayerMask collisionMask = LayerMask::Everything();
  AxisSource axes = DefaultAxisSource();

  void SetTarget(SceneObject* t) { target = t; }
  void LateUpdate() override;
  /// Places the camera now (after a target change or a teleport).
  void Snap();
};

}  // namespace velmora
