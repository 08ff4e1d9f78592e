#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "core/DB.h"
#include "core/ProfileFile.h"
#include "core/ProfileSerializer.h"
#include "core/Toolbox.h"
#include "platform/app/Application.h"
#include "platform/time/Time.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::GameFixture;

class ProfileStorageTest : public GameFixture {};

TEST_F(ProfileStorageTest, FirstStartWritesTheDefaultAndARestartReadsItBack) {
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored, DefaultProfile());
  EXPECT_EQ(prefs(), DefaultProfile());
  EXPECT_FALSE(fs::exists(ProfilePath() + ".tmp"));

  prefs().experience = 321;
  prefs().lastSelectedMode = Mode::LEVELS;
  prefs().gameMode[1].levelUnlocked[3] = true;
  prefs().lastDailyRewardTime = Clock::Now();
  db().Save_Binary_Prefs();
  const Prefs saved = prefs();
  Restart();
  EXPECT_EQ(prefs(), saved);
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(ProfileStorageTest, CashSavesAtOnceOtherFieldsWaitForASavePoint) {
  prefs().experience = 50;
  prefs().SetGameAudio(0.1f);
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.experience, 0);
  EXPECT_FLOAT_EQ(stored.gameAudio, DefaultProfile().gameAudio);

  prefs().SetCash(prefs().Cash() - 300);
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, DefaultProfile().cash - 300);
  // The save is of the whole profile, so what waited goes along.
  EXPECT_EQ(stored.experience, 50);

  // A detached copy's cash is not the player's and saves nothing.
  Prefs copy = prefs();
  copy.SetCash(1);
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, DefaultProfile().cash - 300);
}

/// A stored profile of an older version of the game: shorter tables than the default.
class ProfileMergeTest : public GameFixture {
 protected:
  Prefs Older() {
    Prefs p = DefaultProfile();
    p.cash = 4242;
    p.experience = 77;
    p.lastSelectedLevel = 5;
    p.analytic_RidesCompleted = 9;
    return p;
  }
};

TEST_F(ProfileMergeTest, ShorterLevelTableKeepsStoredFlagsAndDefaultsBeyond) {
  Prefs old = Older();
  auto& levels = old.gameMode[int(Mode::LEVELS)];
  levels.name = "old name";
  levels.levelUnlocked.assign(10, true);
  levels.levelStars.assign(10, 3);
  WriteStoredProfile(old);
  Relaunch();

  const Prefs def = DefaultProfile();
  const auto& merged = prefs().gameMode[int(Mode::LEVELS)];
  ASSERT_EQ(merged.levelUnlocked.size(), def.gameMode[1].levelUnlocked.size());
  for (size_t i = 0; i < merged.levelUnlocked.size(); ++i) {
    EXPECT_EQ(merged.levelUnlocked[i], i < 10 ? true : bool(def.gameMode[1].levelUnlocked[i])) << i;
    EXPECT_EQ(merged.levelStars[i], i < 10 ? 3 : def.gameMode[1].levelStars[i]) << i;
  }
  EXPECT_EQ(merged.name, def.gameMode[1].name);
  EXPECT_EQ(prefs().cash, 4242);
  EXPECT_EQ(prefs().experience, 77);
  EXPECT_EQ(prefs().lastSelectedLevel, 5);
  EXPECT_EQ(prefs().analytic_RidesCompleted, 9);
  EXPECT_EQ(log->ErrorCount(), 0);

  // The merge reaches the file at the next save point, not before.
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.gameMode[1].levelUnlocked.size(), 10u);
}

TEST_F(ProfileMergeTest, OneStoredModeIsCopiedAndTheSecondComesFromTheDefault) {
  Prefs old = Older();
  old.gameMode.resize(1);
  old.gameMode[0].levelUnlocked = {true, true, true, false, false, false, false};
  WriteStoredProfile(old);
  Relaunch();
  ASSERT_EQ(prefs().gameMode.size(), 2u);
  EXPECT_EQ(prefs().gameMode[0].GetLastUnlockedLevel(), 2);
  EXPECT_EQ(prefs().gameMode[1], DefaultProfile().gameMode[1]);
  EXPECT_EQ(prefs().cash, 4242);
}

TEST_F(ProfileMergeTest, SameOrLongerTablesAreUsedUnchanged) {
  Prefs old = Older();
  old.gameMode[1].levelUnlocked.resize(20, true);
  old.gameMode[1].levelStars.resize(2);  // stars are not in the structure test
  old.playerObjectBought = {true};       // nor is a shorter vehicle table
  WriteStoredProfile(old);
  Relaunch();
  EXPECT_EQ(prefs(), old);
}

TEST_F(ProfileStorageTest, UnreadableFileIsKeptAsideAndTheDefaultIsUsed) {
  {
    std::ofstream f(ProfilePath(), std::ios::binary | std::ios::trunc);
    f << "this is not a profile";
  }
  Relaunch();
  EXPECT_EQ(prefs(), DefaultProfile());
  EXPECT_EQ(log->ErrorCount(), 1);
  EXPECT_TRUE(log->Contains("kept it as"));

  std::vector<fs::path> aside;
  for (auto& e : fs::directory_iterator(dataDir->path()))
    if (e.path().filename().string().starts_with("file.corrupt-")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(aside[0].filename().string(), "file.corrupt-20260615-100000");
  std::ifstream kept(aside[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "this is not a profile");
  // The player starts again from a readable file at once.
  Prefs stored;
  EXPECT_TRUE(ReadStoredProfile(stored));

  // A second bad file in the same second does not overwrite the first copy.
  {
    std::ofstream f(ProfilePath(), std::ios::binary | std::ios::trunc);
    f << "x";
  }
  Relaunch();
  EXPECT_TRUE(fs::exists(ProfilePath() + ".corrupt-20260615-100000-1"));
}

TEST_F(ProfileStorageTest, FailedWriteIsLoggedAndTheMemoryProfileStaysUntilALaterSave) {
  // A file size limit of a few bytes makes every write fail, even for root.
  rlimit normal{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &normal), 0);
  rlimit tiny = normal;
  tiny.rlim_cur = 8;
  signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  prefs().SetCash(999);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &normal), 0);
  EXPECT_FALSE(db().lastSaveSucceeded());
  EXPECT_EQ(log->ErrorCount(), 1);
  EXPECT_TRUE(log->Contains("could not save the profile"));
  EXPECT_EQ(prefs().Cash(), 999);
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));  // the old file is intact
  EXPECT_EQ(stored.cash, DefaultProfile().cash);

  prefs().experience = 5;
  db().Save_Binary_Prefs();
  EXPECT_TRUE(db().lastSaveSucceeded());
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, 999);
  EXPECT_EQ(stored.experience, 5);
}

TEST(ProfileCrashTest, KillDuringSavesNeverLeavesAnUnreadableProfile) {
  test::TempDir dir;
  const std::string path = dir.path() + "/file";
  // A large profile widens the window in which a kill lands mid-write.
  Prefs big;
  big.gameMode.resize(2);
  big.gameMode[1].levelUnlocked.assign(200000, true);
  big.gameMode[1].levelStars.assign(200000, 2);
  std::string error;
  ASSERT_TRUE(profile::WriteAtomic(path, profile::Serialize(big), error)) << error;

  // Serialised once: the child's time goes into writing, where a kill does harm.
  const std::vector<uint8_t> bytes = profile::Serialize(big);
  std::mt19937 rng(7);
  int killedMidSave = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child only saves, as fast as it can, until it is killed.
      std::string e;
      for (;;)
        if (!profile::WriteAtomic(path, bytes, e)) _exit(3);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100 + rng() % 2000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ++killedMidSave;
    std::vector<uint8_t> stored;
    Prefs read;
    ASSERT_TRUE(profile::ReadAll(path, stored, profile::kMaxFileBytes, error)) << error;
    ASSERT_TRUE(profile::Deserialize(stored.data(), stored.size(), read, error))
        << "round " << round << ": " << error;
    ASSERT_EQ(read.gameMode[1].levelUnlocked.size(), 200000u);
  }
  EXPECT_EQ(killedMidSave, 200);
}

TEST_F(ProfileStorageTest, FlushRunsInTheBackgroundAfterEverySave) {
  db().Save_Binary_Prefs();
  db().WaitForFlush();
  Prefs stored;
  EXPECT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(log->Count("could not flush"), 0);
}

TEST_F(ProfileStorageTest, DebugKeysCaptureNumberedScreenshotsAndSetTheTimeScale) {
  std::vector<std::string> captured;
  Application::SetCaptureHandler([&](const std::string& p) {
    captured.push_back(p);
    std::ofstream(p) << "png";
    return true;
  });
  // Through the keyboard, as a developer presses it.
  for (int i = 0; i < 3; ++i) {
    input->Tap(Key::F1);
    Frames(2);
  }
  ASSERT_EQ(captured.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(captured[size_t(i)], dataDir->path() + "/Screenshots_" + std::to_string(i) + ".png");
  EXPECT_EQ(log->Count("Screenshot Captured!"), 3);

  input->Tap(Key::F4);
  Frames(2);
  EXPECT_FLOAT_EQ(Time::timeScale(), 4.f);
  input->Tap(Key::F3);
  Frames(2);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);

  // The next run goes on after the files already there instead of overwriting them, and
  // steps over a number taken by hand.
  Restart();
  std::ofstream(dataDir->path() + "/Screenshots_4.png") << "kept";
  for (const char* expected : {"/Screenshots_3.png", "/Screenshots_5.png"}) {
    db().HandleDebugKeys(true, false, false);
    EXPECT_EQ(captured.back(), dataDir->path() + expected);
  }
  std::ifstream kept(dataDir->path() + "/Screenshots_4.png");
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "kept");
  Application::SetCaptureHandler(nullptr);
}

}  // namespace
}  // namespace velmora
