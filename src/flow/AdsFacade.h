#pragma once
// What the game manager forwards its ad requests to: the ads manager registers itself here on
// creation, so the flow code needs no link to the services that stand behind it. Ad kinds and
// reward kinds are the ads manager's AdType and RewardType values.
#include "platform/object/Behaviour.h"

namespace velmora {

class Button;

class AdsFacade {
 public:
  virtual ~AdsFacade() = default;
  virtual void RequestAdOfType(int _type) = 0;
  virtual void ShowAdOfType(int _type) = 0;
  virtual void DestroyBannerAd() = 0;
  virtual void ShowRewardedAdWithSpecs(int _type, int _coinVal, int _expVal) = 0;
  virtual void NoRewardedAdHandling(Button* _btn) = 0;

  /// The registered facade while its behaviour lives, else nullptr.
  static AdsFacade* Current() {
    Behaviour* b = registered_.Get();
    return b ? dynamic_cast<AdsFacade*>(b) : nullptr;
  }
  static void Register(Behaviour* b) { registered_ = b; }

 private:
  static inline Ref<Behaviour> registered_;
};

}  // namespace velmora
