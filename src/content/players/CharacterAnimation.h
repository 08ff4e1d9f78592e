#pragma once
// Drives a walking character's animator from how fast it really moves: "MoveState" idle, walk
// or run, and the clip's pace matched to the speed so the feet do not slide.
#include "platform/object/Behaviour.h"
#include "platform/object/Object.h"

namespace velmora {
class Animator;
class RigidBody;
class ThirdPersonCharacter;
}  // namespace velmora

namespace velmora::content {

class CharacterAnimation : public Behaviour {
 public:
  /// Below this (m/s) the character stands.
  float idleBelow = 0.25f;

  void Awake() override;
  void Update() override;

 private:
  Ref<Animator> anim_;
  Ref<RigidBody> body_;
  Ref<ThirdPersonCharacter> mover_;
};

}  // namespace velmora::content
