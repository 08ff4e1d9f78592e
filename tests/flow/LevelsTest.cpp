// The levels: started from the menu or a result screen, played by driving and walking into
// their goals, ended once; and the scene event operations they are wired with.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "flow/CommonMethods.h"
#include "flow/FlowFixture.h"
#include "flow/LevelHandler.h"
#include "flow/LevelsManager.h"
#include "platform/input/Input.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "rides/HUDListner.h"

namespace velmora {
namespace {

class LevelsTest : public test::FlowFixture {
 protected:
  /// A returning player opens level n the way the menu does.
  void PlayLevel(int n) {
    Prefs p = DefaultProfile();
    p.firstRun = false;
    prefs() = p;
    Restart();
    ASSERT_TRUE(RunUntilScene(1));
    prefs().SetLastSelectedMode(Mode::LEVELS);
    prefs().SetLastSelectedLevel(n);
    const int scene = gm().GetLevelSceneIndex(n);
    gm().LoadScene(scene, true, 0.f);
    ASSERT_TRUE(RunUntilScene(scene));
    Frames(3);
    ASSERT_NE(Player(), nullptr);
  }
  HUDListner& hud() {
    HUDListner* h = Toolbox::HUDListner();
    if (!h) throw std::runtime_error("the scene has no HUD registered");
    return *h;
  }
  LevelHandler* Level() {
    return Toolbox::GameplayScript()->levelsManager->curLevelHandler.Get();
  }
  CommonMethods* Events() { return Level()->sceneObject()->GetBehaviour<CommonMethods>(); }
  std::string Objective() {
    return hud().objectiveTxt && hud().objectivePanel->activeSelf() ? hud().objectiveTxt->text : "";
  }
  int Count(const char* rootName) {
    int n = 0;
    for (auto& root : runtime->scenes().GetActiveScene()->roots()) n += root->name == rootName;
    return n;
  }
  bool LevelCompleteShown() { return world().Find("LevelComplete") != nullptr; }
  /// Where one of the level's named objects stands.
  Vec3 LevelPlace(const char* name) {
    SceneObject* o = Level()->sceneObject()->Find(name);
    if (!o) throw std::runtime_error(std::string("the level has no ") + name);
    return o->position();
  }
  float StartHeading() { return Level()->playerSpawnPoint->eulerAngles().y; }
};

TEST_F(LevelsTest, TheFirstLevelIsWonByDrivingIntoItsGoal) {
  PlayLevel(0);
  EXPECT_EQ(ActiveIndex(), 2);
  EXPECT_EQ(Objective(), "Drive to the green marker at the end of the avenue");
  EXPECT_EQ(hud().controlType(), PlayerType::Vehicle);
  EXPECT_TRUE(hud().controlsShown());

  // Up the road from 25 m short of the ring, on the throttle.
  const Vec3 goal = LevelPlace("Goal");
  const Vec3 start = Level()->playerSpawnPoint->position();
  const Vec3 dir = content::HeadingDirection(StartHeading());
  ASSERT_GT(glm::length(goal - start), 40.f);
  PlaceCar(goal - dir * 25.f + Vec3(0.f, 0.05f, 0.f), StartHeading());
  input->Press(Key::W);
  EXPECT_TRUE(RunUntil([&] { return Toolbox::GameplayScript()->isLevelComplete(); }, 10.f));
  input->Release(Key::W);
  EXPECT_FALSE(LevelCompleteShown());
  EXPECT_TRUE(RunUntil([&] { return LevelCompleteShown(); }, 1.5f));
  Frames(3);
  EXPECT_FALSE(Toolbox::GameplayScript()->isLevelFailed());
  EXPECT_TRUE(prefs().GameMode()[1].LevelUnlocked()[1]);

  const std::vector<std::string> events = AnalyticsEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "progression start Ride_0"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "progression complete Ride_0"), 1);

  // NEXT LEVEL opens level 1 in its own city.
  ClickOn("LevelComplete", "Panel/Continue");
  ASSERT_TRUE(RunUntilScene(3));
  EXPECT_EQ(prefs().LastSelectedLevel(), 1);
}

TEST_F(LevelsTest, ParkingSwitchesToTheCharacterWhoWalksToTheDoor) {
  PlayLevel(1);
  PlayerHandler* car = Player();
  const Vec3 kerb = LevelPlace("StepOutPoint");
  // Drive into the bay: the car stops where it is when the walker gets out.
  input->Press(Key::W);
  ASSERT_TRUE(RunUntil([&] { return Player() != car; }, 10.f));
  input->Release(Key::W);
  const Vec3 parked = car->sceneObject()->position();
  EXPECT_LT(glm::length(parked - LevelPlace("ParkingBay")), 6.f);
  PlayerHandler* walker = Player();
  ASSERT_NE(walker, car);
  EXPECT_EQ(walker->playerType, PlayerType::Character);
  EXPECT_EQ(Level()->characterObj.Get(), walker);
  EXPECT_EQ(Level()->vehicleObj.Get(), car);
  EXPECT_FALSE(car->hasControl());
  EXPECT_TRUE(car->GetBehaviour<RigidBody>()->isKinematic());
  EXPECT_EQ(hud().controlType(), PlayerType::Character);
  EXPECT_EQ(Objective(), "Walk to the café's door");
  EXPECT_NEAR(walker->sceneObject()->position().x, kerb.x, 0.3f);
  EXPECT_NEAR(walker->sceneObject()->position().z, kerb.z, 0.3f);
  EXPECT_FALSE(Toolbox::GameplayScript()->levelEnded());
  // The switch happens behind the blackout, which clears by itself.
  EXPECT_NE(world().Find("Blackout"), nullptr);
  EXPECT_TRUE(RunUntil([&] { return world().Find("Blackout") == nullptr; }, 1.5f));
  Frames(int(1.f / frameTime));
  EXPECT_LT(glm::length(car->sceneObject()->position() - parked), 0.2f);

  // Back to the car and out again: one car and one walker, control where it was handed.
  Events()->EnableVehicleMode();
  Events()->EnableVehicleMode();
  EXPECT_EQ(Player(), car);
  EXPECT_TRUE(car->hasControl());
  EXPECT_EQ(hud().controlType(), PlayerType::Vehicle);
  Events()->EnableCharacterMode(nullptr);
  EXPECT_EQ(Player(), walker);
  EXPECT_EQ(world().FindObjectsOfType<PlayerHandler>().size(), 2u);

  // The walk ends at the door.
  walker->sceneObject()->SetPosition(LevelPlace("DoorGoal") + Vec3(0.f, 0.1f, 0.f));
  Frames(2);
  EXPECT_TRUE(RunUntil([&] { return Toolbox::GameplayScript()->isLevelComplete(); }, 3.f));
}

TEST_F(LevelsTest, TheClockLevelFailsWhenTimeRunsOutAndEndsOnlyOnce) {
  PlayLevel(2);
  EXPECT_NE(Objective().find("1:00"), std::string::npos) << Objective();
  Frames(int(10.f / frameTime));
  EXPECT_NE(Objective().find("0:50"), std::string::npos) << Objective();
  ASSERT_TRUE(RunUntil([&] { return Toolbox::GameplayScript()->isLevelFailed(); }, 55.f));
  // Reaching the station after the time is out changes nothing.
  PlaceCar(LevelPlace("Station") + Vec3(0.f, 0.05f, 0.f), StartHeading());
  EXPECT_FALSE(Toolbox::GameplayScript()->isLevelComplete());
  ASSERT_TRUE(RunUntil([&] { return world().Find("LevelFail") != nullptr; }, 1.5f));
  EXPECT_FALSE(LevelCompleteShown());
}

TEST_F(LevelsTest, HudEventsHideAndShowTheControls) {
  PlayLevel(0);
  CommonMethods* events = Events();
  events->DisableHUDForTime(3.f);
  EXPECT_FALSE(hud().controlsShown());
  Time::SetTimeScale(0.f);
  Frames(int(5.f / frameTime));
  EXPECT_FALSE(hud().controlsShown());
  Time::SetTimeScale(1.f);
  EXPECT_TRUE(RunUntil([&] { return hud().controlsShown(); }, 3.1f));

  SceneObject* cut = world().CreateObject("CutScene");
  cut->SetActive(false);
  events->CinematicModeHandling(cut);
  EXPECT_FALSE(hud().controlsShown());
  events->GameplayModeHandling();
  EXPECT_TRUE(hud().controlsShown());
  EXPECT_TRUE(cut->activeSelf());

  // An objective the level does not have is logged and leaves the line as it was.
  const std::string before = Objective();
  events->SetLevelObjective(5);
  EXPECT_EQ(Objective(), before);
  EXPECT_TRUE(log->Contains("has no objective 5"));
}

}  // namespace
}  // namespace velmora
