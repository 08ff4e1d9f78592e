// The game's flow from start-up through the menu into the city scenes and back, through the
// real bootstrap scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/World.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"
#include "flow/FlowFixture.h"

namespace velmora {
namespace {

class GameFlowTest : public test::FlowFixture {};

TEST_F(GameFlowTest, FirstRunConsentMenuPlayCityAndOnToTheNextCityAtTheSavedPose) {
  // First run: the consent popup, and no scene change however long the player reads it.
  Frames(3);
  ASSERT_NE(world().Find("Consent"), nullptr);
  Frames(int(5.f / frameTime));
  EXPECT_EQ(ActiveIndex(), 0);

  ClickOn("Consent", "Panel/Agree");
  EXPECT_FALSE(prefs().FirstRun());
  ASSERT_TRUE(RunUntilScene(1, 3.f));
  EXPECT_EQ(world().Find("Consent"), nullptr);

  // PLAY: the loading screen covers the load and stays up over the new scene a moment.
  ClickOn("Menu", "Play");
  ASSERT_NE(SceneLoader::Instance()->screen(), nullptr);
  ASSERT_TRUE(RunUntilScene(2));
  EXPECT_NE(SceneLoader::Instance()->screen(), nullptr);
  EXPECT_TRUE(RunUntil([] { return SceneLoader::Instance()->screen() == nullptr; }, 2.f));
  Frames(3);
  EXPECT_EQ(prefs().LastSelectedMode(), Mode::CITY_ROAM);
  EXPECT_EQ(prefs().LastSelectedPlayerObjType(), PlayerType::Vehicle);
  ASSERT_NE(Player(), nullptr);
  EXPECT_TRUE(Player()->sceneObject()->CompareTag("Player"));

  const RoadPose saved = OnRoad(4, 30.f);
  PlaceCar(saved);
  GameplayScript* game = Toolbox::GameplayScript();
  game->SaveCarPosition();
  const Vec3 pose = Player()->sceneObject()->position();
  game->MoveToNextSceneHandling();
  EXPECT_TRUE(gm().startFromLastSavedPlayerPosition);
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));  // saved before the load
  EXPECT_FLOAT_EQ(stored.vehicleSpawnPointPositionX, pose.x);

  ASSERT_TRUE(RunUntilScene(3));
  Frames(3);
  ASSERT_NE(Player(), nullptr);
  const SceneObject* car = Player()->sceneObject();
  EXPECT_NEAR(car->position().x, pose.x, 0.05f);
  EXPECT_NEAR(car->position().z, pose.z, 0.05f);
  EXPECT_NEAR(std::remainder(HeadingOf(car) - saved.heading, 360.f), 0.f, 1.f);
  EXPECT_FALSE(gm().startFromLastSavedPlayerPosition);

  // The analytics queue holds the menu's event, once: free roam sends no level events.
  const std::vector<std::string> events = AnalyticsEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "progression start Menu_MainMenu"), 1);
  for (const std::string& e : events) EXPECT_EQ(e.find("Ride_"), std::string::npos) << e;
}

TEST_F(GameFlowTest, TheCarMadeDuringTheLoadToReadyItsPartsIsGoneBeforeTheCityStarts) {
  PlayIntoTheDayCity();
  Frames(3);  // the start hooks spawn the one that is driven
  ASSERT_NE(Player(), nullptr);
  EXPECT_TRUE(Player()->sceneObject()->activeInHierarchy());
  // The throwaway car never ran a hook: no second driven car, no second player tag.
  EXPECT_EQ(world().Find("PreparedPlayer"), nullptr);
  EXPECT_EQ(world().FindObjectsOfType<CarController>(true).size(), 1u);
  EXPECT_EQ(world().FindObjectsOfType<PlayerHandler>(true).size(), 1u);
  EXPECT_EQ(world().FindObjectsWithTag("Player").size(), 1u);
}

TEST_F(GameFlowTest, LaterRunsOpenTheMenuTwoSecondsAfterStartWithoutConsent) {
  StartAsReturningPlayer();
  Frames(int(1.9f / frameTime));
  EXPECT_EQ(ActiveIndex(), 0);
  EXPECT_EQ(world().Find("Consent"), nullptr);
  ASSERT_TRUE(RunUntilScene(1, 0.3f));
  EXPECT_EQ(SceneLoader::Instance()->screen(), nullptr);  // no loading screen on this path
}

TEST_F(GameFlowTest, LeavingTheConsentUnansweredAsksAgainNextRun) {
  Frames(3);
  runtime->SetApplicationFocus(false);
  Restart();
  Frames(int(3.f / frameTime));
  EXPECT_NE(world().Find("Consent"), nullptr);
  EXPECT_EQ(ActiveIndex(), 0);
}

TEST_F(GameFlowTest, FreeRoamScenesAlternateFromTheStoredRotation) {
  struct Case {
    int stored;
    std::vector<int> scenes;
  };
  const Case cases[] = {{0, {2, 3, 2}}, {1, {3, 2, 3}}, {7, {2, 3}}, {-4, {2, 3}}};
  for (const Case& c : cases) {
    prefs().SetLastPlayedScene(c.stored);
    for (int expected : c.scenes) EXPECT_EQ(gm().GetGameScene(), expected) << "from " << c.stored;
    EXPECT_GE(prefs().LastPlayedScene(), 1);
  }
}

TEST_F(GameFlowTest, EveryLevelNamesItsCityScene) {
  struct Case {
    Mode mode;
    int levels;
  };
  for (const Case c : {Case{Mode::CITY_ROAM, 7}, Case{Mode::LEVELS, 15}}) {
    prefs().SetLastSelectedMode(c.mode);
    std::set<int> used;
    for (int l = 0; l < c.levels; ++l) {
      const int scene = gm().GetLevelSceneIndex(l);
      EXPECT_GE(scene, 2);
      EXPECT_LE(scene, 5);
      used.insert(scene);
    }
    if (c.mode == Mode::LEVELS) {
      EXPECT_EQ(used.size(), 4u);
    }
  }
  EXPECT_EQ(log->ErrorCount(), 0);
}

TEST_F(GameFlowTest, FocusLossAndQuitSaveThePoseOfTheDrivenCar) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  Frames(3);
  const RoadPose there = OnRoad(5, 20.f);
  PlaceCar(there);
  const Vec3 pose = Player()->sceneObject()->position();

  runtime->SetApplicationFocus(false);
  EXPECT_TRUE(log->Contains("Out of fucus"));
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_FLOAT_EQ(stored.vehicleSpawnPointPositionX, pose.x);
  EXPECT_FLOAT_EQ(stored.vehicleSpawnPointPositionZ, pose.z);
  EXPECT_NEAR(std::remainder(stored.vehicleSpawnPointRotationY - there.heading, 360.f), 0.f, 1.f);

  // Quit, start again: the menu, and PLAY goes on from the saved place.
  PlaceCar(OnRoad(6, 25.f));
  const Vec3 quitPose = Player()->sceneObject()->position();
  Restart();
  ASSERT_TRUE(RunUntilScene(1));
  EXPECT_EQ(world().Find("Consent"), nullptr);
  ClickOn("Menu", "Play");
  ASSERT_TRUE(RunUntilScene(3));
  Frames(3);
  ASSERT_NE(Player(), nullptr);
  EXPECT_NEAR(Player()->sceneObject()->position().x, quitPose.x, 0.05f);
  EXPECT_NEAR(Player()->sceneObject()->position().z, quitPose.z, 0.05f);
}

TEST_F(GameFlowTest, ExperienceStillOwedWhenTheSceneChangesIsPaidInTheNextScene) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  Frames(3);
  const int before = prefs().Experience();
  const int cashBefore = prefs().Cash();
  // The fourth ride: experience 3 s later, and the move to the next city in the same call.
  GameplayScript* game = Toolbox::GameplayScript();
  game->StartRoutine(game->AddCash(40, 0.f));
  game->StartRoutine(game->AddExp(120, 3.f));
  game->MoveToNextSceneHandling();
  ASSERT_TRUE(RunUntilScene(3));
  EXPECT_EQ(prefs().Experience(), before);
  // Experience 3 s after the ride, counted in by its popup (about 2.5 s) in the new city.
  Frames(int(6.f / frameTime));
  EXPECT_EQ(prefs().Experience(), before + 120);
  EXPECT_EQ(prefs().Cash(), cashBefore + 40);
  EXPECT_TRUE(gm().pendingExp().empty());
  Frames(int(4.f / frameTime));
  EXPECT_EQ(prefs().Experience(), before + 120);  // once
}

}  // namespace
}  // namespace velmora
