/*
 * Runs a state machine that samples the current state's clip and fires its events. Step works in a
 * fixed order: bind the controller, enter the default state if none was entered, try the
 * transitions, advance the time, sample, fire events. The controller is only read by the animator,
 * which keeps the parameter values, all stored as floats, and the current state for itself. Enter
 * starts a state and is reached from Step, Play and Take. Step, Play and the parameter calls begin
 * with Bind, so a controller assigned late is picked up on the next use.
 */
#include "platform/animation/Animator.h"

#include <cmath>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"

namespace velmora {

// ---- controller ----

AnimatorController& AnimatorController::AddParameter(std::string name, AnimatorParamType type, float def) {
  params_.push_back({std::move(name), type, def});
  return *this;
}
AnimatorController& AnimatorController::AddState(std::string name, AnimationClipPtr clip, float speed) {
  states_.push_back({std::move(name), std::move(clip), speed});
  return *this;
}
AnimatorController& AnimatorController::AddTransition(AnimatorTransition t) {
  transitions_.push_back(std::move(t));
  return *this;
}
AnimatorController& AnimatorController::OnTrigger(std::string from, std::string to, std::string trigger) {
  return AddTransition({std::move(from), std::move(to), {{std::move(trigger), AnimatorCondition::Mode::If, 0.f}}});
}
AnimatorController& AnimatorController::OnInt(std::string from, std::string to, std::string param, int value) {
  return AddTransition(
      {std::move(from), std::move(to), {{std::move(param), AnimatorCondition::Mode::Equals, float(value)}}});
}
AnimatorController& AnimatorController::OnBool(std::string from, std::string to, std::string param, bool value) {
  using M = AnimatorCondition::Mode;
  return AddTransition({std::move(from), std::move(to), {{std::move(param), value ? M::If : M::IfNot, 0.f}}});
}
AnimatorController& AnimatorController::AfterEnd(std::string from, std::string to) {
  // The condition list stays empty, so the exit time alone decides.
  AnimatorTransition t{std::move(from), std::move(to), {}};
  t.hasExitTime = true;
  return AddTransition(std::move(t));
}
int AnimatorController::StateIndex(const std::string& name) const {
  // With duplicate names the first state added wins.
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return int(i);
  return -1;
}

// ---- animator ----

namespace {
const char* TypeName(AnimatorParamType t) {
  switch (t) {
    case AnimatorParamType::Trigger: return "trigger";
    case AnimatorParamType::Bool: return "bool";
    case AnimatorParamType::Int: return "integer";
    case AnimatorParamType::Float: return "float";
  }
  return "?";
}
bool Numeric(AnimatorParamType t) { return t == AnimatorParamType::Int || t == AnimatorParamType::Float; }
}  // namespace

void Animator::Bind() {
  // Comparing pointers makes this cheap enough to call everywhere; the rest runs only when the
  // controller has changed.
  if (bound_ == controller) return;
  bound_ = controller;
  state_ = -1;
  time_ = 0.f;
  if (!bound_) return;
  // Values set before the controller arrived are kept where the types agree.
  std::unordered_map<std::string, Value> fresh;
  for (auto& p : bound_->parameters()) {
    // A trigger starts unset, whatever default it was declared with.
    Value v{p.type, p.type == AnimatorParamType::Trigger ? 0.f : p.defaultValue};
    // A float set early to 2 survives if the controller declares a float, but gives way to the
    // default if it declares an integer.
    if (auto it = values_.find(p.name); it != values_.end() && it->second.type == p.type) v = it->second;
    fresh[p.name] = v;
  }
  values_ = std::move(fresh);
  // The default state is entered on the first step, once the object's pose is authored.
  if (!bound_->states().empty()) state_ = 0;
  entered_ = false;
}

Animator::Value* Animator::Lookup(const std::string& name, AnimatorParamType wanted, const char* op) {
  return const_cast<Value*>(std::as_const(*this).Lookup(name, wanted, op));
}

const Animator::Value* Animator::Lookup(const std::string& name, AnimatorParamType wanted, const char* op) const {
  // Even a read may bind the controller or add a value, hence the casts in this const method.
  const_cast<Animator*>(this)->Bind();
  auto it = values_.find(name);
  if (it == values_.end()) {
    if (!bound_) {
      // No controller (an object whose animator animates nothing): remember the value anyway.
      auto& self = const_cast<Animator*>(this)->values_;
      return &self.emplace(name, Value{wanted, 0.f}).first->second;
    }
    // The set is shared with the type warning below, so a name is reported once per animator, not
    // every frame.
    if (warned_.insert(name).second)
      Log::Warning("Animator on '", Behaviour::name(), "': ", op, " of unknown parameter '", name, "'");
    return nullptr;
  }
  const AnimatorParamType have = it->second.type;
  // Integers and floats stand in for each other, and a trigger may be used through the bool calls,
  // but a bool may not be used as a trigger.
  const bool ok = have == wanted || (Numeric(have) && Numeric(wanted)) ||
                  (wanted == AnimatorParamType::Bool && have == AnimatorParamType::Trigger);
  if (!ok) {
    if (warned_.insert(name).second)
      Log::Warning("Animator on '", Behaviour::name(), "': parameter '", name, "' is of type ", TypeName(have), ", not ",
                   TypeName(wanted));
    return nullptr;
  }
  return &it->second;
}

void Animator::SetTrigger(const std::string& n) {
  if (Value* v = Lookup(n, AnimatorParamType::Trigger, "SetTrigger")) v->value = 1.f;
}
void Animator::ResetTrigger(const std::string& n) {
  if (Value* v = Lookup(n, AnimatorParamType::Trigger, "ResetTrigger")) v->value = 0.f;
}
void Animator::SetBool(const std::string& n, bool b) {
  if (Value* v = Lookup(n, AnimatorParamType::Bool, "SetBool")) v->value = b ? 1.f : 0.f;
}
bool Animator::GetBool(const std::string& n) const {
  const Value* v = Lookup(n, AnimatorParamType::Bool, "GetBool");
  return v && v->value != 0.f;
}
void Animator::SetInteger(const std::string& n, int i) {
  if (Value* v = Lookup(n, AnimatorParamType::Int, "SetInteger")) v->value = float(i);
}
int Animator::GetInteger(const std::string& n) const {
  const Value* v = Lookup(n, AnimatorParamType::Int, "GetInteger");
  // Rounds rather than truncates, since a float parameter can be read here too: 1.9 gives 2.
  return v ? int(std::lround(v->value)) : 0;
}
void Animator::SetFloat(const std::string& n, float f) {
  if (Value* v = Lookup(n, AnimatorParamType::Float, "SetFloat")) v->value = f;
}
float Animator::GetFloat(const std::string& n) const {
  const Value* v = Lookup(n, AnimatorParamType::Float, "GetFloat");
  return v ? v->value : 0.f;
}
bool Animator::HasParameter(const std::string& n) const {
  const_cast<Animator*>(this)->Bind();
  return values_.count(n) != 0;
}

const std::string& Animator::currentState() const {
  static const std::string none;
  const_cast<Animator*>(this)->Bind();
  return bound_ && state_ >= 0 ? bound_->states()[std::size_t(state_)].name : none;
}

void Animator::Play(const std::string& state) {
  Bind();
  if (!bound_) return;
  // Restarts the state even if it is already current. Called before the first step, it also
  // replaces the entry into the default state.
  if (const int i = bound_->StateIndex(state); i >= 0) return Enter(i);
  Log::Warning("Animator on '", name(), "': no state '", state, "'");
}

Quat Animator::BaseRotation(SceneObject& limb) {
  // try_emplace keeps the first rotation seen. Later calls find the limb already swung, and using
  // that pose would make the swing pile up.
  return baseRotations_.try_emplace(&limb, limb.localRotation()).first->second;
}

void Animator::Awake() { Bind(); }

void Animator::Enter(int state) {
  // Must happen before the first Sample, which may change scale or position. It is done once, so a
  // later state or controller still animates from the same pose.
  if (SceneObject* o = sceneObject(); o && !poseCaptured_) {
    baseScale_ = o->localScale();
    basePosition_ = o->localPosition();
    poseCaptured_ = true;
  }
  entered_ = true;
  state_ = state;
  time_ = 0.f;
  const AnimatorState& s = bound_->states()[std::size_t(state)];
  if (s.clip && sceneObject()) {
    s.clip->Sample(*this, 0.f);
    // Events at the very start fire on entry.
    FireEvents(-1.f, 0.f);
  }
}

bool Animator::Holds(const AnimatorTransition& t) const {
  using M = AnimatorCondition::Mode;
  if (t.hasExitTime) {
    const AnimatorState& s = bound_->states()[std::size_t(state_)];
    // The time is not wrapped for loops, so a looping state can leave after one lap. A state
    // without a clip passes at once.
    if (s.clip && time_ < s.clip->length) return false;
  }
  for (auto& c : t.conditions) {
    auto it = values_.find(c.param);
    // A condition on an undeclared parameter never holds.
    if (it == values_.end()) return false;
    const float v = it->second.value;
    // Integers compare as whole numbers, floats exactly.
    const bool equal = it->second.type == AnimatorParamType::Int ? std::lround(v) == std::lround(c.threshold)
                                                                 : v == c.threshold;
    bool ok = false;
    switch (c.mode) {
      case M::If: ok = v != 0.f; break;
      case M::IfNot: ok = v == 0.f; break;
      case M::Equals: ok = equal; break;
      case M::NotEqual: ok = !equal; break;
      case M::Greater: ok = v > c.threshold; break;
      case M::Less: ok = v < c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Take(const AnimatorTransition& t) {
  // Triggers are cleared before Enter, because events fired on entry may set them again and that
  // new request must survive.
  for (auto& c : t.conditions)
    if (auto it = values_.find(c.param); it != values_.end() && it->second.type == AnimatorParamType::Trigger)
      it->second.value = 0.f;
  if (const int i = bound_->StateIndex(t.to); i >= 0) return Enter(i);
  Log::Warning("Animator on '", name(), "': transition to missing state '", t.to, "'");
}

void Animator::TryTransitions() {
  const std::string& cur = bound_->states()[std::size_t(state_)].name;
  // The current state's own transitions come first, in the order added, and the first that holds
  // ends the search. A trigger used by both kinds therefore goes to the state's own one.
  for (auto& t : bound_->transitions())
    if (t.from == cur && Holds(t)) return Take(t);
  for (auto& t : bound_->transitions())
    if (t.from.empty() && (t.to != cur || t.canTransitionToSelf) && Holds(t)) return Take(t);
}

void Animator::FireEvents(float from, float to) {
  const AnimatorState& s = bound_->states()[std::size_t(state_)];
  if (!s.clip || s.clip->events.empty() || !sceneObject()) return;
  const int entered = state_;
  for (const AnimationEvent& e : s.clip->events) {
    // Open at the start and closed at the end, so adjoining steps share no event: one at 0.1 fires
    // in the step from 0 to 0.1, not in the next. Events fire in list order, not sorted by time.
    if (!(e.time > from && e.time <= to)) continue;
    if (!e.message.empty()) sceneObject()->SendMessage(e.message, e.arg);
    if (e.callback) e.callback(*this);
    // A handler that switched state ends this state's events.
    if (state_ != entered) return;
  }
}

void Animator::Step(float dt) {
  Bind();
  if (!bound_ || state_ < 0 || !sceneObject()) return;
  if (!entered_) Enter(state_);
  // Runs before the time advances, so a state entered here is sampled at 0 and then moves on by
  // the full dt in the same step.
  TryTransitions();
  const AnimatorState& s = bound_->states()[std::size_t(state_)];
  const float before = time_;
  // Keeps growing past the clip's length, which exit times rely on. A dt of 0.1 at state speed 2
  // and animator speed 0.5 adds 0.1.
  time_ += dt * s.speed * speed;
  if (!s.clip) return;
  const float len = s.clip->length;
  if (len <= 0.f) {
    // A pose is written again on each step, but its events fire only on entry.
    s.clip->Sample(*this, 0.f);
    return;
  }
  if (s.clip->loop) {
    // With length 1, going from 0.9 to 1.1 gives a = 0.9 and b = 0.1. As b is smaller, the lap has
    // ended: events after 0.9 up to 1 fire, then those from 0 to 0.1.
    const float a = std::fmod(before, len), b = std::fmod(time_, len);
    s.clip->Sample(*this, b);
    // Loop passes cross the events of each lap (at most one lap per step).
    if (b >= a) {
      FireEvents(a, b);
    } else {
      const int st = state_;
      FireEvents(a, len);
      // Skipped if an event of the old lap switched state, since the rest of the window belongs to
      // the state that was left.
      if (state_ == st) FireEvents(-1.f, b);
    }
  } else {
    // The step that reaches the end has already sampled at exactly len. After that nothing is
    // written, so other code may move the object.
    if (before >= len) return;  // held at the end
    const float b = std::min(time_, len);
    s.clip->Sample(*this, b);
    FireEvents(before, b);
  }
}

void Animator::LateUpdate() {
  Step(updateMode == UpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace velmora
