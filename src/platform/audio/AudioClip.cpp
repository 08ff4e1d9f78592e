/*
 * Turns WAV files, OGG Vorbis files and raw samples into shared, validated clips, or logs a reason
 * and returns null. Load reads a file into memory, FromMemory picks a decoder by the leading
 * bytes, and the decoders finish through FromSamples or FromPcm16, where the shape is checked
 * again. A clip's samples sit in its float vector, its 16-bit vector or external memory, and a raw
 * pointer to the one in use serves reads. The constructors check nothing, so clips should be made
 * through the static functions.
 */
#include "platform/audio/AudioClip.h"

#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/object/Log.h"

namespace velmora {

namespace {

constexpr int kMinRate = 1000;
constexpr int kMaxRate = 192000;
// The frame limit is the real bound; this only stops a huge file being read at all.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Assembles the value byte by byte, so neither alignment nor the machine's byte order matters: 44
// AC 00 00 in hex gives 44100. The caller must ensure that four bytes are there.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

AudioClipPtr Bad(const std::string& name, const char* why) {
  Log::Error("AudioClip '", name, "': ", why);
  return nullptr;
}

/// Why a clip of this shape cannot be made, or null.
const char* ShapeProblem(int channels, int sampleRate, std::size_t count) {
  if (channels < 1 || channels > 2) return "only mono and stereo clips are supported";
  if (sampleRate < kMinRate || sampleRate > kMaxRate) return "sample rate out of range";
  if (count % std::size_t(channels) != 0) return "sample count is not a whole number of frames";
  return nullptr;
}

}  // namespace

// count_ may read floats_ because members are initialized in declaration order and floats_ is
// declared earlier. The pointer is taken from the member, after the move, and is null for an empty
// clip.
AudioClip::AudioClip(std::string name, std::vector<float> interleaved, int channels, int sampleRate)
    : name_(std::move(name)), floats_(std::move(interleaved)), count_(floats_.size()),
      channels_(channels), sampleRate_(sampleRate) {
  float_ = floats_.empty() ? nullptr : floats_.data();
}

AudioClip::AudioClip(std::string name, std::vector<int16_t> interleaved, int channels, int sampleRate)
    : name_(std::move(name)), shorts_(std::move(interleaved)), count_(shorts_.size()),
      channels_(channels), sampleRate_(sampleRate) {
  pcm16_ = shorts_.empty() ? nullptr : shorts_.data();
}

// Stores the pointer without taking ownership, so the samples must outlive the clip.
AudioClip::AudioClip(std::string name, const int16_t* external, std::size_t count, int channels,
                     int sampleRate)
    : name_(std::move(name)), pcm16_(count ? external : nullptr), count_(count), channels_(channels),
      sampleRate_(sampleRate) {}

AudioClipPtr AudioClip::FromSamples(std::string name, std::vector<float> interleaved, int channels,
                                    int sampleRate) {
  if (const char* why = ShapeProblem(channels, sampleRate, interleaved.size())) return Bad(name, why);
  // NaN or wild values from a bad generator would poison the whole mix.
  for (float& s : interleaved) s = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
  return std::make_shared<AudioClip>(std::move(name), std::move(interleaved), channels, sampleRate);
}

AudioClipPtr AudioClip::FromPcm16(std::string name, std::vector<int16_t> interleaved, int channels,
                                  int sampleRate) {
  if (const char* why = ShapeProblem(channels, sampleRate, interleaved.size())) return Bad(name, why);
  return std::make_shared<AudioClip>(std::move(name), std::move(interleaved), channels, sampleRate);
}

AudioClipPtr AudioClip::FromStaticPcm16(std::string name, const int16_t* interleaved,
                                        std::size_t count, int channels, int sampleRate) {
  if (const char* why = ShapeProblem(channels, sampleRate, count)) return Bad(name, why);
  // A null pointer is accepted only together with a count of zero.
  if (count && !interleaved) return Bad(name, "no sample data");
  if (count / std::size_t(channels) > kMaxFrames) return Bad(name, "too long");
  return std::make_shared<AudioClip>(std::move(name), interleaved, count, channels, sampleRate);
}

// For example, 0.5 becomes 16384, -1 becomes -32768, and +1 scales to 32768 and is clamped to
// 32767. A value read from a 16-bit sample converts back to exactly that sample.
int16_t AudioClip::ToPcm16(float sample) {
  if (!std::isfinite(sample)) return 0;
  // Scaled by 32768 to match the reading side (x / 32768); +1.0 lands one step short of full.
  const float scaled = std::nearbyint(std::clamp(sample, -1.f, 1.f) * 32768.f);
  return int16_t(std::clamp(scaled, -32768.f, 32767.f));
}

AudioClipPtr AudioClip::FromMemory(std::string name, const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  // The four-byte minimum covers both signature comparisons below.
  if (!p || size < 4) return Bad(name, "empty or truncated sound data");
  if (std::memcmp(p, "RIFF", 4) == 0) return FromWav(std::move(name), data, size);
  if (std::memcmp(p, "OggS", 4) == 0) return FromOgg(std::move(name), data, size);
  return Bad(name, "not a WAV or OGG file");
}

AudioClipPtr AudioClip::FromWav(std::string name, const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return Bad(name, "not a RIFF/WAVE file");
  int format = -1, channels = 0, bits = 0, blockAlign = 0;
  uint32_t rate = 0;
  const uint8_t* samples = nullptr;
  std::size_t dataBytes = 0;
  std::size_t at = 12;
  // Chunks are only recorded here and decoded after the loop, so the format chunk may come before
  // or after the data. If a kind repeats, the last one counts.
  while (at + 8 <= size) {
    const uint8_t* chunk = p + at;
    const uint32_t len = Le32(chunk + 4);
    // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap around.
    if (len > size - at - 8) return Bad(name, "chunk runs past the end of the file");
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (len < 16) return Bad(name, "format chunk too short");
      format = Le16(body);
      channels = Le16(body + 2);
      rate = Le32(body + 4);
      blockAlign = Le16(body + 12);
      bits = Le16(body + 14);
      // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its GUID.
      if (format == 0xFFFE) {
        if (len < 40) return Bad(name, "extensible format chunk too short");
        format = Le16(body + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      samples = body;
      dataBytes = len;
    }
    // RIFF pads odd-sized chunks to an even length: a 5-byte body advances by 8 + 5 + 1 = 14. If
    // the final pad byte is absent, at passes size and the loop just ends.
    at += 8 + std::size_t(len) + (len & 1u);
  }
  if (format < 0) return Bad(name, "no format chunk");
  if (!samples) return Bad(name, "no data chunk");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool flt = format == 3 && (bits == 32 || bits == 64);
  if (!pcm && !flt)
    return Bad(name, "unsupported sample format (PCM 8/16/24/32-bit and float only)");
  if (channels < 1 || channels > 2) return Bad(name, "only mono and stereo files are supported");
  if (rate < uint32_t(kMinRate) || rate > uint32_t(kMaxRate))
    return Bad(name, "sample rate out of range");
  const int bytesPer = bits / 8;
  // Stereo 24-bit needs 3 * 2 = 6 bytes per frame. This match also makes blockAlign non-zero for
  // the division below.
  if (blockAlign != bytesPer * channels)
    return Bad(name, "block alignment does not match channels and sample size");
  // Rounds down, so an incomplete last frame is dropped: 1000 bytes at 6 per frame give 166 frames
  // and leave 4 bytes unread. Decoding therefore stays inside the data chunk.
  const std::size_t frames = dataBytes / std::size_t(blockAlign);
  if (frames > kMaxFrames) return Bad(name, "too long");
  // 16-bit PCM is copied as integers and skips the float conversion, which would double its
  // memory.
  if (format == 1 && bits == 16) {
    std::vector<int16_t> pcm(frames * std::size_t(channels));
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(Le16(samples + 2 * i));
    return FromPcm16(std::move(name), std::move(pcm), channels, int(rate));
  }
  std::vector<float> out(frames * std::size_t(channels));
  const uint8_t* s = samples;
  for (float& v : out) {
    // Float formats are keyed by negative bit counts, because 32 bits can mean either integer or
    // float samples.
    switch (format == 3 ? -bits : bits) {
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
      // becomes about 0.992.
      case 8: v = (float(s[0]) - 128.f) / 128.f; break;
      case 16: v = float(int16_t(Le16(s))) / 32768.f; break;
      case 24: {
        // Sign-extend through the top byte of a 32-bit word.
        const int32_t x = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
        // The divisor is 2^23, so the lowest sample, bytes 00 00 80, gives exactly -1.
        v = float(x) / 8388608.f;
        break;
      }
      case 32: v = float(double(int32_t(Le32(s))) / 2147483648.0); break;
      case -32: {
        // Copying the bits with memcpy reinterprets them as a float without breaking the aliasing
        // rules.
        uint32_t u = Le32(s);
        float f;
        std::memcpy(&f, &u, 4);
        v = f;
        break;
      }
      case -64: {
        uint64_t u = uint64_t(Le32(s)) | (uint64_t(Le32(s + 4)) << 32);
        double d;
        std::memcpy(&d, &u, 8);
        v = float(d);
        break;
      }
    }
    s += bytesPer;
  }
  // Float files may hold NaN or values beyond full scale; FromSamples replaces or clamps them.
  return FromSamples(std::move(name), std::move(out), channels, int(rate));
}

AudioClipPtr AudioClip::FromOgg(std::string name, const void* data, std::size_t size) {
  // The decoder takes the length as an int, hence the upper limit.
  if (!data || size < 4 || size > std::size_t(INT32_MAX))
    return Bad(name, "empty or oversized OGG data");
  int err = 0;
  // The decoder reads from data in place, so that buffer must stay alive until the close. Each
  // return after a successful open has to close v first.
  stb_vorbis* v = stb_vorbis_open_memory(static_cast<const unsigned char*>(data), int(size), &err, nullptr);
  if (!v) return Bad(name, "not a readable OGG Vorbis stream");
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const int channels = info.channels;
  const int rate = int(info.sample_rate);
  if (channels < 1 || channels > 2 || rate < kMinRate || rate > kMaxRate) {
    stb_vorbis_close(v);
    return Bad(name, channels < 1 || channels > 2 ? "only mono and stereo files are supported"
                                                  : "sample rate out of range");
  }
  std::vector<float> out;
  const unsigned length = stb_vorbis_stream_length_in_samples(v);
  // Checked before reserve, so a huge declared length cannot trigger a huge allocation.
  if (length > kMaxFrames) {
    stb_vorbis_close(v);
    return Bad(name, "too long");
  }
  out.reserve(std::size_t(length) * std::size_t(channels));
  float buf[4096];
  for (;;) {
    // The 4096 counts floats, while n counts frames: a stereo call yields at most 2048 frames, or
    // 4096 values to append.
    const int n = stb_vorbis_get_samples_float_interleaved(v, channels, buf, 4096);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + std::size_t(n) * std::size_t(channels));
    // The header's length can lie; the frame limit holds regardless.
    if (out.size() / std::size_t(channels) > kMaxFrames) {
      stb_vorbis_close(v);
      return Bad(name, "too long");
    }
  }
  stb_vorbis_close(v);
  // Unlike a WAV with an empty data chunk, which makes an empty clip, a stream without samples is
  // an error.
  if (out.empty()) return Bad(name, "OGG stream holds no samples");
  return FromSamples(std::move(name), std::move(out), channels, rate);
}

AudioClipPtr AudioClip::Load(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string name = fs::path(path).stem().string();
  // On failure file_size returns the largest possible value, so ec must be tested before the size
  // is used.
  const auto bytes = fs::file_size(path, ec);
  if (ec) {
    Log::Error("AudioClip: cannot read '", path, "'");
    return nullptr;
  }
  if (bytes > kMaxFileBytes) {
    Log::Error("AudioClip: '", path, "' is too large");
    return nullptr;
  }
  std::vector<char> data(bytes);
  std::ifstream in(path, std::ios::binary);
  // A file that shrank after its size was taken fails this read and is refused rather than decoded
  // in part. A zero-byte file gets through and is rejected by FromMemory.
  if (!in || !in.read(data.data(), std::streamsize(bytes))) {
    Log::Error("AudioClip: cannot read '", path, "'");
    return nullptr;
  }
  return FromMemory(name, data.data(), data.size());
}

}  // namespace velmora
