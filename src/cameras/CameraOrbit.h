#pragma once
// A small orbit camera for authored scenes: the behaviour sits on the camera, whose parent is
// the pivot. Dragging (mouse or finger) and the right stick turn the pivot, the scroll wheel
// zooms in steps proportional to the distance, both eased; left Shift freezes the input.
#include "platform/kits/character/CharacterAxes.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class CameraOrbit : public Behaviour {
 public:
  Ref<SceneObject> _XForm_Camera;
  Ref<SceneObject> _XForm_Parent;
  /// x: yaw, y: pitch (degrees).
  Vec3 _LocalRotation{0.f};
  float _CameraDistance = 10.f;
  float MouseSensitivity = 4.f;
  float ScrollSensitvity = 2.f;
  float OrbitDampening = 10.f;
  float ScrollDampening = 6.f;
  bool CameraDisabled = false;
  /// Added to the camera's local position.
  Vec3 offset{0.f};
  /// "Mouse X", "Mouse Y" (turn) and "Mouse ScrollWheel" (zoom).
  AxisSource axes;

  static constexpr float kMinPitch = 0.f, kMaxPitch = 90.f;
  static constexpr float kMinDistance = 1.5f, kMaxDistance = 100.f;

  CameraOrbit();
  /// start: the camera is its own object, the pivot its parent.
  void Start() override;
  void LateUpdate() override;
};

}  // namespace velmora
