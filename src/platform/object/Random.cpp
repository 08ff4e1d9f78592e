#include "Random.h"

namespace velmora {
namespace {
Random::State g_state{{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x85A308D3u}};

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix(x), b = SplitMix(x);
  g_state = {{uint32_t(a), uint32_t(a >> 32), uint32_t(b), uint32_t(b >> 32)}};
  if (!(g_state.s[0] | g_state.s[1] | g_state.s[2] | g_state.s[3])) g_state.s[0] = 1;
}

uint32_t Random::NextU32() {
  auto& s = g_state.s;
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

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo));
  // Multiply-shift keeps the draw unbiased enough for game use and branch free.
  return int(int64_t(lo) + int64_t((uint64_t(NextU32()) * span) >> 32));
}

float Random::Value() { return float(NextU32() >> 8) / float((1u << 24) - 1); }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

Vec3 Random::InsideUnitSphere() {
  for (;;) {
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

Random::State Random::GetState() { return g_state; }
void Random::SetState(const State& s) { g_state = s; }

}  // namespace velmora
