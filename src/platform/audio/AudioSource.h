#pragma once
// A sound emitter on a scene object. One main voice (Play) plus any number of overlapping
// one-shot voices (PlayOneShot); volume and pitch apply to all of them. Audio runs in real
// time: the time scale does not slow or pause it (the game pauses sources itself).
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class AudioMixer;

class AudioSource : public Behaviour {
 public:
  AudioSource();
  ~AudioSource() override;

  /// The clip Play uses.
  AudioClipPtr clip;
  /// 0..1 (clamped when mixed); multiplied by the listener's global volume.
  float volume = 1.f;
  /// Playback speed and pitch, 1 = normal; clamped to 0.01..4 when mixed.
  float pitch = 1.f;
  /// Play loops the clip until Stop.
  bool loop = false;
  /// Start the clip when the source becomes active.
  bool playOnAwake = false;
  /// Silences the source without stopping it.
  bool mute = false;
  /// Left-right place of the sound, -1 (left only) .. 1 (right only); 0 plays both sides at
  /// full. Positional game sounds set it from where the source stands to the listener.
  float panStereo = 0.f;

  /// Starts clip from its beginning, replacing the main voice if it is playing (one-shots go on).
  void Play();
  /// Plays a clip once over whatever else the source is playing.
  void PlayOneShot(AudioClipPtr oneShot, float volumeScale = 1.f);
  /// Stops every voice of the source.
  void Stop();
  /// Holds every voice of the source where it is.
  void Pause();
  /// Resumes every paused voice.
  void UnPause();
  /// A voice of the source is sounding: from Play or PlayOneShot until its clip ends (or for
  /// ever when looping), Stop or Pause.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioMixer;
  friend class AudioSystem;
  struct VoiceState {
    uint32_t id;
    bool paused;
  };
  AudioMixer& Mixer();
  bool CanPlay(const char* what) const;
  void ForgetVoice(uint32_t voice);
  /// Sends changed volume, pitch, loop and mute to the playing voices.
  void SyncParams();
  /// The playing voices now have the current volume, pitch, loop and mute.
  void MarkParamsSent();

  AudioMixer* mixer_ = nullptr;
  uint32_t handle_ = 0;
  uint32_t mainVoice_ = 0;
  std::vector<VoiceState> voices_;
  bool paused_ = false;
  float sentVolume_ = -1.f;
  float sentPitch_ = -1.f;
  bool sentLoop_ = false;
  bool sentMute_ = false;
  float sentPan_ = 0.f;
};

}  // namespace velmora
