/*
 * Turns each real frame into scaled time and a count of fixed steps, and serves the result through
 * static getters. They all read one shared pointer, which Bind aims at a runtime's state or the
 * fallback.
 */
#include "Time.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {
TimeState g_fallback;
TimeState* g_state = &g_fallback;
}  // namespace

int TimeState::Advance(float dt) {
  // The finite check comes first because clamp lets NaN through, and one NaN would stay in the
  // running totals.
  dt = std::clamp(std::isfinite(dt) ? dt : 0.f, 0.f, maxDeltaTime);
  unscaledDeltaTime = dt;
  unscaledTime += dt;
  deltaTime = dt * timeScale;
  time += deltaTime;
  ++frameCount;
  fixedAccumulator += double(deltaTime);
  int steps = 0;
  // A small epsilon keeps 0.02 + 0.02 from missing a step to rounding.
  while (fixedAccumulator + 1e-7 >= double(fixedDeltaTime) && fixedDeltaTime > 0.f) {
    // With a 0.02 step, 0.05 accumulated seconds give 2 steps and carry 0.01 into the next frame.
    fixedAccumulator -= double(fixedDeltaTime);
    ++steps;
  }
  if (fixedAccumulator < 0.0) fixedAccumulator = 0.0;
  return steps;
}

float Time::deltaTime() { return g_state->inFixedStep ? g_state->fixedDeltaTime : g_state->deltaTime; }
float Time::unscaledDeltaTime() { return g_state->unscaledDeltaTime; }
float Time::timeScale() { return g_state->timeScale; }
void Time::SetTimeScale(float s) { g_state->timeScale = std::max(0.f, std::isfinite(s) ? s : 1.f); }
float Time::fixedDeltaTime() { return g_state->fixedDeltaTime; }
float Time::time() { return float(g_state->inFixedStep ? g_state->fixedTime : g_state->time); }
float Time::unscaledTime() { return float(g_state->unscaledTime); }
float Time::realtimeSinceStartup() { return float(g_state->unscaledTime); }
float Time::timeSinceLevelLoad() { return float(g_state->time - g_state->levelLoadTime); }
int64_t Time::frameCount() { return g_state->frameCount; }
TimeState& Time::State() { return *g_state; }
// The state is not owned, so it must outlive its binding; null goes back to the fallback.
void Time::Bind(TimeState* s) { g_state = s ? s : &g_fallback; }

}  // namespace velmora
