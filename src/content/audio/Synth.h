#pragma once
// The game's sounds, synthesised by code: every effect by role, the menu music and the in-game
// tracks. Pure functions of their seed, so a clip sounds the same on every run and machine.
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::content::synth {

/// Mono samples in -1..1.
struct Pcm {
  std::vector<float> samples;
  int sampleRate = 48000;
};

inline constexpr int kEffectRate = 48000;
// Music is long; 32 kHz mono keeps four tracks near 11 MB as 16-bit with the hi-hats still crisp.
inline constexpr int kMusicRate = 32000;

/// Effects by the sound manager's role names ("buttonPress", "getCoins", "male_letsGo", ...).
std::vector<std::string> EffectNames();
/// An effect by role name; empty for an unknown name.
Pcm Effect(const std::string& name);

/// Number of in-game tracks.
inline constexpr int kGameTrackCount = 3;
/// In-game track 0..kGameTrackCount-1: loopable, seamless at the wrap.
Pcm GameTrack(int index);
/// The front-end music: calmer, loopable.
Pcm MenuTrack();

}  // namespace velmora::content::synth
