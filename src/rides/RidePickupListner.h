#pragma once
// The ride offer: who the passenger is, what they say, how far, their luggage and the pay;
// accept or decline. Spawned by the game manager, which hands it the offer right after.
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

}  // namespace velmora
