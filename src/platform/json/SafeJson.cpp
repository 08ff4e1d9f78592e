/*
 * Reads and checks JSON from outside in stages. Text passes a depth scan before the parser runs,
 * and a file first passes type and size checks on its open descriptor. The parsed document is then
 * read one key at a time by JsonFieldReader, or compared as a whole with a default record by
 * CheckJsonShape and, after conversion, with the converted-back record by JsonRoundTripMismatches.
 * Parse failures come back as an empty optional with a reason; field and shape problems go to the
 * log and are counted or listed.
 */
#include "platform/json/SafeJson.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <sstream>

#include "platform/object/Log.h"

namespace velmora {

// One pass with a counter instead of recursion, so deeply nested text costs no stack. Brackets
// inside strings do not count: [[1],"]"] gives 2. Stray closing brackets are ignored here, since
// the parser rejects them later. Past the limit it returns at once with a value above limit, not
// the true depth.
int JsonNestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<nlohmann::json> ParseJsonSafe(std::string_view text, std::string* error, int maxDepth) {
  if (JsonNestingDepth(text, maxDepth) > maxDepth) {
    if (error) *error = "nested deeper than " + std::to_string(maxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = std::string("not valid JSON (") + e.what() + ")";
    return std::nullopt;
  }
}

std::optional<nlohmann::json> ReadJsonFileSafe(const std::string& file, size_t maxBytes,
                                           std::string* error, int maxDepth) {
  auto fail = [&](const std::string& why) {
    if (error) *error = file + ": " + why;
    return std::nullopt;
  };
  // Non-blocking, so a FIFO put where a file belongs cannot stall the caller in open().
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno == ENOENT ? "missing" : std::string("cannot open: ") + std::strerror(errno));
  struct stat st {};
  // Checks the descriptor already open, not the path, so the file examined is the one read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  if (uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    return fail("too large (" + std::to_string(st.st_size) + " bytes, at most " +
                std::to_string(maxBytes) + ")");
  }
  std::string text(size_t(st.st_size), '\0');
  size_t got = 0;
  // read() may return less than asked, so it repeats until the size from fstat is reached. A file
  // that shrank meanwhile ends the loop with n == 0, and the resize below drops the unfilled tail
  // of zero bytes.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  text.resize(got);
  std::string why;
  auto doc = ParseJsonSafe(text, &why, maxDepth);
  if (!doc) return fail(why);
  return doc;
}

bool JsonAsInteger(const nlohmann::json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    // hi < 0 is tested first, because uint64_t(-1) is the largest value and would let everything
    // through. Once u is at most hi it fits an int64_t, so the casts after that are exact.
    if (hi < 0 || u > uint64_t(hi) || int64_t(u) < lo) return false;
    out = int64_t(u);
    return true;
  }
  // After the unsigned case: is_number_integer() holds for both.
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if (i < lo || i > hi) return false;
    out = i;
    return true;
  }
  if (v.is_number_float()) {
    // 3.0 is a whole number written with a point; 12.75 is not.
    const double d = v.get<double>();
    // double(INT64_MAX) rounds up to 2^63, so with the widest range d > double(hi) would let 2^63
    // pass, and converting that to int64_t is undefined. The explicit bounds stop it.
    if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi) ||
        d >= 0x1p63 || d < -0x1p63)
      return false;
    out = int64_t(d);
    return true;
  }
  return false;
}

bool JsonAsNumber(const nlohmann::json& v, double lo, double hi, double& out) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi) return false;
  out = d;
  return true;
}

namespace {

std::string Describe(const nlohmann::json& v) {
  std::string s = v.dump();
  // 37 characters plus three dots keep the quoted value at 40, so a huge value cannot flood the
  // log.
  if (s.size() > 40) s = s.substr(0, 37) + "...";
  return s;
}

}  // namespace

// Keeps a reference to object, not a copy: the document must outlive the reader, so a temporary
// must not be passed.
JsonFieldReader::JsonFieldReader(const nlohmann::json& object, std::string source)
    : object_(object), source_(std::move(source)) {}

const nlohmann::json* JsonFieldReader::Find(std::string_view key) const {
  // On a value that is not an object every key looks missing, so the typed reads return false
  // without logging; isObject() tells the two cases apart.
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

void JsonFieldReader::Reject(std::string_view key, const std::string& why) {
  ++rejected_;
  Log::Error(source_, ": key '", key, "' ", why, "; kept the default");
}

bool JsonFieldReader::Int(std::string_view key, int& out, int lo, int hi) {
  const nlohmann::json* v = Find(key);
  if (!v) return false;
  int64_t i = 0;
  if (!JsonAsInteger(*v, lo, hi, i)) {
    Reject(key, "holds " + Describe(*v) + ", not a whole number from " + std::to_string(lo) +
                    " to " + std::to_string(hi));
    return false;
  }
  out = int(i);
  return true;
}

bool JsonFieldReader::Double(std::string_view key, double& out, double lo, double hi) {
  const nlohmann::json* v = Find(key);
  if (!v) return false;
  double d = 0;
  if (!JsonAsNumber(*v, lo, hi, d)) {
    std::ostringstream range;
    range << lo << " to " << hi;
    Reject(key, "holds " + Describe(*v) + ", not a number from " + range.str());
    return false;
  }
  out = d;
  return true;
}

bool JsonFieldReader::Float(std::string_view key, float& out, float lo, float hi) {
  double d = out;
  // The range is checked on the double, before narrowing, so out changes only once a value within
  // lo and hi was found.
  if (!Double(key, d, lo, hi)) return false;
  out = float(d);
  return true;
}

bool JsonFieldReader::Bool(std::string_view key, bool& out) {
  const nlohmann::json* v = Find(key);
  if (!v) return false;
  if (!v->is_boolean()) {
    Reject(key, "holds " + Describe(*v) + ", not true or false");
    return false;
  }
  out = v->get<bool>();
  return true;
}

bool JsonFieldReader::String(std::string_view key, std::string& out, size_t maxBytes) {
  const nlohmann::json* v = Find(key);
  if (!v) return false;
  if (!v->is_string()) {
    Reject(key, "holds " + Describe(*v) + ", not a string");
    return false;
  }
  const auto& s = v->get_ref<const std::string&>();
  if (s.size() > maxBytes) {
    Reject(key, "is " + std::to_string(s.size()) + " bytes long, more than " +
                    std::to_string(maxBytes));
    return false;
  }
  out = s;
  return true;
}

const nlohmann::json* JsonFieldReader::Child(std::string_view key, nlohmann::json::value_t type) {
  const nlohmann::json* v = Find(key);
  if (!v) return nullptr;
  // Types are compared exactly. The parser stores 5 as number_unsigned and -5 as number_integer,
  // so this suits objects and arrays better than numbers. The returned pointer refers into the
  // document.
  if (v->type() != type) {
    Reject(key, std::string("holds ") + v->type_name() + ", not " +
                    nlohmann::json(type).type_name());
    return nullptr;
  }
  return v;
}

// The count is only returned; rejected() does not include it.
int JsonFieldReader::RejectUnknownKeys(std::initializer_list<std::string_view> known) {
  if (!object_.is_object()) return 0;
  int unknown = 0;
  for (const auto& [key, value] : object_.items()) {
    bool found = false;
    for (std::string_view k : known) found = found || k == key;
    if (!found) {
      ++unknown;
      Log::Error(source_, ": unknown key '", key, "'");
    }
  }
  return unknown;
}

namespace {

// The top-level key a path starts with ("stops" of "stops[1]", "when" of "when.year").
std::string TopKey(const std::string& path) {
  return path.substr(0, path.find_first_of(".["));
}

void Bad(JsonShapeReport& report, const std::string& path) {
  ++report.badValues;
  const std::string top = TopKey(path);
  // badValues counts every problem, while badKeys names a top-level key once: bad values at
  // stops[0] and stops[2] give a count of 2 and a single "stops".
  if (std::find(report.badKeys.begin(), report.badKeys.end(), top) == report.badKeys.end())
    report.badKeys.push_back(top);
}

// The type of shape picks the test for v. Objects and arrays recurse with a longer path, such as
// stops[1].name, and never deeper than shape itself goes. A problem does not stop the walk, so one
// run can report several.
void Check(const nlohmann::json& v, const nlohmann::json& shape, const std::string& source,
           const std::string& path, JsonShapeReport& report) {
  auto bad = [&](const std::string& why) {
    Bad(report, path);
    Log::Error(source, ": key '", path, "' ", why);
  };
  using T = nlohmann::json::value_t;
  int64_t i = 0;
  double d = 0;
  switch (shape.type()) {
    case T::null:
    case T::discarded:
    case T::binary:
      return;  // the record does not say; its own conversion decides
    case T::boolean:
      if (!v.is_boolean()) bad("holds " + Describe(v) + ", not true or false");
      return;
    case T::number_integer:
      if (!JsonAsInteger(v, INT32_MIN, INT32_MAX, i))
        bad("holds " + Describe(v) + ", not a whole number in the range of an int");
      return;
    case T::number_unsigned:
      if (!JsonAsInteger(v, 0, UINT32_MAX, i))
        bad("holds " + Describe(v) + ", not a whole number from 0 to " + std::to_string(UINT32_MAX));
      return;
    case T::number_float:
      if (!JsonAsNumber(v, -FLT_MAX, FLT_MAX, d))
        bad("holds " + Describe(v) + ", not a finite number in the range of a float");
      return;
    case T::string:
      if (!v.is_string()) bad("holds " + Describe(v) + ", not a string");
      else if (v.get_ref<const std::string&>().size() > kMaxJsonStringBytes)
        bad("is longer than " + std::to_string(kMaxJsonStringBytes) + " bytes");
      return;
    case T::array:
      if (!v.is_array()) {
        bad(std::string("holds ") + v.type_name() + ", not an array");
        return;
      }
      for (size_t k = 0; k < v.size(); ++k) {
        const std::string item = path + "[" + std::to_string(k) + "]";
        if (!shape.empty()) {
          Check(v[k], shape[0], source, item, report);
        } else if (v[k].is_number() && !JsonAsNumber(v[k], INT32_MIN, INT32_MAX, d)) {
          // The element type is unknown: a number an int cannot hold may not be converted.
          Bad(report, item);
          Log::Error(source, ": key '", item, "' holds ", Describe(v[k]), ", out of range");
        }
      }
      return;
    case T::object:
      if (!v.is_object()) {
        bad(std::string("holds ") + v.type_name() + ", not an object");
        return;
      }
      // Walks the keys of v, not of shape, so a field left out of v is not a problem.
      for (const auto& [key, item] : v.items()) {
        const std::string child = path.empty() ? key : path + "." + key;
        auto it = shape.find(key);
        if (it == shape.end()) {
          ++report.unknownKeys;
          Log::Error(source, ": unknown key '", child, "'");
          continue;
        }
        Check(item, *it, source, child, report);
      }
      return;
  }
}

// The first path where back differs from input; empty when they agree.
std::string FirstDifference(const nlohmann::json& input, const nlohmann::json& back,
                            const std::string& path) {
  // Numbers are compared before types, since 3 and 3.0 have different JSON types. The tolerance is
  // absolute up to 1 and relative above: 0.1 that passed through a float is off by about 1.5e-9
  // and agrees, while 2.5 read as 2 is off by 0.5 against an allowed 2.5e-6.
  if (input.is_number() && back.is_number()) {
    const double a = input.get<double>(), b = back.get<double>();
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a)) ? "" : path;
  }
  if (input.type() != back.type()) return path.empty() ? "(the record)" : path;
  if (input.is_object()) {
    for (const auto& [key, item] : input.items()) {
      auto it = back.find(key);
      if (it == back.end()) continue;  // an unknown key, reported by the shape check
      const std::string d = FirstDifference(item, *it, path.empty() ? key : path + "." + key);
      if (!d.empty()) return d;
    }
    return "";
  }
  if (input.is_array()) {
    if (input.size() != back.size()) return path;
    for (size_t k = 0; k < input.size(); ++k) {
      const std::string d = FirstDifference(input[k], back[k], path + "[" + std::to_string(k) + "]");
      if (!d.empty()) return d;
    }
    return "";
  }
  return input == back ? "" : path;
}

}  // namespace

std::vector<std::string> JsonRoundTripMismatches(const nlohmann::json& input,
                                                 const nlohmann::json& back,
                                                 const std::string& source) {
  std::vector<std::string> keys;
  if (!input.is_object() || !back.is_object()) {
    if (!FirstDifference(input, back, "").empty()) {
      Log::Error(source, ": the record did not keep its value when read");
      // The empty key means the record as a whole.
      keys.push_back("");
    }
    return keys;
  }
  // Each key is compared separately, and only the first difference under it is logged, with its
  // full path; the returned list holds just the top-level key.
  for (const auto& [key, item] : input.items()) {
    auto it = back.find(key);
    if (it == back.end()) continue;  // an unknown key, reported by the shape check
    const std::string d = FirstDifference(item, *it, key);
    if (d.empty()) continue;
    Log::Error(source, ": key '", d, "' did not keep its value when read");
    keys.push_back(key);
  }
  return keys;
}

JsonShapeReport CheckJsonShape(const nlohmann::json& value, const nlohmann::json& shape,
                       const std::string& source) {
  JsonShapeReport report;
  // Handled before Check, so the message needs no key path and badKeys stays empty; a caller must
  // look at badValues to notice this case.
  if (shape.is_object() && !value.is_object()) {
    ++report.badValues;
    Log::Error(source, ": holds ", value.type_name(), ", not an object");
    return report;
  }
  Check(value, shape, source, "", report);
  return report;
}

}  // namespace velmora
