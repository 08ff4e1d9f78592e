#pragma once
// The profile file's byte encoding: a 16-byte header (magic "VLMP", format version, payload
// length, CRC-32 of the payload), then every field of Prefs in stored order, little-endian,
// arrays with their lengths. A file that fails any check is refused, never half-read. The writer
// and the reader agree: both go through Sanitize, so whatever is written reads back.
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

/// Writes the record as Sanitize would leave it (the record itself is not changed).
void Serialize(const Prefs& prefs, std::vector<uint8_t>& out);
std::vector<uint8_t> Serialize(const Prefs& prefs);
/// Reads one record; false with a reason when the bytes are not a whole, intact profile. Values
/// out of their range are repaired (see Sanitize) and listed in repaired.
bool Deserialize(const uint8_t* data, size_t size, Prefs& out, std::string& error,
                 std::vector<std::string>* repaired = nullptr);

/// Brings every field into what the format holds and the game expects: enumerations in range,
/// a real date (years 1 to 9999), volumes 0 to 1, a finite spawn pose, no array or string longer
/// than kMaxArrayLength. Returns one line per change, for the log.
std::vector<std::string> Sanitize(Prefs& prefs);
bool NeedsRepair(const Prefs& prefs);
bool IsValidTimeStamp(const DateTime& t);
uint32_t Crc32(const uint8_t* data, size_t size);

}  // namespace velmora::profile
