#include "platform/runtime/FrameLimiter.h"

#include <algorithm>

#include "platform/object/Log.h"

namespace velmora {

FrameLimiter::FrameLimiter(double targetHz) { SetTargetRate(targetHz); }

void FrameLimiter::SetTargetRate(double hz) { period_ = 1.0 / (hz > 0.0 ? hz : 60.0); }

void FrameLimiter::SetSwapWaits(bool waits) {
  swapWaits_ = waits;
  probeSum_ = 0.0;
  probeCount_ = 0;
}

double FrameLimiter::AfterPresent(double now) {
  const double sinceLast = lastPresent_ < 0.0 ? -1.0 : now - lastPresent_;
  lastPresent_ = now;
  if (!enabled_) return 0.0;
  if (swapWaits_) {
    if (sinceLast < 0.0) return 0.0;
    probeSum_ += sinceLast;
    if (++probeCount_ < kProbeFrames) return 0.0;
    // A swap that waits cannot average much under one display period; a third of the
    // period is left for the odd early wake-up of adaptive vsync.
    if (probeSum_ / probeCount_ < period_ * 0.66) {
      swapWaits_ = false;
      next_ = now;
      Log::Info("Renderer: presenting does not wait for the display; limiting to ",
                int(1.0 / period_ + 0.5), " frames/s");
    } else {
      probeSum_ = 0.0;
      probeCount_ = 0;
      return 0.0;
    }
  }
  if (next_ < 0.0) next_ = now;
  next_ += period_;
  // Behind by more than a frame (a slow frame, a stall): start pacing from now instead of
  // rushing frames out to catch up.
  if (next_ < now) next_ = now;
  return std::max(0.0, next_ - now);
}

}  // namespace velmora
