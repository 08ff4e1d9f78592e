/*
 * Runs AdsManager inside a test game against the house-ad SDK and checks which ads appear, when
 * they can be closed and what they pay. The fixture sets the SDK's configuration before the game
 * starts, then waits for initialisation and, unless the fill rate is zero, for a loaded rewarded
 * ad. Tests step frames to pass time on screen, wait on the wall clock for the SDK's worker, and
 * advance the test clock for expiry. Whether an ad is showing is judged by finding its screen
 * object by name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/object/World.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/sdk/ads/HouseAdView.h"
#include "platform/ui/UiBuilder.h"
#include "progression/GameplayScript.h"
#include "services/AdsManager.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

using AdType = AdsManager::AdType;
using RewardType = AdsManager::RewardType;

class AdsTest : public test::GameFixture {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests can rely on an initialised
  // manager.
  void SetUp() override {
    // Quick, fully filled ads unless a test says otherwise; set before the manager starts.
    ConfigureAds();
    test::GameFixture::SetUp();
    ASSERT_NE(AdsManager::instance(), nullptr);
    ASSERT_TRUE(WaitFor([] { return AdsManager::instance()->adsInitialized(); }));
    // With a fill rate of zero no rewarded ad would ever load, and this wait would only run out.
    if (config.fillRate > 0.0) {
      ASSERT_TRUE(WaitFor([&] { return Rewarded() && Rewarded()->IsLoaded(); }));
    }
  }
  virtual void ConfigureAds() { MobileAds::Configure(config); }
  GameManager& gm() { return *Toolbox::GameManager(); }

  /// The SDK's worker runs on the wall clock.
  template <class P>
  bool WaitFor(P pred, int frames = 600) {
    return RunUntilWallClock(pred, frames);
  }
  AdsManager& ads() { return *AdsManager::instance(); }
  // Fetched anew on each call, because requesting another ad replaces the one the manager holds.
  Ad* Rewarded() { return ads().rewardedAdView().get(); }
  // Null means that no ad of this kind is on screen, which the tests use as proof that nothing was
  // shown.
  SceneObject* AdScreen(const char* kind) {
    return world().Find(std::string("HouseAd-") + kind);
  }
  HouseAdView* AdView(const char* kind) {
    SceneObject* o = AdScreen(kind);
    return o ? o->GetBehaviour<HouseAdView>() : nullptr;
  }
  GameplayScript* MakeGameScene() {
    SceneObject* o = world().CreateObject("GameplayController");
    auto* g = o->AddBehaviour<GameplayScript>();
    Frames(1);
    return g;
  }
  // ASSERT needs a function that returns void, and a failure ends only this helper, not the test
  // that called it.
  void LoadInterstitial() {
    ads().RequestAd(AdType::INTERSTITIAL);
    ASSERT_TRUE(WaitFor([&] { return ads().interstitialAdView() && ads().interstitialAdView()->IsLoaded(); }));
  }

  // Filled in while the fixture is constructed, so a derived fixture can still change it before
  // SetUp passes it on. The frame counts in the tests are chosen around the 2 and 5 seconds set
  // here.
  AdsConfig config = [] {
    AdsConfig c;
    c.initDelaySeconds = 0.0;
    c.loadLatencySeconds = 0.0;
    c.fillRate = 1.0;
    c.rewardedSeconds = 2.0;
    c.interstitialCloseSeconds = 5.0;
    c.seed = 7;
    return c;
  }();
};

TEST_F(AdsTest, InitialisationCompletesOnTheWorkerAndIsHandedToTheMainThread) {
  EXPECT_TRUE(log->Contains("-- -- -- Ads=Initializing"));
  EXPECT_TRUE(log->Contains("-- -- -- Ads=Ads Initialized"));
  EXPECT_TRUE(log->Contains("-- -- -- Ads=Reward ad loaded."));
  const RequestConfiguration& r = MobileAds::GetRequestConfiguration();
  EXPECT_TRUE(r.tagForChildDirectedTreatment);
  EXPECT_TRUE(r.tagForUnderAgeOfConsent);
  EXPECT_EQ(ads().rewardedAdView()->adUnitId(), "velmora-test-rewarded");

  // The SDK's own callback runs off the main thread.
  std::thread::id seen;
  bool done = false;
  MobileAds::Initialize([&] {
    // Written on the SDK's thread and read by the test only after the posted task has set done.
    // That task runs on the main thread, so done itself is never touched by two threads.
    seen = std::this_thread::get_id();
    MainThread::Post([&] { done = true; });
  });
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_NE(seen, std::this_thread::get_id());
}

TEST_F(AdsTest, EveryOtherInterstitialOrAppOpenRequestIsShown) {
  LoadInterstitial();
  std::vector<bool> shown;
  for (int i = 0; i < 4; ++i) {
    // The log keeps growing, so a showing is recognised by a rise in the count, not by the line
    // being present.
    const int before = log->Count("Showing Ads IAD");
    ads().ShowAd(AdType::INTERSTITIAL);
    shown.push_back(log->Count("Showing Ads IAD") > before);
    // Close what is on screen and load the next one.
    if (HouseAdView* v = AdView("interstitial")) {
      // Just past the 5 seconds after which the ad can be closed.
      Frames(int(5.2f / frameTime));
      v->OnPress_Close();
      Frames(2);
    }
    LoadInterstitial();
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
  ads().RequestAd(AdType::OPENAD);
  ASSERT_TRUE(WaitFor([&] { return ads().IsAppOpenAdAvailable(); }));
  ads().ShowAd(AdType::OPENAD);
  // Requests that show nothing are counted too: four interstitials and one app-open make 5. Odd
  // counts show an ad, so this one appears.
  EXPECT_EQ(ads().adsShown, 5);
  EXPECT_NE(AdScreen("app-open"), nullptr);
}

TEST_F(AdsTest, InterstitialCloseButtonAppearsAfterFiveSeconds) {
  LoadInterstitial();
  ads().ShowAd(AdType::INTERSTITIAL);
  HouseAdView* v = AdView("interstitial");
  ASSERT_NE(v, nullptr);
  // 4.8 seconds and then 0.4 more put one check on each side of the 5-second limit.
  Frames(int(4.8f / frameTime));
  EXPECT_FALSE(v->closeBtn->activeSelf());
  Frames(int(0.4f / frameTime));
  EXPECT_TRUE(v->closeBtn->activeSelf());
  // A click through the input system, not a direct call, so the button must really be reachable on
  // screen.
  ASSERT_TRUE(input->Click(*v->closeBtn.Get()));
  Frames(3);
  EXPECT_EQ(AdScreen("interstitial"), nullptr);
  EXPECT_TRUE(log->Contains("Interstitial ad closed."));
}

TEST_F(AdsTest, RewardedAdPaysDoubleOnlyWhenWatchedToTheEnd) {
  MakeGameScene();
  const int cash0 = prefs().Cash();
  const int exp0 = prefs().Experience();

  // Closed early: nothing.
  ads().ShowRewardedAdWithSpecs(RewardType::DOUBLEREWARD, 2000, 700);
  HouseAdView* v = AdView("rewarded");
  ASSERT_NE(v, nullptr);
  // Short of the 2 seconds needed to earn the reward.
  Frames(int(1.5f / frameTime));
  v->OnPress_Close();
  // Long enough for a payment that comes with a delay to show up, if one were made by mistake.
  Frames(int(8.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash0);
  EXPECT_EQ(prefs().Experience(), exp0);
  EXPECT_FALSE(log->Contains(">>>>Rewarded Double!"));

  // Watched through: the doubled pay once, and the next rewarded ad loads.
  ads().RequestAd(AdType::REWARDED);
  ASSERT_TRUE(WaitFor([&] { return Rewarded() && Rewarded()->IsLoaded(); }));
  // The amounts passed in are already the final ones: 2000 adds exactly 2000 to the cash and is
  // not doubled again.
  ads().ShowRewardedAdWithSpecs(RewardType::DOUBLEREWARD, 2000, 700);
  v = AdView("rewarded");
  ASSERT_NE(v, nullptr);
  Frames(int(2.2f / frameTime));
  EXPECT_TRUE(v->rewardEarned());
  EXPECT_NE(AdScreen("rewarded"), nullptr) << "the ad stays up until the player closes it";
  v->OnPress_Close();
  // Closing the ad does not pay at once, so the test waits for both cash and experience to change.
  ASSERT_TRUE(WaitFor([&] { return prefs().Cash() == cash0 + 2000 && prefs().Experience() != exp0; }, 900));
  // More time after the payment, to show that it is not made a second time.
  Frames(int(8.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash0 + 2000);
  EXPECT_EQ(log->Count(">>>>Rewarded Double!"), 1);
  EXPECT_TRUE(Rewarded() && Rewarded()->IsLoaded());
}

TEST_F(AdsTest, FreeCoinsRewardPaysNothingAndPreloadsTheNextAd) {
  MakeGameScene();
  const int cash0 = prefs().Cash();
  // Kept only to tell the next ad from this one by its address.
  Ad* first = Rewarded();
  ads().ShowRewardedAdWithSpecs(RewardType::FREECOINS, 500, 50);
  // Past the 2 seconds, so the reward is earned. The ad is not closed here, so loading the next
  // one must not depend on closing.
  Frames(int(2.5f / frameTime));
  ASSERT_TRUE(WaitFor([&] { return Rewarded() != first && Rewarded()->IsLoaded(); }));
  Frames(int(5.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash0);
}

// The reward type and both amounts are stored even though no ad can be shown, so a failed attempt
// still overwrites the earlier values.
TEST_F(AdsTest, ShowingAnUnloadedRewardedAdKeepsTheStoredReward) {
  ads().AdsRequestAndLoadRewardedAd();  // a new one, not loaded yet this frame
  ads().ShowRewardedAdWithSpecs(RewardType::DOUBLEREWARD, 10, 20);
  EXPECT_EQ(AdScreen("rewarded"), nullptr);
  EXPECT_EQ(ads().rewardType, RewardType::DOUBLEREWARD);
  EXPECT_EQ(ads().coinVal(), 10);
  EXPECT_EQ(ads().expVal(), 20);
}

TEST_F(AdsTest, AppOpenAdExpiresFourHoursAfterLoading) {
  ads().RequestAd(AdType::OPENAD);
  ASSERT_TRUE(WaitFor([&] { return ads().IsAppOpenAdAvailable(); }));
  // The clock moves to 14399 seconds after loading, one short of four hours, and then to 14401.
  clock->AdvanceSeconds(4 * 3600 - 1);
  EXPECT_TRUE(ads().IsAppOpenAdAvailable());
  clock->AdvanceSeconds(2);
  EXPECT_FALSE(ads().IsAppOpenAdAvailable());
  ads().ShowAd(AdType::OPENAD);  // counter 1: would show
  EXPECT_EQ(AdScreen("app-open"), nullptr);
  EXPECT_NE(ads().appOpenAdView(), nullptr) << "kept until a new one replaces it";
}

TEST_F(AdsTest, ReturningToTheForegroundShowsAReadyAppOpenAdOnce) {
  ads().RequestAd(AdType::OPENAD);
  ASSERT_TRUE(WaitFor([&] { return ads().IsAppOpenAdAvailable(); }));
  // Going to the background must show nothing; only the return may.
  ads().OnApplicationPause(true);
  Frames(2);
  EXPECT_EQ(AdScreen("app-open"), nullptr);
  ads().OnApplicationPause(false);
  Frames(2);
  HouseAdView* v = AdView("app-open");
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(log->Contains("App State is Foreground"));
  Frames(int(2.f / frameTime));
  v->OnPress_Close();
  Frames(2);
  EXPECT_EQ(ads().appOpenAdView(), nullptr);
  // Closing the ad cleared the manager's view and no new one was requested, so a second return has
  // nothing to show.
  ads().OnApplicationPause(false);
  Frames(2);
  EXPECT_EQ(AdScreen("app-open"), nullptr);
}

TEST_F(AdsTest, BannerShowsItselfOnceLoadedAndGoesWhenDestroyed) {
  ads().RequestAd(AdType::BANNER);
  Frames(3);
  EXPECT_EQ(AdScreen("banner"), nullptr) << "a banner request only logs";
  // One call is enough: the banner is loaded and then appears by itself, with no second ShowAd.
  ads().ShowAd(AdType::BANNER);
  ASSERT_TRUE(WaitFor([&] { return AdScreen("banner") != nullptr; }));
  ads().DestroyBannerAd();
  Frames(2);
  EXPECT_EQ(AdScreen("banner"), nullptr);
}

class NoFillAdsTest : public AdsTest {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which hands the configuration to the SDK and uses the rate
    // to decide whether to wait for a rewarded ad.
    config.fillRate = 0.0;
    AdsTest::SetUp();
  }
};

TEST_F(NoFillAdsTest, NoFillLeavesRewardButtonsDisabledAndIsLogged) {
  // The base SetUp did not wait for a load, so the failure has to be awaited here.
  ASSERT_TRUE(WaitFor([&] { return log->Contains("-- -- -- Ads=Reward ad failed to load."); }));
  SceneObject* o = world().CreateObject("RewardButton");
  o->AddBehaviour<RectTransform>();
  Button* btn = o->AddBehaviour<Button>();
  Frames(1);
  // Besides disabling the button, this asks for another rewarded ad, as the log line below shows.
  gm().NoRewardedAdHandling(btn);
  EXPECT_FALSE(btn->interactable());
  EXPECT_TRUE(log->Contains("Request Ad. Type = REWARDED"));
  // Nothing to show: a reward request changes nothing on screen.
  ads().ShowRewardedAdWithSpecs(RewardType::DOUBLEREWARD, 100, 10);
  Frames(2);
  EXPECT_EQ(AdScreen("rewarded"), nullptr);
}

TEST_F(AdsTest, RewardButtonFollowsWhetherARewardedAdIsReady) {
  SceneObject* o = world().CreateObject("RewardButton");
  o->AddBehaviour<RectTransform>();
  Button* btn = o->AddBehaviour<Button>();
  Frames(1);
  gm().NoRewardedAdHandling(btn);
  EXPECT_TRUE(btn->interactable());
  // Replaces the loaded ad with one still loading. No frame runs in between, so the button must
  // follow the current state at once.
  ads().AdsRequestAndLoadRewardedAd();  // loading
  gm().NoRewardedAdHandling(btn);
  EXPECT_FALSE(btn->interactable());
}

TEST_F(AdsTest, LoadsBeforeInitialisationStopAndAreLogged) {
  // A fresh manager that has not initialised.
  SceneObject* o = world().CreateObject("SecondAds");
  auto* second = o->AddBehaviour<AdsManager>();
  // Set before the first frame runs, so that the manager does not initialise itself.
  second->initializeOnStart = false;
  Frames(1);
  // The fixture's own manager is already initialised, so this also shows that each manager tracks
  // its own state. The request ends at the log line and creates no ad.
  second->RequestAd(AdType::INTERSTITIAL);
  EXPECT_TRUE(log->Contains("-- -- -- Ads=Ads not initialized!"));
  EXPECT_EQ(second->interstitialAdView(), nullptr);
}

}  // namespace
}  // namespace velmora
