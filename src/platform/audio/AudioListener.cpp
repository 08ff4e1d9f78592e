/*
 * Forwards both volume calls to whichever mixer is current at that moment, storing nothing here.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioMixer.h"

namespace velmora {

void AudioListener::SetVolume(float v) { AudioMixer::Current().SetMasterVolume(v); }
float AudioListener::volume() { return AudioMixer::Current().masterVolume(); }

}  // namespace velmora
