#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"

namespace velmora::test {

/// A clip whose every sample is level: mixed output equals the gains applied to it.
inline AudioClipPtr ConstantClip(float level, int frames, int rate = 48000, int channels = 1) {
  return AudioClip::FromSamples("const", std::vector<float>(std::size_t(frames * channels), level),
                                channels, rate);
}

/// Sample i is i / frames: the output tells the playback position.
inline AudioClipPtr RampClip(int frames, int rate = 48000) {
  std::vector<float> s(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) s[std::size_t(i)] = float(i) / float(frames);
  return AudioClip::FromSamples("ramp", std::move(s), 1, rate);
}

}  // namespace velmora::test
