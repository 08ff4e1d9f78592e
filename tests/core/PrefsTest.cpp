/*
 * Checks the player's profile record in three forms: freshly constructed, as serialized bytes and
 * as the authored JSON a new player starts from. EveryFieldSet supplies the filled record that
 * both the round trip and the damage test serialize. The bytes start with a 16-byte header that
 * ends in a checksum over everything after it, so a test that alters the payload must renew the
 * checksum if a later check is to be reached.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/Prefs.h"
#include "core/ProfileSerializer.h"

namespace velmora {
namespace {

TEST(GameModeTest, LastUnlockedLevelStopsAtFirstLockedFlag) {
  struct Case {
    std::vector<bool> flags;
    int expected;
  };
  // The answer is an index, and flags behind the first locked one do not count: with true, true,
  // false, true it is 1, not 3. When the first flag is locked or there are no flags, it is -1.
  const Case cases[] = {
      {{true, true, false, true}, 1},
      {std::vector<bool>(15, true), 14},
      {{false, true}, -1},
      {{}, -1},
      {{true}, 0},
  };
  for (const Case& c : cases) {
    GameMode m;
    m.levelUnlocked = c.flags;
    EXPECT_EQ(m.GetLastUnlockedLevel(), c.expected) << "flags of length " << c.flags.size();
  }
}

TEST(PrefsTest, FreshRecordHasTheInitialValues) {
  const Prefs p;
  EXPECT_FLOAT_EQ(p.GameAudio(), 0.5f);
  EXPECT_FLOAT_EQ(p.GameMusic(), 0.5f);
  EXPECT_TRUE(p.GameVibration());
  EXPECT_TRUE(p.FirstRun());
  EXPECT_FALSE(p.TutorialShowed());
  EXPECT_EQ(p.Cash(), 0);
  EXPECT_EQ(p.Experience(), 0);
  EXPECT_EQ(p.PlayerLevel(), 0);
  EXPECT_EQ(p.Analytic_RidesCompleted(), 0);
  EXPECT_EQ(p.Analytic_PeopleInjured(), 0);
  EXPECT_EQ(p.LastSelectedMode(), Mode::CITY_ROAM);
  EXPECT_EQ(p.LastSelectedLevel(), 0);
  EXPECT_EQ(p.LastSelectedPlayerObjVal(), 0);
  EXPECT_EQ(p.LastSelectedPlayerObjType(), PlayerType::Character);
  EXPECT_EQ(p.LastDailyRewardTime(), Prefs::MinTimeStamp());
  EXPECT_EQ(Prefs::MinTimeStamp().year, 1);
  // Year 1 lies long before 1970, so its epoch milliseconds are negative.
  EXPECT_LT(Prefs::MinTimeStamp().ToEpochMillis(), 0);
}

/// A profile with every field away from its initial value, time stamp to the millisecond.
Prefs EveryFieldSet() {
  // A field left at its initial value would survive the round trip even if it were never written,
  // so a new field of Prefs needs an unusual value here as well.
  Prefs p;
  p.gameAudio = 0.25f;
  p.gameMusic = 0.75f;
  p.gameVibration = false;
  p.cash = 123456;
  p.experience = 4321;
  p.playerLevel = 7;
  p.highScore = 99;
  p.difficulty = 2;
  p.lastPlayedScene = 1;
  p.lastPlayedBGAudio = 2;
  p.analytic_RidesIndex = 11;
  p.analytic_RidesStarted = 12;
  p.analytic_RidesCompleted = 13;
  p.analytic_RidesFailed = 14;
  p.analytic_SideMissionStarted = 15;
  p.analytic_SideMissionComplete = 16;
  p.analytic_SideMissionFailed = 17;
  p.analytic_PeopleInjured = -18;
  p.dailyRewardDay = 6;
  p.lastSelectedPlayerObjType = PlayerType::Vehicle;
  p.lastSelectedMode = Mode::LEVELS;
  p.lastSelectedLevel = 9;
  p.lastSelectedPlayerObjVal = 3;
  p.socialLoggedIn = true;
  p.firstRun = false;
  p.tutorialShowed = true;
  p.appRated = true;
  p.vehicleSpawnPointPositionX = -12.5f;
  p.vehicleSpawnPointPositionY = 0.0001f;
  p.vehicleSpawnPointPositionZ = 1e6f;
  p.vehicleSpawnPointRotationX = -0.f;
  p.vehicleSpawnPointRotationY = 359.99f;
  p.vehicleSpawnPointRotationZ = 3.1f;
  // The second mode has an empty name, no flags and one star, so each array must carry its own
  // length. The first puts multi-byte characters in the name.
  p.gameMode = {{"Roam ünïcode", {true, false, true}, {0, 1, 2}}, {"", {}, {3}}};
  p.playerObjectBought = {true, false, true, true, false};
  p.sideMissionCompleted = {false, true};
  // Ends in 891 ms, which a stamp stored in whole seconds would lose.
  p.lastDailyRewardTime = DateTime::FromEpochMillis(1781234567891);
  return p;
}

TEST(ProfileSerializerTest, EveryFieldRoundTrips) {
  const Prefs in = EveryFieldSet();
  const auto bytes = profile::Serialize(in);
  Prefs out;
  std::string error;
  ASSERT_TRUE(profile::Deserialize(bytes.data(), bytes.size(), out, error)) << error;
  EXPECT_EQ(out, in);
  EXPECT_EQ(out.lastDailyRewardTime.millisecond, in.lastDailyRewardTime.millisecond);
  EXPECT_EQ(out.gameMode[1].levelUnlocked.size(), 0u);

  // The minimum time stamp (a never-claimed daily reward) survives too.
  const auto fresh = profile::Serialize(Prefs{});
  // Reads into the record that still holds the full profile, so the old time stamp has to be
  // replaced, not just left unset.
  ASSERT_TRUE(profile::Deserialize(fresh.data(), fresh.size(), out, error)) << error;
  EXPECT_EQ(out.lastDailyRewardTime, Prefs::MinTimeStamp());
}

TEST(ProfileSerializerTest, DamagedBytesAreRefusedAndLeaveTheTargetAlone) {
  const auto good = profile::Serialize(EveryFieldSet());
  // Renews the checksum over the bytes from 16 to the end and stores it at 12 to 15, lowest byte
  // first: 0x11223344 becomes 44 33 22 11. It works on a copy, so the caller's bytes stay as they
  // were.
  auto withFixedCrc = [](std::vector<uint8_t> b) {
    const uint32_t crc = profile::Crc32(b.data() + 16, b.size() - 16);
    for (int i = 0; i < 4; ++i) b[12 + i] = uint8_t(crc >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header only", {good.begin(), good.begin() + 16}});
  cases.push_back({"truncated", {good.begin(), good.end() - 5}});
  {
    auto b = good;
    b[0] ^= 0xFF;
    cases.push_back({"wrong magic", b});
  }
  {
    auto b = good;
    b[4] = 9;
    cases.push_back({"newer format", b});
  }
  {
    auto b = good;
    // Lands in a plain integer, where any bit pattern is a readable value. The checksum is left
    // stale on purpose, as it is what gives the change away.
    b[40] ^= 0x10;
    cases.push_back({"flipped payload bit", b});
  }
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }
  {
    // Valid checksum over a flag byte that is neither 0 nor 1.
    auto b = good;
    // The payload starts at 16 with two 4-byte volumes, so its first flag byte is at offset 24.
    b[16 + 8] = 7;
    cases.push_back({"bad flag", withFixedCrc(b)});
  }
  {
    // The mode count of an empty profile (before three empty arrays... and the time stamp)
    // claims two billion entries.
    Prefs p;
    auto b = profile::Serialize(p);
    const size_t modeCountAt = b.size() - 4 * 3 - 32;  // mode count, two array lengths, time stamp
    // Lowest byte first, these four bytes read as 0x7FFFFFFF, or 2147483647 entries, though only
    // 40 bytes follow the count.
    b[modeCountAt] = 0xFF;
    b[modeCountAt + 1] = 0xFF;
    b[modeCountAt + 2] = 0xFF;
    b[modeCountAt + 3] = 0x7F;
    cases.push_back({"huge array length", withFixedCrc(b)});
  }
  for (const Case& c : cases) {
    Prefs target;
    // Stands for progress already in memory. A reader that filled fields before it found the
    // damage would leave another number here.
    target.cash = 777;
    std::string error;
    EXPECT_FALSE(profile::Deserialize(c.bytes.data(), c.bytes.size(), target, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(target.cash, 777) << c.what;
  }
}

TEST(DefaultProfileShapeTest, AuthoredProfileFollowsTheShapeRules) {
  // Read straight from the resources folder: what a new player starts with.
  auto json = nlohmann::json::parse(
      std::ifstream(std::string(VELMORA_RESOURCE_DIR) + "/DefaultProfile.json"));
  // If the file is missing or malformed, the parse above throws and the test fails before it gets
  // here.
  Prefs p = json.get<Prefs>();
  ASSERT_GE(p.gameMode.size(), 2u);
  // Modes are found by their enum value, so their order in the JSON file matters.
  const GameMode& roam = p.gameMode[int(Mode::CITY_ROAM)];
  const GameMode& levels = p.gameMode[int(Mode::LEVELS)];
  EXPECT_EQ(roam.levelUnlocked.size(), 7u);
  EXPECT_GE(levels.levelUnlocked.size(), 15u);
  // Stars and flags are parallel arrays with one entry per level.
  EXPECT_EQ(levels.levelStars.size(), levels.levelUnlocked.size());
  EXPECT_EQ(roam.levelStars.size(), roam.levelUnlocked.size());
  // An answer of 0 means that the first level is open and the second is still locked.
  for (const GameMode& m : p.gameMode) EXPECT_EQ(m.GetLastUnlockedLevel(), 0) << m.name;
  ASSERT_EQ(p.playerObjectBought.size(), 4u);
  EXPECT_TRUE(p.playerObjectBought[0]);
  EXPECT_FALSE(p.sideMissionCompleted.empty());
  EXPECT_TRUE(p.firstRun);
  EXPECT_EQ(p.lastDailyRewardTime, Prefs::MinTimeStamp());
}

}  // namespace
}  // namespace velmora
