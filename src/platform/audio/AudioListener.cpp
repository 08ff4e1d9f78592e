#include "platform/audio/AudioListener.h"

namespace velmora {

namespace {
float gVolume = 1.f;
}
void AudioListener::SetVolume(float v) { gVolume = v; }
float AudioListener::volume() { return gVolume; }

}  // namespace velmora
