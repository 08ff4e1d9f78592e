#pragma once
// The engine log: plain, warning and error lines to stderr and to the log file in the data
// folder, each stamped with the time of day, and unstamped to any capture a test installs.
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  template <class... A>
  static void Info(const A&... pieces) { Write(LogLevel::Info, Join(pieces...)); }
  template <class... A>
  static void Warning(const A&... pieces) { Write(LogLevel::Warning, Join(pieces...)); }
  template <class... A>
  static void Error(const A&... pieces) { Write(LogLevel::Error, Join(pieces...)); }

  static void Write(LogLevel level, std::string_view text);
  /// Opens (appends to) the log file; an empty path closes it.
  static void SetFile(const std::string& path);
  static void SetStderr(bool on);

  using Sink = std::function<void(LogLevel, std::string_view)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);

 private:
  template <class... A>
  static std::string Join(const A&... pieces) {
    if constexpr (sizeof...(A) == 1 && (std::is_convertible_v<A, std::string_view> && ...)) {
      return std::string(std::string_view(pieces...));
    } else {
      std::ostringstream s;
      (s << ... << pieces);
      return s.str();
    }
  }
};

/// Records every log line while alive; tests read what the game logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  std::vector<Line> Lines() const;
  bool Contains(std::string_view fragment) const;
  int Count(std::string_view fragment) const;
  int ErrorCount() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
  int sink_ = -1;
};

}  // namespace velmora
