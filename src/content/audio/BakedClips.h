#pragma once
// The game's clips as 16-bit samples, synthesised at build time by tools/clipbake from the
// synthesis code (Synth.h) and built into the program: start-up neither synthesises nor reads
// a file, and the samples are mapped from the program's image rather than copied to the heap.
#include <cstddef>
#include <cstdint>

namespace velmora::content::baked {

struct Clip {
  const char* name;     // the sound manager's role name, "menuBG" or "gameBG_<i>"
  int sampleRate;       // mono
  std::size_t offset;   // first sample in kSamples
  std::size_t samples;  // sample count
};

/// All clips' samples, one after another.
extern const int16_t* const kSamples;
extern const std::size_t kSampleCount;
extern const Clip kClips[];
extern const std::size_t kClipCount;
/// Identity of the samples (a hash), for diagnostics.
extern const char kDataHash[];

}  // namespace velmora::content::baked
