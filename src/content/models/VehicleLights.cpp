#include "content/models/VehicleLights.h"

#include "content/city/CityLook.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"

namespace velmora::content {

void VehicleLights::Awake() {
  car_ = sceneObject()->GetBehaviour<CarController>();
  Apply();
}

void VehicleLights::SetHeadlights(bool on) {
  followCity = false;
  on_ = on;
  Apply();
}

void VehicleLights::Update() {
  bool changed = false;
  if (followCity) {
    scan_ -= Time::unscaledDeltaTime();
    if (scan_ <= 0.f) {
      // Once a second: the city may be built after the car, and its look changes seldom.
      scan_ = 1.f;
      if (!city_) city_ = CityLook::Active();
      const bool want = city_ && city_.Get()->look().headlights;
      changed = want != on_;
      on_ = want;
    }
  }
  bool braking = false;
  if (CarController* car = car_.Get())
    braking = car->reversing() || (car->input().brake > 0.05f && car->speed() > 0.5f) ||
              car->input().handbrake > 0.5f;
  changed = changed || braking != braking_;
  braking_ = braking;
  if (changed) Apply();
  // With no controller to brake there is nothing to do until the next look at the city: the
  // hook rests instead of counting down (a city's traffic has hundreds of such cars).
  if (!car_ && followCity && scan_ > 0.f) {
    RestHooks(kUpdate, scan_, true);
    scan_ = 0.f;
  }
}

void VehicleLights::Apply() {
  // Lit lamps draw unlit in their own colour (a glow against the dark); the head lamps add a
  // little white on top.
  if (Material* h = headMat.get()) {
    h->unlit = on_;
    h->emissive = on_ && tailMat != headMat ? Vec3(0.25f) : Vec3(0.f);
  }
  if (Material* t = tailMat.get(); t && t != headMat.get()) {
    t->unlit = on_ || braking_;
    t->emissive = braking_ ? Vec3(0.6f, 0.02f, 0.f) : Vec3(0.f);
  }
  for (auto& b : beams)
    if (Light* l = b.Get()) l->intensity = on_ ? beamIntensity : 0.f;
}

}  // namespace velmora::content
