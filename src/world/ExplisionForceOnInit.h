#pragma once
// An explosion: on its first frame it pushes every rigid body within radius away from itself
// (and up) and sends "ApplyDamage" to everything it reached.
#include "platform/object/Behaviour.h"

namespace velmora {

class ExplisionForceOnInit : public Behaviour {
 public:
  float radius = 10.f;
  float power = 10.f;
  float damage = 10.f;
  void Start() override;
};

}  // namespace velmora
