/*
 * Late each frame, zoom input moves a wanted distance, and the orbit camera's own distance eases
 * toward it.
 */
#include "cameras/OrbitZoom.h"

#include <cmath>

#include "cameras/OrbitInput.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"

namespace velmora {

void OrbitZoom::Start() {
  if (auto* orbit = GetBehaviour<ThirdPersonCamera>()) wanted_ = orbit->distance;
}

void OrbitZoom::LateUpdate() {
  auto* orbit = GetBehaviour<ThirdPersonCamera>();
  if (!orbit) return;
  if (wanted_ <= 0.f) wanted_ = orbit->distance;
  const float zoom = OrbitInput::Zoom();
  // Dividing by e^zoom makes steps proportional: zoom 0.15 takes 6 to about 5.16, and -0.15 brings
  // it back.
  if (zoom != 0.f) wanted_ = math::Clamp(wanted_ / std::exp(zoom), minDistance, maxDistance);
  // Unscaled: zooming works the same in a slow-motion ending.
  const float k = 1.f - std::exp(-rate * Time::unscaledDeltaTime());
  orbit->distance = math::Lerp(orbit->distance, wanted_, k);
}

}  // namespace velmora
