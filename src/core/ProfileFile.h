#pragma once
// Crash-safe file writes for the profile: the bytes go to a temporary file that is renamed over
// the old one, so a kill during a save leaves the old or the new profile, never a torn one.
// The flush to storage (fsync of the file and its folder) runs on a worker thread, because it
// can take tens of milliseconds on a phone.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::profile {

/// Writes bytes to path + ".tmp", then renames it over path. False with a reason on failure; the
/// old file is untouched then.
bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
/// Reads a whole file of at most maxBytes.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
             std::string& error);

/// One background thread that flushes the latest written file; requests made while it works
/// are merged into one more flush.
class Flusher {
 public:
  Flusher() = default;
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;

  void Request(const std::string& path);
  /// Blocks until every request made so far has been flushed.
  void WaitIdle();

 private:
  void Run();
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::thread thread_;
  std::string path_;
  bool pending_ = false;
  bool busy_ = false;
  bool stop_ = false;
  int waiters_ = 0;
  static constexpr int kCoalesceMs = 50;
};

}  // namespace velmora::profile
