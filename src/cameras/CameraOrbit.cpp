/*
 * Turns axis input into a wanted yaw, pitch and distance, then eases the pivot's rotation and the
 * camera's local z towards them each late frame. Freezing stops only the reading of input, so a
 * movement under way still settles.
 */
#include "cameras/CameraOrbit.h"

#include "cameras/OrbitInput.h"
#include "platform/input/Input.h"
#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"

namespace velmora {

CameraOrbit::CameraOrbit() : axes(OrbitInput::Axes()) {}

void CameraOrbit::Start() {
  _XForm_Camera = sceneObject();
  _XForm_Parent = sceneObject()->parent();
}

void CameraOrbit::LateUpdate() {
  SceneObject* cam = _XForm_Camera.Get();
  SceneObject* pivot = _XForm_Parent.Get();
  if (!cam) return;
  if (Input::GetKeyDown(Key::LeftShift)) CameraDisabled = !CameraDisabled;
  if (!CameraDisabled && axes) {
    const float h = axes("Mouse X"), v = axes("Mouse Y");
    if (h != 0.f || v != 0.f) {
      _LocalRotation.x += h * MouseSensitivity;
      _LocalRotation.y -= v * MouseSensitivity;
      // Only pitch is limited, to 0 to 90 degrees; yaw adds up without bound.
      _LocalRotation.y = math::Clamp(_LocalRotation.y, kMinPitch, kMaxPitch);
    }
    const float scroll = axes("Mouse ScrollWheel");
    // Positive scroll moves closer: a value of 1 at distance 10 with sensitivity 2 adds 1 * 2 *
    // -3, leaving 4.
    if (scroll != 0.f) {
      // The step grows with the distance, so zooming feels the same near and far.
      _CameraDistance += scroll * ScrollSensitvity * (_CameraDistance * -0.3f);
      // A scroll of 2 in that case would reach -2, which is held at 1.5.
      _CameraDistance = math::Clamp(_CameraDistance, kMinDistance, kMaxDistance);
    }
  }
  const float dt = Time::deltaTime();
  if (pivot) {
    const Quat target = math::Euler(Vec3(_LocalRotation.y, _LocalRotation.x, 0.f));
    pivot->SetLocalRotation(math::Slerp(pivot->rotation(), target, dt * OrbitDampening));
  }
  const float z = cam->localPosition().z;
  if (z != -_CameraDistance) {
    // The camera sits on the pivot's negative z. The offset is taken off before easing and put
    // back after, so it does not build up. From -10 towards -4 with dt 0.02 the factor is 0.12,
    // giving -9.28.
    const float nz = math::Lerp(z - offset.z, -_CameraDistance, dt * ScrollDampening);
    cam->SetLocalPosition(Vec3(offset.x, offset.y, nz + offset.z));
  }
}

}  // namespace velmora
