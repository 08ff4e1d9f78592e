/*
 * Records events through the static Analytics facade and checks what reaches the queue file, the
 * log and a loopback HTTP server. Tests that record events build a QueueAnalytics over a temporary
 * folder, hand it to the facade, and compare the JSON lines in analytics.jsonl with the calls
 * made. Upload tests also wait for the sent sequence number to advance, draining the main-thread
 * dispatcher meanwhile. The facade, dispatcher and settings are shared by the whole process, so
 * the fixture shuts down and drains around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/net/Http.h"
#include "platform/object/Log.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/analytics/QueueAnalytics.h"
#include "support/LoopbackHttp.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Replies = std::vector<LoopbackHttp::Reply>;

// A missing file gives an empty list, since the first getline fails. Parsing runs with exceptions
// off: a bad line is reported as a test failure and skipped, so the caller can still compare the
// rest.
std::vector<json> ReadLines(const std::string& path) {
  std::vector<json> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
    if (!j.is_discarded()) out.push_back(j);
  }
  return out;
}

// A line without a name yields an empty string, so it shows up as a mismatch in the comparison
// instead of being passed over.
std::vector<std::string> Names(const std::vector<json>& lines) {
  std::vector<std::string> n;
  for (auto& j : lines) n.push_back(j.value("name", ""));
  return n;
}

/// Drains the main-thread dispatcher until pred holds or timeout passes.
template <class P>
bool PumpUntil(P pred, std::chrono::milliseconds timeout = 5000ms) {
  // A steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // Drain comes before the check, so that results posted since the last turn can make the
    // condition true.
    MainThread::Drain();
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last drain and check, so a result that arrived during the final sleep still counts.
  MainThread::Drain();
  return pred();
}

// The folder and the log capture are members, so they outlive TearDown: the SDK is shut down while
// its folder still belongs to the test.
class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Analytics::Shutdown();
    MainThread::Drain();
  }
  void TearDown() override {
    Analytics::Shutdown();
    // Runs whatever was posted before the shutdown, so that it cannot surface in the next test.
    MainThread::Drain();
  }
  AnalyticsConfig Config() const {
    AnalyticsConfig c;
    c.folder = dir.path();
    return c;
  }
  /// A fresh SDK over the test folder behind the facade, started.
  QueueAnalytics* Start(AnalyticsConfig c) {
    auto sdk = std::make_unique<QueueAnalytics>(std::move(c));
    // The plain pointer is taken before ownership moves to the facade. Tests may read through it
    // only while this SDK is installed, so none of them uses it after calling Shutdown.
    QueueAnalytics* raw = sdk.get();
    Analytics::SetSdk(std::move(sdk));
    Analytics::Initialize();
    return raw;
  }
  // Tests read this path directly, so it must agree with the file name QueueAnalytics writes.
  std::string QueueFile() const { return dir.path() + "/analytics.jsonl"; }
  TempDir dir;
  LogCapture log;
};

// The limit is 64 characters: 64 pass and 65 fail. Blanks and hyphens pass, while empty names,
// control characters, DEL and bytes outside ASCII fail.
TEST_F(AnalyticsTest, NamesAreValidatedAndTheBadOnesLoggedAndDropped) {
  Start(Config());
  struct Case {
    // A std::string, not a C string, so the case with an embedded NUL keeps all five characters.
    std::string name;
    bool valid;
  } cases[] = {
      {"Ride_3", true},
      {"Menu_LevelSelection_CITY_ROAM", true},
      {"Ride-Started", true},
      {"with blank", true},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"", false},
      {"tab\there", false},
      {"line\nbreak", false},
      {"caf\xc3\xa9", false},
      {std::string("nul\0x", 5), false},
      {"del\x7f", false},
  };
  std::vector<std::string> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the error count would include earlier names. A bad name must log exactly two
    // errors, one for each kind of event.
    log.Clear();
    EXPECT_EQ(Analytics::AddDesignEvent(c.name), c.valid);
    EXPECT_EQ(Analytics::AddProgressionEvent(ProgressionStatus::Start, c.name), c.valid);
    EXPECT_EQ(log.ErrorCount(), c.valid ? 0 : 2);
    // A good name is stored twice, once as a design event and once as a progression event.
    if (c.valid) kept.insert(kept.end(), {c.name, c.name});
  }
  // Comparing the whole file also proves that refused names left no line behind.
  EXPECT_EQ(Names(ReadLines(QueueFile())), kept);
}

TEST_F(AnalyticsTest, EachEventIsOneLineWithTimestampSessionAndSequence) {
  QueueAnalytics* sdk = Start(Config());
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "Ride_0");
  Analytics::AddProgressionEvent(ProgressionStatus::Complete, "Ride_0");
  Analytics::AddProgressionEvent(ProgressionStatus::Fail, "Ride_1");
  Analytics::AddDesignEvent("Ride-Started");
  const auto lines = ReadLines(QueueFile());
  ASSERT_EQ(lines.size(), 4u);
  // The null entry marks the design event, which must carry no status field at all.
  const char* statuses[] = {"start", "complete", "fail", nullptr};
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const json& j = lines[i];
    // Numbering starts at 1, so the fallback 0 for a missing field can never match.
    EXPECT_EQ(j.value("seq", 0u), i + 1);
    EXPECT_EQ(j.value("session", ""), sdk->sessionId());
    EXPECT_TRUE(std::regex_match(j.value("ts", ""), iso)) << j.dump();
    if (statuses[i]) {
      EXPECT_EQ(j.value("kind", ""), "progression");
      EXPECT_EQ(j.value("status", ""), statuses[i]);
    } else {
      EXPECT_EQ(j.value("kind", ""), "design");
      EXPECT_FALSE(j.contains("status"));
    }
  }
  EXPECT_EQ(sdk->sessionId().size(), 32u);
}

// The SDK is installed but not initialised, so the first two events must wait in memory. The file
// may appear only at Initialize, with the waiting events ahead of later ones.
TEST_F(AnalyticsTest, EventsBeforeStartUpAreKeptAndWrittenInOrder) {
  Analytics::SetSdk(std::make_unique<QueueAnalytics>(Config()));
  Analytics::AddProgressionEvent(ProgressionStatus::Start, "Menu_MainMenu");
  Analytics::AddDesignEvent("Early");
  EXPECT_FALSE(std::filesystem::exists(QueueFile()));
  Analytics::Initialize();
  Analytics::AddDesignEvent("Late");
  EXPECT_EQ(Names(ReadLines(QueueFile())), (std::vector<std::string>{"Menu_MainMenu", "Early", "Late"}));
}

TEST_F(AnalyticsTest, ALaterSessionAppendsAndContinuesTheNumbering) {
  std::string firstSession;
  {
    QueueAnalytics* sdk = Start(Config());
    firstSession = sdk->sessionId();
    Analytics::AddDesignEvent("One");
    Analytics::AddDesignEvent("Two");
    Analytics::Shutdown();
  }
  // A crash cut the last line short.
  { std::ofstream(QueueFile(), std::ios::app) << "{\"seq\":3,\"ts\":\"20"; }
  QueueAnalytics* sdk = Start(Config());
  EXPECT_NE(sdk->sessionId(), firstSession);
  Analytics::AddDesignEvent("Three");
  // Read as plain text, because ReadLines would report the cut line as a failure.
  std::ifstream in(QueueFile());
  std::vector<std::string> raw;
  for (std::string l; std::getline(in, l);) raw.push_back(l);
  // Two whole lines, the fragment and the new event. Four lines also show that the new event was
  // not glued onto the fragment.
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_EQ(raw[2], "{\"seq\":3,\"ts\":\"20") << "the cut line is left as it was";
  const json last = json::parse(raw[3]);
  EXPECT_EQ(last["name"], "Three");
  // The whole lines hold 1 and 2. The fragment's 3 does not count, so the new event takes 3.
  EXPECT_EQ(last["seq"], 3) << "numbering continues after the last whole line";
  EXPECT_EQ(last["session"], sdk->sessionId());
}

TEST_F(AnalyticsTest, AFolderThatCannotHoldTheQueueIsLoggedOnceAndPlayGoesOn) {
  // A plain file where the folder should be: nothing can be created below it.
  const std::string blocker = dir.path() + "/not-a-folder";
  std::ofstream(blocker) << "x";
  AnalyticsConfig c = Config();
  c.folder = blocker;
  Start(c);
  EXPECT_EQ(log.Count("cannot open"), 1);
  // The return value tells that the name was accepted, not that the event reached the disk.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Analytics::AddDesignEvent("Lost"));
  EXPECT_EQ(log.ErrorCount(), 1) << "one line, not one per event";
}

TEST_F(AnalyticsTest, TheQueueFileIsCappedAndRotated) {
  AnalyticsConfig c = Config();
  c.maxFileBytes = 4096;
  Start(c);
  // Against a cap of 4096 bytes this forces several rotations, so the oldest events are expected
  // to be gone.
  const int n = 200;  // about 25 KB of lines
  for (int i = 0; i < n; ++i) Analytics::AddDesignEvent("Event_" + std::to_string(i));
  namespace fs = std::filesystem;
  const std::string rotated = dir.path() + "/analytics.1.jsonl";
  ASSERT_TRUE(fs::exists(rotated));
  EXPECT_LE(fs::file_size(QueueFile()), c.maxFileBytes);
  EXPECT_LE(fs::file_size(rotated), c.maxFileBytes);
  // The two files hold the newest events, in order, without a gap between them.
  auto older = ReadLines(rotated), newer = ReadLines(QueueFile());
  // The rotated file goes first because it holds the older events. The check below then also
  // covers the step from one file to the other.
  older.insert(older.end(), newer.begin(), newer.end());
  ASSERT_FALSE(older.empty());
  EXPECT_EQ(older.back()["name"], "Event_" + std::to_string(n - 1));
  for (size_t i = 1; i < older.size(); ++i)
    EXPECT_EQ(older[i]["seq"].get<int>(), older[i - 1]["seq"].get<int>() + 1);
  EXPECT_GT(fs::file_size(rotated) + fs::file_size(QueueFile()), c.maxFileBytes)
      << "more than one file's worth is kept";
}

TEST_F(AnalyticsTest, UploadSettingsAreCheckedAndOffByDefault) {
  // As authored: an endpoint is named, and nothing is sent to it.
  Settings::Load(VELMORA_RESOURCE_DIR, dir.path());
  EXPECT_FALSE(AnalyticsConfig::FromSettings().uploadEnabled);
  EXPECT_TRUE(net::IsHttpUrl(AnalyticsConfig::FromSettings().endpoint));
  // The switch alone is not enough: upload stays off unless the endpoint is an http or https URL
  // with a host and no blanks.
  struct Case {
    const char* endpoint;
    bool enabled;
  } cases[] = {{"https://stats.example/collect", true},
               {"http://127.0.0.1:8080/e", true},
               {"file:///etc/passwd", false},
               {"ftp://stats.example/", false},
               {"https://", false},
               {"https://stats.example/a b", false},
               {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint);
    Settings::Set("analyticsUpload", true);
    Settings::Set("analyticsEndpoint", c.endpoint);
    EXPECT_EQ(AnalyticsConfig::FromSettings().uploadEnabled, c.enabled);
  }
  log.Clear();
  Settings::Set("analyticsBatchSize", -5);
  // A value out of range falls back to the default in the struct, and the log must name the
  // setting.
  EXPECT_EQ(AnalyticsConfig::FromSettings().batchSize, AnalyticsConfig{}.batchSize);
  EXPECT_TRUE(log.Contains("analyticsBatchSize"));
  // Settings are shared by the process, so the values set here must not reach later tests.
  Settings::Reset();
}

class AnalyticsUploadTest : public AnalyticsTest {
 protected:
  // Short intervals keep retries within the wait of PumpUntil. A batch size of 3 makes five events
  // need more than one batch.
  AnalyticsConfig UploadConfig(const LoopbackHttp& server) const {
    AnalyticsConfig c = Config();
    c.uploadEnabled = true;
    c.endpoint = server.Url();
    c.batchSize = 3;
    c.flushIntervalSeconds = 0.05;
    c.retryBaseSeconds = 0.05;
    c.maxRetrySeconds = 0.2;
    c.connectTimeoutMs = 1000;
    c.totalTimeoutMs = 2000;
    return c;
  }
  // Flattens the request bodies into one list of event names, in order of arrival. With
  // onlyAccepted set, requests before firstAccepted are left out, so a refused batch that was sent
  // again is not counted twice.
  static std::vector<std::string> UploadedNames(const std::vector<LoopbackHttp::Request>& reqs,
                                                bool onlyAccepted, size_t firstAccepted = 0) {
    std::vector<std::string> names;
    for (size_t i = onlyAccepted ? firstAccepted : 0; i < reqs.size(); ++i) {
      const json body = json::parse(reqs[i].body, nullptr, false);
      if (!body.is_object()) continue;
      for (auto& e : body["events"]) names.push_back(e["name"]);
    }
    return names;
  }
};

TEST_F(AnalyticsUploadTest, BatchesRetryWithBackOffAndAreSentOnce) {
  LoopbackHttp server(Replies{{503}, {200}});
  if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
  QueueAnalytics* sdk = Start(UploadConfig(server));
  for (int i = 0; i < 5; ++i) Analytics::AddDesignEvent("E" + std::to_string(i));
  ASSERT_TRUE(PumpUntil([&] { return sdk->sentSequence() == 5; }));
  const auto reqs = server.Requests();
  // Five events at three per batch need at least two accepted requests, and the refused one makes
  // three.
  ASSERT_GE(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/events");
  // The refused first batch is sent again; after that every event arrives once, in order.
  EXPECT_EQ(UploadedNames(reqs, true, 1), (std::vector<std::string>{"E0", "E1", "E2", "E3", "E4"}));
  EXPECT_TRUE(log.Contains("upload failed (HTTP 503)"));
  EXPECT_EQ(sdk->pendingUploads(), 0u);
  // The last accepted number is also kept on disk as plain text, which lets a later session know
  // where to go on.
  std::ifstream sent(dir.path() + "/analytics.sent");
  int value = 0;
  sent >> value;
  EXPECT_EQ(value, 5);
}

TEST_F(AnalyticsUploadTest, ANewSessionSendsOnlyWhatWasNotAccepted) {
  {
    // First run: offline (nobody listens on the port any more), two events wait in the file.
    int deadPort;
    {
      LoopbackHttp gone(Replies{{200}});
      if (!gone.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
      deadPort = std::stoi(gone.Url().substr(17, 5));
    }
    AnalyticsConfig c = Config();
    c.uploadEnabled = true;
    c.endpoint = "http://127.0.0.1:" + std::to_string(deadPort) + "/events";
    c.flushIntervalSeconds = 0.01;
    // Longer than the wait below, so the first run makes no quick series of retries.
    c.retryBaseSeconds = 10;
    QueueAnalytics* sdk = Start(c);
    Analytics::AddDesignEvent("Offline1");
    Analytics::AddDesignEvent("Offline2");
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("upload failed"); }));
    EXPECT_EQ(sdk->sentSequence(), 0u);
    Analytics::Shutdown();
  }
  LoopbackHttp server(Replies{{200}});
  ASSERT_TRUE(server.ok());
  // Same folder as the first run, so its two unsent events are picked up ahead of the new one and
  // the sequence ends at 3.
  QueueAnalytics* sdk = Start(UploadConfig(server));
  Analytics::AddDesignEvent("Online");
  ASSERT_TRUE(PumpUntil([&] { return sdk->sentSequence() == 3; }));
  EXPECT_EQ(UploadedNames(server.Requests(), false),
            (std::vector<std::string>{"Offline1", "Offline2", "Online"}));

  // And a third run has nothing left to send.
  Analytics::Shutdown();
  LoopbackHttp quiet(Replies{{200}});
  QueueAnalytics* again = Start(UploadConfig(quiet));
  // Checked straight after the start, without pumping: the state must come from the files, not
  // from a new upload.
  EXPECT_EQ(again->pendingUploads(), 0u);
  EXPECT_EQ(again->sentSequence(), 3u);
}

TEST_F(AnalyticsUploadTest, RedirectsLeaveOnlyForHttpAndARejectedBatchIsDropped) {
  // The first request gets the redirect, the retry gets the 400.
  LoopbackHttp server(Replies{{302, "", {"Location: file:///etc/passwd"}}, {400}});
  if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
  QueueAnalytics* sdk = Start(UploadConfig(server));
  Analytics::AddDesignEvent("A");
  // The redirect to a file is refused: a failure, retried later, never followed.
  ASSERT_TRUE(PumpUntil([&] { return log.Contains("upload failed"); }));
  EXPECT_EQ(sdk->sentSequence(), 0u);
  // The endpoint then refuses the batch for good (400): dropped, not retried forever.
  ASSERT_TRUE(PumpUntil([&] { return sdk->sentSequence() == 1; }));
  EXPECT_TRUE(log.Contains("refused 1 events (HTTP 400)"));
  EXPECT_EQ(sdk->pendingUploads(), 0u);
}

TEST_F(AnalyticsUploadTest, ShutdownDoesNotWaitForAHungServer) {
  LoopbackHttp server(Replies{{200, "", {}, true}});
  if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
  AnalyticsConfig c = UploadConfig(server);
  c.totalTimeoutMs = 120000;
  Start(c);
  Analytics::AddDesignEvent("Hang");
  // Waits until the request has arrived, so that the shutdown meets a transfer in progress and not
  // one that has yet to begin.
  ASSERT_TRUE(server.WaitForRequests(1, 5000ms));
  const auto t0 = std::chrono::steady_clock::now();
  Analytics::Shutdown();
  const auto waited = std::chrono::steady_clock::now() - t0;
  // Far inside the two-minute time-out: the transfer was cancelled, not waited out.
  EXPECT_LT(waited, 30s);
  // A result posted before the end finds nothing to report to.
  MainThread::Drain();
  // The event stays in the queue file although its upload never finished.
  EXPECT_EQ(Names(ReadLines(QueueFile())), (std::vector<std::string>{"Hang"}));
}

TEST_F(AnalyticsUploadTest, NothingIsSentWhileUploadIsOff) {
  LoopbackHttp server(Replies{{200}});
  if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
  // Everything else is set for uploading, so the switch alone must hold the events back.
  AnalyticsConfig c = UploadConfig(server);
  c.uploadEnabled = false;
  QueueAnalytics* sdk = Start(c);
  for (int i = 0; i < 10; ++i) Analytics::AddDesignEvent("Quiet");
  // Ten events exceed the batch size of 3, and 300 ms spans six flush intervals, so either would
  // have caused a request with upload on.
  EXPECT_FALSE(server.WaitForRequests(1, 300ms));
  EXPECT_EQ(sdk->pendingUploads(), 0u);
  EXPECT_EQ(ReadLines(QueueFile()).size(), 10u);
}

}  // namespace
}  // namespace velmora::test
