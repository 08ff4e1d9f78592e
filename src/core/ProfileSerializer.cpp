/*
 * Turns a profile into a checksummed binary record and back. Serialize leaves room for the header,
 * lets WritePayload append the fields and fills the header in last; Deserialize checks the header,
 * runs ReadPayload over the rest and hands out the result only when everything passed. The payload
 * has no field names or tags, so WritePayload and ReadPayload must keep the same order and widths.
 * Sanitize runs on both ways, so out-of-range values are neither stored nor handed to the game.
 */
#include "core/ProfileSerializer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>
#include <sstream>

namespace velmora::profile {

namespace {

// Little-endian 32-bit words, for the header and the fields alike.
void PutU32(uint8_t* at, uint32_t v) {
  // The lowest byte goes first whatever the processor's own order: 0x01020304 is stored as 04 03
  // 02 01.
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Appends fields to the caller's vector. It holds only a reference, so the vector must outlive it.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}
  void U32(uint32_t v) {
    out_.resize(out_.size() + 4);
    PutU32(out_.data() + out_.size() - 4, v);
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  // Stores the float's exact bits, so a value comes back without rounding.
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void Bool(bool v) { out_.push_back(v ? 1 : 0); }
  // Never more than the reader accepts (Sanitize says so in the log beforehand).
  void Str(const std::string& s) {
    // The capped count is both written and used for the copy, so the length prefix always matches
    // the bytes that follow.
    const uint32_t n = Capped(s.size());
    U32(n);
    out_.insert(out_.end(), s.begin(), s.begin() + n);
  }
  void Bools(const std::vector<bool>& v) {
    const uint32_t n = Capped(v.size());
    U32(n);
    for (uint32_t i = 0; i < n; ++i) Bool(v[i]);
  }
  void Ints(const std::vector<int>& v) {
    const uint32_t n = Capped(v.size());
    U32(n);
    for (uint32_t i = 0; i < n; ++i) I32(v[i]);
  }
  // Uses the same limit that Reader::Length enforces; the two must change together or a written
  // record could be refused on reading.
  static uint32_t Capped(size_t n) { return uint32_t(std::min<size_t>(n, kMaxArrayLength)); }

 private:
  std::vector<uint8_t>& out_;
};

// Walks a byte range it does not own. A failure sticks: the first reason is kept and later reads
// yield zero, false or empty values, so ReadPayload can run through its fields without testing
// each one, and its caller checks ok() at the end.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return p_ == end_; }
  const std::string& error() const { return error_; }

  uint32_t U32() {
    if (!Need(4)) return 0;
    const uint32_t v = GetU32(p_);
    p_ += 4;
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  bool Bool() {
    if (!Need(1)) return false;
    const uint8_t b = *p_++;
    // A flag is written as 0 or 1 only, so a byte such as 2 fails the whole record instead of
    // passing for true.
    if (b > 1) Fail("a flag holds " + std::to_string(b));
    return b == 1;
  }
  uint32_t Length() {
    const uint32_t n = U32();
    if (n > kMaxArrayLength) Fail("an array length of " + std::to_string(n));
    // Gives 0 after a failure, so callers do not reserve or loop on a length that was refused.
    return ok_ ? n : 0;
  }
  std::string Str() {
    const uint32_t n = Length();
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  std::vector<bool> Bools() {
    const uint32_t n = Length();
    std::vector<bool> v;
    if (!Need(n)) return v;
    v.reserve(n);
    for (uint32_t i = 0; i < n && ok_; ++i) v.push_back(Bool());
    return v;
  }
  std::vector<int> Ints() {
    const uint32_t n = Length();
    std::vector<int> v;
    // Tested before the reserve, so a false length cannot claim memory for entries the record does
    // not hold. A length of 10 needs 40 bytes left.
    if (!Need(size_t(n) * 4)) return v;
    v.reserve(n);
    for (uint32_t i = 0; i < n; ++i) v.push_back(I32());
    return v;
  }
  void Fail(std::string why) {
    // Later failures are mostly results of the first, so its reason is the one reported.
    if (ok_) error_ = std::move(why);
    ok_ = false;
  }

 private:
  bool Need(size_t n) {
    if (!ok_) return false;
    // Compares against the bytes left instead of moving the pointer first, which could run past
    // the end of the buffer.
    if (size_t(end_ - p_) < n) {
      Fail("the record ends early");
      return false;
    }
    return true;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
  std::string error_;
};

void WriteTime(Writer& w, const DateTime& t) {
  for (int v : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, t.dayOfWeek})
    w.I32(v);
}

// A time stamp is checked by Sanitize, which both the writer and the reader go through.
DateTime ReadTime(Reader& r) {
  DateTime t;
  t.year = r.I32();
  t.month = r.I32();
  t.day = r.I32();
  t.hour = r.I32();
  t.minute = r.I32();
  t.second = r.I32();
  t.millisecond = r.I32();
  t.dayOfWeek = r.I32();
  return t;
}

// Copies the profile only when something needs repair; the caller's record stays as it is either
// way. A field added, removed or moved here needs the same change in ReadPayload and makes older
// files unreadable under the same format version.
void WritePayload(Writer& w, const Prefs& prefs) {
  Prefs clean;
  const Prefs* src = &prefs;
  if (NeedsRepair(prefs)) {
    clean = prefs;
    Sanitize(clean);
    src = &clean;
  }
  const Prefs& p = *src;
  w.F32(p.gameAudio);
  w.F32(p.gameMusic);
  w.Bool(p.gameVibration);
  for (int v : {p.cash, p.experience, p.playerLevel, p.highScore, p.difficulty, p.lastPlayedScene,
                p.lastPlayedBGAudio, p.analytic_RidesIndex, p.analytic_RidesStarted,
                p.analytic_RidesCompleted, p.analytic_RidesFailed, p.analytic_SideMissionStarted,
                p.analytic_SideMissionComplete, p.analytic_SideMissionFailed,
                p.analytic_PeopleInjured, p.dailyRewardDay})
    w.I32(v);
  w.I32(int(p.lastSelectedPlayerObjType));
  w.I32(int(p.lastSelectedMode));
  w.I32(p.lastSelectedLevel);
  w.I32(p.lastSelectedPlayerObjVal);
  w.Bool(p.socialLoggedIn);
  w.Bool(p.firstRun);
  w.Bool(p.tutorialShowed);
  w.Bool(p.appRated);
  for (float v :
       {p.vehicleSpawnPointPositionX, p.vehicleSpawnPointPositionY, p.vehicleSpawnPointPositionZ,
        p.vehicleSpawnPointRotationX, p.vehicleSpawnPointRotationY, p.vehicleSpawnPointRotationZ})
    w.F32(v);
  const uint32_t modes = Writer::Capped(p.gameMode.size());
  w.U32(modes);
  // Writes as many modes as the count just stored, even if the vector is longer than the limit.
  for (const GameMode& m : std::span(p.gameMode).first(modes)) {
    w.Str(m.name);
    w.Bools(m.levelUnlocked);
    w.Ints(m.levelStars);
  }
  w.Bools(p.playerObjectBought);
  w.Bools(p.sideMissionCompleted);
  WriteTime(w, p.lastDailyRewardTime);
}

// Mirrors WritePayload field by field. After a failure p is only partly filled, so the caller must
// look at ok() before using it.
void ReadPayload(Reader& r, Prefs& p) {
  p.gameAudio = r.F32();
  p.gameMusic = r.F32();
  p.gameVibration = r.Bool();
  for (int* v : {&p.cash, &p.experience, &p.playerLevel, &p.highScore, &p.difficulty,
                 &p.lastPlayedScene, &p.lastPlayedBGAudio, &p.analytic_RidesIndex,
                 &p.analytic_RidesStarted, &p.analytic_RidesCompleted, &p.analytic_RidesFailed,
                 &p.analytic_SideMissionStarted, &p.analytic_SideMissionComplete,
                 &p.analytic_SideMissionFailed, &p.analytic_PeopleInjured, &p.dailyRewardDay})
    *v = r.I32();
  // Both enumerations have int as their underlying type, so the cast can hold an unknown number
  // until Sanitize replaces it.
  p.lastSelectedPlayerObjType = PlayerType(r.I32());
  p.lastSelectedMode = Mode(r.I32());
  p.lastSelectedLevel = r.I32();
  p.lastSelectedPlayerObjVal = r.I32();
  p.socialLoggedIn = r.Bool();
  p.firstRun = r.Bool();
  p.tutorialShowed = r.Bool();
  p.appRated = r.Bool();
  for (float* v : {&p.vehicleSpawnPointPositionX, &p.vehicleSpawnPointPositionY,
                   &p.vehicleSpawnPointPositionZ, &p.vehicleSpawnPointRotationX,
                   &p.vehicleSpawnPointRotationY, &p.vehicleSpawnPointRotationZ})
    *v = r.F32();
  const uint32_t modes = r.Length();
  p.gameMode.clear();
  // Testing ok() ends the loop at the first failure; otherwise a cut-off record would add an empty
  // mode for each remaining count.
  for (uint32_t i = 0; i < modes && r.ok(); ++i) {
    GameMode m;
    m.name = r.Str();
    m.levelUnlocked = r.Bools();
    m.levelStars = r.Ints();
    p.gameMode.push_back(std::move(m));
  }
  p.playerObjectBought = r.Bools();
  p.sideMissionCompleted = r.Bools();
  p.lastDailyRewardTime = ReadTime(r);
}

template <class T>
std::string Shown(const T& v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

// Looks at each field on its own, without month lengths: day 31 passes in every month. Second 60
// passes as well, hour 24 does not.
bool IsValidTimeStamp(const DateTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= 31 && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 61 && t.millisecond >= 0 && t.millisecond < 1000 &&
         t.dayOfWeek >= 0 && t.dayOfWeek < 7;
}

// Sanitize returns at once when this is false, so each condition repaired there must be tested
// here too.
bool NeedsRepair(const Prefs& p) {
  auto tooLong = [](size_t n) { return n > kMaxArrayLength; };
  // The volume tests are negated range checks because NaN fails every comparison: written as
  // "below 0 or above 1" they would let it through.
  bool off = int(p.lastSelectedPlayerObjType) < 0 || int(p.lastSelectedPlayerObjType) > 1 ||
             int(p.lastSelectedMode) < 0 || int(p.lastSelectedMode) > 1 ||
             !IsValidTimeStamp(p.lastDailyRewardTime) || tooLong(p.gameMode.size()) ||
             tooLong(p.playerObjectBought.size()) || tooLong(p.sideMissionCompleted.size()) ||
             !(p.gameAudio >= 0.f && p.gameAudio <= 1.f) ||
             !(p.gameMusic >= 0.f && p.gameMusic <= 1.f);
  for (float v : {p.vehicleSpawnPointPositionX, p.vehicleSpawnPointPositionY,
                  p.vehicleSpawnPointPositionZ, p.vehicleSpawnPointRotationX,
                  p.vehicleSpawnPointRotationY, p.vehicleSpawnPointRotationZ})
    off = off || !std::isfinite(v);
  for (const GameMode& m : p.gameMode)
    off = off || tooLong(m.name.size()) || tooLong(m.levelUnlocked.size()) ||
          tooLong(m.levelStars.size());
  return off;
}

// Repairs the record in place and returns one note for each change, with the old value in it. An
// empty result means nothing was touched.
std::vector<std::string> Sanitize(Prefs& p) {
  std::vector<std::string> notes;
  if (!NeedsRepair(p)) return notes;
  if (int t = int(p.lastSelectedPlayerObjType); t < 0 || t > 1) {
    notes.push_back("lastSelectedPlayerObjType held " + std::to_string(t) + "; set to Character");
    p.lastSelectedPlayerObjType = PlayerType::Character;
  }
  if (int m = int(p.lastSelectedMode); m < 0 || m > 1) {
    notes.push_back("lastSelectedMode held " + std::to_string(m) + "; set to CITY_ROAM");
    p.lastSelectedMode = Mode::CITY_ROAM;
  }
  if (!IsValidTimeStamp(p.lastDailyRewardTime)) {
    // A reference into the record, so the note has to be built before the stamp is overwritten.
    const DateTime& t = p.lastDailyRewardTime;
    notes.push_back("lastDailyRewardTime held year " + std::to_string(t.year) + " month " +
                    std::to_string(t.month) + " day " + std::to_string(t.day) +
                    ", not a date; set to the minimum time stamp");
    p.lastDailyRewardTime = Prefs::MinTimeStamp();
  }
  for (auto [v, name] : {std::pair{&p.gameAudio, "gameAudio"}, std::pair{&p.gameMusic, "gameMusic"}}) {
    if (*v >= 0.f && *v <= 1.f) continue;
    // 1.7 becomes 1 and -0.2 becomes 0. NaN has no nearest bound, so it gets 0.5, the same value a
    // new Prefs starts with.
    const float fixed = std::isnan(*v) ? 0.5f : std::clamp(*v, 0.f, 1.f);
    notes.push_back(std::string(name) + " held " + Shown(*v) + "; set to " + Shown(fixed));
    *v = fixed;
  }
  for (float* v : {&p.vehicleSpawnPointPositionX, &p.vehicleSpawnPointPositionY,
                   &p.vehicleSpawnPointPositionZ, &p.vehicleSpawnPointRotationX,
                   &p.vehicleSpawnPointRotationY, &p.vehicleSpawnPointRotationZ}) {
    if (std::isfinite(*v)) continue;
    notes.push_back("a vehicle spawn value held " + Shown(*v) + "; set to 0");
    *v = 0.f;
  }
  // Generic, because it serves a string as well as vectors of modes, flags and numbers. It drops
  // entries from the end, so the indices of those kept do not change.
  auto cap = [&](auto& container, const std::string& name) {
    if (container.size() <= kMaxArrayLength) return;
    notes.push_back(name + " held " + std::to_string(container.size()) + " entries; kept the first " +
                    std::to_string(kMaxArrayLength));
    container.resize(kMaxArrayLength);
  };
  // Cut first, so the loop below spends no work or notes on modes that are dropped.
  cap(p.gameMode, "gameMode");
  for (size_t i = 0; i < p.gameMode.size(); ++i) {
    const std::string at = "gameMode[" + std::to_string(i) + "].";
    cap(p.gameMode[i].name, at + "name");
    cap(p.gameMode[i].levelUnlocked, at + "levelUnlocked");
    cap(p.gameMode[i].levelStars, at + "levelStars");
  }
  cap(p.playerObjectBought, "playerObjectBought");
  cap(p.sideMissionCompleted, "sideMissionCompleted");
  return notes;
}

// The common reflected CRC-32: "123456789" gives 0xCBF43926 and empty input gives 0. Changing it
// would make every stored profile fail its checksum.
uint32_t Crc32(const uint8_t* data, size_t size) {
  // Built on the first call and then shared; the language makes this initialization run once even
  // with several threads.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight steps, one for each bit of the index, so the loop over the data can handle a whole
      // byte with one lookup.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Serialize(const Prefs& prefs, std::vector<uint8_t>& out) {
  // Drops whatever out held and reserves the header as zeros. A buffer reused between saves keeps
  // its capacity.
  out.assign(kHeaderBytes, 0);
  Writer w(out);
  WritePayload(w, prefs);
  const size_t payload = out.size() - kHeaderBytes;
  // The header can be filled only now that the payload is complete: magic at offset 0, version at
  // 4, payload length at 8 and checksum at 12. The checksum covers the payload, not the header.
  PutU32(out.data(), kMagic);
  PutU32(out.data() + 4, kFormatVersion);
  PutU32(out.data() + 8, uint32_t(payload));
  PutU32(out.data() + 12, Crc32(out.data() + kHeaderBytes, payload));
}

std::vector<uint8_t> Serialize(const Prefs& prefs) {
  std::vector<uint8_t> out;
  Serialize(prefs, out);
  return out;
}

// Tests run from the outside in, each relying on the one before: the size makes the header
// readable, and the length check keeps the checksum inside the buffer. On failure error holds the
// reason, while out and repaired keep their old contents.
bool Deserialize(const uint8_t* data, size_t size, Prefs& out, std::string& error,
                 std::vector<std::string>* repaired) {
  if (size < kHeaderBytes) {
    error = size == 0 ? "the file is empty" : "the file is shorter than its header";
    return false;
  }
  if (GetU32(data) != kMagic) {
    error = "the file is not a profile";
    return false;
  }
  if (const uint32_t v = GetU32(data + 4); v != kFormatVersion) {
    error = "unknown profile format version " + std::to_string(v);
    return false;
  }
  const uint32_t length = GetU32(data + 8);
  // Must match exactly, so both a cut-off file and one with extra bytes are refused. With 300 in
  // the header and 280 present, the reason reads "the file holds 280 bytes of 300".
  if (length != size - kHeaderBytes) {
    error = "the file holds " + std::to_string(size - kHeaderBytes) + " bytes of " +
            std::to_string(length);
    return false;
  }
  if (Crc32(data + kHeaderBytes, length) != GetU32(data + 12)) {
    error = "the checksum does not match";
    return false;
  }
  Reader r(data + kHeaderBytes, length);
  Prefs p;
  ReadPayload(r, p);
  // The checksum can match while the fields end too soon, as when the writer stored more fields
  // than ReadPayload knows.
  if (r.ok() && !r.atEnd()) r.Fail("bytes follow the record");
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  // Values out of their range (from an older build's writer) are repaired, not refused: the
  // rest of the profile is the player's progress.
  std::vector<std::string> notes = Sanitize(p);
  // The caller's list is replaced even when there are no notes, so nothing from an earlier load
  // remains in it. A null pointer means the notes are not wanted.
  if (repaired) *repaired = std::move(notes);
  out = std::move(p);
  return true;
}

}  // namespace velmora::profile
