/*
 * Checks how AudioClip turns bytes, raw samples and files into clips. Wav() writes a WAV image in
 * memory from a WavFormat and a payload, and the tests decode it or expect it to be refused. Clips
 * built from float and from 16-bit samples are checked for shape, stored values and memory use. A
 * refusal gives an empty result, and some tests also count the logged errors, which add up until
 * the log is cleared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/object/Log.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// The defaults describe a valid mono 16-bit file, so {} serves as a good header. Test cases fill
// the fields by position, so their order must stay.
struct WavFormat {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 48000;
  uint16_t bits = 16;
  // Added to the correct block alignment; anything but 0 makes the header contradict itself.
  int blockAlignDelta = 0;
};

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
// Low byte first, as WAV requires: 48000 (0xBB80) becomes 80 BB 00 00.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
}

std::vector<uint8_t> Wav(const WavFormat& w, const std::vector<uint8_t>& payload, bool withFmt = true,
                         bool withData = true) {
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  Put32(b, 0);
  Tag(b, "WAVE");
  // An unknown chunk first, odd-sized: readers must skip it and its pad byte.
  Tag(b, "LIST");
  Put32(b, 3);
  for (uint8_t v : {1, 2, 3, 0}) b.push_back(v);
  if (withFmt) {
    Tag(b, "fmt ");
    Put32(b, 16);
    Put16(b, w.format);
    Put16(b, w.channels);
    Put32(b, w.rate);
    // Bytes per frame: 2 channels of 16 bits give 4, and a delta of 2 turns that into 6.
    const uint16_t align = uint16_t(w.channels * w.bits / 8 + w.blockAlignDelta);
    Put32(b, w.rate * align);
    Put16(b, align);
    Put16(b, w.bits);
  }
  if (withData) {
    Tag(b, "data");
    Put32(b, uint32_t(payload.size()));
    for (uint8_t v : payload) b.push_back(v);
  }
  // The RIFF size leaves out its own tag and size field, 8 bytes together.
  const uint32_t riff = uint32_t(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

class ClipTest : public test::RuntimeFixture {};

TEST_F(ClipTest, DecodesEveryWavSampleFormat) {
  struct Case {
    const char* what;
    WavFormat format;
    std::vector<uint8_t> payload;
    std::vector<float> expected;
  };
  float half = 0.5f;
  std::vector<uint8_t> f32(4);
  std::memcpy(f32.data(), &half, 4);
  double quarter = -0.25;
  std::vector<uint8_t> f64(8);
  std::memcpy(f64.data(), &quarter, 8);
  // Integer samples are divided by half their range. 8-bit is unsigned around 128, so 255 gives
  // 127/128; the 24-bit bytes 00 00 C0 are -4194304, and divided by 8388608 that is -0.5.
  const std::vector<Case> cases = {
      {"8-bit", {1, 1, 22050, 8}, {128, 255, 0}, {0.f, 127.f / 128.f, -1.f}},
      {"16-bit stereo", {1, 2, 44100, 16}, {0x00, 0x40, 0x00, 0xC0}, {0.5f, -0.5f}},
      {"24-bit", {1, 1, 48000, 24}, {0x00, 0x00, 0xC0, 0x00, 0x00, 0x40}, {-0.5f, 0.5f}},
      {"32-bit", {1, 1, 48000, 32}, {0x00, 0x00, 0x00, 0x40}, {0.5f}},
      {"float", {3, 1, 48000, 32}, f32, {0.5f}},
      {"double", {3, 1, 48000, 64}, f64, {-0.25f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = Wav(c.format, c.payload);
    auto clip = AudioClip::FromMemory("w", bytes.data(), bytes.size());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), c.format.channels);
    EXPECT_EQ(clip->frequency(), int(c.format.rate));
    ASSERT_EQ(clip->sampleCount(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(clip->sample(i), c.expected[i], 1e-6f);
  }
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(ClipTest, RejectsMalformedFilesWithAnError) {
  const std::vector<uint8_t> two = {0, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;
  };
  auto truncated = Wav({}, two);
  // The data chunk still claims 4 bytes, but only 1 is left.
  truncated.resize(truncated.size() - 3);
  std::vector<Case> cases = {
      {"chunk past the end", truncated, "past the end"},
      {"no format", Wav({}, two, false), "no format chunk"},
      {"no data", Wav({}, two, true, false), "no data chunk"},
      {"six channels", Wav({1, 6, 48000, 16}, two), "mono and stereo"},
      {"bad block align", Wav({1, 2, 48000, 16, 2}, two), "block alignment"},
      {"12-bit", Wav({1, 1, 48000, 12}, two), "unsupported sample format"},
      {"compressed", Wav({2, 1, 48000, 4}, two), "unsupported sample format"},
      {"rate zero", Wav({1, 1, 0, 16}, two), "sample rate"},
      {"not audio", {'G', 'I', 'F', '8', '9', 'a'}, "not a WAV or OGG"},
      {"broken ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}, "OGG"},
      {"too short", {'R', 'I'}, "truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must log exactly one error, so those of the case before are cleared.
    log->Clear();
    EXPECT_FALSE(AudioClip::FromMemory("bad", c.bytes.data(), c.bytes.size()));
    EXPECT_TRUE(log->Contains(c.logged)) << (log->Lines().empty() ? "" : log->Lines().back().text);
    EXPECT_EQ(log->ErrorCount(), 1);
  }
}

TEST_F(ClipTest, FromSamplesChecksShapeAndCleansValues) {
  EXPECT_FALSE(AudioClip::FromSamples("odd", {0.f, 0.f, 0.f}, 2, 48000));
  EXPECT_FALSE(AudioClip::FromSamples("surround", std::vector<float>(6), 6, 48000));
  EXPECT_FALSE(AudioClip::FromSamples("slow", {0.f}, 1, 10));
  // Values beyond 1 are clamped, NaN becomes 0, and 4 samples in 2 channels make 2 frames.
  auto c = AudioClip::FromSamples("wild", {2.f, -7.f, NAN, 0.25f}, 2, 32000);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->sampleCount(), 4u);
  const std::vector<float> cleaned(c->floatData(), c->floatData() + 4);
  EXPECT_EQ(cleaned, (std::vector<float>{1.f, -1.f, 0.f, 0.25f}));
  EXPECT_EQ(c->frames(), 2u);
  EXPECT_FLOAT_EQ(c->length(), 2.f / 32000.f);
}

TEST_F(ClipTest, SixteenBitClipsRoundToTheNearestStepAndCheckTheirShape) {
  struct Case {
    float in;
    int16_t out;
  };
  // The scale is 32768, so 1.0 would give 32768, one more than int16_t holds, and is cut to 32767.
  // 1.4 and 1.6 steps tell rounding from truncation, and infinity becomes 0 like NaN instead of
  // being clamped.
  const Case cases[] = {{0.f, 0},           {0.5f, 16384},      {-0.5f, -16384}, {1.f, 32767},
                        {-1.f, -32768},     {3.f, 32767},       {-3.f, -32768},  {NAN, 0},
                        {INFINITY, 0},      {1.4f / 32768.f, 1}, {1.6f / 32768.f, 2},
                        {-1.6f / 32768.f, -2}};
  for (const Case& c : cases) EXPECT_EQ(AudioClip::ToPcm16(c.in), c.out) << c.in;

  auto owned = AudioClip::FromPcm16("s", {16384, -32768, 0, 32767}, 2, 22050);
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->frames(), 2u);
  // This clip holds 16-bit samples, so there is no float array to point at; sample() converts, as
  // in -32768 / 32768 = -1.
  EXPECT_EQ(owned->floatData(), nullptr);
  EXPECT_FLOAT_EQ(owned->sample(0), 0.5f);
  EXPECT_FLOAT_EQ(owned->sample(1), -1.f);
  EXPECT_EQ(owned->ownedBytes(), 8u);

  // The clip keeps this pointer, so the array has to outlive it.
  static const int16_t kStatic[] = {1, 2, 3};
  auto view = AudioClip::FromStaticPcm16("v", kStatic, 3, 1, 48000);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->pcm16Data(), kStatic);  // points at the data, copies nothing
  EXPECT_EQ(view->ownedBytes(), 0u);

  EXPECT_FALSE(AudioClip::FromPcm16("odd", {0, 0, 0}, 2, 48000));
  EXPECT_FALSE(AudioClip::FromStaticPcm16("slow", kStatic, 3, 1, 10));
  EXPECT_FALSE(AudioClip::FromStaticPcm16("missing", nullptr, 3, 1, 48000));
  // The log is not cleared in this test, so the valid clips above must not have logged an error
  // either.
  EXPECT_EQ(log->ErrorCount(), 3);
}

TEST_F(ClipTest, LoadsAWavFileNamedAfterItsStem) {
  auto bytes = Wav({1, 1, 16000, 16}, {0x00, 0x40});
  const std::string path = dataDir->path() + "/horn.wav";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load reads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  auto clip = AudioClip::Load(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "horn");
  EXPECT_EQ(clip->frequency(), 16000);
  EXPECT_FALSE(AudioClip::Load(dataDir->path() + "/missing.wav"));
  EXPECT_TRUE(log->Contains("cannot read"));
}

}  // namespace
}  // namespace velmora
