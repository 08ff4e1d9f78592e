#pragma once
// The software mixer: 48 kHz stereo float, from float or 16-bit clips. The main thread sends commands through a lock-free
// ring; the audio thread (SDL's callback, or whoever pulls samples) runs Mix, which applies the
// commands, resamples every voice (clip rate and pitch) and reports finished voices back through
// a second ring. Clips stay alive on the main thread until their voice is reported finished, so
// the audio thread never frees memory.
#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/SpscRing.h"

namespace velmora {

class AudioSource;

class AudioMixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  /// Voices sounding at once; a start beyond this is dropped with a warning.
  static constexpr int kMaxVoices = 64;

  /// How the mixer is pulled when no device thread does it.
  enum class Clock {
    External,  // a device thread or a test calls Mix
    FrameTime  // Service mixes (and discards) the real time elapsed since the last call
  };

  explicit AudioMixer(Clock clock = Clock::External);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  /// The mixer sources play on: the installed audio system's, else a frame-clocked one that
  /// keeps playback state right without any output.
  static AudioMixer& Current();
  /// Makes this the current mixer until it is destroyed or another is installed; when it goes,
  /// the one installed before it that still lives takes over.
  void Install();

  // ---- main thread ----
  uint32_t RegisterSource(AudioSource* source);
  void UnregisterSource(uint32_t handle);
  struct VoiceParams {
    float volume = 1.f;  // the source's volume
    float scale = 1.f;   // one-shot volume scale
    float pitch = 1.f;
    bool loop = false;
    bool mute = false;
    float pan = 0.f;  // -1 left only, 0 both sides at full, 1 right only
  };
  /// Starts a voice on a source; returns its id (never 0).
  uint32_t StartVoice(uint32_t source, AudioClipPtr clip, const VoiceParams& params, bool main);
  void StopVoice(uint32_t voice);
  void StopSource(uint32_t source);
  void PauseSource(uint32_t source, bool paused);
  /// Volume, pitch, mute and pan for every voice of the source; loop for its main voice.
  void SetSourceParams(uint32_t source, float volume, float pitch, bool loop, bool mute,
                       float pan = 0.f);
  /// What a pan (-1..1) leaves of the left and right channels: the far side falls off
  /// linearly, the near side stays at full, so a centred voice sounds as it always did.
  static float PanGain(float pan, bool right);
  void SetMasterVolume(float volume);
  float masterVolume() const { return master_.load(std::memory_order_relaxed); }
  /// Hands queued commands over, tells sources which voices finished, pumps a frame-clocked
  /// mixer. Called once per frame by the audio system and by source queries.
  void Service();
  /// No device pulls this mixer; Service advances it.
  bool frameClocked() const { return clock_ == Clock::FrameTime; }
  /// Voices started and not yet reported finished (main thread view).
  int liveVoices() const { return int(voices_.size()); }

  // ---- audio thread ----
  /// Mixes frames of interleaved stereo into out (overwritten).
  void Mix(float* out, int frames);
  /// Voices currently sounding or paused on the audio side.
  int activeVoices() const { return activeCount_.load(std::memory_order_relaxed); }

 private:
  enum class Op : uint8_t { Start, StopVoice, StopSource, Pause, Resume, Params };
  struct Command {
    Op op = Op::Start;
    bool main = false;
    bool loop = false;
    bool mute = false;
    uint32_t voice = 0;
    uint32_t source = 0;
    const AudioClip* clip = nullptr;
    float volume = 1.f;
    float scale = 1.f;
    float pitch = 1.f;
    float pan = 0.f;
  };
  struct Voice {
    bool active = false;
    bool main = false;
    bool loop = false;
    bool mute = false;
    bool paused = false;
    uint32_t id = 0;
    uint32_t source = 0;
    const float* data = nullptr;     // float clips
    const int16_t* pcm16 = nullptr;  // 16-bit clips
    std::size_t frames = 0;
    int channels = 1;
    double rateRatio = 1.0;
    double pos = 0.0;
    float volume = 1.f;
    float scale = 1.f;
    float pitch = 1.f;
    float gain = 0.f;
    float pan = 0.f;     // where the source asks to be
    float panNow = 0.f;  // where the voice is, gliding there
  };
  struct LiveVoice {
    uint32_t source = 0;
    AudioClipPtr clip;  // keeps the samples alive while the audio thread reads them
  };

  void Send(const Command& c);
  /// Moves backlogged commands into the ring while it has room.
  void HandOver();
  void Apply(const Command& c);
  void Finish(Voice& v);
  void MixVoice(Voice& v, float* out, int frames, float master);
  template <class Sample>
  void MixVoiceFrom(const Sample* d, float unit, Voice& v, float* out, int frames, float master);

  Clock clock_;
  std::atomic<float> master_{1.f};

  // main thread
  std::deque<Command> backlog_;
  std::unordered_map<uint32_t, LiveVoice> voices_;
  std::vector<AudioSource*> sources_{nullptr};
  std::vector<uint32_t> freeSources_;
  uint32_t nextVoice_ = 1;
  uint32_t reportedDrops_ = 0;
  double lastPump_ = -1.0;
  std::vector<float> scratch_;

  // audio thread
  Voice pool_[kMaxVoices];
  std::atomic<int> activeCount_{0};
  std::atomic<uint32_t> drops_{0};
  std::vector<uint32_t> unreported_;

  SpscRing<Command, 1024> commands_;
  SpscRing<uint32_t, 4096> finished_;
};

}  // namespace velmora
