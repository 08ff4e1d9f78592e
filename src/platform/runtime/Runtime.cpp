/*
 * Drives the game frame by frame: Run picks each frame's time step and calls Frame, which times
 * FrameBody, where the phases run, and keeps statistics while a scene load is under way. Runtimes
 * can nest: each one becomes current when built, remembers the one before it and makes that one
 * current again when destroyed.
 */
#include "platform/runtime/Runtime.h"

#include <chrono>
#include <thread>

#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"

namespace velmora {
namespace {
Runtime* g_runtime = nullptr;
}

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)), scenes_(world_) {
  previous_ = g_runtime;
  g_runtime = this;
  world_.MakeCurrent();
  scenes_.MakeCurrent();
  if (options_.seedSet) Random::InitState(options_.seed);
}

Runtime::~Runtime() {
  // Shutdown hooks run in reverse order of adding, while every object and system still exists; a
  // system can therefore still use those added before it.
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) (*it)->OnShutdown(*this);
  world_.MakeCurrent();
  // Objects (and their behaviours), persistent ones too, end before the systems they use.
  world_.EndAll();
  systems_.clear();
  if (g_runtime == this) g_runtime = previous_;
  if (previous_) {
    previous_->world_.MakeCurrent();
    previous_->scenes_.MakeCurrent();
  }
}

Runtime* Runtime::Current() { return g_runtime; }

void Runtime::Boot(int sceneIndex) { scenes_.LoadSceneImmediate(sceneIndex); }

void Runtime::Frame(float dt) {
  const auto frameStart = std::chrono::steady_clock::now();
  const bool loadingAtStart = scenes_.isLoading();
  FrameBody(dt);
  const bool loadingNow = scenes_.isLoading();
  if (!loadWatch_ && (loadingAtStart || loadingNow)) {
    load_ = {};
    loadWatch_ = true;
  }
  if (!loadWatch_) return;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart).count();
  if (ms > load_.longestMs) {
    load_.longestMs = ms;
    load_.longestFrame = load_.frames;
  }
  load_.totalMs += ms;
  ++load_.frames;
  // The frame after the last step runs the new scene's start hooks and draws it first.
  if (!loadingAtStart && !loadingNow) {
    // The record closes on the first frame that neither began nor ended with a load running. If
    // loading starts during frame 10 and finishes during frame 12, frames 10 to 13 are counted,
    // four in all.
    loadWatch_ = false;
    if (Scene* s = scenes_.GetActiveScene()) load_.scene = s->name();
    lastLoad_ = load_;
    Log::Info("Scene '", load_.scene, "' loaded in ", int(load_.totalMs), " ms over ", load_.frames,
              " frames; longest frame ", int(load_.longestMs), " ms (frame ", load_.longestFrame + 1,
              ")");
  }
}

void Runtime::FrameBody(float dt) {
  world_.MakeCurrent();
  scenes_.MakeCurrent();
  TimeState& t = world_.time;
  const int steps = t.Advance(dt);

  // 1. platform events
  for (auto& s : systems_) s->OnPlatformEvents(*this);
  MainThread::Drain();
  // 2. start hooks
  world_.RunStarts();
  // 3. fixed steps
  for (int i = 0; i < steps; ++i) {
    // The flag covers the hooks and the systems' step alike. Time moves first: with fixedTime at
    // 1.00 and a step of 0.02, the hooks run at 1.02.
    t.inFixedStep = true;
    t.fixedTime += t.fixedDeltaTime;
    world_.RunFixedUpdate();
    for (auto& s : systems_) s->OnFixedStep(*this);
    t.inFixedStep = false;
  }
  // 4. every frame
  world_.RunUpdate();
  // 5. routines and delayed calls
  world_.RunRoutines();
  // 6. after every frame
  world_.RunLateUpdate();
  for (auto& s : systems_) s->OnLateFrame(*this);
  // 7. scene loading, deferred destruction
  scenes_.Tick(scenes_.budgetSeconds);
  // Comes after all hook phases and the scene tick, and before rendering.
  world_.ProcessDestroyQueue();
  // 8. render
  if (!options_.headless)
    for (auto& s : systems_) s->OnRender(*this);
}

int Runtime::Run() {
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int64_t frame = 0;
  while (!Application::quitRequested() && (options_.frames < 0 || frame < options_.frames)) {
    float dt;
    // A fixed step wins over everything; headless runs without one use 1/60 s, so 600 frames
    // simulate 10 seconds however fast the machine is. Only the remaining case reads the clock.
    if (options_.fixedFrameTime > 0.f || options_.headless) {
      dt = options_.fixedFrameTime > 0.f ? options_.fixedFrameTime : 1.f / 60.f;
    } else {
      const auto now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    Frame(dt);
    // Start-up cost is measured up to here (bench/startup): the first frame has been shown.
    if (frame == 0) Log::Info("First frame shown");
    ++frame;
  }
  NotifyQuit();
  return 0;
}

void Runtime::SetApplicationFocus(bool focused) { world_.BroadcastFocus(focused); }
void Runtime::SetApplicationPause(bool paused) { world_.BroadcastPause(paused); }

void Runtime::NotifyQuit() {
  // Run calls this when its loop ends, and other callers may have done so earlier; the flag keeps
  // the quit hooks from running twice.
  if (quitNotified_) return;
  quitNotified_ = true;
  world_.BroadcastQuit();
}

}  // namespace velmora
