#pragma once
// A headless game: the real bootstrap scene (persistent services, authored default profile)
// booted over RuntimeFixture's temporary data folder, with a fake clock.
#include <memory>
#include <string>
#include <vector>

#include "core/DB.h"
#include "core/Prefs.h"
#include "platform/input/InputSimulator.h"
#include "platform/time/Clock.h"
#include "support/TestRuntime.h"

namespace velmora::test {

class GameFixture : public RuntimeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Boots scene 0 (SetUp does this unless bootOnSetUp is false).
  void Boot();
  /// Ends the run (quit hooks, pending flushes) and starts a new one over the same data folder.
  void Restart();
  /// Ends the run as if the app were killed (no quit hooks, so nothing saves over the profile
  /// file) and starts a new one: the next run reads the file as the test left it.
  void Relaunch();

  /// The live profile storage of the run.
  DB& db();
  Prefs& prefs() { return db().prefs; }
  /// data folder + "/file"
  std::string ProfilePath() const;
  /// The profile file as the game would read it; false when unreadable or missing.
  bool ReadStoredProfile(Prefs& out, std::string* error = nullptr) const;
  /// Writes a profile file in the game's format (a stored profile of an earlier run).
  void WriteStoredProfile(const Prefs& p) const;
  /// The authored default profile.
  static Prefs DefaultProfile();

  bool bootOnSetUp = true;
  std::unique_ptr<FakeClock> clock;
  /// Keys, pointers and touches for the current run (replaced by Restart).
  std::unique_ptr<InputSimulator> input;
};

}  // namespace velmora::test
