#pragma once
// The frame loop. Runtime::Frame(dt) runs, in order:
//  1. platform events (systems), main-thread dispatcher;
//  2. start hooks of behaviours that became active;
//  3. fixed steps: every-physics-step hooks, then systems' fixed step (physics, contacts);
//  4. every-frame hooks;  5. routines and delayed calls;  6. after-every-frame hooks,
//     then systems' late phase (audio hand-over, UI layout);
//  7. scene-load progress and activation, deferred destruction;
//  8. render and present (systems; skipped headless).
#include <memory>
#include <string>
#include <vector>

#include "platform/object/World.h"
#include "platform/runtime/Flags.h"
#include "platform/scene/SceneManager.h"

namespace velmora {

class Runtime;

/// A platform service plugged into the frame (window, input, physics, audio, renderer).
class RuntimeSystem {
 public:
  virtual ~RuntimeSystem() = default;
  /// Phase 1: read the platform's events.
  virtual void OnPlatformEvents(Runtime&) {}
  /// Phase 3: once per fixed step, after the every-physics-step hooks.
  virtual void OnFixedStep(Runtime&) {}
  /// Phase 6: after the after-every-frame hooks.
  virtual void OnLateFrame(Runtime&) {}
  /// Phase 8: draw and present (windowed runs only).
  virtual void OnRender(Runtime&) {}
  virtual void OnShutdown(Runtime&) {}
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Current();
  World& world() { return world_; }
  SceneManager& scenes() { return scenes_; }
  const RuntimeOptions& options() const { return options_; }
  bool headless() const { return options_.headless; }

  /// Systems run in the order added within each phase. The runtime owns them.
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systems_.push_back(std::move(system));
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  /// Loads the bootstrap scene (build index 0) now.
  void Boot(int sceneIndex = 0);
  /// One frame of dt real seconds.
  void Frame(float dt);
  /// Runs frames until quit is requested or the frame limit is reached; returns the exit code.
  int Run();

  /// The frames of the last scene load: from the first build step to the first drawn frame of
  /// the new scene (its start hooks and first draw included).
  struct LoadFrames {
    std::string scene;
    int frames = 0;
    double totalMs = 0.0, longestMs = 0.0;
    int longestFrame = -1;  // 0-based among the load's frames
  };
  const LoadFrames& lastLoad() const { return lastLoad_; }

  void SetApplicationFocus(bool focused);
  void SetApplicationPause(bool paused);
  /// Raises the quit hooks once.
  void NotifyQuit();

 private:
  RuntimeOptions options_;
  World world_;
  SceneManager scenes_;
  std::vector<std::unique_ptr<RuntimeSystem>> systems_;
  bool quitNotified_ = false;
  void FrameBody(float dt);
  LoadFrames load_, lastLoad_;
  bool loadWatch_ = false;  // a load is under way, or its scene has not been drawn yet
  Runtime* previous_ = nullptr;
};

}  // namespace velmora
