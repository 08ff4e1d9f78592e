#pragma once
// Crash-safe file writes for the profile: the bytes go to a temporary file of its own (unique to
// the process and the save) that is renamed over the old one, so a kill during a save leaves the
// old or the new profile, never a torn one.
// The flush to storage (fsync of the file and its folder) runs on a worker thread, because it
// can take tens of milliseconds on a phone.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora::profile {

/// Writes bytes to path + ".tmp-<process>-<n>", then renames it over path. False with a reason on
/// failure; the old file is untouched then.
bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

enum class ReadResult {
  Ok,
  Missing,     // nothing at the path
  CannotOpen,  // something is there but cannot be opened or is not a regular file
  TooLarge,    // a regular file over the limit: damaged
};
/// Reads a whole regular file of at most maxBytes. Never blocks on a FIFO or device.
ReadResult Read(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                std::string& error);
/// Read() == Ok.
bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
             std::string& error);
/// Removes temporary files that saves killed mid-write left beside path (only while this
/// process holds the data folder).
void RemoveStaleTemporaries(const std::string& path);

/// One game per data folder: an exclusive advisory lock on a file in it, held while alive.
class InstanceLock {
 public:
  explicit InstanceLock(const std::string& folder);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  /// False when another process (or another lock in this one) holds the folder, or when the
  /// folder cannot be locked at all (then problem() says why).
  bool held() const { return held_; }
  /// Why the folder could not be locked, when it could not; empty when another game holds it.
  const std::string& problem() const { return problem_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string problem_;
};

/// One background thread that flushes the written files; requests made while it works are
/// merged into one more flush of each file.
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
  std::set<std::string> paths_;
  bool pending_ = false;
  bool busy_ = false;
  bool stop_ = false;
  int waiters_ = 0;
  static constexpr int kCoalesceMs = 50;
};

}  // namespace velmora::profile
