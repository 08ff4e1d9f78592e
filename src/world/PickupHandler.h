#pragma once
// A pickup that vanishes when the player touches it; its type is carried for whoever reads it.
#include "platform/object/Behaviour.h"

namespace velmora {

class PickupHandler : public Behaviour {
 public:
  enum class PickupType { HEALTH = 0, AMMO = 1 };
  PickupType type = PickupType::HEALTH;
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace velmora
