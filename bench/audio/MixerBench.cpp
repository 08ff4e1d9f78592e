// The mixer's cost: 32 voices of mixed rates and pitches, one second of output in device-sized
// blocks. The "core_pct" counter is the share of one core that second of audio takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/object/Math.h"

namespace velmora {
namespace {

AudioClipPtr Tone(int rate, int channels, float hz) {
  std::vector<float> s(std::size_t(rate) * std::size_t(channels));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 0.2f * std::sin(2.f * math::kPi * hz * float(i / std::size_t(channels)) / float(rate));
  return AudioClip::FromSamples("tone", std::move(s), channels, rate);
}

void BM_Mix32Voices(benchmark::State& state) {
  AudioMixer mixer;
  // Looping music-like voices at the rates the game's content uses, some pitched like engines.
  const AudioClipPtr clips[] = {Tone(48000, 1, 440.f), Tone(32000, 1, 220.f), Tone(44100, 2, 330.f)};
  for (int i = 0; i < 32; ++i) {
    AudioMixer::VoiceParams p;
    p.volume = 0.5f;
    p.pitch = 0.8f + 0.02f * float(i);
    p.loop = true;
    mixer.StartVoice(0, clips[i % 3], p, true);
  }
  constexpr int kBlock = 512;
  std::vector<float> out(kBlock * AudioMixer::kChannels);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int done = 0; done < AudioMixer::kSampleRate; done += kBlock) {
      mixer.Mix(out.data(), kBlock);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (mixer.activeVoices() != 32) state.SkipWithError("voices ended");
  // Seconds per iteration = seconds of CPU per second of audio.
  state.counters["core_pct"] = 100.0 * seconds / double(state.iterations());
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
