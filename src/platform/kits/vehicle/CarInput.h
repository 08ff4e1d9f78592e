#pragma once
// Where a car's driver input comes from. The game replaces the default source (the HUD's
// pedals and steering); the default reads keyboard and gamepad through the platform input.
#include <memory>

namespace velmora {

struct CarInput {
  float throttle = 0.f;   // 0..1
  float brake = 0.f;      // 0..1 (drives backwards once the gearbox is in reverse)
  float steer = 0.f;      // -1 (left) .. 1 (right)
  float handbrake = 0.f;  // 0..1
};

class CarInputSource {
 public:
  virtual ~CarInputSource() = default;
  virtual CarInput Read() = 0;
};

/// Nobody at the wheel.
class NullCarInput : public CarInputSource {
 public:
  CarInput Read() override { return {}; }
};

/// W/S or Up/Down for throttle and brake, A/D or Left/Right to steer, Space for the handbrake,
/// and the first gamepad's triggers, left stick and A button.
class KeyboardCarInput : public CarInputSource {
 public:
  CarInput Read() override;
};

/// The source new controllers start with: keyboard and gamepad when the platform input is
/// built in, otherwise nobody at the wheel.
std::shared_ptr<CarInputSource> MakeDefaultCarInput();

}  // namespace velmora
