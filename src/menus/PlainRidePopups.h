#pragma once
// The plain ride popups until their full look arrives: the offer (who, what they say, how far,
// luggage and pay; accept or decline), the completion (stars kept raise the pay; collect) and
// the fail notice. Each freezes the taxi while it is open and destroys itself on a button.
#include <memory>

#include "platform/object/Behaviour.h"
#include "rides/RideOffer.h"

namespace velmora {

class Text;
class PassengerData;

class PlainRidePickup : public Behaviour {
 public:
  /// name, description, distance, luggage, cash, experience.
  std::vector<Ref<Text>> valuesTxts;
  std::shared_ptr<PassengerData> data;

  void Awake() override;
  /// start: the offer's chime.
  void Start() override;
  /// every frame: Return accepts, Escape or Backspace declines.
  void Update() override;
  void UpdateMsg(const RideOffer& offer);
  void Press_Accept();
  void Press_Cancel();
  float rideDistance() const { return rideDistance_; }

 private:
  float rideDistance_ = 0.f;
  bool closed_ = false;
};

class PlainRideComplete : public Behaviour {
 public:
  /// cash, experience.
  std::vector<Ref<Text>> valuesTxts;
  std::vector<Ref<SceneObject>> stars;
  std::shared_ptr<PassengerData> passengerData;
  int totalStars = 0;

  void Awake() override;
  /// start: analytics, the taxi stays frozen, the kept stars raise the pay 5 % each.
  void Start() override;
  void Update() override;
  void SetStars(int _val) { totalStars = _val; }
  void UpdateMsg(const RideResult& result);
  /// Pays cash now and experience 3 s later; every fourth ride of a city moves to the next.
  void Press_Complete();

 private:
  bool closed_ = false;
};

class PlainRideFail : public Behaviour {
 public:
  std::shared_ptr<PassengerData> passengerData;

  void Awake() override;
  void Start() override;
  void Update() override;
  /// Passengers and side missions back, the taxi free again.
  void Press_Close();

 private:
  bool closed_ = false;
};

}  // namespace velmora
