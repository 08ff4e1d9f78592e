#include "core/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

bool FsyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string temp = path + ".tmp";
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
    if (n <= 0) {
      error = "cannot write " + temp + ": " + (n < 0 ? Reason() : std::string("no space"));
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    written += size_t(n);
  }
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

bool ReadAll(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes,
             std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + Reason();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || size_t(st.st_size) > maxBytes) {
    error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
    ::close(fd);
    return false;
  }
  out.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + Reason();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  out.resize(got);
  ::close(fd);
  return true;
}

Flusher::~Flusher() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Flusher::Request(const std::string& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  pending_ = true;
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

void Flusher::WaitIdle() {
  std::unique_lock lock(mutex_);
  ++waiters_;
  wake_.notify_all();
  idle_.wait(lock, [this] { return !pending_ && !busy_; });
  --waiters_;
}

void Flusher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (!pending_ && stop_) return;
    const std::string path = path_;
    pending_ = false;
    busy_ = true;
    lock.unlock();
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The file's data first, then the folder entry the rename changed.
    const bool ok = FsyncPath(path, O_RDONLY) &&
                    FsyncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    if (!ok) Log::Warning("Profile: could not flush ", path, " to storage: ", Reason());
    lock.lock();
    // A burst of saves (cash counting up) shares one later flush instead of queueing fsyncs
    // that contend with the main thread's rename.
    wake_.wait_for(lock, std::chrono::milliseconds(kCoalesceMs),
                   [this] { return stop_ || waiters_ > 0; });
    busy_ = false;
    if (!pending_) idle_.notify_all();
  }
}

}  // namespace velmora::profile
