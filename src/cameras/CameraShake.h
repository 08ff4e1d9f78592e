#pragma once
// Jitters a camera (or any object) around its resting local position while shakeDuration is
// positive; the duration runs down at decreaseFactor per second of scaled time. Put it on the
// camera's own child object, below whatever moves the rig, since it owns that local position.
#include "platform/object/Behaviour.h"
#include "platform/object/Random.h"

namespace velmora {

class CameraShake : public Behaviour {
 public:
  /// The shaken object; its own object when left empty.
  Ref<SceneObject> camTransform;
  /// Shake time left; a positive value shakes.
  float shakeDuration = 0.f;
  /// Radius of the random offset.
  float shakeAmount = 0.7f;
  /// How fast shakeDuration runs down per second of scaled time.
  float decreaseFactor = 1.f;
  /// The local position it shakes around, taken on every activation.
  Vec3 originalPos{0.f};

  /// Starts a shake (or lengthens a weaker one already running).
  void StartShake(float duration, float amount);
  bool shaking() const { return shakeDuration > 0.f; }

  /// creation: falls back to its own object.
  void Awake() override;
  /// activation: the current local position becomes the resting one.
  void OnEnable() override;
  void Update() override;
  /// Ends any running shake one frame after it is started.
  Routine Shake();

 private:
  RandomStream random_{0x5A4B3C2D1E0F1234ull};
};

}  // namespace velmora
