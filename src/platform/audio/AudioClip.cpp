#include "platform/audio/AudioClip.h"

#include <utility>

namespace velmora {

AudioClip::AudioClip(std::string name, std::vector<float> interleaved, int channels, int sampleRate)
    : name_(std::move(name)), data_(std::move(interleaved)), channels_(channels), sampleRate_(sampleRate) {}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                    int sampleRate) {
  if (channels < 1 || channels > 2) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), std::move(interleaved), channels, sampleRate);
}
AudioClipPtr AudioClip::FromMemory(std::string, const void*, std::size_t) { return nullptr; }
AudioClipPtr AudioClip::FromWav(std::string, const void*, std::size_t) { return nullptr; }
AudioClipPtr AudioClip::FromOgg(std::string, const void*, std::size_t) { return nullptr; }
AudioClipPtr AudioClip::Load(const std::string&) { return nullptr; }

}  // namespace velmora
