#pragma once
// Plugs the mixer into the frame: opens the SDL audio device (48 kHz stereo float) in windowed
// runs, a null device headless, and hands commands over after every frame's late hooks.
#include <cstdint>
#include <memory>

#include "platform/audio/AudioMixer.h"
#include "platform/runtime/Runtime.h"

namespace velmora {

enum class AudioOutput {
  Device,  // the SDL audio device; falls back to Null when it cannot be opened
  Null,    // no output; playback advances with real frame time
  Manual   // no output; the owner (a test) pulls samples with mixer().Mix
};

/// Keeps the sound library's own error printing quiet (a machine without a sound card); the
/// game logs one line instead. Called before SDL's audio starts; safe to call again.
void QuietAudioBackend();

class AudioSystem : public RuntimeSystem {
 public:
  explicit AudioSystem(AudioOutput output = AudioOutput::Null);
  ~AudioSystem() override;

  AudioMixer& mixer() { return *mixer_; }
  /// What the system ended up using (Null when the device failed to open).
  AudioOutput output() const { return output_; }

  void OnLateFrame(Runtime&) override;
  void OnShutdown(Runtime&) override;

 private:
  void Close();

  AudioOutput output_;
  std::unique_ptr<AudioMixer> mixer_;
  uint32_t device_ = 0;
  bool sdlAudioInit_ = false;
};

}  // namespace velmora
