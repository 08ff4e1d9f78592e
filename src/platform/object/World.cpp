/*
 * Drives the lifetime of scenes, objects and behaviours. Attaching or activating leads to Refresh,
 * which runs Awake and OnEnable and queues Start; RunStarts then calls Start and enters the
 * behaviour in the lists that the update calls walk. Destruction raises OnDisable and OnDestroy
 * over a whole subtree before its memory goes. Hooks can call back into much of this, so many
 * loops go by index, flags are set before the hook they guard, queued work is kept as ids, and
 * list entries are nulled first and squeezed out later by Compact.
 */
#include "platform/object/World.h"

#include <algorithm>
#include <limits>

#include "platform/object/Log.h"

namespace velmora {
namespace {
World* g_world = nullptr;

using HookFn = void (Behaviour::*)();
// The order is the k used for lists_, runs_, listIndex_ and kHookBits, so all of them must change
// together.
constexpr HookFn kHooks[3] = {&Behaviour::Update, &Behaviour::LateUpdate, &Behaviour::FixedUpdate};

template <class T>
T* Resolve(ObjectId id) {
  return dynamic_cast<T*>(ObjectTable::Resolve(id));
}
}  // namespace

World::World() : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)) {
  if (!g_world) MakeCurrent();
}

World::~World() {
  // Tear down with hooks, newest scenes first, persistent objects last.
  const bool wasCurrent = g_world == this;
  World* prev = g_world;
  // Hooks reach the world through World::Current(), so the dying world is made current for its own
  // teardown and the previous one is put back afterwards.
  MakeCurrent();
  EndAll();
  routines.Clear();
  persistent_.reset();
  if (wasCurrent) {
    g_world = nullptr;
    Time::Bind(nullptr);
    RoutineScheduler::Bind(nullptr);
  } else if (prev) {
    prev->MakeCurrent();
  }
}

void World::EndAll() {
  // Hooks may make new scenes or persistent objects while others end; a few rounds see
  // them end too, and a hook that keeps making more cannot hold teardown forever.
  for (int round = 0; round < 8; ++round) {
    while (!scenes_.empty()) UnloadScene(scenes_.back().get());
    if (persistent_->roots_.empty()) break;
    // The size is read again each time, so a persistent root made by one of these hooks gets its
    // own hooks too.
    for (size_t i = 0; i < persistent_->roots_.size(); ++i)
      RaiseDestroyHooks(persistent_->roots_[i].get());
    auto ended = std::move(persistent_->roots_);
    persistent_->roots_.clear();
    ended.clear();
    Compact();
  }
  if (!scenes_.empty() || !persistent_->roots_.empty())
    Log::Warning("World teardown: hooks kept creating objects; the rest end without hooks");
  scenes_.clear();
  persistent_->roots_.clear();
  active_ = creationScene_ = nullptr;
}

World* World::Current() { return g_world; }

void World::MakeCurrent() {
  g_world = this;
  // Time and the scheduler are bound to members of this world, which is why the destructor rebinds
  // or unbinds them.
  Time::Bind(&time);
  RoutineScheduler::Bind(&routines);
  routines.SetOwnerCheck(&ObjectTable::IsAliveKey);
  RoutineScheduler::SetErrorSink([](const char* message) { Log::Error(message); });
}

// --- scenes ---

Scene* World::CreateScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
  Scene* s = scenes_.back().get();
  if (!active_) active_ = s;
  return s;
}

Scene* World::BeginLoadingScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
  Scene* s = scenes_.back().get();
  // Unlike CreateScene, this never makes the scene active. While the flag is set, Refresh parks
  // new behaviours in the scene's pendingActivation_ until FinishLoading.
  s->loading_ = true;
  return s;
}

void World::FinishLoading(Scene* s) {
  if (!s || !s->loading_) return;
  // Must be cleared before the loop, or Refresh would park the same behaviours again.
  s->loading_ = false;
  auto ids = std::move(s->pendingActivation_);
  s->pendingActivation_.clear();
  for (ObjectId id : ids)
    if (auto* b = Resolve<Behaviour>(id)) {
      // Cleared first, so Refresh can queue the behaviour again if a construction is still open.
      b->pendingActivation_ = false;
      Refresh(b);
    }
}

void World::SetActiveScene(Scene* s) {
  if (s) active_ = s;
}

Scene* World::creationScene() {
  if (creationScene_) return creationScene_;
  if (active_) return active_;
  // With no active scene, CreateScene also makes this one active, so the next call returns it
  // instead of making another.
  return CreateScene("Untitled", -1);
}

void World::UnloadScene(Scene* s) {
  auto find = [&] {
    return std::find_if(scenes_.begin(), scenes_.end(), [s](auto& p) { return p.get() == s; });
  };
  // Already ending (a hook of its own objects asked again): the first unload finishes it.
  if (!s || s->unloading_ || find() == scenes_.end()) return;
  s->unloading_ = true;
  for (size_t i = 0; i < s->roots_.size(); ++i) RaiseDestroyHooks(s->roots_[i].get());
  // The hooks may have created, loaded or unloaded scenes: look the scene up again.
  auto it = find();
  // The scene leaves the list before it is freed, so searches no longer reach it while its objects
  // are destroyed.
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  // No other scene takes over: active_ stays null until CreateScene or SetActiveScene sets it.
  if (active_ == s) active_ = nullptr;
  if (creationScene_ == s) creationScene_ = nullptr;
  owned.reset();
  ++scenesEnded_;
  Compact();
}

void World::ClearScene(Scene* s) {
  if (!s || s->unloading_) return;
  // An unload asked for by one of the hooks waits: the scene is ended later by its loader.
  s->unloading_ = true;
  // Only the roots present now are ended. Roots that the hooks create are not marked
  // destroyPending_, so they stay in the scene, unlike in UnloadScene.
  std::vector<SceneObject*> roots;
  for (auto& r : s->roots_) roots.push_back(r.get());
  for (SceneObject* r : roots) RaiseDestroyHooks(r);
  std::vector<std::unique_ptr<SceneObject>> gone;
  auto& list = s->roots_;
  for (auto it = list.begin(); it != list.end();) {
    if ((*it)->destroyPending_) {
      // Destruction waits until the walk is over, so no destructor runs while the list is being
      // edited.
      gone.push_back(std::move(*it));
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  gone.clear();
  s->unloading_ = false;
  ++scenesEnded_;
  Compact();
}

SceneObject* World::CreateObject(std::string name) {
  return creationScene()->CreateObject(std::move(name));
}

void World::DontDestroyOnLoad(SceneObject* obj) {
  if (!obj) return;
  if (obj->parent_) {
    Log::Warning("DontDestroyOnLoad only works for root objects: '", obj->name, "'");
    // A child cannot be kept alone, so its whole root moves with everything below it.
    obj = obj->root();
  }
  if (obj->scene_ == persistent_.get()) return;
  auto& from = obj->scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [obj](auto& p) { return p.get() == obj; });
  if (it == from.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from.erase(it);
  obj->SetSceneRecursive(persistent_.get());
  persistent_->roots_.push_back(std::move(owned));
}

void World::BeginConstruction() { ++constructionDepth_; }

void World::EndConstruction() {
  // Calls nest and only the outermost one releases the waiting behaviours: depth 2 drops to 1 and
  // returns, depth 1 drops to 0 and goes on. A call without a matching begin is ignored.
  if (constructionDepth_ == 0 || --constructionDepth_ > 0) return;
  auto ids = std::move(pendingActivation_);
  pendingActivation_.clear();
  for (ObjectId id : ids)
    if (auto* b = Resolve<Behaviour>(id)) {
      b->pendingActivation_ = false;
      Refresh(b);
    }
}

// --- hooks ---

void World::OnBehaviourAttached(Behaviour* b) {
  b->allIndex_ = int(all_.size());
  all_.push_back(b);
  Refresh(b);
}

void World::OnObjectActiveChanged(SceneObject* o) {
  for (size_t i = 0; i < o->behaviours_.size(); ++i) Refresh(o->behaviours_[i].get());
}

// Brings a behaviour in line with its object's activity and its own enabled flag. It may be called
// at any time and raises a hook only when the state differs from the last one recorded.
void World::Refresh(Behaviour* b) {
  if (b->IsDestroyPending()) return;
  SceneObject* o = b->object_;
  if (!b->awoken_) {
    const bool loading = o->scene_ && o->scene_->loading_;
    if (loading || constructionDepth_ > 0) {
      // The flag keeps the id from being queued twice when the object is toggled while waiting.
      if (!b->pendingActivation_) {
        b->pendingActivation_ = true;
        (loading ? o->scene_->pendingActivation_ : pendingActivation_).push_back(b->Id());
      }
      return;
    }
    // Awake waits for the object's first activation but not for enabled_, so a disabled behaviour
    // on an active object still wakes.
    if (!o->activeInHierarchy_) return;
    // Set before the call, so a Refresh caused by Awake itself does not run Awake again.
    b->awoken_ = true;
    b->Awake();
    if (b->IsDestroyPending()) return;
  }
  // Worked out after Awake, which may have changed either flag.
  const bool want = o->activeInHierarchy_ && b->enabled_;
  if (want != b->activeAndEnabled_) {
    b->activeAndEnabled_ = want;
    if (want) {
      b->OnEnable();
      // Toggling before the first Start queues it once only.
      if (!b->started_ && !b->startQueued_) {
        b->startQueued_ = true;
        pendingStart_.push_back(b->Id());
      }
    } else {
      b->OnDisable();
    }
    SetRuns(b);
  }
  // Deactivating the object ends its routines (delayed calls keep running).
  if (!o->activeInHierarchy_ && routines.Count() > 0)
    routines.StopAll(b->Id().Key(), RoutineScheduler::Filter::Routines);
}

void World::RunStarts() {
  // A Start may attach or enable more behaviours; the loop runs until those have started as well.
  while (!pendingStart_.empty()) {
    auto batch = std::move(pendingStart_);
    pendingStart_.clear();
    for (ObjectId id : batch) {
      auto* b = Resolve<Behaviour>(id);
      if (!b) continue;
      b->startQueued_ = false;
      // A behaviour disabled while waiting is dropped here, and with startQueued_ cleared its next
      // OnEnable queues it again.
      if (b->started_ || !b->activeAndEnabled_ || b->IsDestroyPending()) continue;
      b->started_ = true;
      // Joining the lists only here keeps update hooks from running before Start. The slots are
      // taken before the call, so a Start that disables the behaviour has entries for SetRuns to
      // clear.
      for (int k = 0; k < 3; ++k)
        if (!(b->unusedHooks_ & kHookBits[k]) && b->listIndex_[k] < 0) {
          b->listIndex_[k] = int(lists_[k].size());
          lists_[k].push_back(b);
          runs_[k].push_back(uint8_t(!(b->pausedHooks_ & kHookBits[k])));
        }
      b->Start();
    }
  }
}

void World::SetRuns(Behaviour* b) {
  for (int k = 0; k < 3; ++k)
    if (const int i = b->listIndex_[k]; i >= 0)
      runs_[k][size_t(i)] = uint8_t(b->activeAndEnabled_ && !(b->pausedHooks_ & kHookBits[k]));
}

void World::RunList(int k, uint8_t bit) {
  auto& list = lists_[size_t(k)];
  auto& runs = runs_[size_t(k)];
  const HookFn hook = kHooks[k];
  // Hooks may add to the list (the runs grow with it) but never shrink it before Compact.
  for (size_t i = 0; i < list.size(); ++i) {
    // Inactive and paused entries are skipped on this byte alone, without reading the behaviour.
    if (!runs[i]) continue;
    Behaviour* b = list[i];
    if (!b || !b->activeAndEnabled_) continue;
    (b->*hook)();
    if (b->unusedHooks_ & bit) {
      // The base hook ran: this behaviour never overrides it, so stop calling it.
      list[i] = nullptr;
      runs[i] = 0;
      // The slot is nulled, not erased, so the indices held by the other behaviours stay right
      // until Compact renumbers them.
      b->listIndex_[k] = -1;
      needsCompact_ = true;
    }
  }
}

namespace {
// The reversed comparison puts the earliest time at the front of the standard heap.
bool LaterWake(const auto& a, const auto& b) { return a.at > b.at; }
}  // namespace

void World::WakeLater(Behaviour* b, uint8_t hooks, float seconds, bool unscaled) {
  // Scaled and unscaled times run apart, so each clock has its own heap. The token stored with the
  // entry lets WakeDue ignore it if the behaviour's restToken_ has changed since.
  auto& heap = wakes_[unscaled ? 1 : 0];
  heap.push_back({(unscaled ? time.unscaledTime : time.time) + double(seconds), b->Id(),
                  b->restToken_, hooks});
  std::push_heap(heap.begin(), heap.end(), LaterWake<Wake, Wake>);
}

void World::WakeDue() {
  for (int c = 0; c < 2; ++c) {
    auto& heap = wakes_[c];
    const double now = c ? time.unscaledTime : time.time;
    while (!heap.empty() && heap.front().at <= now) {
      std::pop_heap(heap.begin(), heap.end(), LaterWake<Wake, Wake>);
      // Copied and popped before the behaviour is touched, so the heap is whole should that lead
      // to another WakeLater.
      const Wake w = heap.back();
      heap.pop_back();
      if (auto* b = Resolve<Behaviour>(w.id); b && b->restToken_ == w.token)
        b->PauseHooks(w.hooks, false);
    }
  }
}

void World::RunUpdate() {
  // Wakes come first, so a behaviour due now updates in this same call. Late and fixed hooks are
  // also woken only from here.
  WakeDue();
  RunList(0, kHookBits[0]);
}
void World::RunLateUpdate() { RunList(1, kHookBits[1]); }
void World::RunFixedUpdate() { RunList(2, kHookBits[2]); }

void World::BroadcastFocus(bool focused) {
  ForEachLiveBehaviour([&](Behaviour* b) {
    if (b->activeAndEnabled_) b->OnApplicationFocus(focused);
  });
}
void World::BroadcastPause(bool paused) {
  ForEachLiveBehaviour([&](Behaviour* b) {
    if (b->activeAndEnabled_) b->OnApplicationPause(paused);
  });
}
void World::BroadcastQuit() {
  ForEachLiveBehaviour([&](Behaviour* b) {
    if (b->activeAndEnabled_) b->OnApplicationQuit();
  });
}

// --- destruction ---

void World::Destroy(Object* obj, float delay) {
  if (!obj || obj->destroyPending_) return;
  // Nothing is destroyed in this call. Without a delay the entry is due at the next
  // ProcessDestroyQueue; at time 10 a delay of 2.5 makes it due at 12.5.
  const double at = delay > 0.f ? time.time + double(delay) : -std::numeric_limits<double>::infinity();
  destroyQueue_.push_back({obj->Id(), at});
}

void World::ProcessDestroyQueue() {
  // Hooks may queue further objects, which the next pass takes. After 32 passes the rest stay
  // queued for a later call.
  for (int pass = 0; pass < 32 && !destroyQueue_.empty(); ++pass) {
    std::vector<PendingDestroy> due;
    // Entries not yet due move to the front and keep their order. At time 10, entries at 12.5, 9
    // and 11 become 12.5, 11, 9, and only 9 is taken.
    auto it = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(),
                                    [&](const PendingDestroy& d) { return d.at > time.time; });
    due.assign(it, destroyQueue_.end());
    destroyQueue_.erase(it, destroyQueue_.end());
    if (due.empty()) break;
    for (auto& d : due)
      if (Object* o = ObjectTable::Resolve(d.id)) DestroyNow(o);
  }
  Compact();
}

void World::DestroyNow(Object* obj) {
  if (auto* so = dynamic_cast<SceneObject*>(obj))
    DestroyObjectNow(so);
  else if (auto* b = dynamic_cast<Behaviour*>(obj))
    DestroyBehaviourNow(b);
}

// Marks the whole subtree before any hook runs, then calls every OnDisable before the first
// OnDestroy, so an OnDestroy finds its whole subtree already disabled. It frees nothing; the
// caller does that.
void World::RaiseDestroyHooks(SceneObject* root) {
  std::vector<SceneObject*> order;
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->destroyPending_) continue;
    o->destroyPending_ = true;
    order.push_back(o);
    // Pushed in reverse so children pop in sibling order: A with children B and C, and D under B,
    // gives A, B, D, C.
    for (size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i].get());
  }
  for (SceneObject* o : order)
    for (size_t i = 0; i < o->behaviours_.size(); ++i) {
      Behaviour* b = o->behaviours_[i].get();
      if (b->activeAndEnabled_) {
        b->activeAndEnabled_ = false;
        b->OnDisable();
      }
    }
  std::vector<uint64_t> owners;
  for (SceneObject* o : order)
    for (size_t i = 0; i < o->behaviours_.size(); ++i) {
      Behaviour* b = o->behaviours_[i].get();
      if (b->destroyPending_) continue;
      b->destroyPending_ = true;
      // OnDestroy pairs with Awake, so a behaviour that never woke gets neither.
      if (b->awoken_) b->OnDestroy();
      Forget(b);
      owners.push_back(b->Id().Key());
    }
  // Their routines end now, so no coroutine frame outlives the objects it serves.
  if (routines.Count() > 0) {
    std::sort(owners.begin(), owners.end());
    routines.StopOwners(owners);
  }
}

void World::DestroyObjectNow(SceneObject* o) {
  if (o->destroyPending_) return;
  RaiseDestroyHooks(o);
  // Looked up after the hooks, which may have moved the object to another parent.
  auto& list = o->SiblingList();
  auto it = std::find_if(list.begin(), list.end(), [o](auto& p) { return p.get() == o; });
  if (it == list.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list.erase(it);
  owned.reset();
}

void World::DestroyBehaviourNow(Behaviour* b) {
  if (b->destroyPending_) return;
  if (b->activeAndEnabled_) {
    b->activeAndEnabled_ = false;
    b->OnDisable();
  }
  b->destroyPending_ = true;
  if (b->awoken_) b->OnDestroy();
  // The raw pointers in the lists must go before the erase below frees the behaviour.
  Forget(b);
  routines.StopAll(b->Id().Key());
  auto& list = b->object_->behaviours_;
  auto it = std::find_if(list.begin(), list.end(), [b](auto& p) { return p.get() == b; });
  if (it != list.end()) list.erase(it);
}

void World::Forget(Behaviour* b) {
  for (int k = 0; k < 3; ++k)
    if (b->listIndex_[k] >= 0) {
      lists_[k][size_t(b->listIndex_[k])] = nullptr;
      runs_[k][size_t(b->listIndex_[k])] = 0;
      b->listIndex_[k] = -1;
    }
  if (b->allIndex_ >= 0) {
    all_[size_t(b->allIndex_)] = nullptr;
    b->allIndex_ = -1;
  }
  needsCompact_ = true;
}

namespace {
// A scene's first frame lists every new behaviour for every hook until it shows it has none;
// once they have left, the lists give back what they held for them.
template <class T>
void GiveBackSpare(std::vector<T>& v) {
  // The slack avoids frequent reallocation: with 100 entries left, only a capacity above 1224 is
  // given back.
  if (v.capacity() > 2 * v.size() + 1024) v.shrink_to_fit();
}
}  // namespace

void World::Compact() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  for (int k = 0; k < 3; ++k) {
    auto& l = lists_[k];
    auto& runs = runs_[k];
    // The write index never passes the read index, so entries move in place: a, null, b becomes a,
    // b, and b's index changes from 2 to 1. The run flags move in step.
    size_t w = 0;
    for (size_t r = 0; r < l.size(); ++r)
      if (l[r]) {
        l[r]->listIndex_[k] = int(w);
        runs[w] = runs[r];
        l[w++] = l[r];
      }
    l.resize(w);
    runs.resize(w);
    GiveBackSpare(l);
    GiveBackSpare(runs);
  }
  size_t w = 0;
  for (size_t r = 0; r < all_.size(); ++r)
    if (all_[r]) {
      all_[r]->allIndex_ = int(w);
      all_[w++] = all_[r];
    }
  all_.resize(w);
  GiveBackSpare(all_);
}

// --- lookups ---

bool World::IsSearchable(const SceneObject* o) const {
  return o && o->scene_ && !o->scene_->loading_ && !o->destroyPending_;
}

namespace {
// Depth first, with a parent before its children. An inactive object ends its branch, as
// everything below it is inactive too.
template <class P>
SceneObject* FindIn(const OwnedList<SceneObject>& list, P& pred) {
  for (auto& o : list) {
    if (!o->activeInHierarchy() || o->IsDestroyPending()) continue;
    if (pred(o.get())) return o.get();
    if (auto* r = FindIn(o->children(), pred)) return r;
  }
  return nullptr;
}
template <class P>
void CollectIn(const OwnedList<SceneObject>& list, P& pred,
               std::vector<SceneObject*>& out) {
  for (auto& o : list) {
    if (!o->activeInHierarchy() || o->IsDestroyPending()) continue;
    if (pred(o.get())) out.push_back(o.get());
    CollectIn(o->children(), pred, out);
  }
}
}  // namespace

// Searches scenes in the order they were made and persistent objects last. It compares whole names
// and does not split paths, unlike SceneObject::Find.
SceneObject* World::Find(std::string_view name) const {
  auto pred = [&](SceneObject* o) { return o->name == name; };
  for (auto& s : scenes_)
    if (!s->loading_)
      if (auto* r = FindIn(s->roots_, pred)) return r;
  return FindIn(persistent_->roots_, pred);
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  auto pred = [&](SceneObject* o) { return o->tag == tag; };
  for (auto& s : scenes_)
    if (!s->loading_)
      if (auto* r = FindIn(s->roots_, pred)) return r;
  return FindIn(persistent_->roots_, pred);
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  auto pred = [&](SceneObject* o) { return o->tag == tag; };
  for (auto& s : scenes_)
    if (!s->loading_) CollectIn(s->roots_, pred, out);
  CollectIn(persistent_->roots_, pred, out);
  return out;
}

// --- free functions ---

void Destroy(Object* obj, float delay) {
  if (auto* w = World::Current()) w->Destroy(obj, delay);
}
void DontDestroyOnLoad(SceneObject* obj) {
  if (auto* w = World::Current()) w->DontDestroyOnLoad(obj);
}
// Needs a current world, while the two calls above do nothing without one.
SceneObject* CreateObject(std::string name) { return World::Current()->CreateObject(std::move(name)); }

}  // namespace velmora
