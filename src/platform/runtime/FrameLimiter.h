#pragma once
// Keeps windowed frames at the display's rate when presenting does not wait for it. A swap
// interval that the driver accepts is not proof that it waits (SDL's offscreen driver, some
// compositors, minimised windows): the limiter watches the time between presents and takes
// over when frames come much faster than the display can show them. A phone's battery and a
// shared desktop's cores depend on this.
#include <cstdint>

namespace velmora {

class FrameLimiter {
 public:
  /// targetHz <= 0 falls back to 60.
  explicit FrameLimiter(double targetHz = 60.0);

  void SetTargetRate(double hz);
  double targetRate() const { return 1.0 / period_; }
  /// The swap is expected to wait for the display (vsync was accepted). Until frames prove
  /// otherwise, the limiter stays out of the way.
  void SetSwapWaits(bool waits);
  /// Off: frames run as fast as they can (benchmarks, --uncapped).
  void SetEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  /// Whether the limiter is pacing frames now (enabled and the swap does not wait).
  bool limiting() const { return enabled_ && !swapWaits_; }

  /// Call after each present with the current time in seconds; returns how long to sleep
  /// before the next frame starts (0 when there is nothing to wait for).
  double AfterPresent(double now);

  /// Presents looked at before deciding that the swap does not wait.
  static constexpr int kProbeFrames = 30;

 private:
  double period_ = 1.0 / 60.0;
  bool enabled_ = true;
  bool swapWaits_ = false;
  double next_ = -1.0;
  double lastPresent_ = -1.0;
  double probeSum_ = 0.0;
  int probeCount_ = 0;
};

}  // namespace velmora
