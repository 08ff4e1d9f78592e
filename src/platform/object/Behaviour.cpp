/*
 * Gives a behaviour its enabled state, pausable hooks, routines, delayed calls and named messages.
 * The object itself holds flags and message handlers, while the current World is told of state
 * changes and runs the routines, filed under this behaviour's id key. Delayed calls are routines
 * too, started under a name so that they can be cancelled or queried by it. Most calls do nothing
 * when there is no current World.
 */
#include "platform/object/Behaviour.h"

#include <algorithm>
#include <typeinfo>

#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"

namespace velmora {

Behaviour::Behaviour() = default;
Behaviour::~Behaviour() = default;

const std::string& Behaviour::name() const {
  // A static string, since the function returns a reference and a detached behaviour has no object
  // name to refer to.
  static const std::string empty;
  return object_ ? object_->name : empty;
}

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  // The flag changes even while detached or being destroyed; just the World's refresh is skipped
  // then.
  enabled_ = on;
  if (object_ && !IsDestroyPending())
    if (auto* w = World::Current()) w->Refresh(this);
}

void Behaviour::PauseHooks(uint8_t hooks, bool paused) {
  const uint8_t now = paused ? uint8_t(pausedHooks_ | hooks) : uint8_t(pausedHooks_ & ~hooks);
  // Advances even when the mask stays the same, so a repeated pause or resume still changes the
  // token.
  ++restToken_;
  if (now == pausedHooks_) return;
  pausedHooks_ = now;
  if (object_ && !IsDestroyPending())
    if (auto* w = World::Current()) w->OnHooksPaused(this);
}

void Behaviour::RestHooks(uint8_t hooks, float seconds, bool unscaled) {
  // Pausing comes first: it advances restToken_, which therefore has its new value when WakeLater
  // is called.
  PauseHooks(hooks, true);
  if (object_ && !IsDestroyPending())
    if (auto* w = World::Current()) w->WakeLater(this, hooks, seconds, unscaled);
}

// Reaching a base version marks that hook as unused; an override that does not call the base
// leaves the bit clear.
void Behaviour::Update() { unusedHooks_ |= kUpdate; }
void Behaviour::LateUpdate() { unusedHooks_ |= kLateUpdate; }
void Behaviour::FixedUpdate() { unusedHooks_ |= kFixedUpdate; }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!object_ || !object_->activeInHierarchy() || IsDestroyPending()) {
    Log::Warning("Routine couldn't be started because the object '", name(), "' is inactive");
    return {};
  }
  return World::Current()->routines.Start(Id().Key(), std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle h) {
  if (auto* w = World::Current()) w->routines.Stop(h);
}

void Behaviour::StopAllRoutines() {
  if (auto* w = World::Current())
    w->routines.StopAll(Id().Key(), RoutineScheduler::Filter::Routines);
}

// A negative rate means a single call. With a start at time 10, delay 1 and rate 0.5, due goes 11,
// 11.5, 12; if the first wake comes at 11.02, the next wait is 0.48.
Routine Behaviour::InvokeRoutine(float delay, float rate, std::function<void()> fn) {
  // Repeats keep to their schedule rather than drifting by a frame each period.
  double due = Time::State().time + double(delay);
  co_await Wait(delay);
  fn();
  while (rate >= 0.f) {
    due += double(rate);
    co_await Wait(float(due - Time::State().time));
    fn();
  }
}

// The result points into the stored list, so callers copy the function before running or
// scheduling it.
std::function<void(const std::any&)>* Behaviour::FindMessage(const std::string& name) {
  if (messages_)
    for (auto& [n, fn] : *messages_)
      if (n == name) return &fn;
  return nullptr;
}

void Behaviour::Invoke(const std::string& name, float delay) {
  if (auto* fn = FindMessage(name)) {
    auto call = *fn;
    // The handler is copied now, so registering another under this name later does not alter the
    // pending call.
    Invoke(name, delay, [call] { call(std::any{}); });
    return;
  }
  Log::Error("Trying to Invoke method: ", typeid(*this).name(), ".", name, " couldn't be called.");
}

void Behaviour::Invoke(const std::string& name, float delay, std::function<void()> fn) {
  if (auto* w = World::Current())
    w->routines.Start(Id().Key(), InvokeRoutine(delay, -1.f, std::move(fn)), name);
}

void Behaviour::InvokeRepeating(const std::string& name, float delay, float rate) {
  if (auto* fn = FindMessage(name)) {
    auto call = *fn;
    if (auto* w = World::Current())
      w->routines.Start(Id().Key(),
                        InvokeRoutine(delay, std::max(rate, 0.f), [call] { call(std::any{}); }),
                        name);
    return;
  }
  Log::Error("Trying to Invoke method: ", typeid(*this).name(), ".", name, " couldn't be called.");
}

// Filters for delayed calls, where StopAllRoutines filters for routines started with StartRoutine.
void Behaviour::CancelInvoke() {
  if (auto* w = World::Current())
    w->routines.StopAll(Id().Key(), RoutineScheduler::Filter::DelayedCalls);
}

void Behaviour::CancelInvoke(const std::string& name) {
  if (auto* w = World::Current()) w->routines.StopNamed(Id().Key(), name);
}

bool Behaviour::IsInvoking(const std::string& name) const {
  auto* w = World::Current();
  return w && w->routines.IsRunningNamed(Id().Key(), name);
}

void Behaviour::RegisterMessage(const std::string& name, std::function<void(const std::any&)> fn) {
  // A name has one handler: registering it again replaces the old one.
  if (auto* f = FindMessage(name)) {
    *f = std::move(fn);
    return;
  }
  // Most behaviours never register one: the list is made for the first.
  if (!messages_) messages_ = std::make_unique<Messages>();
  messages_->emplace_back(name, std::move(fn));
}

void Behaviour::RegisterMessage(const std::string& name, std::function<void()> fn) {
  RegisterMessage(name, [f = std::move(fn)](const std::any&) { f(); });
}

bool Behaviour::ReceiveMessage(const std::string& name, const std::any& arg) {
  if (auto* fn = FindMessage(name)) {
    auto call = *fn;  // the receiver may register more messages while it runs
    call(arg);
    return true;
  }
  return false;
}

}  // namespace velmora
