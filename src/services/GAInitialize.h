#pragma once
// Starts the analytics SDK before the first frame. Where the platform asks the player for
// tracking permission first (iOS), the SDK is started from the answer, whatever it is.
// Lives on the persistent service object, so a late answer still finds it.
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/sdk/analytics/Analytics.h"

namespace velmora {

class GAInitialize : public Behaviour, public TrackingAuthorizationListener {
 public:
  /// The running platform ("iOS", "Android", "Linux"...).
  std::string platform;

  GAInitialize();
  /// start: asks for tracking permission on iOS, otherwise starts the SDK at once.
  void Start() override;

  void GameAnalyticsATTListenerNotDetermined() override;
  void GameAnalyticsATTListenerRestricted() override;
  void GameAnalyticsATTListenerDenied() override;
  void GameAnalyticsATTListenerAuthorized() override;
};

}  // namespace velmora
