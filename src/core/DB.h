#pragma once
// The profile storage: holds the one live profile, loads it on creation (creating the file from
// the authored default on a first start), merges a stored profile with shorter level tables,
// and writes it whole at every save point. Also carries the screenshot and time-scale keys.
//
// Files in the data folder: "file" (the profile), "file.bak" (the last profile read whole at a
// start, used when "file" is damaged), "file.corrupt-<time>" (damaged profiles kept aside) and
// "velmora.lock" (held while a game runs on the folder; a second game plays without saving).
// A profile path that cannot be opened at all (a folder, a FIFO, no permission) is not damaged:
// it is never moved or overwritten, and each save point tries it again.
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Prefs.h"
#include "platform/object/Behaviour.h"

namespace velmora {

namespace profile {
class Flusher;
class InstanceLock;
}

class DB : public Behaviour {
 public:
  DB();
  ~DB() override;

  /// The live profile. Before the load it holds the authored default.
  Prefs prefs;

  /// creation: loads the profile; the registry on this object is already filled.
  void Awake() override;
  /// every frame: F1 screenshot, F3 time scale 1, F4 time scale 4.
  void Update() override;

  void Load_Binary_Prefs();
  /// Writes prefs whole. A failed write is logged and leaves the old file in place; the
  /// in-memory profile stays authoritative until a later save succeeds.
  void Save_Binary_Prefs();

  /// The debugging keys, as Update sees them (tests call this directly).
  void HandleDebugKeys(bool f1, bool f3, bool f4);

  /// False while the last save failed (or did not happen: read-only, blocked profile path).
  bool lastSaveSucceeded() const { return lastSaveOk_; }
  /// Another game holds the data folder: this one never writes the profile.
  bool readOnly() const { return readOnly_; }
  /// The profile path cannot be opened; saves leave it alone until it can.
  bool profileBlocked() const { return primaryBlocked_; }
  /// Blocks until the background flush of every save so far is done (tests, shutdown).
  void WaitForFlush();

 private:
  enum class Stored { Good, Missing, CannotOpen, Damaged };
  std::string Get_FilePath() const;
  std::string BackupPath() const;
  Stored ReadStored(const std::string& path, Prefs& out, std::string& error,
                    std::vector<uint8_t>* bytes) const;
  /// Structure test, then the loaded record as it is or merged.
  void Adopt(Prefs loaded);
  void RecoverFromDamage(const std::string& path, const std::string& reason);
  /// True when the blocked profile path may be written again.
  bool RetryBlockedFile();
  bool isArrayStructureSame(const Prefs& _loadedPref) const;
  void HandleChanges(Prefs _loadedPrefs);
  /// Moves a damaged file aside; the new name, or empty when it could not be moved.
  std::string KeepCorruptFile(const std::string& path);

  int tempVal = 0;
  bool lastSaveOk_ = true;
  bool readOnly_ = false;
  bool readOnlyReported_ = false;
  bool primaryBlocked_ = false;
  bool blockedReported_ = false;
  std::unique_ptr<profile::InstanceLock> lock_;
  std::unique_ptr<profile::Flusher> flusher_;
};

}  // namespace velmora
