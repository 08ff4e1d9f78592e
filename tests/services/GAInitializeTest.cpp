/*
 * Checks when GAInitialize starts the analytics SDK, and that the booted game leaves its events in
 * a file. The first fixture puts a fake SDK behind Analytics and plays the system's part in the
 * tracking question by calling the stored listener itself. The second boots the whole game and
 * reads the queue file back from the data folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/Application.h"
#include "platform/sdk/analytics/Analytics.h"
#include "services/GAInitialize.h"
#include "support/GameFixture.h"

namespace velmora::test {
namespace {

/// Counts what reaches the SDK and keeps the listener of an authorisation request.
struct FakeSdk : AnalyticsSdk {
  // These point at the test's locals, because Analytics takes ownership of the fake and the counts
  // have to be readable from outside it.
  int* initialized;
  int* requests;
  TrackingAuthorizationListener** listener;
  FakeSdk(int* i, int* r, TrackingAuthorizationListener** l) : initialized(i), requests(r), listener(l) {}
  void Initialize() override { ++*initialized; }
  void AddProgressionEvent(ProgressionStatus, const std::string&) override {}
  void AddDesignEvent(const std::string&) override {}
  void RequestTrackingAuthorization(TrackingAuthorizationListener& l) override {
    ++*requests;
    *listener = &l;
  }
  void Shutdown() override {}
};

class GAInitializeTest : public RuntimeFixture {};

TEST_F(GAInitializeTest, StartsTheSdkAtOnceOrFromAnyTrackingAnswer) {
  using Answer = void (TrackingAuthorizationListener::*)();
  struct Case {
    const char* platform;
    Answer answer;  // nullptr: no question is asked
  } cases[] = {
      {"Android", nullptr},
      {"Linux", nullptr},
      {"iOS", &TrackingAuthorizationListener::GameAnalyticsATTListenerNotDetermined},
      {"iOS", &TrackingAuthorizationListener::GameAnalyticsATTListenerRestricted},
      {"iOS", &TrackingAuthorizationListener::GameAnalyticsATTListenerDenied},
      {"iOS", &TrackingAuthorizationListener::GameAnalyticsATTListenerAuthorized},
  };
  world().CreateScene("Start", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    int initialized = 0, requests = 0;
    TrackingAuthorizationListener* listener = nullptr;
    Analytics::SetSdk(std::make_unique<FakeSdk>(&initialized, &requests, &listener));
    SceneObject* o = world().CreateObject("Analytics");
    // The object stays inactive until platform is set, so activation finds the case's platform and
    // not the default.
    o->SetActive(false);
    o->AddBehaviour<GAInitialize>()->platform = c.platform;
    o->SetActive(true);
    Frames(1);
    if (!c.answer) {
      EXPECT_EQ(requests, 0);
      EXPECT_EQ(initialized, 1) << "started before the first frame";
    } else {
      EXPECT_EQ(requests, 1);
      EXPECT_EQ(initialized, 0) << "waits for the answer";
      // Must stop the test on failure, as the next statement calls through this pointer.
      ASSERT_NE(listener, nullptr);
      (listener->*c.answer)();
      EXPECT_EQ(initialized, 1);
    }
    EXPECT_TRUE(Analytics::IsInitialized());
    // The behaviour goes and a frame runs before the shutdown, so the next case starts with its
    // own object and its own fake.
    Destroy(o);
    Frames(1);
    Analytics::Shutdown();
  }
}

class GAInitializeGameTest : public GameFixture {};

TEST_F(GAInitializeGameTest, TheBootstrapStartsTheQueueInTheDataFolder) {
  Frames(2);
  ASSERT_TRUE(Analytics::IsInitialized());
  Analytics::AddDesignEvent("Boot-Check");
  const std::string queue = Application::persistentDataPath() + "/analytics.jsonl";
  std::ifstream in(queue);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("\"name\":\"Boot-Check\""), std::string::npos) << queue;
}

}  // namespace
}  // namespace velmora::test
