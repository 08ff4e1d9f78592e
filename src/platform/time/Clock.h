#pragma once
// Local date and time, injectable so tests can fake "tomorrow".
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

struct DateTime {
  int year = 1970, month = 1, day = 1;   // calendar date, month 1-12
  int hour = 0, minute = 0, second = 0;  // local wall-clock time
  int millisecond = 0;
  int dayOfWeek = 4;  // 0 = Sunday

  /// Milliseconds since 1970-01-01 00:00 of this wall-clock time (no time zone).
  int64_t ToEpochMillis() const;
  static DateTime FromEpochMillis(int64_t ms);
  /// Whole days since 1970-01-01 of the calendar date.
  int64_t DayNumber() const;
  DateTime AddSeconds(double s) const;
  DateTime AddDays(int days) const;
  /// "YYYY-MM-DD HH:MM:SS"
  std::string ToString() const;
  bool operator==(const DateTime&) const = default;
};

class Clock {
 public:
  /// The local date and time now (the injected source when one is set).
  static DateTime Now();
  using Source = std::function<DateTime()>;
  static void SetSource(Source source);
  static void ResetSource();
};

/// Tests: a clock that stands still until moved.
class FakeClock {
 public:
  explicit FakeClock(DateTime start);
  ~FakeClock();
  void Set(DateTime t) { now_ = t; }
  void AdvanceSeconds(double s) { now_ = now_.AddSeconds(s); }
  void AdvanceDays(int d) { now_ = now_.AddDays(d); }
  DateTime Now() const { return now_; }

 private:
  DateTime now_;
};

}  // namespace velmora
