#include "platform/audio/AudioSource.h"

namespace velmora {

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;
void AudioSource::Play() {}
void AudioSource::PlayOneShot(AudioClipPtr, float) {}
void AudioSource::Stop() {}
void AudioSource::Pause() { paused_ = true; }
void AudioSource::UnPause() { paused_ = false; }
bool AudioSource::isPlaying() const { return false; }
void AudioSource::OnEnable() {}
void AudioSource::OnDisable() {}
void AudioSource::OnDestroy() {}
void AudioSource::ForgetVoice(uint32_t) {}
void AudioSource::SyncParams() {}

}  // namespace velmora
