#pragma once
// Frame time of the running runtime. The time scale is applied in one place (Advance);
// physics always gets the fixed step.
#include <cstdint>

namespace velmora {

struct TimeState {
  float deltaTime = 0.f;          // scaled frame time (fixed step inside a physics step)
  float unscaledDeltaTime = 0.f;  // real frame time, clamped to maxDeltaTime
  float timeScale = 1.f;
  float fixedDeltaTime = 0.02f;
  float maxDeltaTime = 0.1f;
  double time = 0.0;              // scaled seconds since start
  double unscaledTime = 0.0;      // real seconds since start (clamped frames)
  double fixedTime = 0.0;
  int64_t frameCount = 0;
  bool inFixedStep = false;
  double fixedAccumulator = 0.0;
  double levelLoadTime = 0.0;     // scaled time at which the active scene became active

  /// Starts a frame of dt real seconds; returns how many fixed steps it holds.
  int Advance(float dt);
};

/// Static view of the current runtime's time, as game code reads it.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static float time();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeSinceLevelLoad();
  static int64_t frameCount();

  static TimeState& State();
  static void Bind(TimeState* state);
};

}  // namespace velmora
