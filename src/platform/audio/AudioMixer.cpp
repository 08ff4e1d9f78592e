#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioSource.h"
#include "platform/object/Log.h"
#include "platform/time/Time.h"

namespace velmora {

namespace {
// Installed mixers, latest last; any of them may go away first.
// Never destroyed, so a mixer ending after static destruction can still leave it.
std::vector<AudioMixer*>& Installed() {
  static auto* installed = new std::vector<AudioMixer*>();
  return *installed;
}
// Volume changes glide over about 5 ms so pausing music or moving a slider does not click.
constexpr float kGainStep = 1.f / 256.f;
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 4.f;
// The longest clip, played through once at normal pitch.
constexpr double kMaxCatchUpSeconds = double(AudioClip::kMaxFrames) / AudioMixer::kSampleRate;
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
float ClampPitch(float p) { return std::isfinite(p) ? std::clamp(p, kMinPitch, kMaxPitch) : 1.f; }
}  // namespace

AudioMixer::AudioMixer(Clock clock) : clock_(clock) { unreported_.reserve(256); }

AudioMixer::~AudioMixer() {
  // Sources outliving the mixer fall back to the current one on their next call.
  for (AudioSource* s : sources_) {
    if (!s) continue;
    s->mixer_ = nullptr;
    s->handle_ = 0;
    s->mainVoice_ = 0;
    s->voices_.clear();
  }
  auto& installed = Installed();
  installed.erase(std::remove(installed.begin(), installed.end(), this), installed.end());
}

AudioMixer& AudioMixer::Current() {
  if (!Installed().empty()) return *Installed().back();
  static AudioMixer fallback(Clock::FrameTime);
  return fallback;
}

void AudioMixer::Install() {
  auto& installed = Installed();
  installed.erase(std::remove(installed.begin(), installed.end(), this), installed.end());
  installed.push_back(this);
}

uint32_t AudioMixer::RegisterSource(AudioSource* source) {
  uint32_t h;
  if (!freeSources_.empty()) {
    h = freeSources_.back();
    freeSources_.pop_back();
    sources_[h] = source;
  } else {
    h = uint32_t(sources_.size());
    sources_.push_back(source);
  }
  return h;
}

void AudioMixer::UnregisterSource(uint32_t handle) {
  if (handle == 0 || handle >= sources_.size() || !sources_[handle]) return;
  StopSource(handle);
  sources_[handle] = nullptr;
  // Finished reports for its voices still arrive; they find no source and only drop the clip.
  freeSources_.push_back(handle);
}

void AudioMixer::Send(const Command& c) {
  // Order matters (stop before restart), so nothing jumps the backlog.
  if (backlog_.empty() && commands_.Push(c)) return;
  backlog_.push_back(c);
}

void AudioMixer::HandOver() {
  while (!backlog_.empty() && commands_.Push(backlog_.front())) backlog_.pop_front();
}

uint32_t AudioMixer::StartVoice(uint32_t source, AudioClipPtr clip, const VoiceParams& p, bool main) {
  uint32_t id = nextVoice_++;
  if (nextVoice_ == 0) nextVoice_ = 1;
  Command c;
  c.op = Op::Start;
  c.voice = id;
  c.source = source;
  c.clip = clip.get();
  c.main = main;
  c.loop = p.loop;
  c.mute = p.mute;
  c.volume = p.volume;
  c.scale = p.scale;
  c.pitch = p.pitch;
  c.pan = p.pan;
  voices_[id] = LiveVoice{source, std::move(clip)};
  Send(c);
  return id;
}

void AudioMixer::StopVoice(uint32_t voice) {
  Command c;
  c.op = Op::StopVoice;
  c.voice = voice;
  Send(c);
}

void AudioMixer::StopSource(uint32_t source) {
  Command c;
  c.op = Op::StopSource;
  c.source = source;
  Send(c);
}

void AudioMixer::PauseSource(uint32_t source, bool paused) {
  Command c;
  c.op = paused ? Op::Pause : Op::Resume;
  c.source = source;
  Send(c);
}

float AudioMixer::PanGain(float pan, bool right) {
  const float p = std::clamp(pan, -1.f, 1.f);
  return std::min(1.f, right ? 1.f + p : 1.f - p);
}

void AudioMixer::SetSourceParams(uint32_t source, float volume, float pitch, bool loop, bool mute,
                                 float pan) {
  Command c;
  c.pan = pan;
  c.op = Op::Params;
  c.source = source;
  c.volume = volume;
  c.pitch = pitch;
  c.loop = loop;
  c.mute = mute;
  Send(c);
}

void AudioMixer::SetMasterVolume(float volume) {
  master_.store(Clamp01(volume), std::memory_order_relaxed);
}

void AudioMixer::Service() {
  // Field changes made by game code this frame reach the playing voices.
  for (AudioSource* s : sources_)
    if (s && !s->voices_.empty()) s->SyncParams();
  if (clock_ == Clock::FrameTime) {
    // No device: advance playback by the real time that passed, so clips end on time.
    const double now = Time::State().unscaledTime;
    if (lastPump_ < 0.0 || now < lastPump_) lastPump_ = now;
    // After a long stall (a machine asleep) only the last stretch is played through: no
    // clip lasts longer, and the sample count stays far inside an int.
    lastPump_ = std::max(lastPump_, now - kMaxCatchUpSeconds);
    int frames = int((now - lastPump_) * kSampleRate);
    if (frames > 0) {
      lastPump_ += double(frames) / kSampleRate;
      scratch_.resize(std::size_t(std::min(frames, kSampleRate)) * kChannels);
      while (frames > 0) {
        const int n = std::min(frames, kSampleRate);
        // Commands queued since the last pump go first.
        HandOver();
        Mix(scratch_.data(), n);
        frames -= n;
        // Nothing left sounding: the rest is silence.
        if (activeVoices() == 0 && backlog_.empty()) break;
      }
    }
  }
  HandOver();

  uint32_t id;
  while (finished_.Pop(id)) {
    auto it = voices_.find(id);
    if (it == voices_.end()) continue;
    const uint32_t src = it->second.source;
    if (src < sources_.size() && sources_[src]) sources_[src]->ForgetVoice(id);
    voices_.erase(it);
  }
  const uint32_t drops = drops_.load(std::memory_order_relaxed);
  if (drops != reportedDrops_) {
    Log::Warning("Audio: ", drops - reportedDrops_, " sound(s) dropped, more than ", kMaxVoices,
                 " voices at once");
    reportedDrops_ = drops;
  }
}

// ---- audio thread ----

void AudioMixer::Finish(Voice& v) {
  if (!v.active) return;
  v.active = false;
  v.data = nullptr;
  v.pcm16 = nullptr;
  activeCount_.fetch_sub(1, std::memory_order_relaxed);
  if (!finished_.Push(v.id)) unreported_.push_back(v.id);
}

void AudioMixer::Apply(const Command& c) {
  switch (c.op) {
    case Op::Start: {
      Voice* slot = nullptr;
      for (Voice& v : pool_)
        if (!v.active) {
          slot = &v;
          break;
        }
      if (!slot || !c.clip || c.clip->frames() == 0) {
        if (!slot) drops_.fetch_add(1, std::memory_order_relaxed);
        if (!finished_.Push(c.voice)) unreported_.push_back(c.voice);
        return;
      }
      Voice& v = *slot;
      v = Voice{};
      v.active = true;
      v.main = c.main;
      v.loop = c.loop;
      v.mute = c.mute;
      v.id = c.voice;
      v.source = c.source;
      v.data = c.clip->floatData();
      v.pcm16 = c.clip->pcm16Data();
      v.frames = c.clip->frames();
      v.channels = c.clip->channels();
      v.rateRatio = double(c.clip->frequency()) / kSampleRate;
      v.volume = c.volume;
      v.scale = c.scale;
      v.pitch = c.pitch;
      v.pan = v.panNow = std::clamp(c.pan, -1.f, 1.f);
      // Starts at full gain: the attack of a sound belongs to it.
      v.gain = c.mute ? 0.f : Clamp01(c.volume) * Clamp01(c.scale) * master_.load(std::memory_order_relaxed);
      activeCount_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    case Op::StopVoice:
      for (Voice& v : pool_)
        if (v.active && v.id == c.voice) Finish(v);
      return;
    case Op::StopSource:
      for (Voice& v : pool_)
        if (v.active && v.source == c.source) Finish(v);
      return;
    case Op::Pause:
    case Op::Resume:
      for (Voice& v : pool_)
        if (v.active && v.source == c.source) v.paused = c.op == Op::Pause;
      return;
    case Op::Params:
      for (Voice& v : pool_) {
        if (!v.active || v.source != c.source) continue;
        v.volume = c.volume;
        v.pitch = c.pitch;
        v.mute = c.mute;
        v.pan = std::clamp(c.pan, -1.f, 1.f);
        if (v.main) v.loop = c.loop;
      }
      return;
  }
}

void AudioMixer::MixVoice(Voice& v, float* out, int frames, float master) {
  if (v.pcm16)
    MixVoiceFrom(v.pcm16, 1.f / 32768.f, v, out, frames, master);
  else
    MixVoiceFrom(v.data, 1.f, v, out, frames, master);
}

template <class Sample>
void AudioMixer::MixVoiceFrom(const Sample* d, float unit, Voice& v, float* out, int frames,
                              float master) {
  const float target = v.mute ? 0.f : Clamp01(v.volume) * Clamp01(v.scale) * master;
  const double step = v.rateRatio * double(ClampPitch(v.pitch));
  const double length = double(v.frames);
  const std::size_t last = v.frames - 1;
  const bool stereo = v.channels == 2;
  float gain = v.gain;
  float pan = v.panNow;
  double pos = v.pos;
  for (int i = 0; i < frames; ++i) {
    if (gain != target) gain += std::clamp(target - gain, -kGainStep, kGainStep);
    if (pan != v.pan) pan += std::clamp(v.pan - pan, -kGainStep, kGainStep);
    const std::size_t i0 = std::size_t(pos);
    const std::size_t i1 = i0 < last ? i0 + 1 : (v.loop ? 0 : last);
    const float t = float(pos - double(i0));
    float l, r;
    if (stereo) {
      const float l0 = float(d[2 * i0]), r0 = float(d[2 * i0 + 1]);
      l = l0 + (float(d[2 * i1]) - l0) * t;
      r = r0 + (float(d[2 * i1 + 1]) - r0) * t;
    } else {
      const float s0 = float(d[i0]);
      l = r = s0 + (float(d[i1]) - s0) * t;
    }
    // unit scales 16-bit samples to -1..1 with the gain, in one multiply.
    const float g = gain * unit;
    out[2 * i] += l * g * std::min(1.f, 1.f - pan);
    out[2 * i + 1] += r * g * std::min(1.f, 1.f + pan);
    pos += step;
    if (pos >= length) {
      if (!v.loop) {
        Finish(v);
        return;
      }
      pos = std::fmod(pos, length);
    }
  }
  v.gain = gain;
  v.panNow = pan;
  v.pos = pos;
}

void AudioMixer::Mix(float* out, int frames) {
  if (frames <= 0) return;
  std::memset(out, 0, sizeof(float) * std::size_t(frames) * kChannels);
  // Reports that did not fit last time go first.
  while (!unreported_.empty() && finished_.Push(unreported_.back())) unreported_.pop_back();
  Command c;
  while (commands_.Pop(c)) Apply(c);
  const float master = master_.load(std::memory_order_relaxed);
  for (Voice& v : pool_)
    if (v.active && !v.paused) MixVoice(v, out, frames, master);
  for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace velmora
