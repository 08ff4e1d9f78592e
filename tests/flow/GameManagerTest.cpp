// The game manager's own operations on the persistent service object.
#include <gtest/gtest.h>

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/ui/Text.h"
#include "flow/FlowFixture.h"

namespace velmora {
namespace {

// Calls the game manager's methods directly, without loading another scene, and checks what they
// leave behind: log lines, profile values, the quit flag, overlay texts or the analytics file. The
// log, profile and manager are shared through the flow fixture, so tests clear the log or note
// starting values before they act.
class GameManagerTest : public test::FlowFixture {
 protected:
  GameManager& gm() { return *Toolbox::GameManager(); }
};

TEST_F(GameManagerTest, AScreenWithoutATemplateLogsItsPathAndSpawnsNothing) {
  struct Case {
    const char* path;
    SceneObject* (GameManager::*spawn)();
  };
  const Case cases[] = {{"Menus/Pause", &GameManager::Instantiate_PauseMenu},
                        {"Menus/Shop", &GameManager::Instantiate_Shop},
                        {"Menus/DailyReward", &GameManager::Instantiate_DailyReward},
                        {"Menus/Settings", &GameManager::Instantiate_SettingsMenu},
                        {"Tutorial", &GameManager::Instantiate_Tutorial}};
  for (const Case& c : cases) {
    log->Clear();
    EXPECT_EQ((gm().*c.spawn)(), nullptr) << c.path;
    EXPECT_EQ(log->Count(std::string("\"") + c.path + "\""), 1) << c.path;
  }
  // A rated game asks for no review, and says nothing about it.
  log->Clear();
  prefs().SetAppRated(true);
  // A null result alone would also fit a missing template; the log count of 0 is what tells the
  // two apart.
  EXPECT_EQ(gm().Instantiate_ReviewMenu(), nullptr);
  EXPECT_EQ(log->Count("Menus/Review"), 0);
}

TEST_F(GameManagerTest, CoinsAndExperienceReachTheProfileThroughTheirPopups) {
  const int cash = prefs().Cash(), xp = prefs().Experience();
  ASSERT_NE(gm().InstantiatePopup_CashTransition(300, true), nullptr);
  ASSERT_NE(gm().InstantiatePopup_CashTransition(100, false), nullptr);
  ASSERT_NE(gm().InstantiatePopup_ExpTransition(45), nullptr);
  // The popups count their amounts in over time; 300 added and 100 taken then leave 200 more cash.
  Frames(int(3.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash + 200);
  EXPECT_EQ(prefs().Experience(), xp + 45);
}

TEST_F(GameManagerTest, QuitConfirmationRunsEachAddedHandlerAndQuitRemovesOneCopy) {
  gm().sureMsgPositiveResponse.Add(&gm(), &GameManager::OnQuitYes);
  gm().sureMsgPositiveResponse.Add(&gm(), &GameManager::OnQuitYes);  // asked twice, no said once
  EXPECT_EQ(gm().sureMsgPositiveResponse.Count(), 2u);
  // Each OnQuitYes takes one copy off while Invoke is still running the list, so two runs bring
  // the count from 2 to 0.
  gm().sureMsgPositiveResponse.Invoke();
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_EQ(gm().sureMsgPositiveResponse.Count(), 0u);
  // The quit request is application-wide state and would otherwise stay set after this test.
  Application::ClearQuitRequest();
}

TEST_F(GameManagerTest, TheDebugOverlayIsARingWhoseNewestLineIsYellow) {
  ASSERT_EQ(gm().debugTxt.size(), 4u);
  gm().Set_DebugLog("ignored");
  EXPECT_EQ(gm().debugTxt[0]->text, "");  // showDebug off: nothing changes
  gm().showDebug = true;
  // Lines a to d fill slots 0 to 3, then e wraps round and replaces a, leaving b in slot 1. Had
  // the ignored call moved the ring on, e would land in slot 1.
  for (const char* line : {"a", "b", "c", "d", "e"}) gm().Set_DebugLog(line);
  EXPECT_EQ(gm().debugTxt[0]->text, "e");
  EXPECT_EQ(gm().debugTxt[1]->text, "b");
  EXPECT_EQ(gm().debugTxt[0]->color, Vec4(1.f, 0.92f, 0.016f, 1.f));
  EXPECT_EQ(gm().debugTxt[3]->color, Vec4(1.f));
  gm().DebugLogs_Status(true);
  EXPECT_TRUE(gm().debugCanvas->activeSelf());
}

TEST_F(GameManagerTest, DesignEventsNeedTheNetworkAndUseUnderscoresProgressionEventsDoNot) {
  Frames(2);  // the analytics SDK starts before the first frame
  Settings::Set("internetReachable", false);
  EXPECT_FALSE(gm().IsNetworkAvailable());
  gm().Analytics_Design("Review Pressed");
  // Sent while offline and still expected in the queue, unlike the design event above.
  gm().Analytics_Progression_Fail(4);
  Settings::Set("internetReachable", true);
  gm().Analytics_Design("Ride Started");
  gm().Analytics_Progression_PowerUp(3);
  const std::vector<std::string> events = AnalyticsEvents();
  // The whole file is compared in order, so a further event, such as the one the menu sends, would
  // break the match.
  const std::vector<std::string> expected = {"progression fail Ride_4", "design Ride_Started",
                                             "progression start Level_3"};
  EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace velmora
