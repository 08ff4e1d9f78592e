#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <chrono>

#include "platform/object/Log.h"
#include "platform/object/World.h"

namespace velmora {
namespace {
struct Entry {
  std::string name;
  SceneManager::Builder builder;
};
std::map<int, Entry>& Registry() {
  static std::map<int, Entry> r;
  return r;
}
SceneManager* g_current = nullptr;
}  // namespace

bool SceneManager::Register(int buildIndex, const std::string& name, Builder builder) {
  auto& r = Registry();
  if (auto it = r.find(buildIndex); it != r.end() && it->second.name != name) {
    Log::Error("Scenes: build index ", buildIndex, " is already the scene '", it->second.name,
               "'; refused '", name, "'");
    return false;
  }
  for (const auto& [index, entry] : r) {
    if (index != buildIndex && entry.name == name) {
      Log::Error("Scenes: the name '", name, "' is already build index ", index,
                 "; refused it for build index ", buildIndex);
      return false;
    }
  }
  // The same scene again (a restart, a test) takes the new builder.
  r[buildIndex] = {name, std::move(builder)};
  return true;
}
void SceneManager::ClearRegistry() { Registry().clear(); }
int SceneManager::sceneCountInBuildSettings() {
  return Registry().empty() ? 0 : Registry().rbegin()->first + 1;
}
std::string SceneManager::NameOf(int i) {
  auto it = Registry().find(i);
  return it == Registry().end() ? std::string() : it->second.name;
}
int SceneManager::IndexOf(const std::string& name) {
  for (auto& [i, e] : Registry())
    if (e.name == name) return i;
  return -1;
}

SceneManager::SceneManager(World& world) : world_(world) {
  if (!g_current) g_current = this;
}
SceneManager::~SceneManager() {
  if (g_current == this) g_current = nullptr;
}
SceneManager* SceneManager::Current() { return g_current; }
void SceneManager::MakeCurrent() { g_current = this; }

Scene* SceneManager::GetActiveScene() const { return world_.activeScene(); }

void SceneManager::Begin(int buildIndex, bool unlimited) {
  auto it = Registry().find(buildIndex);
  if (it == Registry().end()) {
    Log::Error("Scene with build index ", buildIndex, " couldn't be loaded: it is not registered");
    return;
  }
  if (stepping_) {
    deferredIndex_ = buildIndex;
    deferredUnlimited_ = unlimited;
    if (!deferredOp_) deferredOp_ = std::make_shared<AsyncOperation>();
    return;
  }
  if (build_) {
    Log::Warning("Scene load of '", loading_->name(), "' abandoned for build index ", buildIndex);
    world_.UnloadScene(loading_);
    if (op_) op_->isDone = true;
  }
  loading_ = world_.BeginLoadingScene(it->second.name, buildIndex);
  loadingIndex_ = buildIndex;
  build_ = std::make_unique<SceneBuild>(*loading_);
  auto builder = it->second.builder;
  build_->Step([builder, b = build_.get()](Scene&) {
    if (builder) builder(*b);
  });
  unlimited_ = unlimited;
  endOthersIn_ = 0;
  op_ = deferredOp_ ? std::move(deferredOp_) : std::make_shared<AsyncOperation>();
  deferredOp_.reset();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  Begin(buildIndex, false);
  if (stepping_ && deferredOp_) return deferredOp_;
  return build_ ? op_ : std::make_shared<AsyncOperation>(AsyncOperation{0.f, true, true});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  const int i = IndexOf(name);
  if (i < 0) {
    Log::Error("Scene '", name, "' couldn't be loaded: it is not registered");
    return std::make_shared<AsyncOperation>(AsyncOperation{0.f, true, true});
  }
  return LoadSceneAsync(i);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsyncReplacing(const std::string& name) {
  auto op = LoadSceneAsync(name);
  // Asked from inside a build step, the request waits for the step and loads plainly.
  if (build_ && !stepping_ && op == op_) endOthersIn_ = 2;
  return op;
}

void SceneManager::LoadScene(int buildIndex) { Begin(buildIndex, true); }
void SceneManager::LoadScene(const std::string& name) {
  const int i = IndexOf(name);
  if (i < 0) {
    Log::Error("Scene '", name, "' couldn't be loaded: it is not registered");
    return;
  }
  LoadScene(i);
}

void SceneManager::LoadSceneImmediate(int buildIndex) {
  Begin(buildIndex, true);
  Tick(0.0);
}

void SceneManager::Tick(double budget) {
  // Not again from inside a build step (LoadSceneImmediate there): the step's load waits.
  if (!build_ || stepping_) return;
  if (endOthersIn_ > 0) {
    // Behind a loading screen the old scenes' objects end first, in the frame after the one
    // that asked (which has its own work) and in a frame of their own, so the old city and the
    // new one are never held at once. The emptied scenes stay (the active one stays active)
    // until the activation unloads them.
    if (--endOthersIn_ > 0) return;
    std::vector<uint64_t> old;
    for (auto& s : world_.scenes())
      if (s.get() != loading_) old.push_back(s->serial());
    for (uint64_t serial : old)
      for (auto& s : world_.scenes())
        if (s->serial() == serial) {
          world_.ClearScene(s.get());
          break;
        }
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  world_.SetCreationScene(loading_);
  bool first = true;
  const bool stepsLeft = !build_->steps_.empty();
  while (!build_->steps_.empty()) {
    if (!first && !unlimited_ &&
        std::chrono::duration<double>(Clock::now() - start).count() >= budget)
      break;
    first = false;
    auto step = std::move(build_->steps_.front());
    build_->steps_.pop_front();
    build_->next_ = 0;
    stepping_ = true;
    step(*loading_);
    stepping_ = false;
    ++build_->done_;
    if (deferredIndex_ >= 0) {
      // The step asked for another scene: this build is abandoned for it now, and the new
      // one starts building on the next tick.
      const int index = deferredIndex_;
      deferredIndex_ = -1;
      world_.SetCreationScene(nullptr);
      Begin(index, deferredUnlimited_);
      return;
    }
  }
  world_.SetCreationScene(nullptr);
  // A step may queue more steps: the bar holds where it was rather than going back.
  const float progress = build_->total_ ? float(build_->done_) / float(build_->total_) : 1.f;
  op_->progress = std::max(op_->progress, progress);
  // Activation (every object's enable hooks) and the new scene's first drawn frame are the
  // heaviest of a load: a budgeted load gives them a frame of their own, not the last steps'.
  if (stepsLeft && !unlimited_) return;
  if (!build_->steps_.empty() || !op_->allowSceneActivation) return;
  Activate();
}

void SceneManager::EndOtherScenes(const Scene* keep) {
  // The unload hooks may create, load or unload scenes: the old ones are found again by
  // serial each time, and scenes the hooks made are not ended here.
  std::vector<uint64_t> old;
  for (auto& s : world_.scenes())
    if (s.get() != keep) old.push_back(s->serial());
  for (uint64_t serial : old) {
    for (auto& s : world_.scenes())
      if (s->serial() == serial) {
        world_.UnloadScene(s.get());
        break;
      }
  }
}

void SceneManager::Activate() {
  Scene* next = loading_;
  const uint64_t nextSerial = next->serial();
  const std::string nextName = next->name();
  auto op = op_;
  build_.reset();
  loading_ = nullptr;
  // Every other scene ends; persistent objects live in their own scene and survive.
  EndOtherScenes(next);
  bool nextAlive = false;
  for (auto& s : world_.scenes()) nextAlive = nextAlive || s->serial() == nextSerial;
  if (!nextAlive) {
    Log::Error("Scene '", nextName, "' was unloaded by a hook while it was being activated");
    op->isDone = true;
    return;
  }
  world_.SetActiveScene(next);
  world_.time.levelLoadTime = world_.time.time;
  // The whole scene exists now: creation and activation hooks run; start hooks next frame.
  world_.FinishLoading(next);
  op->progress = 1.f;
  op->isDone = true;
  sceneLoaded.Invoke(next);
}

}  // namespace velmora
