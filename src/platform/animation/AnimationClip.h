#pragma once
// Procedural animation clips: a pure function of time (and the animator's parameters) applied
// to an object, plus events that call a named message on the object's behaviours at a time.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Math.h"

namespace velmora {

class Animator;
class SceneObject;

struct AnimationEvent {
  float time = 0.f;
  /// Message sent to every behaviour of the animator's object (SceneObject::SendMessage).
  std::string message;
  std::any arg;
  /// Called as well, when set.
  std::function<void(Animator&)> callback;
};

class AnimationClip {
 public:
  virtual ~AnimationClip() = default;

  std::string name;
  /// Seconds; a clip of length 0 is a pose.
  float length = 1.f;
  bool loop = false;
  std::vector<AnimationEvent> events;

  /// Applies the clip at time t (0..length) to the animator's object.
  virtual void Sample(Animator& animator, float t) const = 0;

  /// Scale from `from` × the authored scale up past `overshoot`, settling at the authored scale.
  static std::shared_ptr<AnimationClip> ScalePop(float duration = 0.35f, float from = 0.f,
                                                 float overshoot = 1.2f);
  /// Opacity from `from` to `to` through the object's alpha target (see AlphaTarget).
  static std::shared_ptr<AnimationClip> Fade(float duration, float from, float to);
  /// Local position from the authored position + offset to the authored position, eased out.
  static std::shared_ptr<AnimationClip> Slide(float duration, const Vec3& offset);
  /// Limbs (child paths) swinging about their local X axis, alternate limbs in opposite phase:
  /// angle = amplitude × sin(2π × cyclesPerSecond × t). With amplitudeParam set, the amplitude
  /// is scaled by that float or integer parameter of the animator.
  static std::shared_ptr<AnimationClip> LimbSwing(std::vector<std::string> limbs, float amplitudeDeg,
                                                  float cyclesPerSecond, std::string amplitudeParam = {});
  /// Anything else: fn(object, t).
  static std::shared_ptr<AnimationClip> Custom(float duration, bool loop,
                                               std::function<void(SceneObject&, float)> fn);
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

}  // namespace velmora
