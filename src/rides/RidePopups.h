#pragma once
// The three popups that close the ride loop. The offer (RidePickupListner): who the passenger
// is, what they say, how far, their luggage and the pay; accept or decline. The completion
// (RideCompleteListner): the kept stars pop one by one, each raising the pay by 5 %, then the
// buttons show: collect, or watch a rewarded ad for double. The fail notice (RideFailListner).
// Each is spawned by the game manager, which hands it its data right after spawning, and
// destroys itself on a button.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "rides/RideOffer.h"

namespace velmora {

class Text;
class Button;
class PassengerData;

class RidePickupListner : public Behaviour {
 public:
  /// name, description, distance, luggage, cash, experience.
  std::vector<Ref<Text>> valuesTxts;
  std::shared_ptr<PassengerData> data;
  /// The passenger's initial in the badge.
  Ref<Text> initialTxt;
  /// Characters a second of the passenger's line.
  float typeSpeed = 45.f;

  /// creation: takes "UpdateMsg" (a RideOffer) and "SetData".
  void Awake() override;
  /// start: the offer's chime.
  void Start() override;
  /// every frame: the line types in; Return accepts, Escape or Backspace declines.
  void Update() override;
  void UpdateMsg(const RideOffer& offer);
  void Press_Accept();
  void Press_Cancel();
  float rideDistance() const { return rideDistance_; }

 private:
  float rideDistance_ = 0.f;
  std::string line_;
  float typed_ = 0.f;
  bool closed_ = false;
};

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

class RideFailListner : public Behaviour {
 public:
  std::shared_ptr<PassengerData> passengerData;

  void Awake() override;
  /// start: analytics (the ride index is not advanced), an app-open ad asked for.
  void Start() override;
  void Update() override;
  /// Passengers and side missions back, the taxi free again.
  void Press_Close();

 private:
  bool closed_ = false;
};

}  // namespace velmora
