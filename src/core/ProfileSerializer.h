#pragma once
// The profile file's byte encoding: a 16-byte header (magic "VLMP", format version, payload
// length, CRC-32 of the payload), then every field of Prefs in stored order, little-endian,
// arrays with their lengths. A file that fails any check is refused, never half-read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Prefs.h"

namespace velmora::profile {

inline constexpr uint32_t kMagic = 0x504D4C56;  // "VLMP" in file order
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr size_t kHeaderBytes = 16;
/// Guards allocations against a damaged length field.
inline constexpr uint32_t kMaxArrayLength = 1u << 20;
inline constexpr size_t kMaxFileBytes = 64u << 20;

void Serialize(const Prefs& prefs, std::vector<uint8_t>& out);
std::vector<uint8_t> Serialize(const Prefs& prefs);
/// Reads one record; false with a reason when the bytes are not a whole, intact profile.
bool Deserialize(const uint8_t* data, size_t size, Prefs& out, std::string& error);
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace velmora::profile
