#pragma once
// The live object world of a runtime: scenes, hook lists, the routine scheduler, time and the
// deferred-destruction queue. Game code reaches it through the free functions at the bottom.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Scene.h"
#include "platform/object/SceneObject.h"
#include "platform/routine/Routine.h"
#include "platform/time/Time.h"

namespace velmora {

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world of the running runtime (binds Time and the routine scheduler too).
  static World* Current();
  void MakeCurrent();

  TimeState time;
  RoutineScheduler routines;

  // --- scenes ---
  Scene* activeScene() const { return active_; }
  /// Objects marked persistent live here and survive scene loads.
  Scene* persistentScene() { return persistent_.get(); }
  /// Creates a scene; the first one becomes active.
  Scene* CreateScene(std::string name, int buildIndex);
  /// Destroys every object of the scene now (deactivation and destruction hooks), then the scene.
  void UnloadScene(Scene* scene);
  /// Destroys every object of the scene now, as UnloadScene does, but keeps the scene, empty,
  /// with its extensions, until it is unloaded (objects its hooks made stay in it).
  void ClearScene(Scene* scene);
  /// Ends every scene, then the persistent objects, with their hooks (runtime teardown).
  void EndAll();
  /// Makes a loaded scene active (does not unload the old one).
  void SetActiveScene(Scene* scene);
  /// Starts building a scene whose hooks wait until FinishLoading.
  Scene* BeginLoadingScene(std::string name, int buildIndex);
  /// Ends the build: creation and activation hooks of the whole scene run now.
  void FinishLoading(Scene* scene);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  /// Counts scenes ended or cleared, so holders of their resources (the renderer's buffers)
  /// can let go at once rather than on their next sweep.
  uint64_t scenesEnded() const { return scenesEnded_; }
  /// Where new root objects go: the scene being built, else the active one (made if none).
  Scene* creationScene();
  void SetCreationScene(Scene* s) { creationScene_ = s; }

  /// Creates a root object in the creation scene (the active scene unless one is loading).
  SceneObject* CreateObject(std::string name);
  void DontDestroyOnLoad(SceneObject* obj);

  /// While a construction scope is open, creation and activation hooks wait; closing the
  /// outermost scope runs them in creation order.
  void BeginConstruction();
  void EndConstruction();

  /// Deferred: at the end of this frame, or after delay seconds of scaled time.
  void Destroy(Object* obj, float delay = 0.f);
  /// Runs the destruction of everything queued whose time has come.
  void ProcessDestroyQueue();

  // --- frame phases ---
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void RunRoutines() { routines.Tick(); }
  void BroadcastFocus(bool focused);
  void BroadcastPause(bool paused);
  void BroadcastQuit();

  // --- lookups (active and persistent scenes, creation order) ---
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  SceneObject* Find(std::string_view name) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;

  /// Behaviours in creation order, with holes (nullptr) until compacted.
  const std::vector<Behaviour*>& allBehaviours() const { return all_; }

  // Called by SceneObject and Behaviour.
  void OnBehaviourAttached(Behaviour* b);
  void Refresh(Behaviour* b);
  /// The behaviour's paused hooks changed (Behaviour::PauseHooks).
  void OnHooksPaused(Behaviour* b) { SetRuns(b); }
  /// Resumes the hooks of b after seconds of scaled (or unscaled) time, unless its pauses
  /// change before (Behaviour::RestHooks).
  void WakeLater(Behaviour* b, uint8_t hooks, float seconds, bool unscaled);
  void OnObjectActiveChanged(SceneObject* o);

 private:
  uint64_t scenesEnded_ = 0;
  void DestroyNow(Object* obj);
  void DestroyObjectNow(SceneObject* o);
  void DestroyBehaviourNow(Behaviour* b);
  void RaiseDestroyHooks(SceneObject* o);
  void Forget(Behaviour* b);
  void Compact();
  bool IsSearchable(const SceneObject* o) const;
  template <class F>
  void ForEachLiveBehaviour(F&& f) const;
  void RunList(int list, uint8_t bit);

  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  Scene* creationScene_ = nullptr;
  int constructionDepth_ = 0;
  std::vector<ObjectId> pendingActivation_;
  std::vector<ObjectId> pendingStart_;
  std::vector<Behaviour*> lists_[3];  // update, late update, fixed update
  // Beside each list entry: whether its hook is called now (active, enabled, not paused). The
  // frame's pass reads these bytes and touches only the behaviours it calls, so thousands of
  // idle ones (switched-off animators, pooled agents) cost no cache miss each.
  std::vector<uint8_t> runs_[3];
  void SetRuns(Behaviour* b);
  // Rested hooks, each a min-heap on its clock (scaled, unscaled).
  struct Wake {
    double at;
    ObjectId id;
    uint32_t token;
    uint8_t hooks;
  };
  std::vector<Wake> wakes_[2];
  void WakeDue();
  // The unused-hook bit of each list, in the lists' order.
  static constexpr uint8_t kHookBits[3] = {Behaviour::kUpdate, Behaviour::kLateUpdate,
                                           Behaviour::kFixedUpdate};
  std::vector<Behaviour*> all_;
  bool needsCompact_ = false;
  struct PendingDestroy {
    ObjectId id;
    double at;
  };
  std::vector<PendingDestroy> destroyQueue_;
};

// --- free functions game code uses ---
inline World& CurrentWorld() { return *World::Current(); }
/// Deferred to the end of the frame, or after delay seconds of scaled time.
void Destroy(Object* obj, float delay = 0.f);
void DontDestroyOnLoad(SceneObject* obj);
SceneObject* CreateObject(std::string name);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Current()->FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return World::Current()->FindObjectsOfType<T>(includeInactive);
}

template <class F>
void World::ForEachLiveBehaviour(F&& f) const {
  for (size_t i = 0; i < all_.size(); ++i) {
    Behaviour* b = all_[i];
    if (b && !b->IsDestroyPending() && IsSearchable(b->sceneObject())) {
      // A visitor that returns true has found what it wanted: the rest is not looked at.
      if constexpr (std::is_same_v<decltype(f(b)), bool>) {
        if (f(b)) return;
      } else {
        f(b);
      }
    }
  }
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  T* found = nullptr;
  ForEachLiveBehaviour([&](Behaviour* b) {
    if (!includeInactive && !b->sceneObject()->activeInHierarchy()) return false;
    found = dynamic_cast<T*>(b);
    return found != nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachLiveBehaviour([&](Behaviour* b) {
    if (!includeInactive && !b->sceneObject()->activeInHierarchy()) return;
    if (auto* t = dynamic_cast<T*>(b)) out.push_back(t);
  });
  return out;
}

}  // namespace velmora
