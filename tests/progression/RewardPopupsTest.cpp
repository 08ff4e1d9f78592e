/*
 * Drives the cash, experience and level-up popups from creation through counting to storage, and
 * checks what they show and what the profile holds afterwards. Each popup test sets the profile
 * first, asks the game manager for a popup and then runs frames, because a popup waits before it
 * counts. Popups may overlap or be cut short by a restart, and no gain may be lost in either case.
 * The last test checks the experience arithmetic directly, without a running game.
 */
#include <gtest/gtest.h>

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/object/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/CashPopupListner.h"
#include "progression/ExpPopupListner.h"
#include "progression/LevelUpListner.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

class RewardPopupsTest : public test::GameFixture {
 protected:
  GameManager& gm() { return *Toolbox::GameManager(); }
  template <class T>
  std::vector<T*> Popups() {
    return world().FindObjectsOfType<T>();
  }
  /// Runs until the popup has started counting.
  void UntilCounting(CashPopupListner* p) {
    // A failed ASSERT leaves just this helper; the caller would then collect no values and stop at
    // its own size check.
    ASSERT_TRUE(RunUntil([&] { return p->startNumAnim; }, 3.f));
  }
};

TEST_F(RewardPopupsTest, CashCountsInWholeStepsAndStoresTheExactValue) {
  struct Case {
    const char* what;
    int start, diff;
    bool add;
    int step, finalVal;
  };
  // The step is the difference divided by 60 with the fraction dropped: 500 / 60 gives 8, and
  // 10000 / 60 gives 166, negated for a payment. Sixty steps of 8 make 480, so the final value has
  // to be set exactly and not reached by adding steps. Below 60 the step is 0 and the number
  // stands still until the end.
  const Case cases[] = {
      {"500 onto 1000", 1000, 500, true, 8, 1500},
      {"10000 off 25000", 25000, 10000, false, -166, 15000},
      {"30 onto any: no step, a jump at the end", 777, 30, true, 0, 807},
  };
  for (const Case& c : cases) {
    prefs().SetCash(c.start);
    ASSERT_NE(gm().InstantiatePopup_CashTransition(c.diff, c.add), nullptr);
    Frames(1);
    auto popups = Popups<CashPopupListner>();
    ASSERT_EQ(popups.size(), 1u) << c.what;
    CashPopupListner* p = popups[0];
    EXPECT_EQ(p->animVal, c.step) << c.what;
    EXPECT_EQ(p->diffTxt->text, (c.add ? "+ " : "- ") + std::to_string(c.diff)) << c.what;
    UntilCounting(p);
    std::vector<int> shown;
    // Each value is read after its frame, so the list also holds the one from the frame that ended
    // the count. The limit of 200 keeps a popup that never finishes from hanging the test.
    while (p->startNumAnim && shown.size() < 200) {
      Frames(1);
      // The text has to start with plain digits: stoi would read "1,500" as 1 and throws if no
      // number leads.
      shown.push_back(std::stoi(p->cashTxt->text));
    }
    ASSERT_GE(shown.size(), 2u) << c.what;
    if (c.step != 0) {
      EXPECT_EQ(shown[0], c.start + c.step) << c.what;
      // The last value is left out here, since it may jump by more than a step to reach the exact
      // total.
      for (size_t i = 1; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i] - shown[i - 1], c.step) << c.what;
    } else {
      for (size_t i = 0; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i], c.start) << c.what;
    }
    EXPECT_EQ(shown.back(), c.finalVal) << c.what;
    EXPECT_LE(shown.size(), 62u) << c.what << ": at most a second of counting";
    EXPECT_EQ(prefs().Cash(), c.finalVal) << c.what;
    Prefs stored;
    ASSERT_TRUE(ReadStoredProfile(stored));
    EXPECT_EQ(stored.Cash(), c.finalVal) << c.what << ": saved at once";
    Frames(70);  // the popup goes a second later
    EXPECT_TRUE(Popups<CashPopupListner>().empty()) << c.what;
  }
}

// If each popup stored the total it worked out when it opened, the later store would wipe out the
// other gain. The sum, 4950, shows that both are applied.
TEST_F(RewardPopupsTest, OverlappingCashPopupsStoreTheSum) {
  prefs().SetCash(1000);
  gm().InstantiatePopup_CashTransition(3000, true);  // a level-up bonus...
  Frames(20);
  gm().InstantiatePopup_CashTransition(950, true);  // ...and a ride's fare while it counts
  Frames(int(4.f / frameTime));
  EXPECT_TRUE(Popups<CashPopupListner>().empty());
  EXPECT_EQ(prefs().Cash(), 1000 + 3000 + 950);
}

TEST_F(RewardPopupsTest, ExperienceFillsTheBarAndRaisesTheLevelOncePerGain) {
  struct Case {
    const char* what;
    int exp, lvl, diff;
    int finalExp, finalLvl;
    bool levelUp;
    const char* shown;
    int bonus;
  };
  // Levels are zero-based indices. Index 0 needs 400, so 380 + 120 = 500 leaves 100 towards the
  // next 1000. A gain raises the level by at most one: 1500 - 400 = 1100 stays at index 1 although
  // it exceeds 1000. At index 7 nothing is subtracted.
  const Case cases[] = {
      {"380 + 120 at level index 0", 380, 0, 120, 100, 1, true, "100/1000", 3000},
      {"0 + 1500: one level, the excess kept", 0, 0, 1500, 1100, 1, true, "1100/1000", 3000},
      {"a gain inside the level", 100, 2, 300, 400, 2, false, "400/5000", 0},
      {"the highest level keeps adding up, the bar full", 150000, 7, 6000, 156000, 7, false, "156000/100000", 0},
  };
  for (const Case& c : cases) {
    prefs().SetExperience(c.exp);
    prefs().SetPlayerLevel(c.lvl);
    const int cash0 = prefs().Cash();
    ASSERT_NE(gm().InstantiatePopup_ExpTransition(c.diff), nullptr);
    Frames(1);
    auto popups = Popups<ExpPopupListner>();
    ASSERT_EQ(popups.size(), 1u) << c.what;
    ExpPopupListner* p = popups[0];
    EXPECT_EQ(p->animVal, c.diff / 60) << c.what;
    ASSERT_TRUE(RunUntil([&] { return p->startNumAnim; }, 3.f)) << c.what;
    float lastFill = -1.f;
    while (p->startNumAnim) {
      Frames(1);
      // 150000 of 100000 would be a fill of 1.5, so the bar has to be capped in every counting
      // frame.
      if (c.lvl == 7) { EXPECT_FLOAT_EQ(p->fillVal, 1.f) << c.what << ": the bar stays full"; }
      lastFill = p->fillVal;
    }
    EXPECT_EQ(prefs().Experience(), c.finalExp) << c.what;
    EXPECT_EQ(prefs().PlayerLevel(), c.finalLvl) << c.what;
    EXPECT_EQ(p->expTxt->text, c.shown) << c.what;
    // The shown level is the index plus one.
    EXPECT_EQ(p->playerLvl->text, std::to_string(c.finalLvl + 1)) << c.what;
    // Rows whose experience exceeds the requirement are left out because their bar cannot show the
    // true ratio. The others end at 100 / 1000 = 0.1 and 400 / 5000 = 0.08.
    if (c.finalExp < LevelRequirement(c.finalLvl)) {
      EXPECT_FLOAT_EQ(lastFill, float(c.finalExp) / float(LevelRequirement(c.finalLvl))) << c.what;
    }
    Frames(2);
    auto levelUps = Popups<LevelUpListner>();
    ASSERT_EQ(levelUps.size(), c.levelUp ? 1u : 0u) << c.what;
    if (c.levelUp) {
      LevelUpListner* up = levelUps[0];
      EXPECT_EQ(up->lvlTxt->text, std::to_string(c.finalLvl + 1)) << c.what;
      EXPECT_EQ(up->reward, c.bonus) << c.what;
      EXPECT_FALSE(up->closeBtn->activeSelf()) << c.what;
      // The close button stays hidden at first, so the click has to wait for it.
      Frames(int(2.1f / frameTime));
      ASSERT_TRUE(up->closeBtn->activeSelf()) << c.what;
      ASSERT_TRUE(input->Click(*up->closeBtn.Get())) << c.what;
      // The bonus is not in the profile right after the click; this leaves time for it to be paid.
      Frames(int(4.f / frameTime));
      EXPECT_EQ(prefs().Cash(), cash0 + c.bonus) << c.what << ": the bonus paid when closed";
    }
    // Lets the experience popup disappear, because the next case expects to find exactly one.
    Frames(70);
  }
}

TEST_F(RewardPopupsTest, OverlappingExperiencePopupsKeepBothGains) {
  prefs().SetExperience(300);
  prefs().SetPlayerLevel(0);
  gm().InstantiatePopup_ExpTransition(50);
  Frames(30);
  // The level-up falls to the second popup, as 350 is still short of 400; 430 - 400 leaves 30.
  gm().InstantiatePopup_ExpTransition(80);  // 300 + 50 + 80 = 430: over the 400 of level 1
  Frames(int(4.f / frameTime));
  EXPECT_EQ(prefs().PlayerLevel(), 1);
  EXPECT_EQ(prefs().Experience(), 30);
  EXPECT_EQ(Popups<LevelUpListner>().size(), 1u);
}

TEST_F(RewardPopupsTest, QuittingWhileAPopupCountsStillStoresItsValue) {
  prefs().SetCash(100);
  prefs().SetExperience(10);
  prefs().SetPlayerLevel(0);
  gm().InstantiatePopup_CashTransition(900, true);
  gm().InstantiatePopup_ExpTransition(20);
  Frames(30);  // still waiting to count
  // Neither popup has counted yet, so the totals 100 + 900 and 10 + 20 must be stored as part of
  // shutting down.
  Restart();
  Prefs stored;
  ASSERT_TRUE(ReadStoredProfile(stored));
  EXPECT_EQ(stored.Cash(), 1000);
  EXPECT_EQ(stored.Experience(), 30);
}

TEST(ExpGainTest, NoLevelBeyondTheTables) {
  EXPECT_EQ(ApplyExpGain(0, 7, 1 << 30).finalLvl, 7);
  EXPECT_FALSE(ApplyExpGain(0, 7, 1 << 30).incLevel);
  // The sum would pass the largest int, so it is held at that value.
  EXPECT_EQ(ApplyExpGain(INT_MAX - 5, 7, 100).finalExp, INT_MAX) << "no overflow";
  // Exactly meeting the requirement is enough to rise, with nothing carried over.
  const ExpGain six = ApplyExpGain(LevelRequirement(6) - 1, 6, 1);
  EXPECT_TRUE(six.incLevel);
  EXPECT_EQ(six.finalLvl, 7);
  EXPECT_EQ(six.finalExp, 0);
}

}  // namespace
}  // namespace velmora
