#pragma once
// The one door between the game and the ads SDK: initialises it with the game's request
// configuration, loads and shows the four kinds of ad, lets every other interstitial or
// app-open request through, keeps reward buttons off while no rewarded ad is ready and pays
// the double reward once the player has watched a rewarded ad. Lives on its own persistent
// object; the game manager's ad operations forward here.
#include <map>
#include <memory>
#include <string>

#include "flow/AdsFacade.h"
#include "platform/object/Behaviour.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/time/Clock.h"

namespace velmora {

class Button;
class Text;

class AdsManager : public Behaviour, public AdsFacade {
 public:
  enum class AdType { BANNER = 0, INTERSTITIAL = 1, REWARDED = 2, OPENAD = 3 };
  enum class RewardType { FREECOINS = 0, DOUBLEREWARD = 1, SKIPLEVEL = 2 };
  enum class AppState { Background, Foreground };

  /// The live ads manager, or nullptr.
  static AdsManager* instance() { return instance_.Get(); }
  /// How long a loaded app-open ad may be shown.
  static constexpr double APPOPEN_TIMEOUT = 4.0 * 3600.0;

  /// Optional: shows the latest log message (a test screen).
  Ref<Text> testTxt;
  RewardType rewardType = RewardType::FREECOINS;
  int adsShown = 0;
  BannerPosition bannerAdPosition = BannerPosition::Top;
  bool initializeOnStart = true;

  /// creation: kept across scene loads; becomes the instance and the game manager's ads.
  void Awake() override;
  /// start: initialises the SDK when initializeOnStart is set.
  void Start() override;
  /// Returning to the foreground (a phone's resume) shows an app-open ad when one is ready.
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  void Initialize();
  void RequestAd(AdType _type);
  void ShowAd(AdType _type);
  void ShowRewardedAdWithSpecs(RewardType _type, int _coinVal, int _expVal);
  void NoRewardedAdHandling(Button* _btn) override;
  void RequestBannerWithSpecs(BannerPosition _pos);
  void DestroyBannerAd() override;
  void HideBannerAd();
  bool IsAppOpenAdAvailable() const;
  void OnAppStateChanged(AppState state);

  void AdsRequestBannerAd();
  void AdsRequestAndLoadInterstitialAd();
  void AdsRequestAndLoadRewardedAd();
  void RequestAndLoadAppOpenAd();
  void Ads_ShowInterstitialAd();
  void Ads_ShowRewardedAd();
  void ShowAppOpenAd();

  // The game manager's forwarding.
  void RequestAdOfType(int _type) override { RequestAd(AdType(_type)); }
  void ShowAdOfType(int _type) override { ShowAd(AdType(_type)); }
  void ShowRewardedAdWithSpecs(int _type, int _coinVal, int _expVal) override {
    ShowRewardedAdWithSpecs(RewardType(_type), _coinVal, _expVal);
  }

  bool adsInitialized() const { return adsInitialized_; }
  int coinVal() const { return coinVal_; }
  int expVal() const { return expVal_; }
  const std::shared_ptr<Ad>& rewardedAdView() const { return rewardedAdView_; }
  const std::shared_ptr<Ad>& interstitialAdView() const { return interstitialAdView_; }
  const std::shared_ptr<Ad>& appOpenAdView() const { return appOpenAdView_; }
  const std::shared_ptr<Ad>& bannerAdView() const { return bannerAdView_; }
  /// Consent entries handed to a second ad network's mediation adapter.
  const std::map<std::string, bool>& mediationConsent() const { return mediationConsent_; }

 private:
  void Log(const std::string& msg);
  void RewardAwardHandling();
  void AttachBannerHandlers(Ad& ad);
  void AttachInterstitialHandlers(Ad& ad);
  void AttachRewardedHandlers(Ad& ad);
  void AttachAppOpenHandlers(Ad& ad);

  static inline Ref<AdsManager> instance_;
  bool isShowingAppOpenAd_ = false;
  int64_t appOpenExpireTime_ = 0;  // epoch milliseconds of the local clock
  int coinVal_ = 0, expVal_ = 0;
  bool adsInitialized_ = false;
  std::shared_ptr<Ad> bannerAdView_, interstitialAdView_, rewardedAdView_, appOpenAdView_;
  std::shared_ptr<Ad> pendingAppOpen_;
  std::map<std::string, bool> mediationConsent_;
};

const char* AdTypeName(AdsManager::AdType type);

}  // namespace velmora
