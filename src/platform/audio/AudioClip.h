#pragma once
// PCM sound data: interleaved samples, 1 or 2 channels, any sample rate (the mixer resamples).
// Samples are float or 16-bit: long music is kept as 16-bit, half the memory at no audible cost,
// and 16-bit clips can point straight into data built into the program. Immutable once made, so
// the audio thread reads it without locks.
#include <cstddef>
#include <cstdint>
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
  /// From interleaved 16-bit samples (kept as they are). Null (with an error log) as above.
  static AudioClipPtr FromPcm16(std::string name, std::vector<int16_t> interleaved, int channels,
                                int sampleRate);
  /// Over 16-bit samples that live as long as the program (data built into it): nothing is
  /// copied. Null (with an error log) as above.
  static AudioClipPtr FromStaticPcm16(std::string name, const int16_t* interleaved,
                                      std::size_t count, int channels, int sampleRate);
  /// Nearest 16-bit sample of a float in -1..1 (clamped), the rounding FromPcm16 callers use.
  static int16_t ToPcm16(float sample);
  /// WAV (PCM 8/16/24/32-bit or float 32/64; 16-bit files stay 16-bit) or OGG Vorbis, told apart
  /// by their header bytes.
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
  std::size_t frames() const { return channels_ ? count_ / std::size_t(channels_) : 0; }
  /// Length in seconds.
  float length() const { return sampleRate_ ? float(frames()) / float(sampleRate_) : 0.f; }
  /// Interleaved samples in all.
  std::size_t sampleCount() const { return count_; }
  /// Sample i (interleaved) in -1..1, whatever the storage.
  float sample(std::size_t i) const { return pcm16_ ? float(pcm16_[i]) / 32768.f : float_[i]; }
  /// The storage: exactly one of these is non-null for a clip with samples.
  const float* floatData() const { return float_; }
  const int16_t* pcm16Data() const { return pcm16_; }
  /// Bytes of sample data the clip holds itself (0 for data built into the program).
  std::size_t ownedBytes() const { return floats_.size() * sizeof(float) + shorts_.size() * sizeof(int16_t); }

  AudioClip(std::string name, std::vector<float> interleaved, int channels, int sampleRate);
  AudioClip(std::string name, std::vector<int16_t> interleaved, int channels, int sampleRate);
  AudioClip(std::string name, const int16_t* external, std::size_t count, int channels, int sampleRate);

 private:
  std::string name_;
  std::vector<float> floats_;
  std::vector<int16_t> shorts_;
  const float* float_ = nullptr;
  const int16_t* pcm16_ = nullptr;
  std::size_t count_ = 0;
  int channels_ = 1;
  int sampleRate_ = 48000;
};

}  // namespace velmora
