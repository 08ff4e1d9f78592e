/*
 * Tracks hit points from activation to death. Damage comes as a direct call, as an "ApplyDamage"
 * message or from a "Player" trigger, and all of it ends in one private step that subtracts,
 * starts the death sequence at zero and redraws the bar. Zero health doubles as the dead mark, so
 * later hits are ignored until activation refills it.
 */
#include "world/Health.h"

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/SpriteRenderer.h"
#include "progression/GameplayScript.h"
#include "world/EnableObjectHandler.h"

namespace velmora {

void Health::Awake() {
  // any_cast matches the exact type only, so float, double and list are tried in turn; another
  // payload, such as an int, is ignored.
  RegisterMessage("ApplyDamage", [this](const std::any& arg) {
    if (const float* f = std::any_cast<float>(&arg))
      ApplyDamage(*f);
    else if (const double* d = std::any_cast<double>(&arg))
      ApplyDamage(float(*d));
    else if (const auto* list = std::any_cast<std::vector<std::any>>(&arg))
      ApplyDamage(*list);
  });
}

void Health::Start() {
  if (!healthBarTemplate) return;
  SceneObject* self = sceneObject();
  SceneObject* bar = healthBarTemplate->Instantiate(self->position() + barPos,
                                                    math::Euler(50.f, -90.f, 0.f), self);
  if (!bar) return;
  healthBar = bar;
  if (!bar->children().empty()) {
    SceneObject* fill = bar->children().front().get();
    fillHealthBar = fill->GetBehaviour<SpriteRenderer>();
    fillhealthStartScale = fill->localScale();
  }
  bar->SetActive(false);
}

void Health::OnEnable() {
  curHealth = totalHealth;
}

void Health::OnTriggerEnter(Collider& other) {
  SceneObject* o = other.sceneObject();
  if (o->tag != "Player") return;
  // Recorded before the damage, because a death inside that call hands this velocity to the
  // ragdoll.
  if (RigidBody* rb = other.attachedRigidbody()) impactVelocity = rb->velocity();
  ApplyDamage(100.f);
}

void Health::ApplyDamage(float damage) {
  Damage(damage);
}
void Health::ApplyDamage(float damage, SceneObject* attacker) {
  (void)attacker;
  Damage(damage);
}

void Health::ApplyDamage(const std::vector<std::any>& arr) {
  if (arr.empty()) return;
  const float* damage = std::any_cast<float>(&arr[0]);
  // Checked here as well as in Damage, so that a dead object spawns no further hit effect.
  if (!damage || curHealth <= 0.f) return;
  if (hitEffect && arr.size() > 1)
    if (const Vec3* at = std::any_cast<Vec3>(&arr[1]))
      hitEffect->Instantiate(*at, math::Identity());
  Damage(*damage);
}

void Health::Damage(float damage) {
  if (curHealth <= 0.f) return;
  // With 30 left, a hit of 10 leaves 20, while one of 30 or more gives exactly 0, which keeps the
  // bar's scale from going negative.
  if (curHealth - damage <= 0.f) {
    curHealth = 0.f;
    Die();
  } else {
    curHealth -= damage;
  }
  if (!healthBarTemplate) return;
  if (SceneObject* bar = healthBar.Get()) bar->SetActive(true);
  if (SpriteRenderer* fill = fillHealthBar.Get())
    fill->sceneObject()->SetLocalScale({fillhealthStartScale.x * curHealth / totalHealth,
                                        fillhealthStartScale.y, fillhealthStartScale.z});
}

void Health::Die() {
  // The object may go back to its pool in onDead: keep what the rest needs first.
  SceneObject* self = sceneObject();
  const Vec3 at = self->position();
  const Quat rot = self->rotation();
  onDead.Invoke();
  if (DB* db = Toolbox::DB()) ++db->prefs.analytic_PeopleInjured;
  if (GameplayScript* game = Toolbox::GameplayScript()) game->VibrateEffect();
  SoundManager* sound = Toolbox::Soundmanager();
  if (hitSound && sound) sound->PlaySound(hitSound);
  if (ragdoll) {
    SceneObject* r = ragdoll->Instantiate(at, rot);
    if (!r) return;
    lastRagdoll_ = r;
    if (auto* variants = r->GetBehaviour<EnableObjectHandler>()) variants->EnableObject(modelVal);
    // At a carry of 0.7 an impact of 10 along x becomes 7, plus 1.5 upward.
    for (RigidBody* rb : r->GetBehavioursInChildren<RigidBody>())
      if (!rb->isKinematic()) rb->SetVelocity(impactVelocity * ragdollCarry + Vec3(0.f, 1.5f, 0.f));
    // Cleared so that a later death without a recorded impact doesn't reuse this one.
    impactVelocity = Vec3(0.f);
    return;
  }
  StartRoutine(DeathRoutine());
}

Routine Health::DeathRoutine() {
  co_await Wait(destroyDelay);
  SceneObject* self = sceneObject();
  if (destroyEffect) destroyEffect->Instantiate(self->position(), math::Identity());
  if (SoundManager* sound = Toolbox::Soundmanager(); sound && deathSound)
    sound->PlaySound(deathSound);
  if (destroyOnZeroHealth) Destroy(self);
}

}  // namespace velmora
