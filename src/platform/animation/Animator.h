#pragma once
// A small animation state machine. A controller (shared by every animator built from the same
// template) lists parameters, states with procedural clips, and transitions on trigger, bool,
// integer and float conditions; each Animator holds its own parameter values and current state.
// Disabling the animator (SetEnabled(false)) freezes it where it is.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/object/Behaviour.h"

namespace velmora {

enum class AnimatorParamType { Trigger, Bool, Int, Float };

struct AnimatorCondition {
  enum class Mode { If, IfNot, Equals, NotEqual, Greater, Less };
  std::string param;
  Mode mode = Mode::If;
  float threshold = 0.f;
};

struct AnimatorTransition {
  /// Source state; empty for "any state" (checked after the current state's own transitions).
  std::string from;
  std::string to;
  /// All must hold; triggers among them are consumed when the transition is taken.
  std::vector<AnimatorCondition> conditions;
  /// Only once the source state's clip has played through (its length, once).
  bool hasExitTime = false;
  /// An any-state transition may re-enter the state it leads to (a trigger fired again
  /// while its state is still playing restarts it).
  bool canTransitionToSelf = false;
};

struct AnimatorState {
  std::string name;
  AnimationClipPtr clip;  // may be empty: a state that only waits
  float speed = 1.f;
};

class AnimatorController {
 public:
  AnimatorController& AddParameter(std::string name, AnimatorParamType type, float defaultValue = 0.f);
  /// The first state added is the default state.
  AnimatorController& AddState(std::string name, AnimationClipPtr clip = {}, float speed = 1.f);
  AnimatorController& AddTransition(AnimatorTransition t);
  // Shorthands for the common kinds.
  AnimatorController& OnTrigger(std::string from, std::string to, std::string trigger);
  AnimatorController& OnInt(std::string from, std::string to, std::string param, int value);
  AnimatorController& OnBool(std::string from, std::string to, std::string param, bool value);
  /// After the source clip ends, with no condition.
  AnimatorController& AfterEnd(std::string from, std::string to);

  struct Param {
    std::string name;
    AnimatorParamType type;
    float defaultValue;
  };
  const std::vector<Param>& parameters() const { return params_; }
  const std::vector<AnimatorState>& states() const { return states_; }
  const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
  /// Index into states(), or -1.
  int StateIndex(const std::string& name) const;

 private:
  std::vector<Param> params_;
  std::vector<AnimatorState> states_;
  std::vector<AnimatorTransition> transitions_;
};

using AnimatorControllerPtr = std::shared_ptr<const AnimatorController>;

class Animator : public Behaviour {
 public:
  enum class UpdateMode { Normal, UnscaledTime };

  /// Set before the first frame, or later (the animator then restarts in the default state).
  AnimatorControllerPtr controller;
  /// Normal follows the time scale; UnscaledTime keeps menus animating while the game is paused.
  UpdateMode updateMode = UpdateMode::Normal;
  float speed = 1.f;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  /// Jumps to a state now, from its beginning.
  void Play(const std::string& state);
  const std::string& currentState() const;
  bool IsInState(const std::string& state) const { return currentState() == state; }
  /// Seconds into the current state.
  float stateTime() const { return time_; }

  /// Advances by dt seconds now (manual stepping; LateUpdate calls it with the frame time).
  void Step(float dt);

  // What clips animate from: the pose the object had when the animator first stepped.
  const Vec3& baseScale() const { return baseScale_; }
  const Vec3& basePosition() const { return basePosition_; }
  /// A limb's authored rotation, remembered the first time a clip asks for it.
  Quat BaseRotation(SceneObject& limb);

  void Awake() override;
  /// Runs after every Update, so parameters set this frame act this frame.
  void LateUpdate() override;

 private:
  struct Value {
    AnimatorParamType type;
    float value;
  };
  Value* Lookup(const std::string& name, AnimatorParamType wanted, const char* op);
  const Value* Lookup(const std::string& name, AnimatorParamType wanted, const char* op) const;
  void Bind();
  void Enter(int state);
  bool Holds(const AnimatorTransition& t) const;
  void Take(const AnimatorTransition& t);
  void TryTransitions();
  void FireEvents(float from, float to);

  AnimatorControllerPtr bound_;
  std::unordered_map<std::string, Value> values_;
  mutable std::unordered_set<std::string> warned_;
  std::unordered_map<const SceneObject*, Quat> baseRotations_;
  int state_ = -1;
  float time_ = 0.f;
  bool entered_ = false;
  bool poseCaptured_ = false;
  Vec3 baseScale_{1.f};
  Vec3 basePosition_{0.f};
};

}  // namespace velmora
