/*
 * Synthesises an engine loop and a crash sound sample by sample, and plays them from the car
 * controller's events. Both kinds of clip are built once and then shared. Start subscribes to the
 * controller on the same object, after which engine events only set pitch and volume on the
 * source, and crash events fire a one-shot.
 */
#include "content/players/VehicleSound.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Math.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"

namespace velmora::content {
namespace {
constexpr int kRate = 48000;
}

AudioClipPtr EngineClip(const EngineVoice& voice) {
  static std::map<std::string, AudioClipPtr> cache;
  // The name alone is the key, so two voices with different numbers need different names.
  if (auto it = cache.find(voice.name); it != cache.end()) return it->second;
  // Whole-hertz partials only, so one second loops seamlessly.
  std::vector<float> s(static_cast<size_t>(kRate));
  const float f0 = std::round(voice.fundamentalHz);
  // The throb must also fit whole cycles into the second: 55 Hz gives 27.5, rounded to 28.
  const float halfF = std::round(f0 * 0.5f);
  float peak = 0.f;
  for (int i = 0; i < kRate; ++i) {
    const float t = float(i) / float(kRate);
    float v = 0.f;
    for (int k = 0; k < 8; ++k) {
      // Brightness sets how slowly the partials fade: the ratio per step is 0.45 at 0 and 0.85 at
      // 1.
      const float amp = std::pow(0.45f + 0.4f * voice.brightness, float(k)) * (k % 2 ? 0.8f : 1.f);
      v += amp * std::sin(2.f * math::kPi * f0 * float(k + 1) * t + 0.9f * float(k));
    }
    v *= 1.f - voice.throb + voice.throb * std::sin(2.f * math::kPi * halfF * t);
    s[size_t(i)] = v;
    peak = std::max(peak, std::fabs(v));
  }
  // Scales the loudest sample to 0.6, whatever the voice's partials add up to.
  for (float& v : s) v *= 0.6f / peak;
  AudioClipPtr clip = AudioClip::FromSamples(std::string(voice.name) + "Engine", std::move(s), 1, kRate);
  cache[voice.name] = clip;
  return clip;
}

AudioClipPtr CrashClip() {
  static const AudioClipPtr clip = [] {
    const int n = kRate * 7 / 10;
    std::vector<float> s(static_cast<size_t>(n));
    RandomStream rng(0x9E3779B9u);  // the same crash every run
    float low = 0.f;
    for (int i = 0; i < n; ++i) {
      const float t = float(i) / float(kRate);
      // Low-pass filter: each sample moves 18% of the way to new noise, leaving a dull rumble.
      low += 0.18f * (rng.Range(-1.f, 1.f) - low);
      const float thump = std::sin(2.f * math::kPi * (48.f + 40.f * std::exp(-t * 20.f)) * t);
      const float clang = std::sin(2.f * math::kPi * 431.f * t) + 0.6f * std::sin(2.f * math::kPi * 1127.f * t);
      s[size_t(i)] = 0.7f * thump * std::exp(-t * 9.f) + 1.4f * low * std::exp(-t * 7.f) +
                     0.12f * clang * std::exp(-t * 12.f);
    }
    for (int i = 0; i < 96 && i < n; ++i) s[size_t(i)] *= float(i) / 96.f;  // no click at the start
    return AudioClip::FromSamples("Crash", std::move(s), 1, kRate);
  }();
  return clip;
}

void VehicleSound::Start() {
  if (auto* car = sceneObject()->GetBehaviour<CarController>()) {
    car->onEngineSound.Add(this, &VehicleSound::OnEngine);
    car->onCrash.Add(this, &VehicleSound::OnCrash);
  }
  if (AudioSource* e = engine.Get(); e && e->enabled()) e->Play();
}

void VehicleSound::OnEngine(float pitch, float load) {
  AudioSource* e = engine.Get();
  if (!e) return;
  e->pitch = pitch;
  e->volume = idleVolume + loadVolume * load;
}

void VehicleSound::OnCrash(float strength) {
  // Counted even when the source is missing or switched off, so a silent preview still records
  // crashes.
  ++crashes_;
  if (AudioSource* c = crash.Get(); c && c->enabled() && crashClip)
    c->PlayOneShot(crashClip, 0.3f + 0.7f * strength);
}

}  // namespace velmora::content
