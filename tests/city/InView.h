#pragma once
// What the city's tests count as seen by the player: an agent's middle in a camera's frustum
// with nothing of the city (default layer) between the camera and it.
#include "platform/object/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"

namespace velmora::test {

inline bool InView(const Vec3& p) {
  const Bounds b{p + Vec3(-0.5f, 0.5f, -0.5f), p + Vec3(0.5f, 1.5f, 0.5f)};
  for (Camera* cam : Camera::enabledCameras()) {
    if (!cam->Sees(b)) continue;
    const Vec3 eye = cam->sceneObject()->position(), to = b.center() - eye;
    if (!Physics::Raycast(eye, to, math::Magnitude(to), LayerMask::Of({Layers::Default}),
                          QueryTriggerInteraction::Ignore))
      return true;
  }
  return false;
}

}  // namespace velmora::test
