#pragma once
// The notice of a ride lost on time.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "rides/RideOffer.h"

namespace velmora {

class Text;
class Button;
class PassengerData;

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
