#pragma once
// The desktop analytics SDK: every event is appended at once to the queue file
// analytics.jsonl in the data folder (one JSON object a line, with a timestamp, the session id
// and a sequence number), so nothing is lost when the game is offline or killed. The file is
// capped: when it would grow past maxFileBytes it becomes analytics.1.jsonl (replacing the
// older one) and a fresh file starts. An optional uploader sends the lines not yet sent in
// batches, over HTTP(S) on its own worker thread; the last sequence number the endpoint
// accepted is kept in analytics.sent.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sdk/analytics/Analytics.h"

namespace velmora {

struct AnalyticsConfig {
  /// Folder of the queue files; empty: the application's data folder.
  std::string folder;
  size_t maxFileBytes = 256 * 1024;
  /// Events waiting for upload kept in memory at most (the oldest go first).
  size_t maxPending = 4000;

  bool uploadEnabled = false;
  std::string endpoint;  // http:// or https://
  size_t batchSize = 50;
  /// A batch smaller than batchSize is sent once its oldest event is this old.
  double flushIntervalSeconds = 30.0;
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  /// Back-off after a failed upload: base × 2^(failures-1), at most maxRetrySeconds.
  double retryBaseSeconds = 2.0;
  double maxRetrySeconds = 300.0;

  /// From the settings: analyticsUpload (bool, off by default), analyticsEndpoint,
  /// analyticsBatchSize, analyticsFlushSeconds, analyticsConnectTimeoutMs,
  /// analyticsTimeoutMs, analyticsMaxFileBytes. Values out of range keep the default (logged).
  static AnalyticsConfig FromSettings();
};

class QueueAnalytics : public AnalyticsSdk {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr const char* kRotatedFileName = "analytics.1.jsonl";
  static constexpr const char* kSentFileName = "analytics.sent";

  /// Without a config the settings are read when the SDK is initialised.
  QueueAnalytics();
  explicit QueueAnalytics(AnalyticsConfig config);
  ~QueueAnalytics() override;

  void Initialize() override;
  void AddProgressionEvent(ProgressionStatus status, const std::string& name) override;
  void AddDesignEvent(const std::string& name) override;
  void Shutdown() override;

  const std::string& sessionId() const { return sessionId_; }
  const AnalyticsConfig& config() const { return config_; }
  std::string queuePath() const;
  /// Sequence number of the last event written.
  uint64_t lastSequence() const { return seq_; }
  /// Events written but not yet accepted by the endpoint (upload on only).
  size_t pendingUploads() const;
  /// The last sequence number the endpoint accepted.
  uint64_t sentSequence() const;

 private:
  struct Uploader;
  void Append(const char* kind, const char* status, const std::string& name);
  void OpenFile();
  void Rotate();
  void ReadBack();
  void OnBatchAccepted(uint64_t lastSeq);

  AnalyticsConfig config_;
  bool configGiven_ = false;
  bool initialized_ = false;
  std::string folder_;
  std::string sessionId_;
  uint64_t seq_ = 0;
  uint64_t sent_ = 0;
  std::ofstream file_;
  size_t fileBytes_ = 0;
  bool fileBroken_ = false;
  std::shared_ptr<Uploader> uploader_;
};

}  // namespace velmora
