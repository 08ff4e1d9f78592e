#pragma once
// A small camera-facing particle effect (pickup sparkles, destination rings, stars): quads
// whose colour and size go from start to end over their lifetime. Simulated in the frame's
// update with scaled time, so it runs (and can be tested) headless.
#include <cstdint>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/object/Random.h"
#include "platform/render/Texture.h"

namespace velmora {

class BillboardEffect : public Behaviour {
 public:
  struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
  };

  int burstCount = 16;       // particles at every (re)start
  float emissionRate = 0.f;  // further particles per second while playing
  float duration = 1.f;      // one cycle; with loop the burst repeats every cycle
  bool loop = false;
  bool playOnEnable = true;  // starts at the first frame after activation
  float lifetime = 1.f;
  float lifetimeJitter = 0.25f;  // 0..1 of lifetime, random per particle
  float speed = 3.f;
  float spread = 1.f;  // 0: straight up, 1: the whole upper hemisphere
  Vec3 gravity{0.f, -4.f, 0.f};
  Vec3 emitExtents{0.f};  // particles start anywhere in this box around the object (snowfall)
  Vec4 startColor{1.f, 0.9f, 0.3f, 1.f};
  Vec4 endColor{1.f, 0.5f, 0.1f, 0.f};
  float startSize = 0.6f;
  float endSize = 0.1f;
  bool additive = true;
  TextureRef texture;  // nullptr: a soft disc
  int maxParticles = 256;

  void Play();
  /// Stops emitting; living particles fade out.
  void Stop();
  /// Stops emitting and takes every particle away at once.
  void Clear();
  bool isPlaying() const { return playing_; }
  const std::vector<Particle>& particles() const { return particles_; }
  Vec4 ColorAt(float t01) const { return glm::mix(startColor, endColor, math::Clamp01(t01)); }
  float SizeAt(float t01) const { return math::Lerp(startSize, endSize, t01); }

  static const std::vector<BillboardEffect*>& All();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Emit(int n);
  float Rand();
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool autoPlayPending_ = false;
  float cycleTime_ = 0.f;
  float emitCarry_ = 0.f;
  RandomStream rng_;
};

}  // namespace velmora
