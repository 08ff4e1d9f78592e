#include "content/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include "platform/object/Math.h"

namespace velmora::content::synth {

namespace {

using math::kPi;
constexpr float kTwoPi = 2.f * kPi;

/// Sine to about 1e-4, several times cheaper than std::sin; music renders tens of millions.
inline float FastSin(float x) {
  float t = x * (1.f / kTwoPi);
  t -= std::floor(t + 0.5f);  // -0.5..0.5 turns
  // sin(2 pi t) by an odd polynomial on [-0.25, 0.25] after folding.
  if (t > 0.25f)
    t = 0.5f - t;
  else if (t < -0.25f)
    t = -0.5f - t;
  const float z = t * t;
  return t * (6.28318531f +
              z * (-41.3417022f + z * (81.6052463f + z * (-76.7058597f + z * 42.0586939f))));
}

float Midi(float note) {
  return 440.f * std::pow(2.f, (note - 69.f) / 12.f);
}

/// Small deterministic noise source.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 1) {}
  float operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s) / 2147483648.f - 1.f;
  }
};

/// One-pole low-pass; cutoff in Hz.
struct LowPass {
  float a = 0.f, y = 0.f;
  LowPass(float cutoff, int rate) { Set(cutoff, rate); }
  void Set(float cutoff, int rate) { a = 1.f - std::exp(-kTwoPi * cutoff / float(rate)); }
  float operator()(float x) { return y += a * (x - y); }
};

/// Two-pole resonant band-pass (RBJ), for formants and snare bodies.
struct BandPass {
  float b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void Set(float freq, float q, int rate) {
    const float w = kTwoPi * freq / float(rate);
    const float alpha = std::sin(w) / (2.f * q);
    const float a0 = 1.f + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.f * std::cos(w) / a0;
    a2 = (1.f - alpha) / a0;
  }
  float operator()(float x) {
    const float y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

Pcm Make(float seconds, int rate = kEffectRate) {
  Pcm p;
  p.sampleRate = rate;
  p.samples.assign(size_t(seconds * float(rate)), 0.f);
  return p;
}

/// Scales to the peak and fades the last milliseconds so an effect never ends in a click.
Pcm Finish(Pcm p, float peak = 0.8f) {
  float m = 0.f;
  for (float s : p.samples) m = std::max(m, std::abs(s));
  if (m > 0.f)
    for (float& s : p.samples) s *= peak / m;
  const size_t fade = std::min(p.samples.size(), size_t(p.sampleRate / 200));
  for (size_t i = 0; i < fade; ++i) p.samples[p.samples.size() - 1 - i] *= float(i) / float(fade);
  return p;
}

/// Adds a tone: sine partials with an exponential decay and a short attack.
void Tone(Pcm& p, float start, float freq, float length, float gain, float decay,
          std::initializer_list<float> partials = {1.f}, float attack = 0.004f) {
  const int rate = p.sampleRate;
  const size_t first = size_t(start * float(rate));
  const size_t count = size_t(length * float(rate));
  for (size_t i = 0; i < count && first + i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const float env = std::min(1.f, t / attack) * std::exp(-t / decay);
    float s = 0.f;
    int h = 1;
    for (float amp : partials) s += amp * std::sin(kTwoPi * freq * float(h++) * t);
    p.samples[first + i] += gain * env * s;
  }
}

/// A bell: frequency modulation with an inharmonic ratio, bright at the strike.
void Bell(Pcm& p, float start, float freq, float length, float gain, float decay = 0.35f,
          float ratio = 3.5f) {
  const int rate = p.sampleRate;
  const size_t first = size_t(start * float(rate));
  const size_t count = size_t(length * float(rate));
  for (size_t i = 0; i < count && first + i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const float env = std::min(1.f, t / 0.002f) * std::exp(-t / decay);
    const float index = 2.5f * std::exp(-t / (decay * 0.4f));
    p.samples[first + i] +=
        gain * env * std::sin(kTwoPi * freq * t + index * std::sin(kTwoPi * freq * ratio * t));
  }
}

/// Filtered noise with a moving cutoff (whooshes, swishes).
void Swish(Pcm& p, float start, float length, float gain, float fromHz, float toHz, uint32_t seed) {
  Noise noise(seed);
  BandPass bp;
  const int rate = p.sampleRate;
  const size_t first = size_t(start * float(rate));
  const size_t count = size_t(length * float(rate));
  for (size_t i = 0; i < count && first + i < p.samples.size(); ++i) {
    const float u = float(i) / float(count);
    if (i % 32 == 0) bp.Set(fromHz * std::pow(toHz / fromHz, u), 2.f, rate);
    const float env = std::sin(kPi * u);
    p.samples[first + i] += gain * env * bp(noise());
  }
}

// --- effects ---

Pcm ButtonPress() {
  // Soft click: a short rounded tick, no harsh transient.
  Pcm p = Make(0.09f);
  Tone(p, 0.f, 1150.f, 0.09f, 0.7f, 0.018f, {1.f, 0.25f}, 0.0015f);
  Tone(p, 0.f, 2300.f, 0.03f, 0.15f, 0.006f, {1.f}, 0.0008f);
  return Finish(p, 0.6f);
}

Pcm PressBack() {
  Pcm p = Make(0.16f);
  Tone(p, 0.f, 880.f, 0.07f, 0.6f, 0.02f, {1.f, 0.2f}, 0.0015f);
  Tone(p, 0.05f, 600.f, 0.1f, 0.6f, 0.03f, {1.f, 0.2f}, 0.0015f);
  return Finish(p, 0.6f);
}

Pcm MenuEnd() {
  Pcm p = Make(0.9f);
  Swish(p, 0.f, 0.6f, 0.5f, 400.f, 5000.f, 7);
  const float notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i)
    Tone(p, 0.12f + 0.08f * float(i), Midi(notes[i]), 0.6f, 0.35f, 0.18f, {1.f, 0.3f, 0.1f});
  return Finish(p);
}

Pcm ObjChange() {
  Pcm p = Make(0.22f);
  Swish(p, 0.f, 0.2f, 1.f, 900.f, 3500.f, 11);
  Tone(p, 0.02f, 660.f, 0.1f, 0.2f, 0.03f);
  return Finish(p, 0.55f);
}

Pcm Success() {
  Pcm p = Make(1.4f);
  const float notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) Bell(p, 0.11f * float(i), Midi(notes[i]), 1.2f, 0.4f, 0.4f, 2.f);
  for (float n : {72.f, 76.f, 79.f}) Tone(p, 0.44f, Midi(n), 0.95f, 0.2f, 0.35f, {1.f, 0.4f});
  return Finish(p);
}

Pcm Fail() {
  // Two sagging notes: the "wah-wah" of a missed chance.
  Pcm p = Make(1.1f);
  const int rate = p.sampleRate;
  const float from[] = {Midi(67), Midi(62)};
  for (int k = 0; k < 2; ++k) {
    const size_t first = size_t((0.35f * float(k)) * float(rate));
    const size_t count = size_t((k ? 0.7f : 0.33f) * float(rate));
    float phase = 0.f;
    LowPass lp(1400.f, rate);
    for (size_t i = 0; i < count; ++i) {
      const float t = float(i) / float(rate);
      const float f = from[k] * (1.f - 0.06f * t / (k ? 0.7f : 0.33f)) *
                      (1.f + 0.01f * std::sin(kTwoPi * 5.f * t));
      phase += kTwoPi * f / float(rate);
      const float saw = std::sin(phase) + 0.5f * std::sin(2 * phase) + 0.33f * std::sin(3 * phase);
      const float env =
          std::min(1.f, t / 0.02f) * std::min(1.f, (float(count - i) / float(rate)) / 0.08f);
      p.samples[first + i] += 0.5f * env * lp(saw);
    }
  }
  return Finish(p, 0.7f);
}

Pcm StarPop() {
  Pcm p = Make(0.35f);
  const int rate = p.sampleRate;
  for (size_t i = 0; i < size_t(0.06f * float(rate)); ++i) {
    const float t = float(i) / float(rate);
    p.samples[i] += 0.6f * std::exp(-t / 0.015f) * std::sin(kTwoPi * (300.f + 2500.f * t) * t);
  }
  Bell(p, 0.03f, Midi(96), 0.3f, 0.35f, 0.1f, 2.f);
  return Finish(p, 0.7f);
}

Pcm ShowRideMsg() {
  Pcm p = Make(0.7f);
  Bell(p, 0.f, Midi(76), 0.6f, 0.5f, 0.25f, 2.f);
  Bell(p, 0.16f, Midi(83), 0.5f, 0.5f, 0.25f, 2.f);
  return Finish(p, 0.7f);
}

Pcm AcceptRide() {
  Pcm p = Make(0.4f);
  Tone(p, 0.f, Midi(74), 0.2f, 0.5f, 0.07f, {1.f, 0.4f, 0.15f});
  Tone(p, 0.1f, Midi(81), 0.3f, 0.5f, 0.1f, {1.f, 0.4f, 0.15f});
  return Finish(p, 0.7f);
}

Pcm AcceptSideMission() {
  Pcm p = Make(0.6f);
  const float notes[] = {67, 71, 74};
  for (int i = 0; i < 3; ++i)
    Tone(p, 0.09f * float(i), Midi(notes[i]), 0.35f, 0.45f, 0.12f, {1.f, 0.f, 0.33f, 0.f, 0.2f});
  return Finish(p, 0.7f);
}

Pcm SideMissionComplete() {
  Pcm p = Make(1.6f);
  const float notes[] = {67, 72, 76, 79};
  const float at[] = {0.f, 0.12f, 0.24f, 0.36f};
  for (int i = 0; i < 4; ++i)
    Tone(p, at[i], Midi(notes[i]), i == 3 ? 1.2f : 0.3f, 0.4f, i == 3 ? 0.45f : 0.1f,
         {1.f, 0.5f, 0.3f, 0.15f});
  Bell(p, 0.36f, Midi(91), 1.f, 0.2f, 0.4f, 2.f);
  return Finish(p);
}

Pcm Purchase() {
  // Cash register: a mechanical clack, then the "ching".
  Pcm p = Make(0.8f);
  Noise noise(5);
  LowPass lp(2500.f, p.sampleRate);
  for (size_t i = 0; i < size_t(0.04f * float(p.sampleRate)); ++i)
    p.samples[i] += 0.7f * std::exp(-float(i) / (0.008f * float(p.sampleRate))) * lp(noise());
  Bell(p, 0.06f, Midi(88), 0.7f, 0.5f, 0.3f, 2.76f);
  Bell(p, 0.13f, Midi(93), 0.65f, 0.5f, 0.3f, 2.76f);
  return Finish(p);
}

Pcm MsgPopup() {
  Pcm p = Make(0.14f);
  const int rate = p.sampleRate;
  float phase = 0.f;
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    phase += kTwoPi * (700.f - 2200.f * t) / float(rate);
    p.samples[i] = std::min(1.f, t / 0.003f) * std::exp(-t / 0.04f) * std::sin(phase);
  }
  return Finish(p, 0.6f);
}

Pcm GetCoins() {
  // Coin shimmer: a shower of bright, slightly random bell strikes.
  Pcm p = Make(1.f);
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
  const float notes[] = {88, 93, 95, 100, 98, 103, 100, 105};
  for (int i = 0; i < 16; ++i) {
    const float at = 0.045f * float(i) + jitter(rng) + 0.012f;
    Bell(p, std::max(0.f, at), Midi(notes[i % 8]), 0.35f, 0.35f * (1.f - float(i) / 20.f), 0.09f,
         2.4f);
  }
  return Finish(p, 0.7f);
}

Pcm GetExp() {
  Pcm p = Make(0.8f);
  const float notes[] = {72, 76, 79, 83, 86, 88};
  for (int i = 0; i < 6; ++i)
    Tone(p, 0.07f * float(i), Midi(notes[i]), 0.35f, 0.35f, 0.08f, {1.f, 0.3f});
  return Finish(p, 0.7f);
}

Pcm PowerUp() {
  // Rising sweep with a vibrato, the classic level-up lift.
  Pcm p = Make(0.95f);
  const int rate = p.sampleRate;
  float phase = 0.f;
  LowPass lp(5000.f, rate);
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const float u = std::min(1.f, t / 0.8f);
    const float f = 220.f * std::pow(8.f, u) * (1.f + 0.03f * std::sin(kTwoPi * 14.f * t));
    phase += kTwoPi * f / float(rate);
    const float sq = std::sin(phase) + 0.33f * std::sin(3.f * phase) + 0.2f * std::sin(5.f * phase);
    const float env = std::min(1.f, t / 0.01f) * (t < 0.8f ? 1.f : std::exp(-(t - 0.8f) / 0.04f));
    p.samples[i] = 0.5f * env * lp(sq);
  }
  Bell(p, 0.78f, Midi(96), 0.17f, 0.3f, 0.08f, 2.f);
  return Finish(p, 0.7f);
}

Pcm Checkpoint() {
  Pcm p = Make(0.5f);
  Bell(p, 0.f, Midi(84), 0.5f, 0.5f, 0.18f, 2.f);
  Tone(p, 0.f, Midi(96), 0.4f, 0.2f, 0.12f);
  return Finish(p, 0.7f);
}

/// The fare meter's tick: a short dry click of a mechanical counter, quiet enough to run
/// every second of a ride.
Pcm MeterTick() {
  Pcm p = Make(0.06f);
  const int rate = p.sampleRate;
  Noise noise(11);
  BandPass body;
  body.Set(3200.f, 6.f, rate);
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const float env = std::exp(-t / 0.004f);
    p.samples[i] = env * (0.7f * body(noise()) + 0.3f * std::sin(kTwoPi * 1900.f * t));
  }
  return Finish(p, 0.35f);
}

/// A star lost on a ride: a falling glassy tone with a soft thud under it.
Pcm RideStarLost() {
  Pcm p = Make(0.55f);
  const int rate = p.sampleRate;
  float phase = 0.f;
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const float f = Midi(88) * std::pow(0.5f, t / 0.45f);
    phase += kTwoPi * f / float(rate);
    const float env = std::min(1.f, t / 0.005f) * std::exp(-t / 0.16f);
    p.samples[i] = 0.5f * env * (std::sin(phase) + 0.25f * std::sin(2.f * phase));
    p.samples[i] += 0.4f * std::exp(-t / 0.05f) * std::sin(kTwoPi * 90.f * t);
  }
  return Finish(p, 0.65f);
}

/// "Let's go!" by formant synthesis: a glottal pulse train through three formant filters,
/// with the vowel, the hiss of the s and the stop of the g shaped over time.
Pcm LetsGo(float basePitch, float formantScale) {
  Pcm p = Make(0.78f);
  const int rate = p.sampleRate;
  struct Segment {
    float until;       // seconds
    float f1, f2, f3;  // formants, Hz
    float voice, hiss;
  };
  // l - e - t(stop) - s - g(stop) - o - u
  const Segment segments[] = {
      {0.07f, 360, 1300, 2700, 0.55f, 0.f},  {0.20f, 580, 1800, 2600, 1.f, 0.f},
      {0.25f, 580, 1800, 2600, 0.f, 0.f},    {0.36f, 0, 0, 0, 0.f, 1.f},
      {0.40f, 300, 1200, 2400, 0.15f, 0.1f}, {0.62f, 520, 920, 2500, 1.f, 0.f},
      {0.78f, 340, 820, 2400, 0.8f, 0.f}};
  BandPass b1, b2, b3, sh;
  sh.Set(6000.f * formantScale, 1.5f, rate);
  Noise noise(3);
  float phase = 0.f;
  float f1 = 360, f2 = 1300, f3 = 2700;
  LowPass voiceEnv(40.f, rate), hissEnv(60.f, rate);
  for (size_t i = 0; i < p.samples.size(); ++i) {
    const float t = float(i) / float(rate);
    const Segment* seg = &segments[0];
    for (const Segment& s : segments) {
      seg = &s;
      if (t < s.until) break;
    }
    if (seg->f1 > 0.f) {
      // Glide between vowels instead of jumping.
      f1 += (seg->f1 * formantScale - f1) * 0.002f;
      f2 += (seg->f2 * formantScale - f2) * 0.002f;
      f3 += (seg->f3 * formantScale - f3) * 0.002f;
    }
    if (i % 16 == 0) {
      b1.Set(f1, 8.f, rate);
      b2.Set(f2, 10.f, rate);
      b3.Set(f3, 12.f, rate);
    }
    // Pitch rises on "let's" and falls through "go", as an eager passenger says it.
    const float contour = t < 0.3f ? 1.f + 0.12f * t / 0.3f : 1.12f - 0.22f * (t - 0.3f) / 0.48f;
    phase += basePitch * contour / float(rate);
    if (phase >= 1.f) phase -= 1.f;
    const float pulse = phase < 0.4f ? std::sin(kPi * phase / 0.4f) : 0.f;  // glottal pulse
    const float source = pulse - 0.25f + 0.02f * noise();
    const float v = voiceEnv(seg->voice);
    const float h = hissEnv(seg->hiss);
    const float voiced = 1.f * b1(source) + 0.6f * b2(source) + 0.3f * b3(source);
    p.samples[i] = v * voiced + 0.5f * h * sh(noise());
  }
  return Finish(p, 0.75f);
}

using Maker = Pcm (*)();
struct EffectMaker {
  std::string_view name;
  Maker make;
};
// Constant data, no constructor or destructor: worker threads may read it at any time, even
// while the process's statics are being torn down.
constexpr EffectMaker kEffects[] = {
    {"buttonPress", ButtonPress},
    {"pressBack", PressBack},
    {"menuEnd", MenuEnd},
    {"objChange", ObjChange},
    {"success", Success},
    {"fail", Fail},
    {"starPop", StarPop},
    {"showRideMsg", ShowRideMsg},
    {"acceptRide", AcceptRide},
    {"acceptSideMission", AcceptSideMission},
    {"sideMissionComplete", SideMissionComplete},
    {"purchase", Purchase},
    {"msgPopup", MsgPopup},
    {"getCoins", GetCoins},
    {"getExp", GetExp},
    {"powerUp", PowerUp},
    {"checkpoint", Checkpoint},
    {"male_letsGo", [] { return LetsGo(112.f, 1.f); }},
    {"female_letsGo", [] { return LetsGo(215.f, 1.17f); }},
    {"meterTick", MeterTick},
    {"rideStarLost", RideStarLost},
};

// --- music ---

struct TrackStyle {
  float bpm;
  int root;       // MIDI note of the key's root
  int chords[4];  // scale degrees (0-based, major scale) of the progression
  int bars;       // whole loop
  uint32_t seed;
  float drums, bass, keys, lead;  // mix levels
  bool skank;                     // off-beat chord stabs (sunny, reggae-pop feel)
};

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};

int ScaleNote(int root, int degree) {
  const int oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
  const int idx = degree - oct * 7;
  return root + 12 * oct + kMajor[idx];
}

/// Renders a track whose every note tail wraps to the start, so the loop point is seamless.
class Loop {
 public:
  Loop(float seconds, int rate) : rate_(rate), buf_(size_t(seconds * float(rate)), 0.f) {}
  size_t size() const { return buf_.size(); }
  int rate() const { return rate_; }
  void Add(size_t at, float v) {
    const size_t n = buf_.size();
    if (at >= n) at -= n;  // tails and echoes spill at most one lap; avoid a division per sample
    if (at >= n) at %= n;
    buf_[at] += v;
  }
  std::vector<float>& data() { return buf_; }

 private:
  int rate_;
  std::vector<float> buf_;
};

void Kick(Loop& l, float at, float gain) {
  const size_t first = size_t(at * float(l.rate()));
  float phase = 0.f;
  for (size_t i = 0; i < size_t(0.28f * float(l.rate())); ++i) {
    const float t = float(i) / float(l.rate());
    phase += kTwoPi * (48.f + 90.f * std::exp(-t / 0.03f)) / float(l.rate());
    l.Add(first + i, gain * std::exp(-t / 0.09f) * FastSin(phase));
  }
}

void Snare(Loop& l, float at, float gain, Noise& noise) {
  const size_t first = size_t(at * float(l.rate()));
  BandPass bp;
  bp.Set(1800.f, 0.8f, l.rate());
  for (size_t i = 0; i < size_t(0.2f * float(l.rate())); ++i) {
    const float t = float(i) / float(l.rate());
    const float body = 0.5f * std::exp(-t / 0.04f) * FastSin(kTwoPi * 190.f * t);
    l.Add(first + i, gain * (body + std::exp(-t / 0.06f) * bp(noise()) * 1.6f));
  }
}

void Hat(Loop& l, float at, float gain, float decay, Noise& noise) {
  const size_t first = size_t(at * float(l.rate()));
  const float step = std::exp(-1.f / (decay * float(l.rate())));
  float prev = 0.f, env = 1.f;
  for (size_t i = 0; i < size_t(decay * 6.f * float(l.rate())); ++i) {
    const float n = noise();
    const float hp = n - prev;  // crude high-pass: only the fizz is left
    prev = n;
    l.Add(first + i, gain * env * hp);
    env *= step;
  }
}

void BassNote(Loop& l, float at, float length, int note, float gain) {
  const size_t first = size_t(at * float(l.rate()));
  const float f = Midi(float(note));
  // A plain saw through two low-passes: at bass pitches the aliasing sits far above the cutoff.
  LowPass lp1(700.f, l.rate()), lp2(900.f, l.rate());
  const float dt = 1.f / float(l.rate());
  const float pluckStep = std::exp(-dt / 0.08f), releaseStep = std::exp(-dt / 0.01f);
  float phase = 0.f, pluck = 1.f, rel = 1.f;
  const size_t count = size_t((length + 0.03f) * float(l.rate()));
  for (size_t i = 0; i < count; ++i) {
    const float t = float(i) * dt;
    phase += f * dt;
    if (phase >= 1.f) phase -= 1.f;
    const float saw = 2.f * phase - 1.f;
    const float env = std::min(1.f, t / 0.005f) * rel * (0.7f + 0.3f * pluck);
    l.Add(first + i, gain * 1.6f * env * lp2(lp1(saw)));
    pluck *= pluckStep;
    if (t >= length) rel *= releaseStep;
  }
}

/// Electric-piano voice (two-operator FM), warm and bright at the strike.
void KeysNote(Loop& l, float at, float length, int note, float gain) {
  const size_t first = size_t(at * float(l.rate()));
  const float f = Midi(float(note));
  const float release = 0.12f;
  const float dt = 1.f / float(l.rate());
  // Exponential envelopes as per-sample factors instead of an exp per sample.
  const float bodyStep = std::exp(-dt / 0.6f), indexStep = std::exp(-dt / 0.15f),
              releaseStep = std::exp(-dt / release);
  float body = 1.f, index = 1.2f, rel = 1.f;
  const float w = kTwoPi * f;
  const size_t count = size_t((length + release * 4.f) * float(l.rate()));
  for (size_t i = 0; i < count; ++i) {
    const float t = float(i) * dt;
    const float env = std::min(1.f, t / 0.003f) * body * rel;
    l.Add(first + i, gain * env * FastSin(w * t + index * FastSin(w * t)));
    body *= bodyStep;
    index *= indexStep;
    if (t >= length) rel *= releaseStep;
  }
}

/// A pad chord held for a whole bar (menu music): slow swell, detuned pair per note.
void PadNote(Loop& l, float at, float length, int note, float gain) {
  const size_t first = size_t(at * float(l.rate()));
  const float f = Midi(float(note));
  for (size_t i = 0; i < size_t((length + 0.6f) * float(l.rate())); ++i) {
    const float t = float(i) / float(l.rate());
    const float env =
        std::min(1.f, t / 0.35f) * (t < length ? 1.f : std::exp(-(t - length) / 0.2f));
    const float s = FastSin(kTwoPi * f * 1.003f * t) + FastSin(kTwoPi * f * 0.997f * t) +
                    0.3f * FastSin(kTwoPi * f * 2.f * t);
    l.Add(first + i, gain * env * s);
  }
}

/// Lead: a soft organ-flute with a late vibrato.
void LeadNote(Loop& l, float at, float length, int note, float gain) {
  const size_t first = size_t(at * float(l.rate()));
  const float f = Midi(float(note));
  float phase = 0.f;
  for (size_t i = 0; i < size_t((length + 0.08f) * float(l.rate())); ++i) {
    const float t = float(i) / float(l.rate());
    const float vib = 1.f + 0.006f * std::min(1.f, t / 0.3f) * FastSin(kTwoPi * 5.5f * t);
    phase += kTwoPi * f * vib / float(l.rate());
    const float env =
        std::min(1.f, t / 0.015f) * (t < length ? 1.f : std::exp(-(t - length) / 0.03f));
    l.Add(first + i,
          gain * env *
              (FastSin(phase) + 0.35f * FastSin(2.f * phase) + 0.12f * FastSin(3.f * phase)));
  }
}

Pcm RenderTrack(const TrackStyle& st, bool menu) {
  const float beat = 60.f / st.bpm;
  const float bar = 4.f * beat;
  const float seconds = bar * float(st.bars);
  Loop l(seconds, kMusicRate);
  Noise noise(st.seed * 7919u + 1u);

  // A four-bar melody phrase, reused as A A B A over sixteen bars so the ear can follow it.
  auto phrase = [&](int variant) {
    std::vector<std::pair<float, int>> notes;  // (beats, pentatonic degree)
    std::mt19937 r(st.seed * 31u + uint32_t(variant));
    const int penta[5] = {0, 1, 2, 4, 5};
    int pos = 2;
    float t = 0.f;
    while (t < 16.f) {
      const float lengths[] = {0.5f, 0.5f, 1.f, 1.f, 1.5f, 2.f};
      float len = lengths[r() % 6];
      if (t + len > 16.f) len = 16.f - t;
      pos = std::clamp(pos + int(r() % 5) - 2, 0, 9);
      const int degree = penta[pos % 5] + 7 * (pos / 5);
      notes.push_back({len, (r() % 7 == 0) ? -100 : degree});  // -100: a rest
      t += len;
    }
    return notes;
  };
  const auto phraseA = phrase(0);
  const auto phraseB = phrase(1);

  for (int b = 0; b < st.bars; ++b) {
    const float t0 = bar * float(b);
    const int degree = st.chords[(b / (menu ? 1 : 2)) % 4];
    const int chordRoot = ScaleNote(st.root, degree);
    const int third = ScaleNote(st.root, degree + 2);
    const int fifth = ScaleNote(st.root, degree + 4);
    const bool intro = b < 2;  // a lighter start, and the wrap back sounds like a fresh lap

    // Drums.
    if (st.drums > 0.f) {
      for (int k = 0; k < 4; ++k) {
        const float bt = t0 + beat * float(k);
        if (!menu && (k == 0 || k == 2 || (k == 3 && b % 4 == 3)))
          Kick(l, bt + (k == 3 ? beat * 0.5f : 0.f), st.drums);
        if (menu && k == 0) Kick(l, bt, st.drums * 0.7f);
        if (!intro && (k == 1 || k == 3)) Snare(l, bt, st.drums * (menu ? 0.25f : 0.45f), noise);
        for (int e = 0; e < 2; ++e)
          Hat(l, bt + beat * 0.5f * float(e), st.drums * (e ? 0.18f : 0.1f),
              e && k == 3 && b % 2 ? 0.05f : 0.012f, noise);
      }
    }
    // Bass: root and octave in eighths with a pickup to the next chord.
    if (st.bass > 0.f) {
      const int pattern[8] = {0, 0, 12, 0, 7, 0, 12, 7};
      for (int e = 0; e < 8; ++e) {
        if (menu && e % 2) continue;
        BassNote(l, t0 + beat * 0.5f * float(e), beat * (menu ? 0.9f : 0.4f),
                 chordRoot - 24 + pattern[e], st.bass);
      }
    }
    // Keys: off-beat stabs (or held pads on the menu).
    if (st.keys > 0.f) {
      if (menu) {
        for (int n : {chordRoot, third, fifth}) PadNote(l, t0, bar * 0.95f, n - 12, st.keys);
      } else if (st.skank) {
        for (int k = 0; k < 4; ++k)
          for (int n : {chordRoot, third, fifth})
            KeysNote(l, t0 + beat * (float(k) + 0.5f), beat * 0.25f, n, st.keys);
      } else {
        for (int k : {0, 1, 3})
          for (int n : {chordRoot, third, fifth})
            KeysNote(l, t0 + beat * (float(k) + (k == 1 ? 0.5f : 0.f)), beat * 0.6f, n, st.keys);
      }
    }
  }
  // Melody after the intro, phrase by phrase.
  if (st.lead > 0.f) {
    for (int p = 0; p * 4 < st.bars; ++p) {
      if (p == 0) continue;
      const auto& ph = (p % 4 == 3) ? phraseB : phraseA;
      float t = bar * 4.f * float(p);
      for (auto [len, degree] : ph) {
        if (degree != -100)
          LeadNote(l, t, beat * len * 0.9f, ScaleNote(st.root + 12, degree), st.lead);
        t += beat * len;
      }
    }
  }
  // Echo on the wrap-around buffer (a dotted-eighth slap), so the tail continues over the loop.
  {
    std::vector<float> dry = l.data();
    const size_t d = size_t(beat * 0.75f * float(kMusicRate));
    for (int tap = 1; tap <= 3; ++tap) {
      const float g = 0.22f * std::pow(0.5f, float(tap - 1));
      for (size_t i = 0; i < dry.size(); ++i) l.Add(i + d * size_t(tap), g * dry[i]);
    }
  }
  Pcm out;
  out.sampleRate = kMusicRate;
  out.samples = std::move(l.data());
  float peak = 0.f;
  for (float s : out.samples) peak = std::max(peak, std::abs(s));
  const float drive = peak > 0.f ? 1.4f / peak : 1.f;
  for (float& s : out.samples) s = 0.72f * std::tanh(s * drive);  // gentle limiter, no clipping
  return out;
}

}  // namespace

std::vector<std::string> EffectNames() {
  std::vector<std::string> names;
  for (const EffectMaker& e : kEffects) names.emplace_back(e.name);
  return names;
}

Pcm Effect(const std::string& name) {
  for (const EffectMaker& e : kEffects)
    if (e.name == name) return e.make();
  return {};
}

Pcm GameTrack(int index) {
  // Bright major keys and a pop progression per track; tempos of a relaxed-to-brisk drive.
  static const TrackStyle styles[kGameTrackCount] = {
      {116.f, 60, {0, 4, 5, 3}, 20, 101, 0.9f, 0.55f, 0.16f, 0.16f, true},  // C: I V vi IV, ~41 s
      {124.f, 67, {0, 3, 4, 3}, 24, 202, 1.f, 0.6f, 0.14f, 0.15f, false},   // G: I IV V IV, ~46 s
      {104.f, 62, {0, 5, 3, 4}, 20, 303, 0.8f, 0.5f, 0.18f, 0.17f, true},   // D: I vi IV V, ~46 s
  };
  return RenderTrack(styles[std::clamp(index, 0, kGameTrackCount - 1)], false);
}

Pcm MenuTrack() {
  static const TrackStyle menu{90.f, 65,    {0, 5, 3, 4}, 12,    404,
                               0.6f, 0.45f, 0.09f,        0.13f, false};  // F, 32 s
  return RenderTrack(menu, true);
}

}  // namespace velmora::content::synth
