/*
 * Keeps the player's profile in memory as prefs and carries it to and from a file in the data
 * folder. Awake loads it: a good file is adopted and copied to the backup, a damaged one is set
 * aside and replaced from the backup or the live profile, and a missing one is written at once.
 * Loading also takes the folder lock, so it has to come before the first save. Two flags then
 * steer each save: readOnly_ blocks it for the run, while primaryBlocked_ makes it try the stored
 * file again first.
 */
#include "core/DB.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/ProfileFile.h"
#include "core/ProfileSerializer.h"
#include "platform/app/Application.h"
#include "platform/app/Screenshots.h"
#include "platform/input/Input.h"
#include "platform/object/Log.h"
#include "platform/time/Time.h"

namespace velmora {

DB::DB() : flusher_(std::make_unique<profile::Flusher>()) {}

// Defined here because unique_ptr needs the complete types of the flusher and the lock in order to
// delete them.
DB::~DB() = default;

void DB::Awake() {
  Load_Binary_Prefs();
}

void DB::Update() {
  // Function keys only exist on a desktop keyboard; on a phone this never fires.
  HandleDebugKeys(Input::GetKeyDown(Key::F1), Input::GetKeyDown(Key::F3),
                  Input::GetKeyDown(Key::F4));
}

std::string DB::Get_FilePath() const {
  return Application::persistentDataPath() + "/file";
}

std::string DB::BackupPath() const {
  return Get_FilePath() + ".bak";
}

// Sorts a read into four outcomes, as the callers treat them differently: a file that can't be
// opened is left alone, while one that is too large or doesn't parse counts as damaged and goes to
// recovery. Use out and bytesOut only after Good.
DB::Stored DB::ReadStored(const std::string& path, Prefs& out, std::string& error,
                          std::vector<uint8_t>* bytesOut) const {
  std::vector<uint8_t> bytes;
  switch (profile::Read(path, bytes, profile::kMaxFileBytes, error)) {
    case profile::ReadResult::Missing: return Stored::Missing;
    case profile::ReadResult::CannotOpen: return Stored::CannotOpen;
    case profile::ReadResult::TooLarge: return Stored::Damaged;
    case profile::ReadResult::Ok: break;
  }
  std::vector<std::string> repaired;
  if (!profile::Deserialize(bytes.data(), bytes.size(), out, error, &repaired))
    return Stored::Damaged;
  for (const std::string& r : repaired) Log::Warning("Profile: ", path, ": ", r);
  if (bytesOut) *bytesOut = std::move(bytes);
  return Stored::Good;
}

void DB::Load_Binary_Prefs() {
  const std::string path = Get_FilePath();
  // Taken on the first load and then held, so a repeated load doesn't compete with its own lock.
  if (!lock_) {
    // One game per data folder: a second one would tear the first one's saves.
    lock_ = std::make_unique<profile::InstanceLock>(Application::persistentDataPath());
    // A lock that can't be made is no proof of a second game, so saving stays on; only a lock held
    // elsewhere makes this run read-only.
    if (!lock_->problem().empty()) {
      Log::Warning("Profile: the data folder cannot be locked (", lock_->problem(), ")");
    } else if (!lock_->held()) {
      readOnly_ = true;
      Log::Error("Profile: another copy of the game is running on the data folder ",
                 Application::persistentDataPath(),
                 "; this one plays on but does not save the profile");
    } else {
      // Done only while holding the lock, since otherwise a temporary file could belong to another
      // copy's save in progress.
      profile::RemoveStaleTemporaries(path);
    }
  }
  primaryBlocked_ = false;
  Prefs loaded;
  std::string error;
  std::vector<uint8_t> bytes;
  switch (ReadStored(path, loaded, error, &bytes)) {
    case Stored::Missing:
      Save_Binary_Prefs();
      return;
    case Stored::CannotOpen:
      // Not a damaged profile: it may hold every coin the player has. Leave it be.
      primaryBlocked_ = true;
      Log::Error("Profile: the stored profile cannot be opened (", error,
                 "); it is left untouched, this run plays on the default profile and tries the "
                 "file again at every save point");
      return;
    case Stored::Damaged:
      RecoverFromDamage(path, error);
      return;
    case Stored::Good:
      break;
  }
  Adopt(std::move(loaded));
  // The file just read is the last good profile: keep it as the backup for a damaged primary.
  if (!readOnly_) {
    // Writes the very bytes that were just parsed, not a fresh serialization of prefs. Saves don't
    // touch the backup, so it stays at the state of the last good load.
    std::string backupError;
    if (profile::WriteAtomic(BackupPath(), bytes, backupError))
      flusher_->Request(BackupPath());
    else
      Log::Warning("Profile: could not keep a backup (", backupError, ")");
  }
}

// Takes a stored profile over whole when its arrays are large enough for this build, and otherwise
// merges it into the live arrays.
void DB::Adopt(Prefs loaded) {
  if (isArrayStructureSame(loaded)) {
    prefs = std::move(loaded);
  } else {
    HandleChanges(std::move(loaded));
  }
}

// Reads the backup before anything is moved or written. If that fails too, prefs stays as it is in
// memory. A read-only run takes the backup's contents but leaves the files alone.
void DB::RecoverFromDamage(const std::string& path, const std::string& reason) {
  Prefs backup;
  std::string backupError;
  const bool fromBackup = ReadStored(BackupPath(), backup, backupError, nullptr) == Stored::Good;
  const std::string using_ =
      fromBackup ? "continued from the backup " + BackupPath() : std::string("started from the default profile");
  if (fromBackup) Adopt(std::move(backup));
  if (readOnly_) {
    Log::Error("Profile: the stored profile cannot be read (", reason, "); ", using_,
               " without saving");
    return;
  }
  const std::string aside = KeepCorruptFile(path);
  // Without a copy set aside, saving now would destroy the damaged file at once, so it is left in
  // place until the next save point.
  if (aside.empty()) {
    Log::Error("Profile: the stored profile cannot be read (", reason,
               ") and could not be kept aside; ", using_, "; the next save point replaces it");
    return;
  }
  Log::Error("Profile: the stored profile cannot be read (", reason, "); kept it as ", aside,
             " and ", using_);
  Save_Binary_Prefs();
}

// Returns the new path, or an empty string when the rename fails. A name already taken within the
// same second gets -1, then -2 and so on, so an earlier copy is not overwritten.
std::string DB::KeepCorruptFile(const std::string& path) {
  // The player's progress may still be recoverable by hand: move the file aside, never delete.
  const DateTime now = Clock::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  std::string aside = path + ".corrupt-" + stamp;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(aside, ec); ++n)
    aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  std::filesystem::rename(path, aside, ec);
  return ec ? std::string() : aside;
}

// Returns true when the caller may go on and write prefs to the path. False means that the file is
// still out of reach or that recovery has dealt with it.
bool DB::RetryBlockedFile() {
  const std::string path = Get_FilePath();
  Prefs stored;
  std::string error;
  switch (ReadStored(path, stored, error, nullptr)) {
    case Stored::CannotOpen:
      // Save points keep coming while the file is blocked, so the error is logged once and armed
      // again when the path is free.
      if (!blockedReported_)
        Log::Error("Profile: the stored profile still cannot be opened (", error,
                   "); not saved, the game keeps the profile in memory");
      blockedReported_ = true;
      return false;
    case Stored::Missing:
      Log::Info("Profile: the profile path is free again; saving there");
      break;
    case Stored::Good:
      // The player's real progress is back within reach: it wins over this run's default.
      Log::Warning("Profile: the stored profile can be opened again; continuing from it");
      Adopt(std::move(stored));
      break;
    case Stored::Damaged:
      // Cleared before recovery, because RecoverFromDamage may save, and with the flag still set
      // that save would enter this method again.
      primaryBlocked_ = false;
      RecoverFromDamage(path, error);
      return false;  // the recovery saved already (or says why not)
  }
  primaryBlocked_ = false;
  blockedReported_ = false;
  return true;
}

// True also when the stored arrays are larger: against three live modes, four stored pass and two
// fail. The check on the mode count comes first because the loop indexes the stored modes by the
// live count.
bool DB::isArrayStructureSame(const Prefs& _loadedPref) const {
  if (prefs.gameMode.size() > _loadedPref.gameMode.size()) return false;
  for (size_t i = 0; i < prefs.gameMode.size(); ++i)
    if (prefs.gameMode[i].levelUnlocked.size() > _loadedPref.gameMode[i].levelUnlocked.size())
      return false;
  return true;
}

// Keeps the live array sizes and copies in the stored values they have in common; all other fields
// come from the stored profile. With 11 live levels and 8 stored, levels 0 to 7 are restored and 8
// to 10 keep their live values.
void DB::HandleChanges(Prefs _loadedPrefs) {
  std::vector<GameMode> current = prefs.gameMode;
  const std::vector<GameMode>& stored = _loadedPrefs.gameMode;
  for (size_t i = 0; i < stored.size() && i < current.size(); ++i) {
    auto& unlocked = current[i].levelUnlocked;
    for (size_t k = 0; k < stored[i].levelUnlocked.size() && k < unlocked.size(); ++k)
      unlocked[k] = stored[i].levelUnlocked[k];
    auto& stars = current[i].levelStars;
    for (size_t k = 0; k < stored[i].levelStars.size() && k < stars.size(); ++k)
      stars[k] = stored[i].levelStars[k];
  }
  // The copying has to be finished by now: stored refers into _loadedPrefs, which is moved away
  // here.
  prefs = std::move(_loadedPrefs);
  prefs.gameMode = std::move(current);
}

void DB::Save_Binary_Prefs() {
  if (readOnly_) {
    if (!readOnlyReported_)
      Log::Warning("Profile: not saved; another copy of the game owns the data folder");
    readOnlyReported_ = true;
    lastSaveOk_ = false;
    return;
  }
  if (primaryBlocked_ && !RetryBlockedFile()) {
    // Still blocked counts as a failed save. If recovery cleared the block, the result left by its
    // own save stands.
    lastSaveOk_ = !primaryBlocked_ && lastSaveOk_;
    return;
  }
  // What is saved must read back: bring the live profile into range first, and say what moved.
  for (const std::string& note : profile::Sanitize(prefs)) Log::Warning("Profile: ", note);
  const std::string path = Get_FilePath();
  std::vector<uint8_t> bytes;
  profile::Serialize(prefs, bytes);
  std::string error;
  // The same limit applies when reading, so a larger file would come back as damaged at the next
  // load.
  if (bytes.size() > profile::kMaxFileBytes) {
    error = "the profile is " + std::to_string(bytes.size()) + " bytes, more than a stored profile may hold";
  } else if (profile::WriteAtomic(path, bytes, error)) {
    if (!lastSaveOk_) Log::Info("Profile: saved again after a failed save");
    lastSaveOk_ = true;
    // The write is complete at this point; the flush is only requested, and WaitForFlush is there
    // for a caller that needs it finished.
    flusher_->Request(path);
    return;
  }
  // Reached both when the profile is too large and when the write fails. lastSaveOk_ then stays
  // false until a save succeeds, which logs the recovery.
  Log::Error("Profile: could not save the profile (", error,
             "); the game keeps it in memory and saves again at the next save point");
  lastSaveOk_ = false;
}

// Blocks the calling thread until the flusher has no requests left.
void DB::WaitForFlush() {
  flusher_->WaitIdle();
}

// Takes the key states as arguments, so it can be driven without a keyboard. With F3 and F4 in the
// same frame the later line wins and time runs at four times speed.
void DB::HandleDebugKeys(bool f1, bool f3, bool f4) {
  // Numbering goes on from the first unused file, so earlier runs' screenshots stay.
  if (f1) screenshots::CaptureNext(tempVal);
  if (f3) Time::SetTimeScale(1.f);
  if (f4) Time::SetTimeScale(4.f);
}

}  // namespace velmora
