#include "city/TrafficSignals.h"

#include <cmath>

namespace velmora {

bool TrafficSignals::IsGreen(int group, float offset, float t) {
  float phase = std::fmod(t + offset, kCycle);
  if (phase < 0.f) phase += kCycle;
  const float start = group == 0 ? 0.f : kGreen + kAllRed;
  return phase >= start && phase < start + kGreen;
}

TrafficSignals::Aspect TrafficSignals::AspectOf(int group, float offset, float t) {
  if (IsGreen(group, offset, t)) return Aspect::Green;
  float phase = std::fmod(t + offset, kCycle);
  if (phase < 0.f) phase += kCycle;
  const float redFrom = (group == 0 ? 0.f : kGreen + kAllRed) + kGreen;
  const float since = std::fmod(phase - redFrom + kCycle, kCycle);
  return since < kAmber ? Aspect::Amber : Aspect::Red;
}

float TrafficSignals::OffsetOf(int junction) {
  return std::fmod(float(junction) * 5.3f, kCycle);
}

int TrafficSignals::GroupOf(float dirX, float dirZ) {
  return std::fabs(dirX) > std::fabs(dirZ) ? 1 : 0;
}

bool TrafficSignals::PassesBy(const Vec3& heading, const Vec3& otherHeading, bool otherWaits) {
  const float la = std::hypot(heading.x, heading.z),
              lb = std::hypot(otherHeading.x, otherHeading.z);
  if (!(la > 0.f && lb > 0.f)) return false;
  const float c = (heading.x * otherHeading.x + heading.z * otherHeading.z) / (la * lb);
  if (c < -0.7f) return true;     // oncoming
  return otherWaits && c < 0.7f;  // across, waiting at its approach
}

}  // namespace velmora
