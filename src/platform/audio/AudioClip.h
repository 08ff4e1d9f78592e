#pragma once
// PCM sound data: interleaved float samples, 1 or 2 channels, any sample rate (the mixer
// resamples). Immutable once made, so the audio thread reads it without locks.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class AudioClip;
/// Clips are shared: sources, voices on the mixer and game code hold the same data.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  /// Largest clip accepted from a file or memory (frames per channel): 10 minutes at 48 kHz.
  static constexpr std::size_t kMaxFrames = std::size_t(48000) * 600;

  /// From interleaved samples in -1..1. Null (with an error log) for 0 or more than 2 channels,
  /// a sample rate outside 1 kHz..192 kHz, or a sample count that is not a multiple of channels.
  static AudioClipPtr FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                  int sampleRate);
  /// WAV (PCM 8/16/24/32-bit or float 32/64) or OGG Vorbis, told apart by their header bytes.
  /// Null with an error log for anything malformed or too large.
  static AudioClipPtr FromMemory(std::string name, const void* data, std::size_t size);
  static AudioClipPtr FromWav(std::string name, const void* data, std::size_t size);
  static AudioClipPtr FromOgg(std::string name, const void* data, std::size_t size);
  /// Reads a .wav or .ogg file; the clip is named after the file's stem.
  static AudioClipPtr Load(const std::string& path);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  /// Sample rate in Hz.
  int frequency() const { return sampleRate_; }
  /// Frames (samples per channel).
  std::size_t frames() const { return channels_ ? data_.size() / std::size_t(channels_) : 0; }
  /// Length in seconds.
  float length() const { return sampleRate_ ? float(frames()) / float(sampleRate_) : 0.f; }
  const std::vector<float>& samples() const { return data_; }

  AudioClip(std::string name, std::vector<float> interleaved, int channels, int sampleRate);

 private:
  std::string name_;
  std::vector<float> data_;
  int channels_ = 1;
  int sampleRate_ = 48000;
};

}  // namespace velmora
