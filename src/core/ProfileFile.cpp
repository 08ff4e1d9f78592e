/*
 * Puts the profile's bytes on disk, reads them back and guards the folder they live in. A write
 * goes to a private temporary file and reaches the real path only by a rename; a read sorts its
 * failures into kinds, so a caller can tell a missing file from one that is blocked or too large.
 * Flushing is separate: WriteAtomic returning true means renamed, not yet synced, and a path must
 * be handed to Flusher for that. Flusher's callers and its one worker thread share the path set
 * and the state flags under a single mutex.
 */
#include "core/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/object/Log.h"

namespace velmora::profile {

namespace {

std::string Reason() {
  return std::strerror(errno);
}

// fsync needs a descriptor, so the path is opened anew; with O_DIRECTORY in the flags this syncs a
// folder's entries.
bool FsyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  // Two writers never share a temporary file, whatever the folder holds.
  static std::atomic<uint64_t> serial{0};
  // The name stays in the target's folder, because rename cannot cross file systems. For the path
  // "file", the third save of process 812 uses "file.tmp-812-3".
  const std::string temp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot create " + temp + ": " + Reason();
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    // Bounded chunks: a kill can land between any two of them, which the rename makes harmless.
    const size_t chunk = std::min<size_t>(bytes.size() - written, 64 * 1024);
    const ssize_t n = ::write(fd, bytes.data() + written, chunk);
    if (n < 0 && errno == EINTR) continue;
    // A result of zero counts as a failure too; otherwise the loop would spin without progress.
    if (n <= 0) {
      error = "cannot write " + temp + ": " + (n < 0 ? Reason() : std::string("no space"));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    written += size_t(n);
  }
  // close can report a write error that came late, so it is checked before the rename lets these
  // bytes replace the old file.
  if (::close(fd) != 0) {
    error = "cannot close " + temp + ": " + Reason();
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " over " + path + ": " + Reason();
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

ReadResult Read(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
                std::string& error) {
  // Non-blocking: a FIFO at the path would otherwise hold start-up in open() forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Noted before the message is built, since string work may change errno.
    const bool missing = errno == ENOENT;
    error = "cannot open " + path + ": " + Reason();
    return missing ? ReadResult::Missing : ReadResult::CannotOpen;
  }
  struct stat st {};
  // Inspects the open descriptor, not the path, so the checks hold for the very file that is read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = "cannot inspect " + path + ": " + Reason();
    ::close(fd);
    return ReadResult::CannotOpen;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
    ::close(fd);
    return ReadResult::CannotOpen;
  }
  // Refused before the resize, so the limit also bounds the memory taken.
  if (uint64_t(st.st_size) > maxBytes) {
    error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return ReadResult::TooLarge;
  }
  out.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + Reason();
      ::close(fd);
      return ReadResult::CannotOpen;
    }
    // The file shrank after fstat; the resize below trims out to what really arrived.
    if (n == 0) break;
    got += size_t(n);
  }
  out.resize(got);
  ::close(fd);
  return ReadResult::Ok;
}

bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
             std::string& error) {
  return Read(path, out, maxBytes, error) == ReadResult::Ok;
}

void RemoveStaleTemporaries(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path p(path);
  // For "file" the prefix is "file.tmp", which matches the names WriteAtomic makes but not
  // "file.bak".
  const std::string prefix = p.filename().string() + ".tmp";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(prefix) && e.is_regular_file(ec)) fs::remove(e.path(), ec);
  }
}

InstanceLock::InstanceLock(const std::string& folder) {
  const std::string file = folder + "/velmora.lock";
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    problem_ = "cannot create " + file + ": " + Reason();
    return;
  }
  // LOCK_NB makes a second game learn at once that the folder is taken instead of waiting for the
  // first one to end.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    held_ = true;
  } else if (errno != EWOULDBLOCK) {
    // A file system without locks: nobody can be told apart, so nobody is shut out.
    problem_ = "cannot lock " + file + ": " + Reason();
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

Flusher::~Flusher() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so the worker cannot miss it between testing its condition and going to
    // sleep. Run leaves only when nothing is pending, so requests already made are still flushed
    // before the join returns.
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Flusher::Request(const std::string& path) {
  std::lock_guard lock(mutex_);
  paths_.insert(path);
  pending_ = true;
  // The thread starts with the first request; it then waits for the mutex held here.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

void Flusher::WaitIdle() {
  std::unique_lock lock(mutex_);
  ++waiters_;
  // Cuts short the worker's pause after a flush, which a waiter would otherwise sit through.
  wake_.notify_all();
  idle_.wait(lock, [this] { return !pending_ && !busy_; });
  --waiters_;
}

void Flusher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_ && stop_) return;
    const std::set<std::string> paths = std::move(paths_);
    paths_.clear();
    pending_ = false;
    // Raised before the mutex is released, or WaitIdle could see an empty queue while these paths
    // are still being synced.
    busy_ = true;
    lock.unlock();
    for (const std::string& path : paths) {
      const std::string folder = std::filesystem::path(path).parent_path().string();
      // The file's data first, then the folder entry the rename changed.
      const bool ok = FsyncPath(path, O_RDONLY) &&
                      FsyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
      if (!ok) Log::Warning("Profile: could not flush ", path, " to storage: ", Reason());
    }
    lock.lock();
    // A burst of saves (cash counting up) shares one later flush instead of queueing fsyncs
    // that contend with the main thread's rename.
    wake_.wait_for(lock, std::chrono::milliseconds(kCoalesceMs),
                   [this] { return stop_ || waiters_ > 0; });
    busy_ = false;
    // If a request came in during the flush or the pause, waiters stay asleep until the next round
    // has handled it.
    if (!pending_) idle_.notify_all();
  }
}

}  // namespace velmora::profile
