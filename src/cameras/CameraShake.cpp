#include "cameras/CameraShake.h"

#include <algorithm>

#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"

namespace velmora {

void CameraShake::Awake() {
  if (!camTransform) camTransform = sceneObject();
}

void CameraShake::OnEnable() {
  if (SceneObject* t = camTransform.Get()) originalPos = t->localPosition();
}

void CameraShake::StartShake(float duration, float amount) {
  if (!(duration > 0.f) || !(amount >= 0.f)) return;
  // A small knock during a big crash's shake must not cut it short.
  if (shakeDuration > 0.f) amount = std::max(amount, shakeAmount);
  shakeDuration = std::max(shakeDuration, duration);
  shakeAmount = amount;
}

void CameraShake::Update() {
  SceneObject* t = camTransform.Get();
  if (!t) return;
  if (shakeDuration > 0.f) {
    // A cosmetic stream of its own, so shaking never shifts the game's random sequence.
    Vec3 p;
    do {
      p = Vec3(random_.Range(-1.f, 1.f), random_.Range(-1.f, 1.f), random_.Range(-1.f, 1.f));
    } while (glm::dot(p, p) > 1.f);
    t->SetLocalPosition(originalPos + p * shakeAmount);
    shakeDuration -= Time::deltaTime() * decreaseFactor;
  } else {
    shakeDuration = 0.f;
    t->SetLocalPosition(originalPos);
  }
}

Routine CameraShake::Shake() {
  co_await NextFrame();
  shakeDuration = 0.f;
  if (SceneObject* t = camTransform.Get()) t->SetLocalPosition(originalPos);
}

}  // namespace velmora
