#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/AudioTestUtil.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/time/Time.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

using test::ConstantClip;
using test::RampClip;

// Far beyond any gain glide, so levels read after it are steady.
constexpr int kSettle = 512;

class MixerTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    audio = runtime->AddSystem(std::make_unique<AudioSystem>(AudioOutput::Manual));
    AudioListener::SetVolume(1.f);
  }
  AudioSource* Source(const char* name = "speaker") {
    return CreateObject(name)->AddBehaviour<AudioSource>();
  }
  /// The main thread's frame (hand-over), then n frames of output as the device would pull them.
  std::vector<float> Pull(int frames) {
    Frames(1);
    std::vector<float> out(std::size_t(frames) * 2);
    audio->mixer().Mix(out.data(), frames);
    audio->mixer().Service();
    return out;
  }
  static float Peak(const std::vector<float>& s, int fromFrame = 0) {
    float p = 0.f;
    for (std::size_t i = std::size_t(fromFrame) * 2; i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
  }
  AudioSystem* audio = nullptr;
};

TEST_F(MixerTest, TwoOneShotsInOneFrameBothSoundAndEnd) {
  AudioSource* fx = Source();
  auto click = ConstantClip(0.25f, 480);
  fx->PlayOneShot(click);
  fx->PlayOneShot(click, 0.5f);
  EXPECT_TRUE(fx->isPlaying());
  auto out = Pull(100);
  EXPECT_NEAR(out[0], 0.25f + 0.125f, 1e-5f);
  EXPECT_NEAR(out[199], 0.375f, 1e-5f);  // right channel too
  EXPECT_EQ(audio->mixer().activeVoices(), 2);

  out = Pull(480);  // both end inside this block
  EXPECT_EQ(Peak(out, 380), 0.f);
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(audio->mixer().liveVoices(), 0);
}

TEST_F(MixerTest, PauseHoldsEveryVoiceAndUnPauseResumesWhereItWas) {
  AudioSource* s = Source();
  s->clip = RampClip(1000);
  s->loop = true;
  s->Play();
  s->PlayOneShot(ConstantClip(0.1f, 4800));
  Pull(100);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Peak(Pull(300)), 0.f);

  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  auto out = Pull(10);
  // The ramp continues at frame 100, the one-shot under it.
  EXPECT_NEAR(out[0], 100.f / 1000.f + 0.1f, 1e-4f);
}

TEST_F(MixerTest, GlobalVolumeMultipliesEverySource) {
  struct Case {
    float master, effects, music;
  };
  for (Case c : {Case{0.f, 1.f, 1.f}, Case{0.5f, 0.5f, 1.f}, Case{1.f, 1.f, 0.f}, Case{0.8f, 0.5f, 0.25f}}) {
    SCOPED_TRACE(testing::Message() << "master " << c.master << " effects " << c.effects << " music " << c.music);
    AudioSource* fx = Source("fx");
    AudioSource* music = Source("music");
    fx->volume = c.effects;
    music->volume = c.music;
    music->clip = ConstantClip(0.5f, 48000);
    music->loop = true;
    music->Play();
    fx->PlayOneShot(ConstantClip(0.25f, 48000));
    AudioListener::SetVolume(c.master);
    auto out = Pull(kSettle + 16);
    EXPECT_NEAR(out[2 * kSettle], c.master * (0.5f * c.music + 0.25f * c.effects), 1e-4f);
    if (c.master == 0.f) {
      // A sound started while everything is muted is not heard either.
      fx->PlayOneShot(ConstantClip(1.f, 4800));
      EXPECT_EQ(Peak(Pull(256)), 0.f);
    }
    fx->Stop();
    music->Stop();
    Pull(16);
  }
}

TEST_F(MixerTest, VolumeChangesReachPlayingVoicesWithoutClicks) {
  AudioSource* s = Source();
  s->clip = ConstantClip(1.f, 48000);
  s->loop = true;
  s->Play();
  Pull(16);
  s->volume = 0.f;
  auto out = Pull(kSettle);
  // Glides down rather than jumping, then holds at silence.
  EXPECT_GT(out[0], 0.9f);
  EXPECT_EQ(Peak(out, 300), 0.f);
  EXPECT_TRUE(s->isPlaying());
  s->mute = true;
  s->volume = 1.f;
  EXPECT_EQ(Peak(Pull(kSettle), 300), 0.f);
}

TEST_F(MixerTest, LoopWrapsSeamlesslyAndOneShotsDoNotLoop) {
  AudioSource* s = Source();
  s->clip = RampClip(100);
  s->loop = true;
  s->Play();
  auto out = Pull(350);
  for (int i : {0, 50, 99}) {
    EXPECT_NEAR(out[2 * (i + 100)], out[2 * i], 1e-6f) << i;
    EXPECT_NEAR(out[2 * (i + 200)], out[2 * i], 1e-6f) << i;
  }
  EXPECT_TRUE(s->isPlaying());

  s->loop = false;  // the running loop ends at its next wrap
  out = Pull(200);
  EXPECT_EQ(Peak(out, 60), 0.f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, PlayRestartsFromTheBeginningWithOneVoice) {
  AudioSource* s = Source();
  s->clip = RampClip(1000);
  s->Play();
  auto out = Pull(400);
  EXPECT_NEAR(out[2 * 399], 0.399f, 1e-5f);
  s->Play();
  out = Pull(10);
  EXPECT_NEAR(out[0], 0.f, 1e-6f);
  EXPECT_NEAR(out[2 * 9], 0.009f, 1e-5f);
  EXPECT_EQ(audio->mixer().activeVoices(), 1);

  // Stop then Play of the same clip also starts over.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  out = Pull(4);
  EXPECT_NEAR(out[0], 0.f, 1e-6f);
}

TEST_F(MixerTest, PlayKeepsOneShotsAndStopCutsThemAll) {
  AudioSource* s = Source();
  s->clip = ConstantClip(0.25f, 48000);
  s->PlayOneShot(ConstantClip(0.5f, 48000));
  s->Play();
  s->Play();
  auto out = Pull(16);
  EXPECT_NEAR(out[0], 0.75f, 1e-5f);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Peak(Pull(64)), 0.f);
  EXPECT_EQ(audio->mixer().activeVoices(), 0);
}

TEST_F(MixerTest, ClipRateAndPitchAreResampled) {
  struct Case {
    int rate;
    float pitch;
    int expectedFrames;  // output frames a 480-frame clip lasts
  };
  for (Case c : {Case{48000, 1.f, 480}, Case{24000, 1.f, 960}, Case{32000, 1.f, 720}, Case{48000, 2.f, 240},
                 Case{44100, 0.5f, 1045}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, pitch " << c.pitch);
    AudioSource* s = Source();
    s->clip = ConstantClip(0.5f, 480, c.rate);
    s->pitch = c.pitch;
    s->Play();
    auto out = Pull(2000);
    int last = -1;
    for (int i = 0; i < 2000; ++i)
      if (out[std::size_t(2 * i)] != 0.f) last = i;
    EXPECT_NEAR(last + 1, c.expectedFrames, 1);
    EXPECT_FALSE(s->isPlaying());
  }
}

TEST_F(MixerTest, StereoClipsKeepTheirChannels) {
  AudioSource* s = Source();
  s->clip = AudioClip::FromSamples("lr", {0.2f, -0.4f, 0.2f, -0.4f}, 2, 48000);
  s->Play();
  auto out = Pull(2);
  EXPECT_NEAR(out[0], 0.2f, 1e-6f);
  EXPECT_NEAR(out[1], -0.4f, 1e-6f);
}

TEST_F(MixerTest, PanTakesTheFarSideDownAndGlidesWhenItChanges) {
  struct Case {
    float pan, left, right;
  };
  AudioSource* s = Source();
  s->clip = ConstantClip(0.5f, 48000);
  s->loop = true;
  for (Case c : {Case{0.f, 0.5f, 0.5f}, Case{1.f, 0.f, 0.5f}, Case{-1.f, 0.5f, 0.f},
                 Case{0.5f, 0.25f, 0.5f}, Case{-0.25f, 0.5f, 0.375f}, Case{3.f, 0.f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << "pan " << c.pan);
    s->panStereo = c.pan;
    s->Play();
    // Started with its pan: the first sample already sits where it belongs.
    auto out = Pull(4);
    EXPECT_NEAR(out[0], c.left, 1e-5f);
    EXPECT_NEAR(out[1], c.right, 1e-5f);
  }
  // Moving a playing voice across glides, no click.
  s->panStereo = -1.f;
  auto out = Pull(kSettle + 4);
  EXPECT_LT(out[0], 0.01f);
  EXPECT_LT(out[2 * 8], 0.1f) << "still near the right after a few samples";
  EXPECT_NEAR(out[2 * kSettle], 0.5f, 1e-5f);
  EXPECT_NEAR(out[2 * kSettle + 1], 0.f, 1e-5f);
}

TEST_F(MixerTest, SixteenBitClipsMixLikeTheirFloatOriginals) {
  // The same waveform as float and as 16-bit, through resampling, pitch, stereo and a loop wrap:
  // the outputs differ by no more than the 16-bit rounding.
  struct Case {
    const char* what;
    int channels, rate;
    float pitch;
    bool loop;
  };
  const Case cases[] = {{"mono", 1, 48000, 1.f, false},
                        {"stereo", 2, 48000, 1.f, false},
                        {"32 kHz music rate", 1, 32000, 1.f, true},
                        {"pitched stereo loop", 2, 44100, 1.3f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> wave(std::size_t(300 * c.channels));
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = 0.9f * std::sin(float(i) * 0.37f);
    std::vector<int16_t> pcm;
    for (float v : wave) pcm.push_back(AudioClip::ToPcm16(v));
    std::vector<float> outs[2];
    for (int k = 0; k < 2; ++k) {
      AudioSource* s = Source();
      s->clip = k == 0 ? AudioClip::FromSamples("f", wave, c.channels, c.rate)
                       : AudioClip::FromPcm16("s", pcm, c.channels, c.rate);
      ASSERT_TRUE(s->clip);
      s->pitch = c.pitch;
      s->loop = c.loop;
      s->Play();
      outs[k] = Pull(700);
      s->Stop();
      Pull(1);
    }
    float worst = 0.f, loudest = 0.f;
    for (std::size_t i = 0; i < outs[0].size(); ++i) {
      worst = std::max(worst, std::fabs(outs[0][i] - outs[1][i]));
      loudest = std::max(loudest, std::fabs(outs[1][i]));
    }
    EXPECT_GT(loudest, 0.5f);
    EXPECT_LE(worst, 1.f / 32768.f + 1e-6f);
  }
}

TEST_F(MixerTest, SwitchedOffOrDestroyedSourcesFallSilent) {
  AudioSource* s = Source();
  s->clip = ConstantClip(0.5f, 48000);
  s->loop = true;
  s->Play();
  Pull(8);
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(Peak(Pull(64)), 0.f);
  s->Play();  // refused while switched off
  EXPECT_TRUE(log->Contains("cannot play"));
  EXPECT_EQ(Peak(Pull(64)), 0.f);

  s->SetEnabled(true);
  s->Play();
  EXPECT_GT(Peak(Pull(8)), 0.f);
  world().Destroy(s->sceneObject());
  EXPECT_EQ(Peak(Pull(64)), 0.f);
  EXPECT_EQ(audio->mixer().liveVoices(), 0);
}

TEST_F(MixerTest, PlayOnAwakeStartsWhenActivated) {
  SceneObject* o = CreateObject("ambience");
  o->SetActive(false);
  auto* s = o->AddBehaviour<AudioSource>();
  s->clip = ConstantClip(0.5f, 48000);
  s->playOnAwake = true;
  EXPECT_EQ(Peak(Pull(16)), 0.f);
  o->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(Pull(16)[0], 0.5f, 1e-5f);
}

TEST_F(MixerTest, MoreVoicesThanTheMixerHoldsAreDroppedWithAWarning) {
  AudioSource* s = Source();
  auto clip = ConstantClip(0.01f, 4800);
  for (int i = 0; i < AudioMixer::kMaxVoices + 6; ++i) s->PlayOneShot(clip);
  auto out = Pull(16);
  EXPECT_NEAR(out[0], 0.01f * AudioMixer::kMaxVoices, 1e-4f);
  EXPECT_TRUE(log->Contains("6 sound(s) dropped"));
  Pull(4800);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(MixerTest, CommandsBeyondTheRingWaitForTheNextHandOver) {
  AudioSource* s = Source();
  s->clip = ConstantClip(0.5f, 48000);
  // Thousands of restarts in one frame overflow the command ring; the last one must win.
  for (int i = 0; i < 3000; ++i) s->Play();
  for (int i = 0; i < 8; ++i) Pull(8);  // a ring-full of commands per hand-over
  EXPECT_NEAR(Pull(8)[0], 0.5f, 1e-5f);
  EXPECT_EQ(audio->mixer().activeVoices(), 1);
}

// Systems (say, of two runtimes) may shut down in either order; a mixer that is gone never
// becomes the one sources play on.
TEST(MixerInstallTest, TheCurrentMixerIsAlwaysOneThatStillLives) {
  AudioMixer* const fallback = &AudioMixer::Current();
  for (bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "first shut down first" : "last shut down first");
    auto first = std::make_unique<AudioSystem>(AudioOutput::Manual);
    auto second = std::make_unique<AudioSystem>(AudioOutput::Manual);
    EXPECT_EQ(&AudioMixer::Current(), &second->mixer());
    if (firstGoesFirst) {
      first.reset();
      EXPECT_EQ(&AudioMixer::Current(), &second->mixer());
    } else {
      second.reset();
      EXPECT_EQ(&AudioMixer::Current(), &first->mixer());
    }
    first.reset();
    second.reset();
    EXPECT_EQ(&AudioMixer::Current(), fallback);
  }
}

// Without an output device playback still advances with real frame time, time scale or not.
class NullDeviceTest : public test::RuntimeFixture {};

TEST_F(NullDeviceTest, ClipsEndOnRealTimeWhateverTheTimeScale) {
  runtime->AddSystem(std::make_unique<AudioSystem>(AudioOutput::Null));
  auto* s = CreateObject("fx")->AddBehaviour<AudioSource>();
  s->clip = ConstantClip(0.5f, 4800);  // 0.1 s
  Time::SetTimeScale(0.f);
  s->Play();
  Frames(3, 0.02f);
  EXPECT_TRUE(s->isPlaying());
  Frames(5, 0.02f);
  EXPECT_FALSE(s->isPlaying());
  Time::SetTimeScale(1.f);
}

TEST_F(NullDeviceTest, ARuntimeWithoutAudioStillEndsClips) {
  auto* s = CreateObject("fx")->AddBehaviour<AudioSource>();
  s->clip = ConstantClip(0.5f, 4800);
  s->Play();
  s->PlayOneShot(s->clip);
  Frames(3, 0.02f);
  EXPECT_TRUE(s->isPlaying());
  Frames(5, 0.02f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(AudioMixer::Current().liveVoices(), 0);
}

TEST_F(NullDeviceTest, AClipStillEndsAfterAVeryLongStall) {
  auto* s = CreateObject("fx")->AddBehaviour<AudioSource>();
  s->clip = ConstantClip(0.5f, 4800);
  s->Play();
  Frames(1);
  EXPECT_TRUE(s->isPlaying());
  // Half a day without a frame (a machine asleep): far more samples than an int counts.
  Time::State().unscaledTime += 13.0 * 3600.0;
  Frames(1);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Frames(1);
  EXPECT_TRUE(s->isPlaying());
  Frames(10);
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The real device path: SDL's disk driver stands in for a sound card and records what the
// callback produced. The driver writes at the pace of a real card, and only the newest part of
// the file is read, so a slow run neither rereads a growing file nor fills the disk.
TEST_F(NullDeviceTest, DeviceOutputCarriesTheMix) {
  const std::string file = dataDir->path() + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  constexpr std::streamoff kTail = 64 * 1024;
  constexpr std::uintmax_t kMaxFileBytes = 32u << 20;  // over a minute of stereo float output
  float peak = 0.f;
  {
    auto* sys = runtime->AddSystem(std::make_unique<AudioSystem>(AudioOutput::Device));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (sys->output() != AudioOutput::Device) GTEST_SKIP() << "no disk audio driver";
    auto* s = CreateObject("tone")->AddBehaviour<AudioSource>();
    s->clip = ConstantClip(0.3f, 48000);
    s->loop = true;
    s->volume = 0.5f;
    s->Play();
    for (int i = 0; i < 100 && peak == 0.f; ++i) {
      Frames(1);
      SDL_Delay(10);
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(file, ec);
      if (ec) continue;
      ASSERT_LT(size, kMaxFileBytes) << "the disk driver kept writing without the mix arriving";
      std::ifstream in(file, std::ios::binary);
      const std::streamoff from = std::max<std::streamoff>(0, std::streamoff(size) - kTail) & ~std::streamoff(3);
      in.seekg(from);
      std::vector<char> bytes(size_t(std::min<std::streamoff>(kTail, std::streamoff(size) - from)));
      in.read(bytes.data(), std::streamsize(bytes.size()));
      bytes.resize(size_t(in.gcount()));
      for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
        float v;
        std::memcpy(&v, &bytes[k], 4);
        peak = std::max(peak, std::fabs(v));
      }
    }
    runtime.reset();  // closes the device while the source still plays
  }
  EXPECT_NEAR(peak, 0.15f, 1e-4f);
}

}  // namespace
}  // namespace velmora
