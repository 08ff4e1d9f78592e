#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content/audio/GameClips.h"
#include "content/audio/Synth.h"
#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

class SoundManagerTest : public test::GameFixture {
 protected:
  SoundManager& sound() { return *Toolbox::Soundmanager(); }
  static AudioClipPtr Clip(const std::string& name) {
    return AudioClip::FromSamples(name, std::vector<float>(480, 0.1f), 1, 48000);
  }
  float EffectsLoudness() { return sound().audioo->volume * AudioListener::volume(); }
  float MusicLoudness() { return sound().bgMusicSource->volume * AudioListener::volume(); }
};

TEST_F(SoundManagerTest, EffectiveVolumesFollowBothProfileSettings) {
  struct Case {
    float audio, music, effects, musicHeard;
  };
  const Case cases[] = {
      {0.f, 1.f, 0.f, 0.f},       // no sound at all, music included
      {1.f, 0.f, 1.f, 0.f},       // effects only
      {0.5f, 0.8f, 0.25f, 0.4f},  // effects at audio², music at music × audio
  };
  for (const Case& c : cases) {
    prefs().SetGameAudio(c.audio);
    prefs().SetGameMusic(c.music);
    sound().UpdateMusicStatus();
    sound().UpdateAudioStatus();
    EXPECT_FLOAT_EQ(EffectsLoudness(), c.effects) << c.audio << " / " << c.music;
    EXPECT_FLOAT_EQ(MusicLoudness(), c.musicHeard) << c.audio << " / " << c.music;
  }
}

TEST_F(SoundManagerTest, StartAppliesTheStoredVolumes) {
  Prefs p = DefaultProfile();
  p.gameAudio = 0.3f;
  p.gameMusic = 0.9f;
  WriteStoredProfile(p);
  Relaunch();
  Frames(1);
  EXPECT_FLOAT_EQ(sound().audioo->volume, 0.3f);
  EXPECT_FLOAT_EQ(sound().bgMusicSource->volume, 0.9f);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
}

TEST_F(SoundManagerTest, PauseSilencesEverythingUntilUnpaused) {
  Frames(1);
  prefs().SetGameAudio(0.6f);
  sound().UpdateAudioStatus();
  sound().PlayBGSound(Clip("music"));
  sound().Pause_All();
  EXPECT_TRUE(sound().audioo->isPaused());
  EXPECT_TRUE(sound().bgMusicSource->isPaused());
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.f);
  sound().PlaySound(Clip("click"));  // started while paused: heard at volume 0
  EXPECT_FLOAT_EQ(EffectsLoudness(), 0.f);
  sound().UnPause_All();
  EXPECT_FALSE(sound().audioo->isPaused());
  EXPECT_FALSE(sound().bgMusicSource->isPaused());
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.6f);
}

TEST_F(SoundManagerTest, TrackRotationCyclesWrapsAndIsRemembered) {
  sound().gameBG = {Clip("a"), Clip("b"), Clip("c")};
  prefs().lastPlayedBGAudio = 0;
  const char* played[] = {"a", "b", "c", "a", "b"};
  const int stored[] = {1, 2, 0, 1, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sound().GetGameBG()->name(), played[i]) << i;
    EXPECT_EQ(prefs().lastPlayedBGAudio, stored[i]) << i;
  }
  // The position outlives the run once a save point is reached.
  db().Save_Binary_Prefs();
  Restart();
  sound().gameBG = {Clip("a"), Clip("b"), Clip("c")};
  EXPECT_EQ(sound().GetGameBG()->name(), "c");

  // A stored position past a shorter list starts again at the first track.
  prefs().lastPlayedBGAudio = 7;
  EXPECT_EQ(sound().GetGameBG()->name(), "a");
  EXPECT_EQ(prefs().lastPlayedBGAudio, 1);
  sound().gameBG.clear();
  EXPECT_EQ(sound().GetGameBG(), nullptr);
}

TEST_F(SoundManagerTest, TheBootstrapGivesEveryRoleAClipAndLoopableMusic) {
  auto* clips = Toolbox::Soundmanager()->GetBehaviour<content::GameClips>();
  ASSERT_TRUE(clips);
  clips->WaitForAll();
  EXPECT_TRUE(clips->complete());
  for (auto& [role, slot] : sound().EffectClips()) {
    ASSERT_TRUE(*slot) << role;
    EXPECT_GT((*slot)->length(), 0.05f) << role;
    EXPECT_LT((*slot)->length(), 2.f) << role;
  }
  ASSERT_TRUE(sound().menuBG);
  ASSERT_GE(sound().gameBG.size(), 3u);
  std::vector<AudioClipPtr> music = sound().gameBG;
  music.push_back(sound().menuBG);
  for (const AudioClipPtr& m : music) {
    EXPECT_GE(m->length(), 30.f) << m->name();
    EXPECT_LE(m->length(), 90.f) << m->name();
    // Seamless at the wrap: no step between the last and first sample.
    ASSERT_GT(m->sampleCount(), 0u) << m->name();
    EXPECT_LT(std::abs(m->sample(m->sampleCount() - 1) - m->sample(0)), 0.1f) << m->name();
  }
}

TEST(SynthTest, BuiltInClipsAreTheSynthesisWithinSixteenBitRounding) {
  // The build bakes the clips; what the program holds must be today's synthesis, sample for
  // sample, to within half a 16-bit step (a full step at +1.0, which has no 16-bit value).
  std::vector<std::pair<std::string, content::synth::Pcm>> expected;
  for (const std::string& name : content::synth::EffectNames())
    expected.emplace_back(name, content::synth::Effect(name));
  expected.emplace_back("menuBG", content::synth::MenuTrack());
  for (int i = 0; i < content::synth::kGameTrackCount; ++i)
    expected.emplace_back("gameBG_" + std::to_string(i), content::synth::GameTrack(i));
  EXPECT_EQ(content::GameClips::All().size(), expected.size());
  for (const auto& [name, pcm] : expected) {
    SCOPED_TRACE(name);
    const AudioClipPtr clip = content::GameClips::Find(name);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->pcm16Data());
    EXPECT_EQ(clip->frequency(), pcm.sampleRate);
    EXPECT_EQ(clip->channels(), 1);
    ASSERT_EQ(clip->sampleCount(), pcm.samples.size());
    float worst = 0.f;
    double signal = 0.0, noise = 0.0;
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
      const float d = clip->sample(i) - pcm.samples[i];
      worst = std::max(worst, std::abs(d));
      signal += double(pcm.samples[i]) * pcm.samples[i];
      noise += double(d) * d;
    }
    EXPECT_LE(worst, 1.f / 32768.f + 1e-7f);
    // Rounding noise sits far below the sound: over 70 dB down.
    EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1e-30)), 70.0);
  }
}

TEST(SynthTest, EffectsAreAudibleAndNeverClip) {
  for (const std::string& name : content::synth::EffectNames()) {
    const auto pcm = content::synth::Effect(name);
    float peak = 0.f;
    double energy = 0.0;
    for (float s : pcm.samples) {
      peak = std::max(peak, std::abs(s));
      energy += double(s) * s;
    }
    EXPECT_LE(peak, 1.f) << name;
    EXPECT_GT(peak, 0.3f) << name;
    EXPECT_GT(std::sqrt(energy / double(pcm.samples.size())), 0.02) << name;
    EXPECT_LT(std::abs(pcm.samples.back()), 0.01f) << name << " ends in a click";
  }
  EXPECT_TRUE(content::synth::Effect("no such role").samples.empty());
}

TEST(SynthTest, VoicesDifferInRegister) {
  // A crude pitch measure: zero crossings per second of the voiced stretch.
  auto crossings = [](const content::synth::Pcm& p) {
    int n = 0;
    for (size_t i = 1; i < p.samples.size(); ++i)
      if ((p.samples[i - 1] < 0.f) != (p.samples[i] < 0.f)) ++n;
    return n;
  };
  EXPECT_GT(crossings(content::synth::Effect("female_letsGo")),
            crossings(content::synth::Effect("male_letsGo")));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

/// The sound manager on a mixer the test pulls, to hear what a player would.
class SoundPlaybackTest : public test::GameFixture {
 protected:
  void SetUp() override {
    mixer = std::make_unique<AudioMixer>(AudioMixer::Clock::External);
    mixer->Install();
    GameFixture::SetUp();
    Frames(1);
    prefs().SetGameAudio(1.f);
    prefs().SetGameMusic(1.f);
    sound().UpdateAudioStatus();
    sound().UpdateMusicStatus();
  }
  void TearDown() override {
    GameFixture::TearDown();
    mixer.reset();
  }
  SoundManager& sound() { return *Toolbox::Soundmanager(); }
  /// Mean absolute level of the next frames (left channel), past the 5 ms volume glide.
  float Level(int frames = 2400) {
    mixer->Service();
    std::vector<float> out(size_t(frames) * 2);
    mixer->Mix(out.data(), 480);  // the glide
    mixer->Mix(out.data(), frames);
    double sum = 0.0;
    for (int i = 0; i < frames; ++i) sum += std::abs(out[size_t(i) * 2]);
    return float(sum / frames);
  }
  static AudioClipPtr Constant(const std::string& name, float value, float seconds = 1.f) {
    return AudioClip::FromSamples(name, std::vector<float>(size_t(48000 * seconds), value), 1,
                                  48000);
  }
  std::unique_ptr<AudioMixer> mixer;
};

TEST_F(SoundPlaybackTest, TwoEffectsInOneFrameBothSound) {
  const float one = [&] {
    sound().PlaySound(Constant("a", 0.1f));
    return Level();
  }();
  sound().Stop_PlayingSound();
  Level();
  sound().PlaySound(Constant("a", 0.1f));
  sound().PlaySound(Constant("b", 0.1f));
  EXPECT_NEAR(Level(), 2.f * one, 0.1f * one);
  EXPECT_EQ(mixer->activeVoices(), 2);
}

TEST_F(SoundPlaybackTest, NothingIsHeardWhilePausedAndMusicResumesAfter) {
  sound().PlayBGSound(Constant("music", 0.2f, 5.f));
  const float music = Level();
  EXPECT_GT(music, 0.05f);
  sound().Pause_All();
  sound().PlaySound(Constant("click", 0.3f));
  EXPECT_LT(Level(), 1e-4f);
  sound().UnPause_All();
  EXPECT_GT(Level(), music);  // the music goes on, with the click started during the pause
}

TEST_F(SoundPlaybackTest, GameAudioAtZeroSilencesMusicToo) {
  sound().PlayBGSound(Constant("music", 0.2f, 5.f));
  prefs().SetGameAudio(0.f);
  sound().UpdateAudioStatus();
  sound().PlaySound(Constant("click", 0.3f));
  EXPECT_LT(Level(), 1e-4f);
}

TEST_F(SoundPlaybackTest, MusicLoopsPastTheEndOfItsClipAndAbsentEffectsAreSilent) {
  // A tenth of a second of music, heard well past its end.
  sound().PlayBGSound(Constant("short", 0.2f, 0.1f));
  Level(48000);
  EXPECT_GT(Level(), 0.05f);
  sound().Stop_BGSound();
  Level();
  sound().PlaySound(nullptr);
  EXPECT_LT(Level(), 1e-4f);
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(SoundPlaybackTest, StopThenPlayRestartsTheTrackFromItsBeginning) {
  // A ramp: the level tells where in the clip the music is.
  std::vector<float> ramp(48000 * 2);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / float(ramp.size());
  auto track = AudioClip::FromSamples("ramp", ramp, 1, 48000);
  sound().PlayBGSound(track);
  Level(48000);
  const float late = Level(2400);
  sound().Stop_BGSound();
  EXPECT_LT(Level(), 1e-4f);
  sound().PlayBGSound(track);
  EXPECT_LT(Level(2400), late * 0.2f);
}

}  // namespace
}  // namespace velmora
