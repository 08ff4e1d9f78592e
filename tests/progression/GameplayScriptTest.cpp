/*
 * Checks how a ride's reward is computed and paid, and how a level ends. The pure reward
 * arithmetic is tested through a static call without a fixture. The other tests share a fixture
 * that puts one controller in an otherwise bare game scene, set the player's profile, call the
 * controller and advance frames, since end screens and payments arrive later. Results are read
 * from the live profile, from the stored one and from the root objects of the scenes.
 */
#include <gtest/gtest.h>

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerData.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

TEST(RideRewardsTest, FaresFollowTheTablesInSinglePrecisionWithHalvesToEven) {
  struct Case {
    const char* what;
    int reward, exp;
    float distance;
    int level, vehicle;
    int coins, xp;
  };
  // Coins are a rate times distance, and experience is a sum, each rounded once at the end. The
  // distances 0.5, 1.5 and 2.5 are exact in binary, so those rows hit true ties: rounding halves
  // away from zero would give 83 where 82 is expected. Level 0 with vehicle 0 adds 50 to the rate
  // and 60 experience; the last row adds 800 and 2700, so (50 + 800) x 10 = 8500.
  const Case cases[] = {
      // 275 x 3.456 = 950.4; 20 + 3.456 + 250 + 75 = 348.456
      {"the worked example", 100, 20, 3.456f, 2, 1, 950, 348},
      {"no distance pays no coins, experience still", 100, 20, 0.f, 2, 1, 0, 345},
      // 5 + 20 + 30 = 55: 55 x 0.5 = 27.5 -> 28, 55 x 1.5 = 82.5 -> 82
      {"a coin half rounds up to even", 5, 0, 0.5f, 0, 0, 28, 60},
      {"a coin half rounds down to even", 5, 1, 1.5f, 0, 0, 82, 62},
      // 50 x 2.5 = 125; 0 + 2.5 + 30 + 30 = 62.5 -> 62; 1 + 2.5 + 60 = 63.5 -> 64
      {"an experience half rounds down to even", 0, 0, 2.5f, 0, 0, 125, 62},
      {"an experience half rounds up to even", 0, 1, 2.5f, 0, 0, 125, 64},
      {"top level and vehicle", 50, 10, 10.f, 7, 3, 8500, 2720},
  };
  for (const Case& c : cases) {
    const RideRewards r = GameplayScript::ComputeRideRewards(c.reward, c.exp, c.distance, c.level, c.vehicle);
    EXPECT_EQ(r.coins, c.coins) << c.what;
    EXPECT_EQ(r.exp, c.xp) << c.what;
  }
}

class GameplayScriptTest : public test::GameFixture {
 protected:
  void SetUp() override {
    test::GameFixture::SetUp();
    // A bare game scene: the controller alone, as a level's authored events see it.
    SceneObject* o = world().CreateObject("GameplayController");
    game = o->AddBehaviour<GameplayScript>();
    Frames(1);
  }
  // Counts root objects by exact name in both the active and the persistent scene, so a screen is
  // found in either; a child object of that name is not counted.
  int Spawned(const char* name) {
    int n = 0;
    for (auto& root : runtime->scenes().GetActiveScene()->roots())
      if (root->name == name) ++n;
    for (auto& root : world().persistentScene()->roots())
      if (root->name == name) ++n;
    return n;
  }
  // Not owned: the object in the scene holds the behaviour, so this must be nulled when that
  // object is destroyed.
  GameplayScript* game = nullptr;
};

// Same inputs as the worked example above, with level 2 and vehicle 1 now coming from the profile
// and the results written into the passenger data.
TEST_F(GameplayScriptTest, SetRideRewardsUsesTheProfilesLevelAndVehicle) {
  prefs().SetPlayerLevel(2);
  prefs().SetLastSelectedPlayerObjVal(1);
  PassengerData data;
  data.reward = 100;
  data.exp = 20;
  game->SetRideRewards(data, 345.6f / 100.f);
  EXPECT_EQ(data.finalReward, 950);
  EXPECT_EQ(data.finalExp, 348);
}

TEST_F(GameplayScriptTest, ALevelEndsOnceAndItsScreenFollowsOneSecondLater) {
  struct Case {
    bool completeFirst;
    const char* screen;
    const char* other;
  };
  for (const Case c : {Case{true, "LevelComplete", "LevelFail"}, Case{false, "LevelFail", "LevelComplete"}}) {
    if (!game) {
      game = world().CreateObject("GameplayController")->AddBehaviour<GameplayScript>();
      Frames(1);
    }
    // The first call decides the outcome; the opposite call and a repeat of the same one must
    // change nothing.
    if (c.completeFirst) {
      game->LevelCompleteHandling();
      game->LevelFailHandling();
    } else {
      game->LevelFailHandling();
      game->LevelCompleteHandling();
      game->LevelFailHandling();
    }
    EXPECT_EQ(game->isLevelComplete(), c.completeFirst);
    EXPECT_EQ(game->isLevelFailed(), !c.completeFirst);
    Frames(int(0.9f / frameTime));
    EXPECT_EQ(Spawned(c.screen), 0) << "before the second";
    Frames(int(0.2f / frameTime));
    EXPECT_EQ(Spawned(c.screen), 1);
    // Two more seconds give a second or opposite screen time to show up if a later call had
    // started one.
    Frames(int(2.f / frameTime));
    EXPECT_EQ(Spawned(c.screen), 1);
    EXPECT_EQ(Spawned(c.other), 0);
    for (auto& root : runtime->scenes().GetActiveScene()->roots())
      if (root->name == c.screen) Destroy(root.get());
    // The end flags belong to the controller, so the next case needs a new one; the null makes the
    // loop create it.
    Destroy(game->sceneObject());
    game = nullptr;
    Frames(1);
  }
}

TEST_F(GameplayScriptTest, CashAndExperienceArriveAfterTheirWaitAndStopWhilePaused) {
  const int cash = prefs().Cash(), xp = prefs().Experience();
  game->StartRoutine(game->AddCash(250, 0.f));
  game->StartRoutine(game->AddExp(90, 3.f));
  // The cash popup opens at once and stores when it has counted (about 2.5 s).
  Frames(int(2.7f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash + 250);
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.cash, cash + 250);  // coins are saved at once
  Time::SetTimeScale(0.f);
  Frames(int(5.f / frameTime));
  EXPECT_EQ(prefs().Experience(), xp);
  Time::SetTimeScale(1.f);
  // The experience wait has now run 2.7 + 0.2 = 2.9 s of its 3 s, as the paused 5 s do not count.
  // The 3 s after this cover the remaining 0.1 s and the popup's own run.
  Frames(int(0.2f / frameTime));
  EXPECT_EQ(prefs().Experience(), xp);
  Frames(int(3.f / frameTime));
  EXPECT_EQ(prefs().Experience(), xp + 90);
}

TEST_F(GameplayScriptTest, VibrationFollowsTheProfileSetting) {
  int buzzes = 0;
  Application::SetVibrateHandler([&] { ++buzzes; });
  prefs().SetGameVibration(false);
  game->VibrateEffect();
  EXPECT_EQ(buzzes, 0);
  prefs().SetGameVibration(true);
  game->VibrateEffect();
  EXPECT_EQ(buzzes, 1);
  // The handler refers to a local counter, so it is removed before that counter goes out of scope.
  Application::SetVibrateHandler(nullptr);
}

}  // namespace
}  // namespace velmora
