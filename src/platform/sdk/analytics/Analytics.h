#pragma once
// The analytics SDK: progression events (start, complete or fail, with one name) and design
// events (one name). The game talks to the static facade; which SDK stands behind it is a
// platform choice (the desktop queue file by default, a phone vendor's SDK on a phone).
// Everything here is called on the main thread and returns at once.
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

enum class ProgressionStatus { Start, Complete, Fail };
/// "start", "complete", "fail".
const char* ProgressionStatusName(ProgressionStatus status);

/// Answers to the tracking-authorisation request (phones that ask the user first).
class TrackingAuthorizationListener {
 public:
  virtual ~TrackingAuthorizationListener() = default;
  virtual void GameAnalyticsATTListenerNotDetermined() = 0;
  virtual void GameAnalyticsATTListenerRestricted() = 0;
  virtual void GameAnalyticsATTListenerDenied() = 0;
  virtual void GameAnalyticsATTListenerAuthorized() = 0;
};

/// One SDK behind the facade. Names reaching it are already validated.
class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  /// Starts the SDK (session id, files, upload worker). Called once by the facade.
  virtual void Initialize() = 0;
  virtual void AddProgressionEvent(ProgressionStatus status, const std::string& name) = 0;
  virtual void AddDesignEvent(const std::string& name) = 0;
  /// Asks the user for tracking permission and answers through listener on the main thread.
  /// SDKs of platforms that never ask answer "not determined" before returning.
  virtual void RequestTrackingAuthorization(TrackingAuthorizationListener& listener);
  /// Stops every worker and flushes; no call reaches the SDK afterwards.
  virtual void Shutdown() = 0;
};

class Analytics {
 public:
  /// Longest accepted event name, in bytes.
  static constexpr size_t kMaxNameLength = 64;

  /// Printable ASCII, 1..64 characters.
  static bool IsValidEventName(std::string_view name);

  /// Replaces the SDK (shutting the old one down). nullptr: the desktop queue SDK.
  static void SetSdk(std::unique_ptr<AnalyticsSdk> sdk);
  /// The SDK behind the facade (created on first use).
  static AnalyticsSdk& Sdk();

  /// Starts the SDK once; later calls are ignored. Events sent earlier are kept in memory
  /// (a few hundred at most) and handed over here.
  static void Initialize();
  static bool IsInitialized();
  static void RequestTrackingAuthorization(TrackingAuthorizationListener& listener);

  /// An invalid name is logged and dropped; the call returns false then.
  static bool AddProgressionEvent(ProgressionStatus status, std::string_view name);
  static bool AddDesignEvent(std::string_view name);

  /// Joins the SDK's workers and forgets it; the next use starts from scratch. main() calls
  /// this before returning, so no worker outlives the process's statics.
  static void Shutdown();
};

}  // namespace velmora
