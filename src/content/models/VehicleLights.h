#pragma once
// A vehicle's lamps: head lamps (and roof sign) and tail lamps glow while the headlights are
// on; the tail lamps brighten while a car controller brakes or reverses. By default the switch
// follows the city's look (on at night), checked once a second; SetHeadlights takes over.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Object.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"

namespace velmora {
class CarController;
}

namespace velmora::content {

class CityLook;

class VehicleLights : public Behaviour {
 public:
  /// This vehicle's own lamp materials (the tail may be the head's for a one-material car).
  MaterialRef headMat, tailMat;
  /// Spot lights lit with the head lamps.
  std::vector<Ref<Light>> beams;
  float beamIntensity = 3.2f;
  /// True: the city's look decides (SetHeadlights sets it false).
  bool followCity = true;

  void SetHeadlights(bool on);
  bool headlights() const { return on_; }
  bool braking() const { return braking_; }

  void Awake() override;
  /// Back in the street (a pooled car placed): it looks at the city at once.
  void OnEnable() override {
    scan_ = 0.f;
    PauseHooks(kUpdate, false);
  }
  void Update() override;

 private:
  void Apply();
  Ref<CarController> car_;
  Ref<CityLook> city_;
  float scan_ = 0.f;
  bool on_ = false;
  bool braking_ = false;
};

}  // namespace velmora::content
