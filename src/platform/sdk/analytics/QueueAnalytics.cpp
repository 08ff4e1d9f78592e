/*
 * Numbers each event, appends it as a JSON line to a size-capped file and, with upload on, hands
 * the same text to a worker thread that posts batches. The two threads meet in the Uploader, whose
 * mutex guards the outbox, the stop flag and the back-off data. Upload results return as tasks
 * posted to the main thread, where the highest accepted number is stored on disk. At start-up
 * ReadBack uses that number to queue unsent lines again and to continue the numbering, so it has
 * to run before the first event is appended.
 */
#include "platform/sdk/analytics/QueueAnalytics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/net/Http.h"
#include "platform/object/Log.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Our own lines are far shorter; anything longer is not ours and is skipped when reading back.
constexpr size_t kMaxLineBytes = 4096;

std::string UtcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
  // Seconds and milliseconds come from one count, so they cannot disagree: 1500 ms gives second 1
  // and ".500".
  const std::time_t secs = std::time_t(ms.count() / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                int(ms.count() % 1000));
  return buf;
}

std::string NewSessionId() {
  std::random_device rd;
  // Mixing in the clock lets ids differ between runs even where random_device repeats its values.
  // Two 64-bit draws of 16 hex digits each, plus the terminator, fill the 33 bytes exactly.
  std::mt19937_64 gen((uint64_t(rd()) << 32) ^ rd() ^
                      uint64_t(SteadyClock::now().time_since_epoch().count()));
  char buf[33];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", (unsigned long long)gen(),
                (unsigned long long)gen());
  return buf;
}

/// The sequence number of one of our lines ({"seq":N,...}); 0 when it is not one.
uint64_t SequenceOf(const std::string& line) {
  constexpr std::string_view prefix = "{\"seq\":";
  if (line.size() > kMaxLineBytes || line.compare(0, prefix.size(), prefix) != 0) return 0;
  uint64_t v = 0;
  size_t i = prefix.size();
  // Nineteen digits always fit in 64 bits, so v cannot overflow. A twentieth digit stops the loop
  // on a digit instead of a comma and the line counts as foreign. Zero can mean "not ours" because
  // Append increments before use, which makes 1 the first number.
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && i < prefix.size() + 19; ++i)
    v = v * 10 + uint64_t(line[i] - '0');
  return i < line.size() && line[i] == ',' ? v : 0;
}

template <class F>
void ForEachLine(const std::string& path, F fn) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (!in.eof()) fn(line);  // a last line without its newline was cut off: not ours to send
}

// A missing or unreadable file gives 0, which makes every numbered line count as unsent.
uint64_t ReadSent(const std::string& path) {
  std::ifstream in(path);
  unsigned long long v = 0;
  if (in && (in >> v)) return v;
  return 0;
}

}  // namespace

AnalyticsConfig AnalyticsConfig::FromSettings() {
  AnalyticsConfig c;
  // Out-of-range values are logged by the settings and keep these defaults.
  c.uploadEnabled = Settings::GetBool("analyticsUpload", false);
  c.endpoint = Settings::GetString("analyticsEndpoint", "");
  c.batchSize = size_t(Settings::GetInt("analyticsBatchSize", int(c.batchSize), 1, 1000));
  c.flushIntervalSeconds = Settings::GetNumber("analyticsFlushSeconds", c.flushIntervalSeconds, 1, 86400);
  c.connectTimeoutMs = Settings::GetInt("analyticsConnectTimeoutMs", int(c.connectTimeoutMs), 100, 60000);
  c.totalTimeoutMs = Settings::GetInt("analyticsTimeoutMs", int(c.totalTimeoutMs), 500, 120000);
  c.maxFileBytes = size_t(Settings::GetInt("analyticsMaxFileBytes", int(c.maxFileBytes), 4096, 64 << 20));
  if (c.uploadEnabled && !net::IsHttpUrl(c.endpoint)) {
    Log::Error("Analytics: analyticsEndpoint must be an http or https URL; upload stays off");
    c.uploadEnabled = false;
  }
  return c;
}

// --- the upload worker

struct QueueAnalytics::Uploader {
  struct Line {
    uint64_t seq;
    std::string text;
    SteadyClock::time_point queuedAt;
  };

  explicit Uploader(AnalyticsConfig c) : config(std::move(c)) {}

  void Start(std::function<void(uint64_t)> accepted) {
    onAccepted = std::move(accepted);
    worker = std::thread([this] { Run(); });
  }

  // The flag is set under the mutex so the worker cannot miss it between testing stop and going to
  // sleep. The joinable test covers an uploader that was never started.
  void Stop() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    cv.notify_all();
    if (worker.joinable()) worker.join();
  }

  /// Main thread.
  void Push(uint64_t seq, std::string text) {
    {
      std::lock_guard lock(mutex);
      outbox.push_back({seq, std::move(text), SteadyClock::now()});
      while (outbox.size() > config.maxPending) outbox.pop_front();
    }
    cv.notify_one();
  }

  size_t Pending() const {
    std::lock_guard lock(mutex);
    return outbox.size();
  }

  // Sleeps until a batch is due, copies it and sends it with the mutex released, so Push never
  // waits for the network. Each wait leads back to the top of the inner loop, so a wake-up for
  // whatever reason tests stop, back-off and queue again.
  void Run() {
    for (;;) {
      std::vector<Line> batch;
      {
        std::unique_lock lock(mutex);
        while (!stop) {
          const auto now = SteadyClock::now();
          // Tested before the queue, so new events arriving during a back-off cannot cut it short.
          if (now < retryAt) {
            cv.wait_until(lock, retryAt);
            continue;
          }
          if (outbox.empty()) {
            cv.wait(lock);
            continue;
          }
          // With a batch size of 50 and an interval of 30 s, 50 lines go at once, while 3 lines
          // wait until the front one is 30 s old. Lines read back from disk count from the moment
          // they were queued in this run.
          const auto due = outbox.front().queuedAt +
                           std::chrono::duration_cast<SteadyClock::duration>(
                               std::chrono::duration<double>(config.flushIntervalSeconds));
          if (outbox.size() >= config.batchSize || now >= due) break;
          cv.wait_until(lock, due);
        }
        if (stop) return;
        const size_t n = std::min(config.batchSize, outbox.size());
        // Copied, not moved: the lines stay in the outbox until Send knows the result, so a failed
        // batch is simply picked up again.
        batch.assign(outbox.begin(), outbox.begin() + long(n));
      }
      Send(batch);
    }
  }

  void Send(const std::vector<Line>& batch) {
    net::HttpRequest req;
    req.method = "POST";
    req.url = config.endpoint;
    req.headers = {"Content-Type: application/json"};
    req.connectTimeoutMs = config.connectTimeoutMs;
    req.totalTimeoutMs = config.totalTimeoutMs;
    req.maxResponseBytes = 64 * 1024;
    req.cancel = &cancel;
    req.body = "{\"events\":[";
    // Each text is already a complete JSON object, so joining them with commas yields a valid
    // array.
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i) req.body += ',';
      req.body += batch[i].text;
    }
    req.body += "]}";
    const net::HttpResponse res = net::Perform(req);
    // Cancelling belongs to shutdown and says nothing about the endpoint, so neither the outbox
    // nor the failure count changes.
    if (res.cancelled) return;
    const uint64_t last = batch.back().seq;
    // A request the endpoint refuses for good would be refused forever: drop it, do not retry.
    const bool rejected = res.error.empty() && res.status >= 400 && res.status < 500 &&
                          res.status != 408 && res.status != 429;
    // Lines are removed by sequence number, not by count, because Push may have trimmed the front
    // while the request ran. A refused batch also reaches onAccepted, so its lines are not queued
    // again at the next start. Statuses 408 (timeout) and 429 (too many requests) are temporary
    // and go to the back-off below.
    if (res.ok() || rejected) {
      {
        std::lock_guard lock(mutex);
        while (!outbox.empty() && outbox.front().seq <= last) outbox.pop_front();
        failures = 0;
      }
      const size_t count = batch.size();
      const long status = res.status;
      Report([this, last, count, status, rejected] {
        if (rejected)
          Log::Error("Analytics: the endpoint refused ", count, " events (HTTP ", status,
                     "); they are not sent again");
        if (onAccepted) onAccepted(last);
      });
      return;
    }
    double wait;
    {
      std::lock_guard lock(mutex);
      ++failures;
      // With the default settings the waits are 2, 4, 8 s and so on; the eighth failure gives 256
      // s and the ninth, at 512 s, is cut to 300. Limiting the exponent keeps the power finite
      // however long the endpoint stays down.
      wait = std::min(config.maxRetrySeconds,
                      config.retryBaseSeconds * std::pow(2.0, double(std::min(failures, 30) - 1)));
      retryAt = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                         std::chrono::duration<double>(wait));
    }
    const std::string why = res.error.empty() ? "HTTP " + std::to_string(res.status) : res.error;
    Report([why, wait] {
      Log::Warning("Analytics: upload failed (", why, "); next try in ", wait, " s");
    });
  }

  /// Runs fn on the main thread, unless the SDK has been shut down by then.
  void Report(std::function<void()> fn) {
    // The token dies with the Uploader, so a task still queued after shutdown finds it expired and
    // skips fn, whose captures may point to the destroyed object. Tasks and shutdown share the
    // main thread, so the object cannot vanish between the test and the call.
    std::weak_ptr<bool> alive = token;
    MainThread::Post([alive, fn = std::move(fn)] {
      if (alive.lock()) fn();
    });
  }

  AnalyticsConfig config;
  std::function<void(uint64_t)> onAccepted;
  std::shared_ptr<bool> token = std::make_shared<bool>(true);
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<Line> outbox;
  bool stop = false;
  std::atomic<bool> cancel{false};
  int failures = 0;
  SteadyClock::time_point retryAt{};
  std::thread worker;
};

// --- the SDK

QueueAnalytics::QueueAnalytics() = default;
QueueAnalytics::QueueAnalytics(AnalyticsConfig config)
    : config_(std::move(config)), configGiven_(true) {}

QueueAnalytics::~QueueAnalytics() { Shutdown(); }

std::string QueueAnalytics::queuePath() const { return folder_ + "/" + kFileName; }

size_t QueueAnalytics::pendingUploads() const { return uploader_ ? uploader_->Pending() : 0; }
uint64_t QueueAnalytics::sentSequence() const { return sent_; }

void QueueAnalytics::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  if (!configGiven_) config_ = AnalyticsConfig::FromSettings();
  folder_ = config_.folder.empty() ? Application::persistentDataPath() : config_.folder;
  // An empty folder would turn the queue path into "/analytics.jsonl", at the root of the file
  // system.
  if (folder_.empty()) folder_ = ".";
  sessionId_ = NewSessionId();
  // A config given to the constructor has not been through FromSettings, so its URL is tested
  // here.
  if (config_.uploadEnabled && !net::IsHttpUrl(config_.endpoint)) {
    Log::Error("Analytics: the upload endpoint is not an http or https URL; upload stays off");
    config_.uploadEnabled = false;
  }
  // Has to exist before ReadBack, which chooses its branch by this pointer and pushes unsent lines
  // into it.
  if (config_.uploadEnabled) uploader_ = std::make_shared<Uploader>(config_);
  ReadBack();
  OpenFile();
  if (uploader_) uploader_->Start([this](uint64_t last) { OnBatchAccepted(last); });
  Log::Info("Analytics: session ", sessionId_, ", queue ", queuePath(),
            config_.uploadEnabled ? ", upload on" : ", upload off");
}

void QueueAnalytics::ReadBack() {
  const std::string current = queuePath();
  const std::string rotated = folder_ + "/" + kRotatedFileName;
  sent_ = ReadSent(folder_ + "/" + kSentFileName);
  uint64_t last = 0;
  // Upload off: only the numbering continues, so the end of the current file is enough.
  if (!uploader_) {
    std::ifstream in(current, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    if (size > 0) {
      // The block may begin in the middle of a line; such a piece lacks the prefix and yields 0,
      // which leaves the maximum alone.
      const std::streamoff from = std::max<std::streamoff>(0, size - std::streamoff(kMaxLineBytes));
      in.seekg(from);
      std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t pos = 0;
      while (pos < tail.size()) {
        const size_t nl = tail.find('\n', pos);
        if (nl == std::string::npos) break;
        last = std::max(last, SequenceOf(tail.substr(pos, nl - pos)));
        pos = nl + 1;
      }
    }
    // Needed when the current file holds no numbered line, for example when the last run ended
    // just after a rotation.
    if (last == 0) ForEachLine(rotated, [&](const std::string& l) { last = std::max(last, SequenceOf(l)); });
  } else {
    // The older file comes first so that the outbox is in ascending order, which the removal by
    // number in Send relies on.
    for (const std::string& path : {rotated, current})
      ForEachLine(path, [&](const std::string& l) {
        const uint64_t s = SequenceOf(l);
        last = std::max(last, s);
        if (s > sent_) uploader_->Push(s, l);
      });
  }
  // If the queue files are gone but 120 was stored as sent, the next event gets 121. Starting
  // again at 1 would make new events look already sent.
  seq_ = std::max(last, sent_);
}

void QueueAnalytics::OpenFile() {
  const std::string path = queuePath();
  std::error_code ec;
  fs::create_directories(folder_, ec);
  fileBytes_ = fs::exists(path, ec) ? size_t(fs::file_size(path, ec)) : 0;
  if (ec) fileBytes_ = 0;
  // A line cut off by a crash gets its newline, so the next event starts a line of its own.
  bool needsNewline = false;
  if (fileBytes_ > 0) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(-1, std::ios::end);
    char c = '\n';
    needsNewline = in.get(c) && c != '\n';
  }
  file_.open(path, std::ios::binary | std::ios::app);
  if (!file_) {
    // Logs the first failure only, until an open succeeds again.
    if (!fileBroken_) Log::Error("Analytics: cannot open ", path, "; events are not kept on disk");
    fileBroken_ = true;
    return;
  }
  fileBroken_ = false;
  if (needsNewline) {
    file_ << '\n';
    ++fileBytes_;
  }
}

// If the rename fails, OpenFile reopens the same full file and events are still appended to it;
// the next Append tries to rotate again.
void QueueAnalytics::Rotate() {
  file_.close();
  std::error_code ec;
  fs::rename(queuePath(), folder_ + "/" + kRotatedFileName, ec);
  if (ec) Log::Error("Analytics: cannot rotate ", queuePath(), ": ", ec.message());
  OpenFile();
}

void QueueAnalytics::Append(const char* kind, const char* status, const std::string& name) {
  if (!initialized_) Initialize();
  nlohmann::ordered_json j;
  // Has to be the first key: SequenceOf recognises a line by this prefix, and ordered_json keeps
  // insertion order.
  j["seq"] = ++seq_;
  j["ts"] = UtcTimestamp();
  j["session"] = sessionId_;
  j["kind"] = kind;
  if (status) j["status"] = status;
  j["name"] = name;
  std::string line = j.dump();
  if (file_) {
    // The extra 1 is the newline. With a cap of 262144 and 262000 bytes written, a 150-byte line
    // would reach 262151, so the file rotates first. An empty file is never rotated, even for a
    // line longer than the cap.
    if (fileBytes_ > 0 && fileBytes_ + line.size() + 1 > config_.maxFileBytes) Rotate();
    file_ << line << '\n';
    // Hands the line to the system at once, so killing the process does not lose it in the
    // stream's buffer.
    file_.flush();
    if (!file_) {
      Log::Error("Analytics: writing ", queuePath(), " failed; events are not kept on disk");
      // The stream stays in its failed state, so later events skip the disk and go only to the
      // uploader, if there is one.
      file_.close();
      fileBroken_ = true;
    } else {
      fileBytes_ += line.size() + 1;
    }
  }
  if (uploader_) uploader_->Push(seq_, std::move(line));
}

void QueueAnalytics::AddProgressionEvent(ProgressionStatus status, const std::string& name) {
  Append("progression", ProgressionStatusName(status), name);
}

void QueueAnalytics::AddDesignEvent(const std::string& name) { Append("design", nullptr, name); }

void QueueAnalytics::OnBatchAccepted(uint64_t lastSeq) {
  // The stored number only rises: a report for 40 after 50 changes nothing.
  if (lastSeq <= sent_) return;
  sent_ = lastSeq;
  // Temporary file, then rename: a crash leaves the old number, never half of one.
  const std::string path = folder_ + "/" + kSentFileName;
  const std::string tmp = path + ".tmp";
  {
    // The enclosing block closes the stream before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << sent_ << '\n';
    if (!out) {
      Log::Error("Analytics: cannot write ", tmp);
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) Log::Error("Analytics: cannot replace ", path, ": ", ec.message());
}

void QueueAnalytics::Shutdown() {
  if (uploader_) {
    // Set before Stop, because the join inside it waits for a request in progress, which holds a
    // pointer to this flag. Calling Shutdown twice, as the destructor may do, finds nothing left
    // to stop.
    uploader_->cancel = true;
    uploader_->Stop();
    uploader_.reset();
  }
  if (file_.is_open()) file_.close();
}

}  // namespace velmora
