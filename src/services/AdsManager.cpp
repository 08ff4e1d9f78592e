/*
 * Loads, shows and replaces the game's ads in four formats and pays out the rewarded ones.
 * Initialize must finish before banner, interstitial or rewarded requests do anything; its
 * callback sets adsInitialized_ and loads the first rewarded ad. Handlers are attached before a
 * load or show starts, and they hold a Ref to the manager so that events arriving after its end
 * are ignored. For a rewarded ad the amounts are stored first, the ad is shown, and the earned
 * event returns to the main thread, where RewardAwardHandling pays them and loads the next ad.
 */
#include "services/AdsManager.h"

#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "progression/GameplayScript.h"

namespace velmora {

// Text for the log; a value outside the four formats gives a question mark.
const char* AdTypeName(AdsManager::AdType type) {
  switch (type) {
    case AdsManager::AdType::BANNER: return "BANNER";
    case AdsManager::AdType::INTERSTITIAL: return "INTERSTITIAL";
    case AdsManager::AdType::REWARDED: return "REWARDED";
    case AdsManager::AdType::OPENAD: return "OPENAD";
  }
  return "?";
}

namespace {
// Milliseconds since the epoch, the unit in which the app-open expiry is stored and compared.
int64_t NowMillis() { return Clock::Now().ToEpochMillis(); }
// Looks the key up in the "adUnits" settings; a missing block, a missing key or a value that is
// not a string all give an empty id instead of an exception.
std::string AdUnit(const char* key) {
  const nlohmann::json& all = Settings::All();
  auto units = all.find("adUnits");
  if (units == all.end() || !units->is_object()) return "";
  auto it = units->find(key);
  return it != units->end() && it->is_string() ? it->get<std::string>() : "";
}
}  // namespace

void AdsManager::Awake() {
  // Keeps the manager and the ads it holds alive across scene changes, which a reward earned
  // between scenes depends on.
  DontDestroyOnLoad(sceneObject());
  instance_ = this;
  AdsFacade::Register(this);
}

void AdsManager::Start() {
  if (initializeOnStart) Initialize();
}

void AdsManager::OnDestroy() {
  if (bannerAdView_) bannerAdView_->Destroy();
}

void AdsManager::Log(const std::string& msg) {
  ::velmora::Log::Info("-- -- -- Ads=", msg);
  // The on-screen text is optional and shows just the latest message.
  if (Text* t = testTxt.Get()) t->text = msg;
}

void AdsManager::Initialize() {
  Log("Initializing");
  // The ad units, the test devices and the consent entries are settings and constants of the
  // game; the house SDK reads its own behaviour from the "ads" block.
  RequestConfiguration request;
  request.tagForChildDirectedTreatment = true;
  request.tagForUnderAgeOfConsent = true;
  request.testDeviceIds = MobileAds::Config().testDeviceIds;
  mediationConsent_ = {{"gdpr.consent", true}, {"privacy.consent", true}};
  // Goes in before Initialize, so the settings are in place when the SDK starts up.
  MobileAds::SetRequestConfiguration(request);
  // The callback may come after this object is gone; the Ref then yields null and the callback
  // stops.
  Ref<AdsManager> self(this);
  MobileAds::Initialize([self] {
    // The SDK's thread: nothing of the game is touched before the main thread has it.
    MainThread::Post([self] {
      AdsManager* m = self.Get();
      if (!m) return;
      m->Log("Ads Initialized");
      // Has to be set before the request below, which otherwise logs and returns.
      m->adsInitialized_ = true;
      m->AdsRequestAndLoadRewardedAd();
    });
  });
}

void AdsManager::RequestAd(AdType _type) {
  Log(std::string("Request Ad. Type = ") + AdTypeName(_type));
  switch (_type) {
    case AdType::OPENAD: RequestAndLoadAppOpenAd(); break;
    case AdType::REWARDED: AdsRequestAndLoadRewardedAd(); break;
    case AdType::INTERSTITIAL: AdsRequestAndLoadInterstitialAd(); break;
    case AdType::BANNER: break;  // banners load when shown
  }
}

void AdsManager::ShowAd(AdType _type) {
  switch (_type) {
    case AdType::BANNER: AdsRequestBannerAd(); break;
    case AdType::INTERSTITIAL:
      ::velmora::Log::Info("AdsShown = ", adsShown);
      // Interstitials and app-open ads share this counter, and an odd count shows: going from 0 to
      // 1 shows, from 1 to 2 skips, from 2 to 3 shows. It advances even when no ad is loaded.
      ++adsShown;
      if (adsShown % 2 == 1 && interstitialAdView_ && interstitialAdView_->IsLoaded()) {
        Log("Showing Ads IAD");
        interstitialAdView_->Show();
      }
      break;
    case AdType::REWARDED:
      if (rewardedAdView_ && rewardedAdView_->IsLoaded()) {
        Log("Showing Ads RAD");
        rewardedAdView_->Show();
      }
      break;
    case AdType::OPENAD:
      ++adsShown;
      ::velmora::Log::Info("AdsShown = ", adsShown);
      // The skipping applies to this path; a return to the foreground calls ShowAppOpenAd directly
      // and leaves the counter alone.
      if (adsShown % 2 == 1) ShowAppOpenAd();
      break;
  }
}

void AdsManager::ShowRewardedAdWithSpecs(RewardType _type, int _coinVal, int _expVal) {
  // Stored before the ad is shown, because RewardAwardHandling pays from these fields and not from
  // the amount the SDK reports.
  rewardType = _type;
  coinVal_ = _coinVal;
  expVal_ = _expVal;
  ShowAd(AdType::REWARDED);
}

void AdsManager::NoRewardedAdHandling(Button* _btn) {
  // Read once, before any request: a load started here answers later, so the button is disabled
  // for this call when no ad was ready.
  const bool ready = rewardedAdView_ && rewardedAdView_->IsLoaded();
  if (!ready) RequestAd(AdType::REWARDED);
  if (_btn) _btn->SetInteractable(ready);
}

void AdsManager::RequestBannerWithSpecs(BannerPosition _pos) {
  // This keeps the position for later: RequestAd does nothing but log for a banner, and ShowAd
  // creates it at this place.
  bannerAdPosition = _pos;
  RequestAd(AdType::BANNER);
}

void AdsManager::DestroyBannerAd() {
  if (!bannerAdView_) return;
  bannerAdView_->Destroy();
  // Clearing the pointer makes a second call return early.
  bannerAdView_.reset();
}

// Hiding throws the banner away, so showing it again means a fresh load.
void AdsManager::HideBannerAd() { DestroyBannerAd(); }

bool AdsManager::IsAppOpenAdAvailable() const {
  // Needs an ad in hand, none on screen, and an expiry still ahead; at the exact expiry time the
  // ad already counts as stale.
  return !isShowingAppOpenAd_ && appOpenAdView_ && NowMillis() < appOpenExpireTime_;
}

void AdsManager::OnAppStateChanged(AppState state) {
  Log(std::string("App State is ") + (state == AppState::Foreground ? "Foreground" : "Background"));
  if (state != AppState::Foreground) return;
  Ref<AdsManager> self(this);
  // The state change may arrive on another thread, so the showing is posted to the main one.
  MainThread::Post([self] {
    if (AdsManager* m = self.Get()) m->ShowAppOpenAd();
  });
}

void AdsManager::OnApplicationPause(bool paused) {
  // Pausing counts as going to the background and resuming as coming back, so a resume can bring
  // up an app-open ad.
  OnAppStateChanged(paused ? AppState::Background : AppState::Foreground);
}

// --- load sequences

void AdsManager::AdsRequestBannerAd() {
  if (!adsInitialized_) return Log("Ads not initialized!");
  // Takes the old banner down first, so at most one is held at a time.
  DestroyBannerAd();
  bannerAdView_ = MobileAds::CreateAd(AdFormat::Banner, AdUnit("banner"), bannerAdPosition);
  // Attached before Load, so that even an immediate answer finds its handlers.
  AttachBannerHandlers(*bannerAdView_);
  bannerAdView_->Load();
}

void AdsManager::AdsRequestAndLoadInterstitialAd() {
  if (!adsInitialized_) return Log("Ads not initialized!");
  // The previous interstitial is destroyed whether or not it was ever shown.
  if (interstitialAdView_) interstitialAdView_->Destroy();
  interstitialAdView_ = MobileAds::CreateAd(AdFormat::Interstitial, AdUnit("interstitial"));
  AttachInterstitialHandlers(*interstitialAdView_);
  interstitialAdView_->Load();
}

void AdsManager::AdsRequestAndLoadRewardedAd() {
  if (!adsInitialized_) return Log("Ads not initialized!");
  // The old one is replaced, not destroyed: one on screen finishes as it is.
  rewardedAdView_ = MobileAds::CreateAd(AdFormat::Rewarded, AdUnit("rewarded"));
  AttachRewardedHandlers(*rewardedAdView_);
  rewardedAdView_->Load();
}

void AdsManager::RequestAndLoadAppOpenAd() {
  Log("Requesting App Open ad.");
  auto ad = MobileAds::CreateAd(AdFormat::AppOpen, AdUnit("appOpen"));
  Ref<AdsManager> self(this);
  // The handler is stored inside the ad, so a strong pointer there would make the ad keep itself
  // alive; the weak one breaks that cycle.
  std::weak_ptr<Ad> weak = ad;
  ad->events.failedToLoad = [self](const AdError& e) {
    if (AdsManager* m = self.Get()) m->Log("App Open ad failed to load with error: " + e.message);
  };
  ad->events.loaded = [self, weak] {
    AdsManager* m = self.Get();
    auto loaded = weak.lock();
    if (!m || !loaded) return;
    m->Log("App Open ad loaded. Please background the app and return.");
    m->appOpenAdView_ = loaded;
    // APPOPEN_TIMEOUT is in seconds and is scaled to match NowMillis; a timeout of 60 would add
    // 60000.
    m->appOpenExpireTime_ = NowMillis() + int64_t(APPOPEN_TIMEOUT * 1000.0);
  };
  // Held by its own load until it answers; stored only once loaded.
  pendingAppOpen_ = ad;
  ad->Load();
}

// --- showing directly

void AdsManager::Ads_ShowInterstitialAd() {
  // Skips the counter and the loaded test that ShowAd applies.
  if (interstitialAdView_) interstitialAdView_->Show();
}

void AdsManager::Ads_ShowRewardedAd() {
  if (rewardedAdView_) rewardedAdView_->Show();
}

void AdsManager::ShowAppOpenAd() {
  if (!IsAppOpenAdAvailable()) return;
  AttachAppOpenHandlers(*appOpenAdView_);
  // Raised before Show so that another foreground event cannot start a second one; the closed and
  // failed handlers lower it again.
  isShowingAppOpenAd_ = true;
  appOpenAdView_->Show();
}

// --- events

void AdsManager::AttachBannerHandlers(Ad& ad) {
  Ref<AdsManager> self(this);
  // Each handler gets its own copy of this helper, and with it the Ref, so a late event finds a
  // null manager and logs nothing.
  auto log = [self](std::string msg) {
    if (AdsManager* m = self.Get()) m->Log(msg);
  };
  ad.events.loaded = [log] { log("Banner ad loaded."); };
  ad.events.failedToLoad = [log](const AdError& e) { log("Banner ad failed to load with error: " + e.message); };
  ad.events.opening = [log] { log("Banner ad opening."); };
  ad.events.closed = [log] { log("Banner ad closed."); };
  ad.events.paid = [log](const std::string& currency, long long value) {
    log("Banner ad received a paid event. (currency: " + currency + ", value: " + std::to_string(value));
  };
}

void AdsManager::AttachInterstitialHandlers(Ad& ad) {
  Ref<AdsManager> self(this);
  auto log = [self](std::string msg) {
    if (AdsManager* m = self.Get()) m->Log(msg);
  };
  ad.events.loaded = [log] { log("Interstitial ad loaded."); };
  ad.events.failedToLoad = [log](const AdError& e) {
    log("Interstitial ad failed to load with error: " + e.message);
  };
  ad.events.opening = [log] { log("Interstitial ad opening."); };
  ad.events.closed = [log] { log("Interstitial ad closed."); };
  ad.events.impression = [log] { log("Interstitial ad recorded an impression."); };
  ad.events.failedToShow = [log](const AdError&) { log("Interstitial ad failed to show."); };
  ad.events.paid = [log](const std::string& currency, long long value) {
    log("Interstitial ad received a paid event. (currency: " + currency + ", value: " + std::to_string(value));
  };
}

void AdsManager::AttachRewardedHandlers(Ad& ad) {
  Ref<AdsManager> self(this);
  auto log = [self](std::string msg) {
    if (AdsManager* m = self.Get()) m->Log(msg);
  };
  ad.events.loaded = [log] { log("Reward ad loaded."); };
  ad.events.failedToLoad = [log](const AdError&) { log("Reward ad failed to load."); };
  ad.events.opening = [log] { log("Reward ad opening."); };
  ad.events.failedToShow = [log](const AdError& e) { log("Reward ad failed to show with error: " + e.message); };
  ad.events.closed = [log] { log("Reward ad closed."); };
  ad.events.impression = [log] { log("Reward ad recorded an impression."); };
  ad.events.earnedReward = [self](const AdReward& r) {
    // Payments start timed routines: they run on the main thread whatever thread the SDK used.
    MainThread::Post([self, amount = r.amount] {
      AdsManager* m = self.Get();
      if (!m) return;
      // The SDK's amount is logged and not paid.
      m->Log("User earned Reward ad reward: " + std::to_string(int(amount)));
      m->RewardAwardHandling();
    });
  };
  ad.events.paid = [log](const std::string& currency, long long value) {
    log("Rewarded ad received a paid event. (currency: " + currency + ", value: " + std::to_string(value));
  };
}

void AdsManager::AttachAppOpenHandlers(Ad& ad) {
  Ref<AdsManager> self(this);
  // Shared by both endings of an app-open ad. It clears the flag and drops the used ad, so none is
  // available until another load succeeds.
  auto forget = [self] {
    AdsManager* m = self.Get();
    if (!m) return;
    m->isShowingAppOpenAd_ = false;
    if (m->appOpenAdView_) m->appOpenAdView_->Destroy();
    m->appOpenAdView_.reset();
  };
  ad.events.closed = [self, forget] {
    if (AdsManager* m = self.Get()) m->Log("App Open ad dismissed.");
    forget();
  };
  ad.events.failedToShow = [self, forget](const AdError& e) {
    if (AdsManager* m = self.Get()) m->Log("App Open ad failed to present with error: " + e.message);
    // A failed show must clean up too, or the flag would stay set and block every later app-open
    // ad.
    forget();
  };
  ad.events.opening = [self] {
    if (AdsManager* m = self.Get()) m->Log("App Open ad opened.");
  };
  ad.events.impression = [self] {
    if (AdsManager* m = self.Get()) m->Log("App Open ad recorded an impression.");
  };
  ad.events.paid = [self](const std::string& currency, long long value) {
    if (AdsManager* m = self.Get())
      m->Log("App Open ad received a paid event. (currency: " + currency + ", value: " + std::to_string(value));
  };
}

void AdsManager::RewardAwardHandling() {
  // Other reward types pay nothing here and go straight to the reload.
  if (rewardType == RewardType::DOUBLEREWARD) {
    Log(">>>>Rewarded Double!");
    if (GameplayScript* game = Toolbox::GameplayScript()) {
      // The stored amounts are paid as they are, with no doubling here: cash at once, experience
      // after 3 seconds.
      game->StartRoutine(game->AddCash(coinVal_, 0.f));
      game->StartRoutine(game->AddExp(expVal_, 3.f));
    } else if (GameManager* gm = Toolbox::GameManager()) {
      // Between scenes (the fourth ride's move): cash now, experience owed to the next scene.
      gm->InstantiatePopup_CashTransition(coinVal_, true);
      gm->HoldPendingExp(expVal_, 3.f, ObjectId{});
    }
    // Paid once: a second earned event of the same request pays nothing.
    coinVal_ = expVal_ = 0;
    // Leaves the paying branch closed until ShowRewardedAdWithSpecs sets a new request.
    rewardType = RewardType::FREECOINS;
  }
  // The ad just watched is used up, so the next one is loaded now, ready for a later offer.
  AdsRequestAndLoadRewardedAd();
}

}  // namespace velmora
