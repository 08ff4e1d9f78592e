#pragma once
// Seedable random source shared by the game (xoshiro128**, same sequence on every platform).
#include <cstdint>

#include "Math.h"

namespace velmora {

/// A random stream of its own (xoshiro128**), for code that must not shift the game's shared
/// sequence: effects, generated layouts and sounds.
class RandomStream {
 public:
  explicit RandomStream(uint64_t seed = 0x9E3779B97F4A7C15ull);
  uint32_t NextU32();
  /// Uniform float in [0, 1].
  float Value();
  /// Uniform float in [lo, hi].
  float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
  /// Uniform integer in [lo, hi); lo when hi <= lo.
  int Range(int lo, int hi);

  uint32_t s[4];
};

class Random {
 public:
  static void InitState(uint64_t seed);
  /// Uniform integer in [lo, hi); lo when hi <= lo.
  static int Range(int lo, int hi);
  /// Uniform float in [lo, hi].
  static float Range(float lo, float hi);
  /// Uniform float in [0, 1].
  static float Value();
  static Vec3 InsideUnitSphere();
  static Vec2 InsideUnitCircle();
  static Vec3 OnUnitSphere();
  static uint32_t NextU32();

  struct State {
    uint32_t s[4];
  };
  static State GetState();
  static void SetState(const State& s);
};

}  // namespace velmora
