#pragma once
// A soft dark ellipse on the ground under its object (vehicles, characters): cheap contact
// shadows on a phone. It lies at groundHeight, or where the ground probe says, turned with the
// object's heading, and fades as the object rises.
#include <functional>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

namespace velmora {

class BlobShadow : public Behaviour {
 public:
  Vec2 size{2.2f, 4.4f};  // x across, y along the object's forward
  float opacity = 0.5f;
  float groundHeight = 0.f;
  float fadeHeight = 4.f;  // height above the ground at which the shadow is gone

  /// Finds the ground below a point (a game with uneven ground installs a physics raycast;
  /// none is installed by default); false: use groundHeight.
  using GroundProbe = std::function<bool(const Vec3& from, float& groundY)>;
  static void SetGroundProbe(GroundProbe probe);
  /// Where the shadow lies and how dark it is now (0: not drawn).
  float Placement(Vec3& centre) const;

  static const std::vector<BlobShadow*>& All();
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace velmora
