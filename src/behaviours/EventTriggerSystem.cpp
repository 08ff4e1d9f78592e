/*
 * Each hook checks that its own kind is the selected type and then goes through CallEvent, which
 * acts at once or after a delay. Trigger, collision and interaction firings obey the once rule
 * through actionDone_; enable and start do not look at it. EventAction is the common end of every
 * path.
 */
#include "behaviours/EventTriggerSystem.h"

#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"

namespace velmora {

void EventTriggerSystem::OnEnable() {
  // Every activation fires, whatever happened before.
  if (type == Type::ON_ENABLE) CallEvent();
}

// Routines that end with the object never reach their own decrement, so the count is reset here.
void EventTriggerSystem::OnDisable() { pending_ = 0; }

void EventTriggerSystem::Start() {
  if (type == Type::ON_START) CallEvent();
}

// A null object passes only with triggerByAll, since there is no tag to compare.
bool EventTriggerSystem::Accepts(const SceneObject* other) const {
  if (performActionOnce && actionDone_) return false;
  if (triggerByAll) return true;
  return other && other->CompareTag(triggerObjTag);
}

void EventTriggerSystem::OnTriggerEnter(Collider& other) {
  if (type == Type::ON_TRIGGER_ENTER && Accepts(other.sceneObject())) CallEvent();
}

void EventTriggerSystem::OnCollisionEnter(const Collision& collision) {
  if (type != Type::ON_COLLISION_ENTER) return;
  // Falls back to the collision's own object when it carries no collider.
  const SceneObject* other = collision.collider ? collision.collider->sceneObject() : collision.sceneObject;
  if (Accepts(other)) CallEvent();
}

void EventTriggerSystem::Interact() {
  // This is called from outside, so it checks for itself that the behaviour is active and enabled.
  if (type == Type::ON_INTERACTION && isActiveAndEnabled() && !(performActionOnce && actionDone_))
    CallEvent();
}

void EventTriggerSystem::SetActionDone() {
  if (performActionOnce) actionDone_ = true;
}

void EventTriggerSystem::CallEvent() {
  // Marked before the wait, so a second entry during the delay does nothing.
  SetActionDone();
  if (eventTriggerDelay <= 0.f) {
    EventAction();
    return;
  }
  ++pending_;
  StartRoutine(CR_TriggerEvent(eventTriggerDelay));
}

// The delay is passed by value, so changing eventTriggerDelay does not alter a wait already begun.
Routine EventTriggerSystem::CR_TriggerEvent(float delay) {
  co_await Wait(delay);
  // Counted down before the action, which may switch the object off and so reset the count in
  // OnDisable; a later decrement would leave -1.
  --pending_;
  EventAction();
}

void EventTriggerSystem::EventAction() {
  // Listeners run before the object is switched off.
  eventsToTrigger.Invoke();
  if (disbaleObjOnAction && sceneObject()) sceneObject()->SetActive(false);
}

}  // namespace velmora
