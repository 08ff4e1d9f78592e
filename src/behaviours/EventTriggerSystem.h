#pragma once
// The authored event trigger levels and scenes are built from: when its kind of happening
// occurs (its own activation, its start, a collider entering its trigger volume, a collision),
// optionally filtered by tag and only once, it waits eventTriggerDelay seconds of scaled time,
// raises eventsToTrigger and optionally switches its own object off.
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"

namespace velmora {

class EventTriggerSystem : public Behaviour {
 public:
  enum class Type : int {
    ON_ENABLE = 0,
    ON_START = 1,
    ON_TRIGGER_ENTER = 2,
    ON_COLLISION_ENTER = 3,
    /// Nothing fires it by itself; Interact() does (a button or another behaviour).
    ON_INTERACTION = 4,
  };

  Type type = Type::ON_ENABLE;
  /// Seconds between firing and the action; 0 or less acts in the same frame.
  float eventTriggerDelay = 1.f;
  /// Trigger and collision kinds accept any other object.
  bool triggerByAll = false;
  /// Otherwise the other collider's object must carry this tag.
  std::string triggerObjTag = "Player";
  /// Trigger and collision kinds fire only once.
  bool performActionOnce = true;
  bool disbaleObjOnAction = true;
  /// What the action raises (level data wires it).
  Event<> eventsToTrigger;

  /// activation: fires an ON_ENABLE instance, every time.
  void OnEnable() override;
  /// deactivation: waiting actions end with the object's routines.
  void OnDisable() override;
  /// start: fires an ON_START instance.
  void Start() override;
  /// after the physics step that saw the overlap begin.
  void OnTriggerEnter(Collider& other) override;
  /// after the physics step in which the contact began.
  void OnCollisionEnter(const Collision& collision) override;
  /// Fires an ON_INTERACTION instance (with the same once rule as triggers); others ignore it.
  void Interact();

  bool actionDone() const { return actionDone_; }
  /// How many delayed actions are still waiting.
  int pendingActions() const { return pending_; }

 private:
  bool Accepts(const SceneObject* other) const;
  void CallEvent();
  Routine CR_TriggerEvent(float delay);
  void EventAction();
  void SetActionDone();

  bool actionDone_ = false;
  int pending_ = 0;
};

}  // namespace velmora
