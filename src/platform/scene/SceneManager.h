#pragma once
// Scenes by build index and name, built over several frames within a time budget.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/object/Event.h"
#include "platform/object/Scene.h"

namespace velmora {

class World;

/// What a scene builder is given: add more steps to spread the work over frames.
class SceneBuild {
 public:
  explicit SceneBuild(Scene& s) : scene_(s) {}
  Scene& scene() { return scene_; }
  /// Queues a step; steps run in order, as many per frame as the budget allows.
  void Step(std::function<void(Scene&)> fn) { steps_.push_back(std::move(fn)); ++total_; }
  /// From inside a step: queues a step to run right after this one, before those already
  /// queued (in the order of these calls), so a step can split its own work.
  void StepNext(std::function<void(Scene&)> fn) {
    steps_.insert(steps_.begin() + std::ptrdiff_t(next_++), std::move(fn));
    ++total_;
  }

 private:
  friend class SceneManager;
  Scene& scene_;
  std::deque<std::function<void(Scene&)>> steps_;
  int total_ = 0;
  int done_ = 0;
  size_t next_ = 0;  // where StepNext inserts, counted from the front
};

struct AsyncOperation {
  float progress = 0.f;  // 0 to 1 while building; 1 once active
  bool isDone = false;
  /// While false, a fully built scene waits instead of replacing the active one.
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  using Builder = std::function<void(SceneBuild&)>;

  /// Registers a scene (content does this once at start-up). A build index already taken by
  /// another name, or a name already at another index, is refused with an error log; the same
  /// index and name again replace the builder.
  static bool Register(int buildIndex, const std::string& name, Builder builder);
  static void ClearRegistry();
  static int sceneCountInBuildSettings();
  static std::string NameOf(int buildIndex);
  static int IndexOf(const std::string& name);

  explicit SceneManager(World& world);
  ~SceneManager();
  static SceneManager* Current();
  void MakeCurrent();

  /// Starts building; the scene replaces the active one at the end of the frame it is ready.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  /// For a load behind a screen that hides the game: the old scenes' objects end first, in a
  /// frame of their own after the asking one, then the new scene is built and activated as with LoadSceneAsync, so
  /// two cities are never held at once (a city's teardown and the next city's activation are
  /// each as heavy as a frame should be). Until the activation the old scene is active, empty.
  std::shared_ptr<AsyncOperation> LoadSceneAsyncReplacing(const std::string& name);
  /// Builds at the end of this frame without a budget, then replaces the active scene.
  void LoadScene(int buildIndex);
  void LoadScene(const std::string& name);
  /// Loads and activates now (start-up and tests).
  void LoadSceneImmediate(int buildIndex);
  Scene* GetActiveScene() const;
  bool isLoading() const { return bool(build_); }

  /// Frame phase 7: runs build steps within budget seconds, then activates.
  void Tick(double budgetSeconds);
  double budgetSeconds = 0.008;

  /// Raised after a scene became active (its creation hooks have run).
  Event<Scene*> sceneLoaded;

 private:
  void Begin(int buildIndex, bool unlimited);
  void Activate();
  /// Ends every loaded scene but keep (the persistent objects live on).
  void EndOtherScenes(const Scene* keep);
  World& world_;
  std::unique_ptr<SceneBuild> build_;
  Scene* loading_ = nullptr;
  int loadingIndex_ = -1;
  bool unlimited_ = false;
  int endOthersIn_ = 0;  // ticks until a replacing load ends the old scenes' objects, then builds
  std::shared_ptr<AsyncOperation> op_;
  // A build step that asks for another scene still runs on the current build: the request
  // waits until the step returns.
  bool stepping_ = false;
  int deferredIndex_ = -1;
  bool deferredUnlimited_ = false;
  std::shared_ptr<AsyncOperation> deferredOp_;
};

}  // namespace velmora
