/*
 * Turns calls on a source into mixer commands, while voices_ and mainVoice_ keep the main thread's
 * view of what still plays. The source joins a mixer on first need through Mixer() and keeps its
 * handle until it unregisters or the mixer ends. The public fields are plain data, so SyncParams
 * compares them with the last sent values to find changes. The mixer calls back into ForgetVoice
 * when a voice is reported finished.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioMixer.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"

namespace velmora {

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
  if (mixer_) mixer_->UnregisterSource(handle_);
}

AudioMixer& AudioSource::Mixer() {
  if (!mixer_) {
    mixer_ = &AudioMixer::Current();
    handle_ = mixer_->RegisterSource(this);
  }
  // A mixer no system services (a runtime without audio) catches up whenever it is used, so its
  // queues stay short and finished clips end.
  if (mixer_->frameClocked()) mixer_->Service();
  return *mixer_;
}

bool AudioSource::CanPlay(const char* what) const {
  if (enabled() && sceneObject() && sceneObject()->activeInHierarchy()) return true;
  Log::Warning("AudioSource on '", name(), "': cannot ", what, " while disabled or inactive");
  return false;
}

void AudioSource::SyncParams() {
  if (!mixer_ || voices_.empty()) return;
  if (volume == sentVolume_ && pitch == sentPitch_ && loop == sentLoop_ && mute == sentMute_ &&
      panStereo == sentPan_)
    return;
  mixer_->SetSourceParams(handle_, volume, pitch, loop, mute, panStereo);
  MarkParamsSent();
}

void AudioSource::MarkParamsSent() {
  sentVolume_ = volume;
  sentPitch_ = pitch;
  sentLoop_ = loop;
  sentMute_ = mute;
  sentPan_ = panStereo;
}

void AudioSource::Play() {
  if (!CanPlay("play")) return;
  AudioMixer& m = Mixer();
  if (paused_) UnPause();
  if (mainVoice_) {
    m.StopVoice(mainVoice_);
    // Forgotten now, not when the finished report arrives; that report then matches nothing in
    // voices_.
    ForgetVoice(mainVoice_);
  }
  if (!clip) return;
  // One-shots already playing must get changed fields before MarkParamsSent below, or the change
  // would look sent and never reach them.
  SyncParams();
  AudioMixer::VoiceParams p{volume, 1.f, pitch, loop, mute, panStereo};
  mainVoice_ = m.StartVoice(handle_, clip, p, true);
  voices_.push_back({mainVoice_, false});
  MarkParamsSent();
}

void AudioSource::PlayOneShot(AudioClipPtr oneShot, float volumeScale) {
  if (!oneShot || !CanPlay("play a one-shot")) return;
  AudioMixer& m = Mixer();
  SyncParams();
  AudioMixer::VoiceParams p{volume, volumeScale, pitch, false, mute, panStereo};
  voices_.push_back({m.StartVoice(handle_, std::move(oneShot), p, false), false});
  MarkParamsSent();
}

void AudioSource::Stop() {
  paused_ = false;
  if (!mixer_ || voices_.empty()) return;
  // One command ends the main voice and the one-shots alike, so the local list can be emptied
  // without waiting for reports.
  mixer_->StopSource(handle_);
  voices_.clear();
  mainVoice_ = 0;
}

void AudioSource::Pause() {
  paused_ = true;
  if (!mixer_ || voices_.empty()) return;
  mixer_->PauseSource(handle_, true);
  for (auto& v : voices_) v.paused = true;
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (!mixer_) return;
  mixer_->PauseSource(handle_, false);
  for (auto& v : voices_) v.paused = false;
}

bool AudioSource::isPlaying() const {
  if (!mixer_) return false;
  // Learn about clips that ended since the last frame.
  mixer_->Service();
  return std::any_of(voices_.begin(), voices_.end(), [](const VoiceState& v) { return !v.paused; });
}

void AudioSource::OnEnable() {
  Mixer();
  if (playOnAwake && clip) Play();
}

// A switched-off source is silent, not merely paused.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  if (mixer_) mixer_->UnregisterSource(handle_);
  // Cleared so the destructor does not unregister again, when the mixer may have given this handle
  // to another source.
  mixer_ = nullptr;
  handle_ = 0;
}

void AudioSource::ForgetVoice(uint32_t voice) {
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [voice](const VoiceState& v) { return v.id == voice; }),
                voices_.end());
  if (mainVoice_ == voice) mainVoice_ = 0;
}

}  // namespace velmora
