/*
 * Runs coroutines as tasks that Start and Tick resume and Collect destroys. While a task runs,
 * g_running points at it, so a wait inside it can record its kind, its wake time and the handle to
 * resume. Tick tests that record in later frames and resumes the task once the wait is over. The
 * Stop methods mark tasks as cancelled, and Collect frees them once depth_ is back at 0.
 */
#include "platform/routine/Routine.h"

#include <algorithm>
#include <cstdio>

#include "platform/time/Time.h"

namespace velmora {
namespace {
RoutineScheduler* g_current = nullptr;
RoutineScheduler::Task* g_running = nullptr;
void StderrSink(const char* message) { std::fprintf(stderr, "[error] %s\n", message); }
RoutineScheduler::ErrorSink g_errorSink = &StderrSink;
}  // namespace

void RoutineScheduler::SetErrorSink(ErrorSink sink) { g_errorSink = sink ? sink : &StderrSink; }

void Routine::promise_type::unhandled_exception() {
  // Exceptions never cross a frame boundary: report and let the routine end.
  try {
    // Rethrows the exception in flight so that the handlers below can tell what it is.
    throw;
  } catch (const std::exception& e) {
    const std::string message = std::string("Routine ended by exception: ") + e.what();
    g_errorSink(message.c_str());
  } catch (...) {
    g_errorSink("Routine ended by an unknown exception");
  }
}

RoutineScheduler::RoutineScheduler() = default;
RoutineScheduler::~RoutineScheduler() {
  Clear();
  if (g_current == this) g_current = nullptr;
}

RoutineScheduler* RoutineScheduler::Current() { return g_current; }
void RoutineScheduler::Bind(RoutineScheduler* s) { g_current = s; }
RoutineScheduler::Task* RoutineScheduler::Running() { return g_running; }

void detail::WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
  auto* t = RoutineScheduler::Running();
  if (!t) return;  // awaited outside the scheduler: it simply never resumes
  const auto& ts = Time::State();
  // This may be a child's frame and not the task's root; when the child finishes, its final
  // suspend hands control back to the parent.
  t->current = h;
  t->kind = kind;
  t->suspendFrame = ts.frameCount;
  switch (kind) {
    // Stored as a point in time, not a countdown: Wait(0.5) at time 10 gives wakeAt 10.5.
    case RoutineScheduler::WaitKind::Scaled: t->wakeAt = ts.time + seconds; break;
    case RoutineScheduler::WaitKind::Realtime: t->wakeAt = ts.unscaledTime + seconds; break;
    case RoutineScheduler::WaitKind::Until: t->until = std::move(until); break;
    default: break;
  }
}

RoutineHandle RoutineScheduler::Start(uint64_t owner, Routine routine, std::string name) {
  // Takes the frame out of the Routine, so the task now owns it and Collect must destroy it. An
  // empty routine gives a handle with id 0.
  auto h = routine.Release();
  if (!h) return {};
  auto task = std::make_unique<Task>();
  task->id = nextId_++;
  task->owner = owner;
  task->name = std::move(name);
  task->root = h;
  task->current = h;
  Task* raw = task.get();
  tasks_.push_back(std::move(task));
  // Copied out first, because the Collect below may free a task that ended at once.
  const RoutineHandle handle{raw->id};
  Resume(*raw);
  if (depth_ == 0) Collect();
  return handle;
}

void RoutineScheduler::Resume(Task& t) {
  // Saved and put back because a running routine may start another, which nests a second Resume
  // inside this one.
  Task* prev = g_running;
  RoutineScheduler* prevSched = g_current;
  g_running = &t;
  g_current = this;
  // Cleared so that a wait reached during the resume has to set it again; if it is still None
  // afterwards, no wait was recorded.
  t.kind = WaitKind::None;
  ++depth_;
  t.current.resume();
  --depth_;
  g_running = prev;
  g_current = prevSched;
  if (t.root.done() || t.kind == WaitKind::None) {
    // Finished, or suspended on something that is not ours: either way it is over.
    t.cancelled = true;
    needsCollect_ = true;
  }
}

void RoutineScheduler::Tick() {
  const auto& ts = Time::State();
  const int64_t frame = ts.frameCount;
  // Held above 0 for the whole pass, so a Stop called by a resumed routine only marks tasks and
  // the list doesn't shrink under the index.
  ++depth_;
  // Index loop: routines started while resuming are appended and wait for a later frame.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    Task& t = *tasks_[i];
    if (t.cancelled) continue;
    if (ownerAlive_ && t.owner && !ownerAlive_(t.owner)) {
      t.cancelled = true;
      needsCollect_ = true;
      continue;
    }
    // A wait can't end in the frame it began, so even Wait(0) resumes in a later one.
    if (t.suspendFrame >= frame) continue;
    bool ready = false;
    switch (t.kind) {
      // The small slack absorbs rounding in summed frame times, so a wait isn't held a frame
      // longer for a tiny shortfall.
      case WaitKind::Scaled: ready = ts.time + 1e-9 >= t.wakeAt; break;
      case WaitKind::Realtime: ready = ts.unscaledTime + 1e-9 >= t.wakeAt; break;
      case WaitKind::NextFrame: ready = true; break;
      case WaitKind::Until: ready = !t.until || t.until(); break;
      case WaitKind::None: break;
    }
    if (ready) {
      // Cleared before the resume, not after, because the routine may store a new predicate here
      // when it waits again.
      t.until = nullptr;
      Resume(*tasks_[i]);
    }
  }
  --depth_;
  Collect();
}

void RoutineScheduler::Collect() {
  if (!needsCollect_ || depth_ > 0) return;
  needsCollect_ = false;
  // Destroying a frame can run destructors that stop other routines; collect in passes.
  std::vector<std::unique_ptr<Task>> dead;
  // Stable, so the surviving tasks keep the order they were started in.
  auto it = std::stable_partition(tasks_.begin(), tasks_.end(),
                                  [](const std::unique_ptr<Task>& t) { return !t->cancelled; });
  for (auto d = it; d != tasks_.end(); ++d) dead.push_back(std::move(*d));
  tasks_.erase(it, tasks_.end());
  // Makes a Stop called from a frame's destructor only mark its task; the call at the end then
  // collects it.
  ++depth_;
  for (auto& d : dead)
    if (d->root) d->root.destroy();
  --depth_;
  dead.clear();
  if (needsCollect_) Collect();
}

void RoutineScheduler::Stop(RoutineHandle h) {
  for (auto& t : tasks_)
    if (t->id == h.id && !t->cancelled) {
      t->cancelled = true;
      needsCollect_ = true;
    }
  Collect();
}

// The name test holds when both sides agree: DelayedCalls takes tasks with a name, Routines those
// without.
void RoutineScheduler::StopAll(uint64_t owner, Filter filter) {
  for (auto& t : tasks_)
    if (t->owner == owner && !t->cancelled &&
        (filter == Filter::All || (filter == Filter::DelayedCalls) == !t->name.empty())) {
      t->cancelled = true;
      needsCollect_ = true;
    }
  Collect();
}

void RoutineScheduler::StopNamed(uint64_t owner, const std::string& name) {
  for (auto& t : tasks_)
    if (t->owner == owner && !t->cancelled && t->name == name) {
      t->cancelled = true;
      needsCollect_ = true;
    }
  Collect();
}

// The owners must be in ascending order, since the binary search can miss entries in an unsorted
// list.
void RoutineScheduler::StopOwners(const std::vector<uint64_t>& sorted) {
  if (sorted.empty()) return;
  for (auto& t : tasks_)
    if (!t->cancelled && std::binary_search(sorted.begin(), sorted.end(), t->owner)) {
      t->cancelled = true;
      needsCollect_ = true;
    }
  Collect();
}

bool RoutineScheduler::IsRunningNamed(uint64_t owner, const std::string& name) const {
  for (auto& t : tasks_)
    if (t->owner == owner && !t->cancelled && t->name == name) return true;
  return false;
}

int RoutineScheduler::CountForOwner(uint64_t owner) const {
  int n = 0;
  for (auto& t : tasks_)
    if (t->owner == owner && !t->cancelled) ++n;
  return n;
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (auto& t : tasks_)
    if (!t->cancelled) ++n;
  return n;
}

void RoutineScheduler::Clear() {
  for (auto& t : tasks_) t->cancelled = true;
  needsCollect_ = true;
  const int saved = depth_;
  depth_ = 0;
  Collect();
  depth_ = saved;
}

}  // namespace velmora
