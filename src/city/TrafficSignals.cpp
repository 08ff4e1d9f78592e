#include "city/TrafficSignals.h"

#include <cmath>

namespace velmora {

bool TrafficSignals::IsGreen(int group, float offset, float t) {
  float phase = std::fmod(t + offset, kCycle);
  if (phase < 0.f) phase += kCycle;
  const float start = group == 0 ? 0.f : kGreen + kAllRed;
  return phase >= start && phase < start + kGreen;
}

int TrafficSignals::GroupOf(float dirX, float dirZ) {
  return std::fabs(dirX) > std::fabs(dirZ) ? 1 : 0;
}

}  // namespace velmora
