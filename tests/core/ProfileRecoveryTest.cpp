#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "core/DB.h"
#include "core/ProfileFile.h"
#include "core/ProfileSerializer.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::GameFixture;

class ProfileRecoveryTest : public GameFixture {
 protected:
  void WriteRaw(const std::string& text) {
    std::ofstream f(ProfilePath(), std::ios::binary | std::ios::trunc);
    f << text;
  }
  std::vector<fs::path> KeptAside() const {
    std::vector<fs::path> aside;
    for (auto& e : fs::directory_iterator(dataDir->path()))
      if (e.path().filename().string().starts_with("file.corrupt-")) aside.push_back(e.path());
    return aside;
  }
};

// Every profile the writer accepts must read back at the next start, or each restart would move
// the player's progress aside.
TEST_F(ProfileRecoveryTest, EveryProfileTheWriterSavesReadsBackAtTheNextStart) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::function<void(Prefs&)> spoil;
    const char* logged;  // the field named in the warning
  };
  const Case cases[] = {
      {"player type 7", [](Prefs& p) { p.lastSelectedPlayerObjType = PlayerType(7); },
       "lastSelectedPlayerObjType held 7"},
      {"mode -1", [](Prefs& p) { p.lastSelectedMode = Mode(-1); }, "lastSelectedMode held -1"},
      {"month 0", [](Prefs& p) { p.lastDailyRewardTime.month = 0; }, "lastDailyRewardTime"},
      {"month 13", [](Prefs& p) { p.lastDailyRewardTime.month = 13; }, "lastDailyRewardTime"},
      {"year 2147483647", [](Prefs& p) { p.lastDailyRewardTime.year = INT_MAX; },
       "lastDailyRewardTime held year 2147483647"},
      {"flags over the limit",
       [](Prefs& p) { p.gameMode[1].levelUnlocked.resize(profile::kMaxArrayLength + 5, true); },
       "gameMode[1].levelUnlocked held 1048581 entries"},
      {"vehicles over the limit",
       [](Prefs& p) { p.playerObjectBought.resize(profile::kMaxArrayLength + 1, true); },
       "playerObjectBought held"},
      {"huge string", [](Prefs& p) { p.gameMode[0].name.assign(3u << 20, 'x'); },
       "gameMode[0].name held"},
      {"volume NaN", [](Prefs& p) { p.gameAudio = std::nanf(""); }, "gameAudio held nan"},
      {"volume inf", [](Prefs& p) { p.gameMusic = inf; }, "gameMusic held inf"},
      {"pose inf", [](Prefs& p) { p.vehicleSpawnPointPositionX = -inf; }, "vehicle spawn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prefs().cash = 4321;
    prefs().experience = 99;
    c.spoil(prefs());
    db().Save_Binary_Prefs();
    EXPECT_TRUE(db().lastSaveSucceeded());
    EXPECT_TRUE(log->Contains(c.logged));
    // What was saved is also what the game now holds.
    const Prefs saved = prefs();
    EXPECT_FALSE(profile::NeedsRepair(saved));
    Restart();
    EXPECT_EQ(prefs(), saved);
    EXPECT_EQ(prefs().cash, 4321);
    EXPECT_TRUE(KeptAside().empty());
    EXPECT_EQ(log->ErrorCount(), 0);
    prefs() = DefaultProfile();
  }
}

TEST(ProfileSerializerAgreementTest, OutOfRangeValuesFromAnEarlierWriterAreRepairedNotRefused) {
  Prefs p;
  p.cash = 808;
  auto bytes = profile::Serialize(p);
  // Patch the player type and mode words (after 16 header bytes, two volumes, one flag and
  // sixteen ints) and the time stamp's month, then fix the checksum: a file as a writer without
  // range checks left it.
  auto put = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  };
  put(16 + 9 + 64, 5);
  put(16 + 9 + 68, 9);
  put(bytes.size() - 32 + 4, 13);
  const uint32_t crc = profile::Crc32(bytes.data() + 16, bytes.size() - 16);
  put(12, int32_t(crc));
  Prefs out;
  std::string error;
  std::vector<std::string> repaired;
  ASSERT_TRUE(profile::Deserialize(bytes.data(), bytes.size(), out, error, &repaired)) << error;
  EXPECT_EQ(out.cash, 808);
  EXPECT_EQ(out.lastSelectedPlayerObjType, PlayerType::Character);
  EXPECT_EQ(out.lastSelectedMode, Mode::CITY_ROAM);
  EXPECT_EQ(out.lastDailyRewardTime, Prefs::MinTimeStamp());
  EXPECT_EQ(repaired.size(), 3u);
}

TEST(ProfileSerializerAgreementTest, AbsurdYearsDoNotOverflowTheEpochConversion) {
  DateTime now;
  now.year = 2026;
  for (int year : {INT_MAX, INT_MIN, 0, 10000, 1000001}) {
    SCOPED_TRACE(year);
    DateTime t;
    t.year = year;
    t.month = 12;
    t.day = 31;
    const int64_t ms = t.ToEpochMillis();
    // Order survives: far future stays after today, far past before.
    if (year > 2026) {
      EXPECT_GT(ms, now.ToEpochMillis());
    } else {
      EXPECT_LT(ms, now.ToEpochMillis());
    }
    const DateTime back = DateTime::FromEpochMillis(ms);
    EXPECT_LE(std::abs(int64_t(back.year)), 1100000);
    EXPECT_LE(std::abs(int64_t(t.AddSeconds(1e300).year)), 1100000);
  }
}

// The profile written by the build before the rename of the social log-in flag, with every kind
// of field set: the stored format is unchanged.
TEST_F(ProfileRecoveryTest, AProfileWrittenByTheEarlierBuildStillLoads) {
  const char* hex[] = {
      "564c4d50010000004001000061fa2d5b0000803e0000403f0139300000a6"
      "020000030000000000000000000000000000000000000000000000000000"
      "002900000000000000000000000000000000000000000000000400000001"
      "000000010000000000000002000000010000000000484100000000000000"
      "00000000000000b4420000000002000000090000004369747920526f616d"
      "070000000101000000000007000000000000000000000000000000000000"
      "00000000000000000000000000060000004c6576656c730f000000010101"
      "0000000000000000000000000f0000000300000002000000000000000000"
      "000000000000000000000000000000000000000000000000000000000000"
      "000000000000000000000000000000000400000001000100060000000001"
      "00000000ea070000060000000e000000120000001e00000005000000fa00"
      "000000000000"
  };
  std::string bytes;
  for (const char* line : hex)
    for (size_t i = 0; line[i] && line[i + 1]; i += 2)
      bytes.push_back(char(std::stoi(std::string(line + i, 2), nullptr, 16)));
  WriteRaw(bytes);
  Relaunch();
  EXPECT_EQ(log->ErrorCount(), 0);
  EXPECT_EQ(prefs().cash, 12345);
  EXPECT_EQ(prefs().experience, 678);
  EXPECT_EQ(prefs().playerLevel, 3);
  EXPECT_TRUE(prefs().socialLoggedIn);
  EXPECT_FALSE(prefs().firstRun);
  EXPECT_FLOAT_EQ(prefs().gameAudio, 0.25f);
  EXPECT_EQ(prefs().lastSelectedMode, Mode::LEVELS);
  EXPECT_EQ(prefs().lastSelectedPlayerObjType, PlayerType::Vehicle);
  EXPECT_FLOAT_EQ(prefs().vehicleSpawnPointRotationY, 90.f);
  EXPECT_EQ(prefs().gameMode[1].GetLastUnlockedLevel(), 2);
  EXPECT_EQ(prefs().gameMode[1].levelStars[0], 3);
  EXPECT_EQ(prefs().playerObjectBought, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(prefs().lastDailyRewardTime, (DateTime{2026, 6, 14, 18, 30, 5, 250, 0}));
}

TEST_F(ProfileRecoveryTest, AProfileThatCannotBeOpenedIsLeftAloneAndTriedAgainAtSavePoints) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> block;
    std::function<bool(const std::string&)> stillThere;
  };
  const std::vector<Case> cases = {
      {"a folder",
       [](const std::string& p) {
         fs::create_directory(p);
         std::ofstream(p + "/inside") << "keep";
       },
       [](const std::string& p) { return fs::is_regular_file(p + "/inside"); }},
      // Nobody writes to the FIFO: a blocking open would hang start-up here.
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       [](const std::string& p) { return fs::is_fifo(p); }},
      // Tests run as root, for whom permissions do not stop reading; this row only bites for
      // other users.
      {"no read permission",
       [](const std::string& p) {
         std::ofstream(p) << "kept";
         fs::permissions(p, fs::perms::none);
       },
       [](const std::string& p) { return fs::is_regular_file(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "no read permission" && ::geteuid() == 0) continue;
    fs::remove_all(ProfilePath());
    c.block(ProfilePath());
    Relaunch();
    EXPECT_EQ(prefs(), DefaultProfile());
    EXPECT_TRUE(db().profileBlocked());
    EXPECT_TRUE(log->Contains("cannot be opened"));
    prefs().SetCash(777);
    prefs().SetCash(778);
    EXPECT_FALSE(db().lastSaveSucceeded());
    EXPECT_TRUE(c.stillThere(ProfilePath()));
    EXPECT_TRUE(KeptAside().empty());

    // Once the obstacle is gone, the next save point writes the profile the player has.
    fs::remove_all(ProfilePath());
    prefs().SetCash(779);
    EXPECT_TRUE(db().lastSaveSucceeded());
    EXPECT_FALSE(db().profileBlocked());
    Prefs stored;
    ASSERT_TRUE(ReadStoredProfile(stored));
    EXPECT_EQ(stored.cash, 779);
  }
}

TEST_F(ProfileRecoveryTest, AProfileThatCanBeOpenedAgainIsTakenUpNotOverwritten) {
  fs::remove(ProfilePath());
  fs::create_directory(ProfilePath());
  Restart();
  ASSERT_TRUE(db().profileBlocked());
  // The player's real profile comes back (the folder was a mount that came late, say).
  fs::remove(ProfilePath());
  Prefs real = DefaultProfile();
  real.cash = 3333;
  real.experience = 71;
  WriteStoredProfile(real);
  prefs().experience = 1;
  db().Save_Binary_Prefs();
  EXPECT_FALSE(db().profileBlocked());
  EXPECT_EQ(prefs().cash, 3333);
  EXPECT_EQ(prefs().experience, 71);
  EXPECT_TRUE(log->Contains("can be opened again; continuing from it"));
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, 3333);
}

TEST_F(ProfileRecoveryTest, ADamagedProfileFallsBackToTheBackupBeforeTheDefault) {
  prefs().SetCash(4242);
  Restart();  // reads the good profile whole: it becomes the backup
  ASSERT_TRUE(fs::exists(ProfilePath() + ".bak"));
  prefs().SetCash(5000);
  WriteRaw("damaged by a bad block");
  Relaunch();
  EXPECT_EQ(prefs().cash, 4242);
  EXPECT_TRUE(log->Contains("continued from the backup"));
  EXPECT_EQ(log->ErrorCount(), 1);
  EXPECT_EQ(KeptAside().size(), 1u);
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, 4242);

  // Both damaged: the default, and the log says so.
  WriteRaw("x");
  std::ofstream(ProfilePath() + ".bak", std::ios::trunc) << "y";
  Relaunch();
  EXPECT_EQ(prefs(), DefaultProfile());
  EXPECT_TRUE(log->Contains("started from the default profile"));
}

TEST_F(ProfileRecoveryTest, ASecondGameOnTheSameDataFolderPlaysWithoutSaving) {
  prefs().SetCash(1200);
  {
    profile::InstanceLock second(dataDir->path());
    EXPECT_FALSE(second.held());  // the running game holds the folder
  }
  // The first game ends; another one takes the folder before this one starts again.
  const RuntimeOptions options = runtime->options();
  runtime->NotifyQuit();
  input.reset();
  runtime.reset();
  auto other = std::make_unique<profile::InstanceLock>(dataDir->path());
  ASSERT_TRUE(other->held());
  // A save of the other game in progress: not this game's to clean up.
  const std::string othersTemp = ProfilePath() + ".tmp-99999-1";
  std::ofstream(othersTemp) << "half a profile";
  runtime = MakeRuntime(options);
  input = std::make_unique<InputSimulator>(*runtime);
  Boot();

  EXPECT_TRUE(db().readOnly());
  EXPECT_TRUE(log->Contains("another copy of the game is running on the data folder"));
  EXPECT_EQ(prefs().cash, 1200);  // it still plays on the stored profile
  prefs().SetCash(1);
  EXPECT_FALSE(db().lastSaveSucceeded());
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, 1200);
  EXPECT_TRUE(fs::exists(othersTemp));

  // Once the folder is free, the next game owns it: leftovers of killed saves go.
  other.reset();
  Restart();
  EXPECT_FALSE(db().readOnly());
  EXPECT_FALSE(fs::exists(othersTemp));
  prefs().SetCash(1300);
  EXPECT_TRUE(db().lastSaveSucceeded());
}

TEST(ProfileFileTest, TwoWritersNeverTearEachOthersSaves) {
  test::TempDir dir;
  const std::string path = dir.path() + "/file";
  Prefs a, b;
  a.cash = 1;
  b.cash = 2;
  b.gameMode.resize(1);
  b.gameMode[0].levelUnlocked.assign(50000, true);
  std::string error;
  ASSERT_TRUE(profile::WriteAtomic(path, profile::Serialize(a), error));
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      const auto bytes = profile::Serialize(k == 0 ? a : b);
      std::string e;
      for (;;)
        if (!profile::WriteAtomic(path, bytes, e)) _exit(3);
    }
  }
  int reads = 0;
  for (; reads < 500; ++reads) {
    std::vector<uint8_t> stored;
    Prefs read;
    ASSERT_TRUE(profile::ReadAll(path, stored, profile::kMaxFileBytes, error)) << error;
    ASSERT_TRUE(profile::Deserialize(stored.data(), stored.size(), read, error))
        << "read " << reads << ": " << error;
    EXPECT_TRUE(read.cash == 1 || read.cash == 2);
  }
  for (pid_t c : children) {
    kill(c, SIGKILL);
    waitpid(c, nullptr, 0);
  }
}

}  // namespace
}  // namespace velmora
