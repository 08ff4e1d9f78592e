#pragma once
// Lights. One directional sun (the first enabled one) lights everything; up to
// kMaxLocalLights point and spot lights nearest the camera add headlights and street lamps; a
// draw takes those of them whose reach touches it, up to four points and four spots.
// Lights shine along their object's +Z.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

namespace velmora {

enum class LightType { Directional, Point, Spot };

class Light : public Behaviour {
 public:
  static constexpr int kMaxLocalLights = 8;

  LightType type = LightType::Directional;
  Vec3 color{1.f};
  float intensity = 1.f;
  float range = 10.f;      // point and spot: light reaches zero here
  float spotAngle = 45.f;  // spot: full cone angle, degrees

  /// Enabled lights of active objects, in the order they were enabled.
  static const std::vector<Light*>& All();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace velmora
