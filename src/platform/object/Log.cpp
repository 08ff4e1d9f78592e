/*
 * Stamps each log line with the time, writes it to stderr and an optional file, then hands the
 * unstamped text to the registered sinks. One mutex guards the shared state, but sinks run outside
 * it. A LogCapture registers itself as a sink while it lives and stores its lines under a mutex of
 * its own.
 */
#include "Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

namespace velmora {
namespace {
struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  bool toStderr = true;
  int nextSink = 1;
  std::map<int, Log::Sink> sinks;
};
LogState& State() {
  static LogState s;
  return s;
}
const char* Prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Warning: return "[warning] ";
    case LogLevel::Error: return "[error] ";
    default: return "";
  }
}
// Local wall-clock time of day with milliseconds, "18:04:59.120".
void TimeOfDay(char (&out)[16]) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&t, &local);
  std::snprintf(out, sizeof out, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  std::map<int, Sink> sinks;
  {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    char stamp[16];
    TimeOfDay(stamp);
    if (s.toStderr) std::fprintf(stderr, "%s %s%.*s\n", stamp, Prefix(level), int(text.size()), text.data());
    if (s.file) {
      std::fprintf(s.file, "%s %s%.*s\n", stamp, Prefix(level), int(text.size()), text.data());
      // Flushed line by line, so the last lines reach the file even if the process dies.
      std::fflush(s.file);
    }
    // Sinks are called from a copy once the lock is released. The mutex is not recursive, so a
    // sink that logs, or adds or removes a sink, would otherwise deadlock.
    sinks = s.sinks;
  }
  for (auto& [id, sink] : sinks) sink(level, text);
}

void Log::SetFile(const std::string& path) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  // If the open fails the handle is null, and Write skips the file.
  s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

void Log::SetStderr(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

int Log::AddSink(Sink sink) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Ids count up and are not reused, so removing an old id cannot drop a newer sink.
  const int id = s.nextSink++;
  s.sinks[id] = std::move(sink);
  return id;
}

void Log::RemoveSink(int id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

LogCapture::LogCapture() {
  sink_ = Log::AddSink([this](LogLevel l, std::string_view t) {
    std::lock_guard lock(mutex_);
    lines_.push_back({l, std::string(t)});
  });
}
LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}
bool LogCapture::Contains(std::string_view f) const { return Count(f) > 0; }
// Counts lines, not occurrences: a line holding the fragment twice adds one, and an empty fragment
// matches every line.
int LogCapture::Count(std::string_view f) const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_)
    if (l.text.find(f) != std::string::npos) ++n;
  return n;
}
int LogCapture::ErrorCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& l : lines_)
    if (l.level == LogLevel::Error) ++n;
  return n;
}
void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace velmora
