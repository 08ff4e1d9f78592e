// The ride popups on their own over the bootstrap scene (no city needed), and the fourth ride of
// a city paying both its payments after the move to the next one.
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "../flow/FlowFixture.h"
#include "platform/scene/Resources.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/sdk/ads/HouseAdView.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerData.h"
#include "rides/RideCompleteListner.h"
#include "rides/RideFailListner.h"
#include "rides/RidePickupListner.h"
#include "services/AdsManager.h"

namespace velmora::test {
namespace {

// Drives the ride popups by hand and checks what they leave behind: the fare, the saved
// preferences, the ads shown and the analytics events. QuickAds takes out the SDK's start and load
// delays and lets a fixture choose the fill rate; it has to be configured before the base set-up
// runs. OpenComplete spawns the popup, sends it stars, result and passenger data, and keeps that
// same data object in the fixture, so a test can watch the fare change as the stars pop.
AdsConfig QuickAds(double fill) {
  AdsConfig c;
  c.initDelaySeconds = 0.0;
  c.loadLatencySeconds = 0.0;
  c.fillRate = fill;
  c.rewardedSeconds = 2.0;
  c.seed = 3;
  return c;
}

class RidePopupsTest : public FlowFixture {
 protected:
  void SetUp() override {
    MobileAds::Configure(QuickAds(fill));
    FlowFixture::SetUp();
    // The instance may still be null in the first frames, so it is tested before its flag. A
    // failed assertion in SetUp makes gtest skip the test body.
    ASSERT_TRUE(WaitFor([] { return AdsManager::instance() && AdsManager::instance()->adsInitialized(); }));
  }
  /// The SDK's worker runs on the wall clock.
  template <class P>
  bool WaitFor(P pred, int frames = 600) {
    return RunUntilWallClock(pred, frames);
  }
  SceneObject* Spawn(const char* path) {
    TemplateRef t = Resources::LoadTemplate(path);
    return t ? t->Instantiate() : nullptr;
  }
  RideCompleteListner* OpenComplete(int stars, int reward, int exp) {
    data = std::make_shared<PassengerData>();
    data->finalReward = reward;
    data->finalExp = exp;
    SceneObject* o = Spawn("Menus/Ride-Complete");
    o->SendMessage("SetStars", stars);
    o->SendMessage("UpdateMsg", RideResult{reward, exp});
    o->SendMessage("SetData", data);
    return o->GetBehaviour<RideCompleteListner>();
  }
  double fill = 1.0;
  std::shared_ptr<PassengerData> data;
};

// A star adds 5 % of the current value, truncated: 950 gains 47 to make 997, then 49 for 1046,
// then 52 for 1098. A fare of 19 would gain 0.95, which truncates to nothing.
TEST_F(RidePopupsTest, KeptStarsPopOneByOneRaisingTheFare) {
  struct Case {
    const char* what;
    int stars, reward, exp;
    std::vector<std::pair<int, int>> steps;
  };
  const Case cases[] = {
      {"three stars on 950 / 348", 3, 950, 348, {{997, 365}, {1046, 383}, {1098, 402}}},
      {"a fare under 20 stays", 2, 19, 12, {{19, 12}, {19, 12}}},
      {"no star: buttons at once", 0, 500, 60, {}},
  };
  for (const Case& c : cases) {
    RideCompleteListner* popup = OpenComplete(c.stars, c.reward, c.exp);
    Frames(1);
    EXPECT_EQ(popup->buttonsShown(), c.stars == 0) << c.what;
    Frames(int(1.4f / frameTime));  // not yet 1.5 s in: no star
    EXPECT_EQ(data->finalReward, c.reward) << c.what;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      int frames = 0;
      // The cap of 200 frames ends the wait for a star that does not come, and the check on the
      // frame count then fails.
      while (!popup->starAnim[i]->activeSelf() && frames < 200) {
        Frames(1);
        ++frames;
      }
      // The first about 0.1 s after the check above, then one a second.
      EXPECT_NEAR(frames, i == 0 ? 6 : 60, 2) << c.what << " star " << i + 1;
      EXPECT_EQ(data->finalReward, c.steps[i].first) << c.what << " star " << i + 1;
      EXPECT_EQ(data->finalExp, c.steps[i].second) << c.what << " star " << i + 1;
      EXPECT_EQ(popup->valuesTxts[0]->text, std::to_string(c.steps[i].first)) << c.what;
      EXPECT_EQ(popup->buttonsShown(), i + 1 == c.steps.size()) << c.what << " star " << i + 1;
    }
    EXPECT_TRUE(popup->buttonsShown()) << c.what;
    Destroy(popup->sceneObject());
    Frames(1);
  }
}

TEST_F(RidePopupsTest, EveryThirdRideAsksForAReviewUnlessRatedOtherwiseAnInterstitial) {
  struct Case {
    int completedBefore;
    bool rated;
    bool review;
  };
  const Case cases[] = {{0, false, false}, {2, false, true}, {5, false, true}, {2, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    // The counter holds the rides before this one, so 2 makes this the third ride and 5 the sixth.
    prefs().analytic_RidesCompleted = c.completedBefore;
    prefs().SetAppRated(c.rated);
    // The log and the ad counter run on from case to case, so the checks compare with these
    // baselines.
    const int reviews = log->Count("\"Menus/Review\"");
    const int shown = AdsManager::instance()->adsShown;
    RideCompleteListner* popup = OpenComplete(0, 100, 10);
    Frames(2);
    popup->Press_Complete();
    Frames(2);
    EXPECT_EQ(log->Count("\"Menus/Review\"") > reviews, c.review) << c.completedBefore + 1 << " rides";
    EXPECT_EQ(AdsManager::instance()->adsShown, shown + (c.review ? 0 : 1)) << c.completedBefore + 1 << " rides";
    Frames(int(4.f / frameTime));
    for (auto* v : world().FindObjectsOfType<HouseAdView>()) v->OnPress_Close();
  }
}

// The index names the ride in analytics. Cancelling and failing leave it at 4, and completing
// sends its event as Ride_4 although the index then stands at 5. A cancelled offer sends no start
// event.
TEST_F(RidePopupsTest, RefusingOrFailingARideKeepsTheRideIndex) {
  prefs().analytic_RidesIndex = 4;
  SceneObject* pickup = Spawn("Menus/Ride-Pickup");
  pickup->SendMessage("UpdateMsg", RideOffer{"Mara", "To the station, please.", 3.456f, 6, 950, 348});
  Frames(2);
  auto* offer = pickup->GetBehaviour<RidePickupListner>();
  EXPECT_EQ(offer->valuesTxts[2]->text, "3.5 KM");
  EXPECT_EQ(offer->valuesTxts[3]->text, "5 KG");
  offer->Press_Cancel();
  Frames(2);
  SceneObject* fail = Spawn("Menus/Ride-Fail");
  Frames(2);
  fail->GetBehaviour<RideFailListner>()->Press_Close();
  Frames(2);
  EXPECT_EQ(prefs().analytic_RidesIndex, 4);
  EXPECT_EQ(prefs().analytic_RidesFailed, 1);
  RideCompleteListner* done = OpenComplete(0, 10, 1);
  Frames(2);
  EXPECT_EQ(prefs().analytic_RidesIndex, 5) << "a completed ride moves it on";
  done->Press_Complete();
  Frames(2);
  const auto events = AnalyticsEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), "progression fail Ride_4"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "progression complete Ride_4"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "progression start Ride_4"), events.end());
}

TEST_F(RidePopupsTest, DoubleThroughAWatchedRewardedAdPaysTwiceTheFareOnce) {
  // No city is loaded here, so the test makes the gameplay controller that the payment goes
  // through.
  SceneObject* o = world().CreateObject("GameplayController");
  o->AddBehaviour<GameplayScript>();
  Frames(1);
  ASSERT_TRUE(WaitFor([] {
    auto& ad = AdsManager::instance()->rewardedAdView();
    return ad && ad->IsLoaded();
  }));
  const int cash = prefs().Cash(), exp = prefs().Experience();
  RideCompleteListner* popup = OpenComplete(0, 400, 50);
  Frames(2);
  ASSERT_TRUE(popup->rewardBtn->interactable());
  ASSERT_TRUE(input->Click(*popup->rewardBtn->sceneObject()));
  Frames(2);
  auto views = world().FindObjectsOfType<HouseAdView>();
  ASSERT_EQ(views.size(), 1u);
  // The rewarded ad lasts 2 s in QuickAds; 2.2 s lets it run out before it is closed, so the
  // reward is earned.
  Frames(int(2.2f / frameTime));
  views[0]->OnPress_Close();
  // No stars are kept, so the amounts stay 400 and 50 until the ad doubles them to 800 and 100.
  ASSERT_TRUE(RunUntil([&] { return prefs().Experience() == exp + 100; }, 10.f));
  EXPECT_EQ(prefs().Cash(), cash + 800);
  Frames(int(6.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash + 800);
}

class NoFillRidePopupsTest : public RidePopupsTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which passes the value on to the SDK.
    fill = 0.0;
    RidePopupsTest::SetUp();
  }
};

TEST_F(NoFillRidePopupsTest, WithoutARewardedAdTheDoubleButtonStaysOff) {
  // Waiting for the failure makes sure the request is over; a button that is off merely because
  // the ad is still loading would prove nothing.
  ASSERT_TRUE(WaitFor([&] { return log->Contains("Reward ad failed to load."); }));
  RideCompleteListner* popup = OpenComplete(0, 400, 50);
  Frames(2);
  EXPECT_FALSE(popup->rewardBtn->interactable());
  // Called directly, past the disabled button, to show that the handler itself neither opens an ad
  // nor closes the popup.
  popup->Press_Reward();
  Frames(2);
  EXPECT_NE(world().FindObjectOfType<RideCompleteListner>(), nullptr) << "only collect closes it";
  EXPECT_TRUE(world().FindObjectsOfType<HouseAdView>().empty());
}

TEST_F(RidePopupsTest, TheFourthRideOfACityPaysBothPaymentsInTheNextCity) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  Frames(3);
  // Three rides already done make this one the fourth, which moves the player on to the next city.
  Toolbox::GameplayScript()->ridesCompleted = 3;
  const int cash = prefs().Cash(), exp = prefs().Experience();
  RideCompleteListner* popup = OpenComplete(1, 600, 80);  // one star: 630 and 84
  ASSERT_TRUE(RunUntil([&] { return popup->buttonsShown(); }, 3.f));
  ClickOn("Ride-Complete", "Panel/Buttons/Collect");
  ASSERT_TRUE(RunUntilScene(3));
  // The interstitial of the collect button: the payments count once it is closed.
  Frames(int(5.5f / frameTime));
  // The payment outlives the scene change but waits while the ad is open, so the cash is still the
  // amount read in the old city.
  EXPECT_EQ(prefs().Cash(), cash) << "nothing counted under the ad";
  auto ads = world().FindObjectsOfType<HouseAdView>();
  ASSERT_EQ(ads.size(), 1u);
  ads[0]->OnPress_Close();
  // Stops at the first change rather than at the expected total, so a wrong amount shows up in the
  // checks below.
  ASSERT_TRUE(RunUntil([&] { return prefs().Experience() != exp; }, 10.f));
  EXPECT_EQ(prefs().Cash(), cash + 630);
  EXPECT_EQ(prefs().Experience(), exp + 84);
}

}  // namespace
}  // namespace velmora::test
