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

void DB::Load_Binary_Prefs() {
  const std::string path = Get_FilePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    Save_Binary_Prefs();
    return;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  Prefs loaded;
  if (!profile::ReadAll(path, bytes, profile::kMaxFileBytes, error) ||
      !profile::Deserialize(bytes.data(), bytes.size(), loaded, error)) {
    KeepCorruptFile(path, error);
    return;
  }
  if (isArrayStructureSame(loaded)) {
    prefs = std::move(loaded);
  } else {
    HandleChanges(std::move(loaded));
  }
}

void DB::KeepCorruptFile(const std::string& path, const std::string& reason) {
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
  if (ec) {
    Log::Error("Profile: the stored profile cannot be read (", reason,
               ") and could not be kept aside (", ec.message(), "); using the default profile");
    // Leave the unreadable file where it is; the next save point replaces it.
    return;
  }
  Log::Error("Profile: the stored profile cannot be read (", reason, "); kept it as ", aside,
             " and started from the default profile");
  Save_Binary_Prefs();
}

bool DB::isArrayStructureSame(const Prefs& _loadedPref) const {
  if (prefs.gameMode.size() > _loadedPref.gameMode.size()) return false;
  for (size_t i = 0; i < prefs.gameMode.size(); ++i)
    if (prefs.gameMode[i].levelUnlocked.size() > _loadedPref.gameMode[i].levelUnlocked.size())
      return false;
  return true;
}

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
  prefs = std::move(_loadedPrefs);
  prefs.gameMode = std::move(current);
}

void DB::Save_Binary_Prefs() {
  const std::string path = Get_FilePath();
  std::vector<uint8_t> bytes;
  profile::Serialize(prefs, bytes);
  std::string error;
  if (!profile::WriteAtomic(path, bytes, error)) {
    Log::Error("Profile: could not save the profile (", error,
               "); the game keeps it in memory and saves again at the next save point");
    lastSaveOk_ = false;
    return;
  }
  if (!lastSaveOk_) Log::Info("Profile: saved again after a failed save");
  lastSaveOk_ = true;
  flusher_->Request(path);
}

void DB::WaitForFlush() {
  flusher_->WaitIdle();
}

void DB::HandleDebugKeys(bool f1, bool f3, bool f4) {
  // Numbering goes on from the first unused file, so earlier runs' screenshots stay.
  if (f1) screenshots::CaptureNext(tempVal);
  if (f3) Time::SetTimeScale(1.f);
  if (f4) Time::SetTimeScale(4.f);
}

}  // namespace velmora
