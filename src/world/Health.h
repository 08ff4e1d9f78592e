#pragma once
// Hit points, a small bar above the object, and the death sequence: the death event, one more
// person injured in the profile, a vibration, a sound, and then a ragdoll in the object's place
// or, after a delay, an effect, a sound and the object's removal.
#include <any>

#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"
#include "platform/object/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Resources.h"

namespace velmora {

class SpriteRenderer;

class Health : public Behaviour {
 public:
  float curHealth = 100.f;
  float totalHealth = 100.f;
  bool destroyOnZeroHealth = true;
  float destroyDelay = 1.f;
  TemplateRef destroyEffect;
  TemplateRef hitEffect;
  AudioClipPtr hitSound;
  AudioClipPtr deathSound;
  TemplateRef ragdoll;
  Event<> onDead;
  int modelVal = 0;
  TemplateRef healthBarTemplate;
  Vec3 barPos{0.f};
  /// The ragdoll takes the hit's velocity times this (a body struck by a car flies on).
  float ragdollCarry = 0.7f;

  /// creation: "ApplyDamage" messages reach this behaviour.
  void Awake() override;
  /// start: the bar, hidden until the first damage.
  void Start() override;
  /// activation: full health again (a pooled pedestrian comes back whole).
  void OnEnable() override;
  /// A "Player" entering the volume deals 100.
  void OnTriggerEnter(Collider& other) override;

  void ApplyDamage(float damage);
  void ApplyDamage(float damage, SceneObject* attacker);
  /// Packed form: damage (float), hit point (Vec3), attacker (ignored).
  void ApplyDamage(const std::vector<std::any>& arr);

  const std::string& DieTriggerValue() const { return dieTriggerValue; }
  void SetDieTriggerValue(std::string v) { dieTriggerValue = std::move(v); }

  SceneObject* healthBarObject() const { return healthBar.Get(); }
  /// The ragdoll made by the last death, while it exists.
  SceneObject* lastRagdoll() const { return lastRagdoll_.Get(); }
  /// Velocity the next ragdoll starts with (set from whatever hit the object).
  Vec3 impactVelocity{0.f};

 private:
  void Damage(float damage);
  void Die();
  Routine DeathRoutine();

  std::string dieTriggerValue = "Die";
  Ref<SceneObject> healthBar;
  Ref<SpriteRenderer> fillHealthBar;
  Vec3 fillhealthStartScale{1.f};
  Ref<SceneObject> lastRagdoll_;
};

}  // namespace velmora
