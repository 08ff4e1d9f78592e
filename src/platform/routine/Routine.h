#pragma once
// Timed routines on C++20 coroutines. A routine belongs to the behaviour that started it and
// ends when that behaviour's object is destroyed or deactivated.
//
//   Routine Popup::CountAfterDelay() {
//     co_await Wait(startDelay);   // scaled seconds
//     ...
//   }
//
// Bodies are member functions or take arguments by value: never capture a reference to a local.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (auto c = h.promise().continuation) return c;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return bool(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

  /// Awaiting a routine runs it as a child; the parent resumes when it finishes.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() noexcept {}
  };
  Awaiter operator co_await() & noexcept { return {handle_}; }
  Awaiter operator co_await() && noexcept { return {handle_}; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

/// Identifies one started routine; StopRoutine takes it.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class RoutineScheduler {
 public:
  enum class WaitKind { None, Scaled, Realtime, NextFrame, Until };

  struct Task {
    uint64_t id = 0;
    uint64_t owner = 0;
    std::string name;  // delayed calls by name
    Routine::Handle root;
    std::coroutine_handle<> current;
    WaitKind kind = WaitKind::None;
    double wakeAt = 0.0;
    int64_t suspendFrame = 0;
    std::function<bool()> until;
    bool cancelled = false;
  };

  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Runs the routine at once until its first wait, then keeps it until it ends.
  RoutineHandle Start(uint64_t owner, Routine routine, std::string name = {});
  /// Resumes every routine whose wait has ended; drops those whose owner is gone.
  void Tick();
  void Stop(RoutineHandle h);
  /// Which of an owner's routines StopAll ends: named ones are delayed calls.
  enum class Filter { All, Routines, DelayedCalls };
  void StopAll(uint64_t owner, Filter filter = Filter::All);
  void StopNamed(uint64_t owner, const std::string& name);
  /// Ends every routine of these owners (objects being destroyed) in one pass.
  void StopOwners(const std::vector<uint64_t>& sortedOwners);
  bool IsRunningNamed(uint64_t owner, const std::string& name) const;
  int CountForOwner(uint64_t owner) const;
  size_t Count() const;
  void Clear();

  using OwnerCheck = bool (*)(uint64_t owner);
  void SetOwnerCheck(OwnerCheck check) { ownerAlive_ = check; }
  /// Where a routine ended by an exception is reported (the engine log; stderr until set).
  using ErrorSink = void (*)(const char* message);
  static void SetErrorSink(ErrorSink sink);

  static RoutineScheduler* Current();
  static void Bind(RoutineScheduler* s);
  /// The task being resumed (awaitables record their wait on it).
  static Task* Running();

 private:
  void Resume(Task& t);
  void Collect();
  std::vector<std::unique_ptr<Task>> tasks_;
  uint64_t nextId_ = 1;
  int depth_ = 0;
  bool needsCollect_ = false;
  OwnerCheck ownerAlive_ = nullptr;
};

namespace detail {
struct WaitAwaiter {
  RoutineScheduler::WaitKind kind;
  double seconds = 0.0;
  std::function<bool()> until;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits this many seconds of scaled time (stopped while the time scale is 0).
inline detail::WaitAwaiter Wait(float seconds) {
  return {RoutineScheduler::WaitKind::Scaled, double(seconds), {}};
}
/// Waits this many seconds of real time.
inline detail::WaitAwaiter WaitRealtime(float seconds) {
  return {RoutineScheduler::WaitKind::Realtime, double(seconds), {}};
}
/// Resumes in the next frame.
inline detail::WaitAwaiter NextFrame() { return {RoutineScheduler::WaitKind::NextFrame, 0.0, {}}; }
/// Resumes in the first later frame in which the predicate holds.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  return {RoutineScheduler::WaitKind::Until, 0.0, std::move(predicate)};
}

}  // namespace velmora
