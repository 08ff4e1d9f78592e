/*
 * Works out a shadow's place and darkness from its object's height above the ground, which comes
 * from one probe shared by all shadows or else from groundHeight.
 */
#include "platform/render/BlobShadow.h"

#include <algorithm>

#include "platform/object/SceneObject.h"
#include "platform/render/EnabledSet.h"

namespace velmora {
namespace {
BlobShadow::GroundProbe& Probe() {
  static BlobShadow::GroundProbe p;
  return p;
}
}  // namespace

void BlobShadow::SetGroundProbe(GroundProbe probe) {
  Probe() = std::move(probe);
}
const std::vector<BlobShadow*>& BlobShadow::All() {
  return EnabledSet<BlobShadow>::All();
}
void BlobShadow::OnEnable() {
  EnabledSet<BlobShadow>::Add(this);
}
void BlobShadow::OnDisable() {
  EnabledSet<BlobShadow>::Remove(this);
}

float BlobShadow::Placement(Vec3& centre) const {
  const Vec3 p = sceneObject()->position();
  float ground = groundHeight;
  if (auto& probe = Probe()) {
    float y = 0.f;
    if (probe(p, y)) ground = y;
  }
  const float h = p.y - ground;
  // The small lift keeps the shadow from coinciding with the ground surface.
  centre = Vec3(p.x, ground + 0.02f, p.z);
  // Dips of up to 0.5 below ground count as height 0. At height 1, fadeHeight 4 and opacity 0.5
  // give 0.375.
  if (h < -0.5f || fadeHeight <= 0.f) return 0.f;
  return opacity * math::Clamp01(1.f - std::max(h, 0.f) / fadeHeight);
}

}  // namespace velmora
