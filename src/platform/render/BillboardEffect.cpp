/*
 * Simulates particles on the CPU. Play restarts the cycle and emits the burst; Update then moves,
 * ages and removes particles before it adds those due by rate or by a new cycle. playing_ gates
 * only emission, so after Stop the living particles run on to the end of their lifetime.
 */
#include "platform/render/BillboardEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/object/SceneObject.h"
#include "platform/render/EnabledSet.h"
#include "platform/time/Time.h"

namespace velmora {
const std::vector<BillboardEffect*>& BillboardEffect::All() {
  return EnabledSet<BillboardEffect>::All();
}

void BillboardEffect::OnEnable() {
  EnabledSet<BillboardEffect>::Add(this);
  // Its own random stream: effects never shift the game's seeded sequence.
  rng_ = RandomStream(0x9E3779B9u ^ Id().index * 2654435761u);
  // Deferred to the next update, so fields set right after the behaviour is added count.
  autoPlayPending_ = true;
}

void BillboardEffect::OnDisable() {
  EnabledSet<BillboardEffect>::Remove(this);
  particles_.clear();
  playing_ = false;
}

void BillboardEffect::Play() {
  autoPlayPending_ = false;
  playing_ = true;
  cycleTime_ = 0.f;
  emitCarry_ = 0.f;
  Emit(burstCount);
}

void BillboardEffect::Stop() {
  playing_ = false;
}

void BillboardEffect::Clear() {
  playing_ = false;
  autoPlayPending_ = false;
  particles_.clear();
}

float BillboardEffect::Rand() {
  return rng_.Value();
}

void BillboardEffect::Emit(int n) {
  const Vec3 origin = sceneObject()->position();
  for (int i = 0; i < n && int(particles_.size()) < maxParticles; ++i) {
    // A direction in a cone around up, widened by spread to the whole upper hemisphere.
    const float yaw = Rand() * 2.f * math::kPi;
    const float tilt = Rand() * math::Clamp01(spread) * 0.5f * math::kPi;
    const Vec3 dir(std::sin(tilt) * std::cos(yaw), std::cos(tilt), std::sin(tilt) * std::sin(yaw));
    Particle p;
    // emitExtents is a half size: 2 on x gives offsets from -2 to 2.
    p.position =
        origin + emitExtents * Vec3(Rand() * 2.f - 1.f, Rand() * 2.f - 1.f, Rand() * 2.f - 1.f);
    p.velocity = dir * speed * (0.6f + 0.4f * Rand());
    p.lifetime = std::max(0.01f, lifetime * (1.f - math::Clamp01(lifetimeJitter) * Rand()));
    particles_.push_back(p);
  }
}

void BillboardEffect::Update() {
  if (autoPlayPending_ && playOnEnable) Play();
  // Cleared even if playOnEnable is off, so switching that on later starts nothing until the next
  // enable.
  autoPlayPending_ = false;
  const float dt = Time::deltaTime();
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  // Removal comes before emission, so freed places count towards maxParticles in the same update.
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!playing_) return;
  cycleTime_ += dt;
  if (emissionRate > 0.f) {
    // The fraction is carried over: 30 per second at 0.05 s makes 1.5, so one particle now and two
    // next time.
    emitCarry_ += emissionRate * dt;
    const int n = int(emitCarry_);
    emitCarry_ -= float(n);
    Emit(n);
  }
  if (cycleTime_ >= duration) {
    if (loop) {
      // Subtracting keeps the overshoot, so cycles do not drift: 1.02 with duration 1 continues at
      // 0.02.
      cycleTime_ -= duration;
      Emit(burstCount);
    } else {
      playing_ = false;
    }
  }
}

}  // namespace velmora
