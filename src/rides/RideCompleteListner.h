#pragma once
// The end of a ride: the kept stars pop one by one, each raising the pay by 5 %, then the
// buttons show: collect, or watch a rewarded ad for double pay.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "rides/RideOffer.h"

namespace velmora {

class Text;
class Button;
class PassengerData;

class RideCompleteListner : public Behaviour {
 public:
  /// cash, experience.
  std::vector<Ref<Text>> valuesTxts;
  std::shared_ptr<PassengerData> passengerData;
  float time = 0.f;
  const float starPopDelayInStart = 1.5f;
  const float starPopDelay = 1.f;
  int starIndex = 0;
  /// The buttons, shown with the last star ("ShowBtns").
  Ref<SceneObject> buttons;
  /// One gold star per slot, hidden until it pops ("ShowStar").
  std::vector<Ref<SceneObject>> starAnim;
  std::vector<Ref<SceneObject>> starEffect1, starEffect2;
  int totalStars = 0;
  Ref<Button> rewardBtn;

  int TotalStars() const { return totalStars; }
  void SetTotalStars(int v) { totalStars = v; }

  void Awake() override;
  /// start: analytics, the taxi stays frozen, an interstitial is asked for, the reward button
  /// follows whether a rewarded ad is ready.
  void Start() override;
  /// every frame: pops the next star when its time comes; the pop animation.
  void Update() override;
  void SetStars(int _val);
  void UpdateMsg(const RideResult& result);
  void AllStarsShowCheck();
  bool buttonsShown() const;
  /// Pays cash now and experience 3 s later; every fourth ride of a city moves to the next.
  void Press_Complete();
  /// Double pay through a rewarded ad: paid only once the ad has been watched.
  void Press_Reward();

 private:
  void PopStar();
  void SetLabels();
  bool closed_ = false;
  std::vector<float> popAge_;
};

}  // namespace velmora
