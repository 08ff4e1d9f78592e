#pragma once
// A house ad on screen: a canvas over everything that takes every pointer (a banner only its
// strip). Full-screen ads show a close button once allowed; a rewarded ad counts down and
// earns its reward only at the end, and closing it early earns nothing. Runs in real time, so
// a paused game does not hold an ad on screen.
#include <functional>
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/sdk/ads/Ads.h"

namespace velmora {

class Text;

class HouseAdView : public Behaviour {
 public:
  struct Def {
    AdFormat format = AdFormat::Interstitial;
    bool bannerAtBottom = false;
    float rewardedSeconds = 10.f;
    float closeAfterSeconds = 5.f;
    std::string title, body;
    std::function<void()> onClose;
    std::function<void()> onEarned;
  };
  /// Builds the ad's screen, kept across scene loads.
  static SceneObject* Create(Def def);

  /// every frame: countdown and close button, in real time.
  void Update() override;
  /// The close button (also Escape once it shows).
  void OnPress_Close();

  bool rewardEarned() const { return earned_; }
  float elapsed() const { return elapsed_; }

  Ref<Text> countdownTxt;
  Ref<SceneObject> closeBtn;

 private:
  Def def_;
  float elapsed_ = 0.f;
  bool earned_ = false;
  bool closed_ = false;
};

}  // namespace velmora
