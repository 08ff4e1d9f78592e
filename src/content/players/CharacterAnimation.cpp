/*
 * Turns the body's horizontal speed into the animator's MoveState and playback rate on each
 * Update. Awake looks up its three partners on the same object; without an animator or body Update
 * does nothing, and without a mover the run threshold stays at 4.
 */
#include "content/players/CharacterAnimation.h"

#include <algorithm>

#include "content/models/HumanModel.h"
#include "platform/animation/Animator.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/RigidBody.h"

namespace velmora::content {

void CharacterAnimation::Awake() {
  anim_ = sceneObject()->GetBehaviour<Animator>();
  body_ = sceneObject()->GetBehaviour<RigidBody>();
  mover_ = sceneObject()->GetBehaviour<ThirdPersonCharacter>();
}

void CharacterAnimation::Update() {
  Animator* anim = anim_.Get();
  RigidBody* body = body_.Get();
  if (!anim || !body) return;
  Vec3 v = body->velocity();
  // Vertical speed is dropped so that a fall does not count as walking.
  v.y = 0.f;
  const float speed = glm::length(v);
  // Walking and running meet halfway between the kit's two speeds.
  float runFrom = 4.f;
  if (ThirdPersonCharacter* m = mover_.Get()) runFrom = 0.5f * (m->walkSpeed + m->runSpeed);
  HumanMove move = HumanMove::Idle;
  if (speed >= idleBelow) move = speed < runFrom ? HumanMove::Walk : HumanMove::Run;
  anim->SetInteger("MoveState", int(move));
  switch (move) {
    case HumanMove::Idle: anim->speed = 1.f; break;
    // Moving at twice the clip's own speed plays it at twice the pace, within the limits.
    case HumanMove::Walk: anim->speed = std::clamp(speed / kWalkClipSpeed, 0.5f, 2.5f); break;
    case HumanMove::Run: anim->speed = std::clamp(speed / kRunClipSpeed, 0.7f, 2.f); break;
  }
}

}  // namespace velmora::content
