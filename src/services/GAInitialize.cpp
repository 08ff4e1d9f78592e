#include "services/GAInitialize.h"

#include "platform/app/Application.h"

namespace velmora {

GAInitialize::GAInitialize() : platform(Application::platform()) {}

void GAInitialize::Start() {
  if (platform == "iOS")
    Analytics::RequestTrackingAuthorization(*this);
  else
    Analytics::Initialize();
}

// Every answer starts the same SDK: the answer only decides what the SDK may collect.
void GAInitialize::GameAnalyticsATTListenerNotDetermined() { Analytics::Initialize(); }
void GAInitialize::GameAnalyticsATTListenerRestricted() { Analytics::Initialize(); }
void GAInitialize::GameAnalyticsATTListenerDenied() { Analytics::Initialize(); }
void GAInitialize::GameAnalyticsATTListenerAuthorized() { Analytics::Initialize(); }

}  // namespace velmora
