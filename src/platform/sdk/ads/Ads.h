#pragma once
// The mobile ads SDK as the game sees it: initialisation with a completion callback, and one
// ad object per kind (banner, interstitial, rewarded, app-open) with load and show and the
// events a phone SDK raises. The desktop SDK behind it serves house ads drawn by the game over
// everything; its fill rate, load latency and failures are settings (the "ads" block), so every
// "no ad" path can be seen. See README.md for the phone seam.
//
// Threads: MobileAds::Initialize calls its callback on the SDK's own worker thread, as a phone
// SDK does; the caller re-posts it to the main thread. Ad events of the desktop SDK arrive on
// the main thread (through the MainThread dispatcher); callers that must be on the main thread
// for an event should still re-post it, since a phone SDK gives no such promise.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };
/// "banner", "interstitial", "rewarded", "app-open".
const char* AdFormatName(AdFormat format);

enum class BannerPosition { Top, Bottom };

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string type = "coins";
  double amount = 1.0;
};

/// What the desktop SDK does; read from the "ads" settings block by AdsConfig::FromSettings.
struct AdsConfig {
  /// Seconds from Initialize to its completion callback.
  double initDelaySeconds = 0.5;
  /// Share of loads that get an ad (0: every load fails with "no fill").
  double fillRate = 1.0;
  /// Seconds a load takes before its loaded or failed event.
  double loadLatencySeconds = 0.6;
  /// Every show fails (the failed-to-show paths).
  bool failToShow = false;
  /// Length of a rewarded ad: the reward is earned only when it has run to the end.
  double rewardedSeconds = 10.0;
  /// The interstitial's close button appears after this long.
  double interstitialCloseSeconds = 5.0;
  /// The app-open ad's close button appears after this long.
  double appOpenCloseSeconds = 1.5;
  /// Seed of the fill draws; 0 draws a fresh one each run.
  unsigned seed = 0;
  std::vector<std::string> testDeviceIds;
  /// The house ads' copy.
  std::string houseAdTitle = "YOUR AD HERE";
  std::string houseAdText;

  /// The "ads" block of the settings, field by field; a bad field is logged and keeps its default.
  static AdsConfig FromSettings();
};

/// The request configuration a phone SDK takes before initialising.
struct RequestConfiguration {
  bool tagForChildDirectedTreatment = false;
  bool tagForUnderAgeOfConsent = false;
  std::vector<std::string> testDeviceIds;
};

/// One ad of one kind. Made by MobileAds::CreateAd; events are set before Load. Every call is
/// made on the main thread.
class Ad {
 public:
  struct Events {
    std::function<void()> loaded;
    std::function<void(const AdError&)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> closed;
    std::function<void(const AdError&)> failedToShow;
    std::function<void()> impression;
    std::function<void(const AdReward&)> earnedReward;
    /// Currency code and value of a paid impression.
    std::function<void(const std::string&, long long)> paid;
  };
  Events events;

  virtual ~Ad() = default;
  virtual AdFormat format() const = 0;
  virtual const std::string& adUnitId() const = 0;
  /// Asks for an ad; loaded or failedToLoad follows after the load latency.
  virtual void Load() = 0;
  virtual bool IsLoaded() const = 0;
  /// Puts the loaded ad on screen (a banner shows itself once loaded). Showing an ad that is not
  /// loaded raises failedToShow. An ad is shown once.
  virtual void Show() = 0;
  /// Takes it off screen without events and forgets it; later events are dropped.
  virtual void Destroy() = 0;
  virtual bool IsShowing() const = 0;
};

class MobileAds {
 public:
  /// Replaces the SDK's configuration (tests; the game reads the settings at first use).
  static void Configure(const AdsConfig& config);
  static const AdsConfig& Config();
  static void SetRequestConfiguration(const RequestConfiguration& config);
  static const RequestConfiguration& GetRequestConfiguration();
  /// Starts the SDK; `done` runs once on the SDK's worker thread after the configured delay.
  static void Initialize(std::function<void()> done);
  static bool IsInitialized();
  static std::shared_ptr<Ad> CreateAd(AdFormat format, const std::string& adUnitId,
                                      BannerPosition position = BannerPosition::Top);
  /// Ads on screen now (full-screen and banners).
  static int ShowingCount();
  /// An interstitial, rewarded or app-open ad covers the screen now.
  static bool FullScreenShowing();
  /// Stops the worker (joined) and takes every ad off screen; pending loads and the pending
  /// initialisation are dropped. main() calls it before returning; the next use starts again.
  static void Shutdown();
};

}  // namespace velmora
