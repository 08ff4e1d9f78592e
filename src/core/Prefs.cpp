/*
 * Converts time stamps to and from JSON and holds the profile record's few methods that do more
 * than plain access. Writing the cash also triggers a whole-profile save when the record is the
 * live one.
 */
#include "core/Prefs.h"

#include "core/DB.h"
#include "core/Toolbox.h"

namespace velmora {

void to_json(nlohmann::json& j, const DateTime& t) {
  j = nlohmann::json{{"year", t.year},
                     {"month", t.month},
                     {"day", t.day},
                     {"hour", t.hour},
                     {"minute", t.minute},
                     {"second", t.second},
                     {"millisecond", t.millisecond},
                     {"dayOfWeek", t.dayOfWeek}};
}

void from_json(const nlohmann::json& j, DateTime& t) {
  // Absent keys take these minimum fields, not what t held before. The other seven are stored
  // first, because the default weekday is computed from them.
  DateTime d = Prefs::MinTimeStamp();
  t.year = j.value("year", d.year);
  t.month = j.value("month", d.month);
  t.day = j.value("day", d.day);
  t.hour = j.value("hour", d.hour);
  t.minute = j.value("minute", d.minute);
  t.second = j.value("second", d.second);
  t.millisecond = j.value("millisecond", d.millisecond);
  // The weekday follows from the date unless the author insists.
  t.dayOfWeek = j.value("dayOfWeek", DateTime::FromEpochMillis(t.ToEpochMillis()).dayOfWeek);
}

int GameMode::GetLastUnlockedLevel() const {
  // Flags {true, true, false, true} give 1: the scan stops at the first locked level, whatever
  // follows it.
  for (size_t i = 0; i < levelUnlocked.size(); ++i)
    if (!levelUnlocked[i]) return int(i) - 1;
  return int(levelUnlocked.size()) - 1;
}

DateTime Prefs::MinTimeStamp() {
  DateTime t;
  t.year = 1;
  t.month = 1;
  t.day = 1;
  t.dayOfWeek = 1;
  return t;
}

void Prefs::SetCash(int value) {
  cash = value;
  // Only the live profile is written; a detached copy has nothing to save.
  if (velmora::DB* db = Toolbox::DB(); db && &db->prefs == this) db->Save_Binary_Prefs();
}

}  // namespace velmora
