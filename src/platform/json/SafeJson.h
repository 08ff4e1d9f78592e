#pragma once
// The one way to read JSON that comes from outside the program (settings, data assets, layouts,
// level data, server documents): size-limited, depth-capped before anything is built, and read
// field by field with types and ranges checked. Every rejection names the file and the key.
//
//   std::string error;
//   auto doc = ReadJsonFileSafe(path, 1 << 20, &error);   // or ParseJsonSafe(text, &error)
//   if (!doc) { Log::Error("City: ", error); return; }
//   JsonFieldReader f(*doc, path);
//   f.Int("lanes", lanes, 1, 8);                              // logs "<path>: key 'lanes' ..."
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora {

/// Deeper nesting than this is refused: nothing the game reads needs more, and a document
/// nested hundreds of thousands of levels deep would overflow the stack of a recursive copy.
inline constexpr int kMaxJsonDepth = 64;
/// Strings longer than this are refused by JsonFieldReader::String unless the caller says otherwise.
inline constexpr size_t kMaxJsonStringBytes = 64u << 10;

/// Parses outside text: nothing (and the reason in error) when it is not valid JSON or nests
/// deeper than maxDepth. Never throws.
std::optional<nlohmann::json> ParseJsonSafe(std::string_view text, std::string* error = nullptr,
                                        int maxDepth = kMaxJsonDepth);

/// Reads a regular file of at most maxBytes and parses it with ParseJsonSafe. A missing file, a
/// folder, a FIFO or a device is refused without blocking. The error names the file.
std::optional<nlohmann::json> ReadJsonFileSafe(const std::string& file, size_t maxBytes,
                                           std::string* error = nullptr, int maxDepth = kMaxJsonDepth);

/// The deepest nesting of arrays and objects in text, counted without parsing (strings and
/// escapes are skipped). Stops counting once past limit.
int JsonNestingDepth(std::string_view text, int limit = INT_MAX);

/// Value checks shared by the readers below: the JSON value as an integer in [lo, hi]
/// (integral numbers only: 12.75 and true are refused), or as a finite number in [lo, hi].
bool JsonAsInteger(const nlohmann::json& v, int64_t lo, int64_t hi, int64_t& out);
bool JsonAsNumber(const nlohmann::json& v, double lo, double hi, double& out);

/// Typed, ranged reads of the fields of one JSON object. A missing key leaves the target
/// unchanged and is not an error; a key of the wrong type or out of range also leaves it
/// unchanged, logs "<source>: key '<key>' ..." as an error and counts as rejected.
class JsonFieldReader {
 public:
  JsonFieldReader(const nlohmann::json& object, std::string source);

  bool Int(std::string_view key, int& out, int lo = INT_MIN, int hi = INT_MAX);
  bool Float(std::string_view key, float& out, float lo, float hi);
  bool Double(std::string_view key, double& out, double lo, double hi);
  bool Bool(std::string_view key, bool& out);
  bool String(std::string_view key, std::string& out, size_t maxBytes = kMaxJsonStringBytes);
  /// The raw value of a key that must be of the given type (object, array...), or nullptr.
  const nlohmann::json* Child(std::string_view key, nlohmann::json::value_t type);

  /// Logs every key of the object that is not in known, as an error; returns how many.
  int RejectUnknownKeys(std::initializer_list<std::string_view> known);

  bool isObject() const { return object_.is_object(); }
  int rejected() const { return rejected_; }
  const std::string& source() const { return source_; }

 private:
  const nlohmann::json* Find(std::string_view key) const;
  void Reject(std::string_view key, const std::string& why);
  const nlohmann::json& object_;
  std::string source_;
  int rejected_ = 0;
};

/// Checks a record's JSON against the JSON of a default record (its shape): unknown keys, types,
/// whole numbers for integer fields, int and float ranges, string lengths, recursively through
/// objects and arrays (array elements against the default's first element when it has one;
/// numbers in an array whose default is empty must at least fit an int, and
/// JsonRoundTripMismatches catches what the conversion then changes).
/// Each problem is logged as "<source>: key '<path>' ..."; unknown keys count in unknownKeys, the
/// rest in badValues. Run it before converting, so no conversion sees an out-of-range number.
struct JsonShapeReport {
  int unknownKeys = 0;
  int badValues = 0;
  /// The top-level keys that hold a bad value somewhere inside (each once, in order).
  std::vector<std::string> badKeys;
};
JsonShapeReport CheckJsonShape(const nlohmann::json& value, const nlohmann::json& shape,
                               const std::string& source);

/// After a record was converted from input: the top-level keys of input whose value converting
/// the record back does not give (numbers within float precision), so something was truncated
/// or coerced on the way (2.5 read into an int, true into a number). Each is logged.
std::vector<std::string> JsonRoundTripMismatches(const nlohmann::json& input,
                                                 const nlohmann::json& back,
                                                 const std::string& source);

}  // namespace velmora
