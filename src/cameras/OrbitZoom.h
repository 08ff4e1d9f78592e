#pragma once
// Zooms the character kit's orbit camera on its own object with the wheel and a pinch, within
// a near and a far distance, easing to the new distance.
#include "platform/object/Behaviour.h"

namespace velmora {

class OrbitZoom : public Behaviour {
 public:
  float minDistance = 2.5f;
  float maxDistance = 12.f;
  /// How quickly the camera reaches the wanted distance (per second).
  float rate = 12.f;

  /// start: the wanted distance is the camera's own.
  void Start() override;
  void LateUpdate() override;
  float wantedDistance() const { return wanted_; }

 private:
  float wanted_ = 0.f;
};

}  // namespace velmora
