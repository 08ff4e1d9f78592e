/*
 * Converts between calendar fields and a count of milliseconds from 1970-01-01; adding seconds or
 * days goes through that count and back. The conversions know no time zone, and only Clock::Now
 * looks up local time. Now asks the shared source first, which FakeClock sets to a function
 * reading its own time; access to that source is not locked.
 */
#include "Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace velmora {
namespace {
Clock::Source g_source;

// Howard Hinnant's civil-date algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates toward zero, so the shift for negative values makes it round down and keeps
  // doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  // Month 0 here is March, so 10 and 11 are January and February, which belong to the following
  // calendar year.
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}
}  // namespace

// Far beyond any real date, yet small enough that no conversion below can overflow: a stored
// time stamp of year 2147483647 must not wrap around.
constexpr int64_t kMaxYear = 1000000;
constexpr int64_t kMaxMillis = 400000000LL * 86400000LL;  // past year 1,000,000 either way

int64_t DateTime::DayNumber() const {
  // Month 13 counts as 12, but a day past the end of a short month runs on: 31 February 2023 is 3
  // March.
  return DaysFromCivil(std::clamp<int64_t>(year, -kMaxYear, kMaxYear),
                       unsigned(std::clamp(month, 1, 12)), unsigned(std::clamp(day, 1, 31)));
}

int64_t DateTime::ToEpochMillis() const {
  // Time fields are not clamped, so they carry over: hour 25 is 01:00 on the next day.
  return ((DayNumber() * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL + millisecond;
}

DateTime DateTime::FromEpochMillis(int64_t ms) {
  ms = std::clamp(ms, -kMaxMillis, kMaxMillis);
  // Rounds down so that rest is never negative: -1 ms gives day -1 and rest 86399999, which is
  // 1969-12-31 23:59:59.999.
  int64_t days = ms >= 0 ? ms / 86400000LL : -((-ms + 86399999LL) / 86400000LL);
  int64_t rest = ms - days * 86400000LL;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = int(rest / 3600000LL);
  rest %= 3600000LL;
  t.minute = int(rest / 60000LL);
  rest %= 60000LL;
  t.second = int(rest / 1000LL);
  t.millisecond = int(rest % 1000LL);
  // The remainder lies between -6 and 6, so adding 11 keeps it positive before the second modulo.
  t.dayOfWeek = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

DateTime DateTime::AddSeconds(double s) const {
  // NaN and infinity add nothing. Clamping comes before the cast, since converting a double
  // outside the int64_t range is undefined.
  const double ms = std::isfinite(s) ? std::clamp(s * 1000.0, -double(kMaxMillis), double(kMaxMillis)) : 0.0;
  return FromEpochMillis(ToEpochMillis() + int64_t(ms));
}
DateTime DateTime::AddDays(int d) const { return FromEpochMillis(ToEpochMillis() + d * 86400000LL); }

std::string DateTime::ToString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

DateTime Clock::Now() {
  if (g_source) return g_source();
  const auto now = std::chrono::system_clock::now();
  const std::time_t tt = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&tt, &tm);
  DateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  t.dayOfWeek = tm.tm_wday;
  return t;
}
void Clock::SetSource(Source s) { g_source = std::move(s); }
void Clock::ResetSource() { g_source = nullptr; }

FakeClock::FakeClock(DateTime start) : now_(start) {
  // Reads now_ on every call, so Set and the Advance methods take effect at once. It holds a bare
  // this, which is why the destructor has to remove the source.
  Clock::SetSource([this] { return now_; });
}
FakeClock::~FakeClock() { Clock::ResetSource(); }

}  // namespace velmora
