#pragma once
// A behaviour: game code attached to a scene object and driven by the runtime's hooks.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/object/Object.h"
#include "platform/routine/Routine.h"

namespace velmora {

class SceneObject;
class Collider;
class Collider2D;
struct Collision;

class Behaviour : public Object {
 public:
  Behaviour();
  ~Behaviour() override;

  SceneObject* sceneObject() const { return object_; }
  /// The object's name.
  const std::string& name() const;
  bool enabled() const { return enabled_; }
  /// Disabling stops the frame hooks and raises the deactivation hook; routines keep running.
  void SetEnabled(bool on);
  /// Enabled and its object active in the hierarchy (and its hooks have seen that).
  bool isActiveAndEnabled() const { return activeAndEnabled_; }

  template <class T>
  T* GetBehaviour() const;

  // Hooks, in the order the runtime calls them.
  /// creation: runs once when the object is first active; every behaviour of the same
  /// template or scene already exists.
  virtual void Awake() {}
  /// activation: the object became active in the hierarchy with this behaviour enabled.
  virtual void OnEnable() {}
  /// deactivation: the object left the active hierarchy, the behaviour was disabled, or it is
  /// being destroyed.
  virtual void OnDisable() {}
  /// start: every behaviour of the scene exists; runs once before the behaviour's first frame.
  virtual void Start() {}
  /// every physics step, before the physics step (Time::deltaTime() is the fixed step).
  virtual void FixedUpdate();
  /// every frame.
  virtual void Update();
  /// after every frame: every Update of this frame has run.
  virtual void LateUpdate();
  /// after the physics step that saw the overlap begin or end.
  virtual void OnTriggerEnter(Collider& other) { (void)other; }
  virtual void OnTriggerExit(Collider& other) { (void)other; }
  virtual void OnTriggerEnter2D(Collider2D& other) { (void)other; }
  virtual void OnTriggerExit2D(Collider2D& other) { (void)other; }
  /// after the physics step in which the contact began.
  virtual void OnCollisionEnter(const Collision& collision) { (void)collision; }
  /// destruction: the last hook; every Ref to it reads absent afterwards.
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool focused) { (void)focused; }
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationQuit() {}

  // Routines and delayed calls.
  /// Runs the routine now until its first wait; it ends when this object is destroyed or
  /// deactivated. Refused (with a warning) while the object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// Calls the operation registered under name after delay seconds of scaled time.
  void Invoke(const std::string& name, float delay);
  void Invoke(const std::string& name, float delay, std::function<void()> fn);
  void InvokeRepeating(const std::string& name, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(const std::string& name);
  bool IsInvoking(const std::string& name) const;

  /// Registers an operation reachable by name (messages and delayed calls).
  void RegisterMessage(const std::string& name, std::function<void(const std::any&)> fn);
  void RegisterMessage(const std::string& name, std::function<void()> fn);
  bool ReceiveMessage(const std::string& name, const std::any& arg);

 protected:
  enum HookBits : uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };
  /// Stops (or resumes) calling the given frame hooks while this behaviour has nothing to do
  /// in them, such as an agent whose manager does its late work for it.
  void PauseHooks(uint8_t hooks, bool paused);
  /// Pauses the given hooks for `seconds` of the world's clock (unscaled: real time), for a
  /// behaviour that only counts down between two pieces of work. PauseHooks ends the rest
  /// early (as when the behaviour is placed anew and must look at once).
  void RestHooks(uint8_t hooks, float seconds, bool unscaled = false);
  bool hooksPaused(uint8_t hooks) const { return (pausedHooks_ & hooks) != 0; }

 private:
  friend class World;
  friend class SceneObject;
  Routine InvokeRoutine(float delay, float rate, std::function<void()> fn);

  using Messages = std::vector<std::pair<std::string, std::function<void(const std::any&)>>>;
  std::function<void(const std::any&)>* FindMessage(const std::string& name);

  // The flags first, so they fill the object base's tail.
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool activeAndEnabled_ = false;
  bool pendingActivation_ = false;
  uint8_t unusedHooks_ = 0;
  uint8_t pausedHooks_ = 0;
  uint32_t restToken_ = 0;  // bumped by every pause change: a rest's wake-up is for one rest
  int listIndex_[3] = {-1, -1, -1};
  int allIndex_ = -1;
  SceneObject* object_ = nullptr;
  std::unique_ptr<Messages> messages_;  // made by the first RegisterMessage
};

}  // namespace velmora

#include "platform/object/SceneObject.h"

namespace velmora {
template <class T>
T* Behaviour::GetBehaviour() const {
  return object_ ? object_->GetBehaviour<T>() : nullptr;
}
}  // namespace velmora
