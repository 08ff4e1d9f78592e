#include "platform/audio/AudioSystem.h"

#include <SDL.h>

#if defined(__linux__) && !defined(__ANDROID__)
#include <dlfcn.h>
#endif

#include "platform/object/Log.h"

namespace velmora {

namespace {
void SDLCALL AudioCallback(void* user, Uint8* stream, int len) {
  auto* mixer = static_cast<AudioMixer*>(user);
  mixer->Mix(reinterpret_cast<float*>(stream), len / int(sizeof(float) * AudioMixer::kChannels));
}
#if defined(__linux__) && !defined(__ANDROID__)
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif
}  // namespace

void QuietAudioBackend() {
#if defined(__linux__) && !defined(__ANDROID__)
  // SDL loads ALSA at run time; without a sound card ALSA prints eight lines of its own to
  // stderr before SDL reports the failure once. Give ALSA a handler that keeps quiet (the same
  // library instance SDL uses, as dlopen hands back the loaded one).
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(QuietAlsaError);
    return true;  // kept loaded: SDL and the handler need it for the whole run
  }();
  (void)done;
#endif
}

AudioSystem::AudioSystem(AudioOutput output) : output_(output) {
  if (output_ == AudioOutput::Device) {
    mixer_ = std::make_unique<AudioMixer>(AudioMixer::Clock::External);
    QuietAudioBackend();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      Log::Info("Audio: no sound (", SDL_GetError(), "); playing on the silent null device");
    } else {
      sdlAudioInit_ = true;
      SDL_AudioSpec want{};
      want.freq = AudioMixer::kSampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = AudioMixer::kChannels;
      // About 10 ms: short enough for button clicks to feel immediate.
      want.samples = 512;
      want.callback = AudioCallback;
      want.userdata = mixer_.get();
      SDL_AudioSpec have{};
      // SDL converts if the hardware wants another format, so the mixer always sees 48 kHz stereo.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ == 0)
        Log::Info("Audio: no sound device (", SDL_GetError(), "); playing on the silent null device");
    }
    if (device_ == 0) {
      output_ = AudioOutput::Null;
      Close();
    }
  }
  if (!mixer_ || output_ == AudioOutput::Null)
    mixer_ = std::make_unique<AudioMixer>(output_ == AudioOutput::Null ? AudioMixer::Clock::FrameTime
                                                                      : AudioMixer::Clock::External);
  mixer_->Install();
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

AudioSystem::~AudioSystem() { Close(); }

void AudioSystem::OnLateFrame(Runtime&) { mixer_->Service(); }

void AudioSystem::OnShutdown(Runtime&) { Close(); }

void AudioSystem::Close() {
  // The device thread stops before the mixer it reads goes away.
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (sdlAudioInit_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioInit_ = false;
  }
}

}  // namespace velmora
