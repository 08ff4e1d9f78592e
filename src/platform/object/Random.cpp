/*
 * Expands a 64-bit seed into four words of generator state and turns the 32-bit output into
 * integers, floats and points in unit shapes. The static calls all draw from one stream held here,
 * so each draw shifts what later callers get, while a separate RandomStream leaves that sequence
 * alone.
 */
#include "platform/object/Random.h"

namespace velmora {
namespace {
uint32_t Rotl(uint32_t x, int k) {
  return (x << k) | (x >> (32 - k));
}

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The game's shared stream.
RandomStream g_stream;
}  // namespace

RandomStream::RandomStream(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  s[0] = uint32_t(a);
  s[1] = uint32_t(a >> 32);
  s[2] = uint32_t(b);
  s[3] = uint32_t(b >> 32);
  // A state of all zeros would stay zero under the xor and shift steps.
  if (!(s[0] | s[1] | s[2] | s[3])) s[0] = 1;
}

uint32_t RandomStream::NextU32() {
  const uint32_t result = Rotl(s[1] * 5, 7) * 9;
  const uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 11);
  return result;
}

int RandomStream::Range(int lo, int hi) {
  // An empty range returns without a draw, so the stream does not advance.
  if (hi <= lo) return lo;
  // Widened first, because hi - lo can overflow an int.
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // Multiply-shift keeps the draw unbiased enough for game use and branch free.
  return int(int64_t(lo) + int64_t((uint64_t(NextU32()) * span) >> 32));
}

float RandomStream::Value() {
  // Dividing by 2^24 - 1 instead of 2^24 makes 1 itself reachable.
  return float(NextU32() >> 8) / float((1u << 24) - 1);
}

void Random::InitState(uint64_t seed) {
  g_stream = RandomStream(seed);
}
uint32_t Random::NextU32() {
  return g_stream.NextU32();
}
int Random::Range(int lo, int hi) {
  return g_stream.Range(lo, hi);
}
float Random::Value() {
  return g_stream.Value();
}
float Random::Range(float lo, float hi) {
  return g_stream.Range(lo, hi);
}

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    // Points in the cube's corners are redrawn, so the number of draws per call varies.
    Vec3 p(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 p(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(p, p) <= 1.f) return p;
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    Vec3 p = InsideUnitSphere();
    const float l = glm::length(p);
    if (l > 1e-3f) return p / l;
  }
}

Random::State Random::GetState() {
  return {{g_stream.s[0], g_stream.s[1], g_stream.s[2], g_stream.s[3]}};
}
void Random::SetState(const State& st) {
  for (int i = 0; i < 4; ++i) g_stream.s[i] = st.s[i];
}

}  // namespace velmora
