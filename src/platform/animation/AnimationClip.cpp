/*
 * Builds the procedural clips, each a small class whose Sample writes to the animator's object for
 * a given time. Clips hold only their settings, and Sample is const, so one instance can serve
 * several animators. Apart from Custom, which runs the caller's function, each sample computes an
 * absolute value from the pose the animator remembers or from fixed end values, so repeated
 * samples do not add up. The factories at the end go through Make.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/AlphaTarget.h"
#include "platform/animation/Animator.h"
#include "platform/object/SceneObject.h"

namespace velmora {

namespace {

// A zero duration counts as finished, which gives the end pose and avoids dividing by zero.
float Progress(float t, float duration) { return duration > 0.f ? std::clamp(t / duration, 0.f, 1.f) : 1.f; }
float EaseOutCubic(float u) { return 1.f - (1.f - u) * (1.f - u) * (1.f - u); }

class ScalePopClip final : public AnimationClip {
 public:
  ScalePopClip(float from, float overshoot) : from_(from), overshoot_(overshoot) {}
  void Sample(Animator& a, float t) const override {
    // Up to the overshoot in the first 60 %, back to the authored scale in the rest.
    const float u = Progress(t, length);
    // With from 0 and overshoot 1.2, u = 0.3 is halfway through the rise: the ease gives 0.875 and
    // k is 1.05. At u = 0.8 the way back is half done and k is 1.2 - 0.2 × 0.875 = 1.025.
    const float k = u < 0.6f ? from_ + (overshoot_ - from_) * EaseOutCubic(u / 0.6f)
                             : overshoot_ + (1.f - overshoot_) * EaseOutCubic((u - 0.6f) / 0.4f);
    a.sceneObject()->SetLocalScale(a.baseScale() * k);
  }

 private:
  float from_, overshoot_;
};

class FadeClip final : public AnimationClip {
 public:
  FadeClip(float from, float to) : from_(from), to_(to) {}
  void Sample(Animator& a, float t) const override {
    if (AlphaAccess alpha = AlphaTarget::Find(*a.sceneObject()))
      alpha.set(math::Lerp(from_, to_, Progress(t, length)));
  }

 private:
  float from_, to_;
};

class SlideClip final : public AnimationClip {
 public:
  explicit SlideClip(const Vec3& offset) : offset_(offset) {}
  void Sample(Animator& a, float t) const override {
    // The eased progress shrinks the offset: all of it at t = 0, an eighth at half time, none at
    // the end.
    a.sceneObject()->SetLocalPosition(a.basePosition() + offset_ * (1.f - EaseOutCubic(Progress(t, length))));
  }

 private:
  Vec3 offset_;
};

class LimbSwingClip final : public AnimationClip {
 public:
  LimbSwingClip(std::vector<std::string> limbs, float amplitude, float cycles, std::string param)
      : limbs_(std::move(limbs)), amplitude_(amplitude), cycles_(cycles), param_(std::move(param)) {}
  void Sample(Animator& a, float t) const override {
    float amp = amplitude_;
    // Checking first keeps the full amplitude when the parameter is missing; GetFloat alone would
    // warn and return 0, stopping the swing.
    if (!param_.empty() && a.HasParameter(param_)) amp *= a.GetFloat(param_);
    const float angle = amp * std::sin(2.f * math::kPi * cycles_ * t);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      SceneObject* limb = a.sceneObject()->Find(limbs_[i]);
      if (!limb) continue;  // a figure without that limb simply does not swing it
      const float signedAngle = (i % 2 == 0) ? angle : -angle;
      // Multiplying on the right turns the limb about its own X axis, starting from its remembered
      // rotation.
      limb->SetLocalRotation(a.BaseRotation(*limb) * math::Euler(signedAngle, 0.f, 0.f));
    }
  }

 private:
  std::vector<std::string> limbs_;
  float amplitude_, cycles_;
  std::string param_;
};

class CustomClip final : public AnimationClip {
 public:
  explicit CustomClip(std::function<void(SceneObject&, float)> fn) : fn_(std::move(fn)) {}
  void Sample(Animator& a, float t) const override {
    if (fn_) fn_(*a.sceneObject(), t);
  }

 private:
  std::function<void(SceneObject&, float)> fn_;
};

template <class C, class... A>
std::shared_ptr<AnimationClip> Make(const char* name, float length, bool loop, A&&... args) {
  auto c = std::make_shared<C>(std::forward<A>(args)...);
  c->name = name;
  // A negative length becomes 0, which the animator treats as a pose.
  c->length = std::max(0.f, length);
  c->loop = loop;
  return c;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::ScalePop(float duration, float from, float overshoot) {
  return Make<ScalePopClip>("ScalePop", duration, false, from, overshoot);
}
std::shared_ptr<AnimationClip> AnimationClip::Fade(float duration, float from, float to) {
  return Make<FadeClip>("Fade", duration, false, from, to);
}
std::shared_ptr<AnimationClip> AnimationClip::Slide(float duration, const Vec3& offset) {
  return Make<SlideClip>("Slide", duration, false, offset);
}
std::shared_ptr<AnimationClip> AnimationClip::LimbSwing(std::vector<std::string> limbs, float amplitudeDeg,
                                                        float cyclesPerSecond, std::string amplitudeParam) {
  // One full swing cycle, looping.
  const float len = cyclesPerSecond > 0.f ? 1.f / cyclesPerSecond : 1.f;
  // Two cycles per second give a 0.5 s clip. The sine is back at zero there, so the loop joins
  // without a jump.
  return Make<LimbSwingClip>("LimbSwing", len, true, std::move(limbs), amplitudeDeg, cyclesPerSecond,
                             std::move(amplitudeParam));
}
std::shared_ptr<AnimationClip> AnimationClip::Custom(float duration, bool loop,
                                                     std::function<void(SceneObject&, float)> fn) {
  return Make<CustomClip>("Custom", duration, loop, std::move(fn));
}

}  // namespace velmora
