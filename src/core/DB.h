#pragma once
// The profile storage: holds the one live profile, loads it on creation (creating the file from
// the authored default on a first start), merges a stored profile with shorter level tables,
// and writes it whole at every save point. Also carries the screenshot and time-scale keys.
#include <memory>
#include <string>

#include "core/Prefs.h"
#include "platform/object/Behaviour.h"

namespace velmora {

namespace profile {
class Flusher;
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

  /// False while the last save failed.
  bool lastSaveSucceeded() const { return lastSaveOk_; }
  /// Blocks until the background flush of every save so far is done (tests, shutdown).
  void WaitForFlush();

 private:
  std::string Get_FilePath() const;
  bool isArrayStructureSame(const Prefs& _loadedPref) const;
  void HandleChanges(Prefs _loadedPrefs);
  void KeepCorruptFile(const std::string& path, const std::string& reason);

  int tempVal = 0;
  bool lastSaveOk_ = true;
  std::unique_ptr<profile::Flusher> flusher_;
};

}  // namespace velmora
