#pragma once
// The signal cycle of the city's junctions. Each junction runs the same cycle from its own
// offset: the north-south approaches green, all red while the junction clears, the east-west
// approaches green, all red again. The all-red gap is what keeps two crossing streams from
// meeting inside a junction, so traffic there never locks.

namespace velmora {

struct TrafficSignals {
  static constexpr float kGreen = 9.f;
  static constexpr float kAllRed = 3.f;
  static constexpr float kCycle = 2.f * (kGreen + kAllRed);

  /// Whether approach group 0 (north-south) or 1 (east-west) may enter at time t.
  static bool IsGreen(int group, float offset, float t);
  /// Approach group of a travel direction on the ground plane.
  static int GroupOf(float dirX, float dirZ);
};

}  // namespace velmora
