/*
 * A worker thread started by the constructor polls the listening socket and sees each connection
 * through before it accepts another. A parsed request is logged under the mutex and signalled
 * before its reply is sent, so WaitForRequests can return while the client is still waiting. The
 * destructor raises stop_, which the polling loops check between 20 ms waits, and joins the
 * thread.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the game's HTTP clients: it answers each
// request with the next scripted reply (the last one repeats) and writes down what it got.
// One connection at a time, "Connection: close" on every reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class LoopbackHttp {
 public:
  struct Reply {
    int status = 200;
    std::string body = "{}";
    std::vector<std::string> headers;
    /// Accept the request and never answer (a hung server).
    bool hang = false;
  };
  struct Request {
    std::string method, path, body;
    std::vector<std::string> headers;
  };

  // Needs at least one reply, since Handle picks one from the list for every request.
  explicit LoopbackHttp(std::vector<Reply> replies) : replies_(std::move(replies)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ::close(fd_);
      // With port_ still 0, ok() is false, no thread starts and the destructor has nothing to
      // close.
      fd_ = -1;
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackHttp() {
    stop_ = true;
    // The join comes before the close because Serve uses fd_ until it returns.
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }

  /// False when no loopback socket could be bound (the test should skip).
  bool ok() const { return port_ != 0; }
  std::string Url(const std::string& path = "/events") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<Request> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  /// Waits until n requests have arrived (or timeout); true if they did.
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Counts all requests since construction, not just those that arrive during the wait.
    return cv_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      Handle(c);
      ::close(c);
    }
  }
  // Appends one chunk of whatever size has arrived; false when the peer closed, a call failed or
  // the server is stopping.
  bool ReadSome(int c, std::string& in) {
    pollfd p{c, POLLIN, 0};
    while (!stop_) {
      const int r = ::poll(&p, 1, 20);
      if (r < 0) return false;
      if (r == 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      in.append(buf, size_t(n));
      return true;
    }
    return false;
  }
  void Handle(int c) {
    std::string in;
    size_t headerEnd;
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos)
      if (!ReadSome(c, in)) return;
    Request req;
    size_t contentLength = 0;
    {
      const std::string head = in.substr(0, headerEnd);
      size_t pos = head.find("\r\n");
      const std::string first = head.substr(0, pos);
      // For "POST /events HTTP/1.1" the spaces are at 4 and 12, so the path is the 7 characters
      // from 5.
      const size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
      req.method = first.substr(0, sp1);
      req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
      // pos stays on the line break before the next header; the last header has no break after it,
      // so next becomes npos and ends the loop.
      while (pos != std::string::npos && pos < head.size()) {
        const size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        if (line.rfind("Content-Length:", 0) == 0 || line.rfind("content-length:", 0) == 0)
          contentLength = std::stoul(line.substr(15));
        req.headers.push_back(line);
        pos = next;
      }
    }
    // The 4 is the blank line "\r\n\r\n"; part of the body may already have come in with the
    // headers.
    while (in.size() < headerEnd + 4 + contentLength)
      if (!ReadSome(c, in)) return;
    req.body = in.substr(headerEnd + 4, contentLength);
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      // Taken before the push, so the count is this request's index: with two replies, requests 0,
      // 1, 2 get replies 0, 1, 1.
      const size_t i = std::min(requests_.size(), replies_.size() - 1);
      reply = replies_[i];
      requests_.push_back(req);
    }
    cv_.notify_all();
    // Holds the only server thread, so no other connection is answered until the destructor sets
    // stop_.
    if (reply.hang) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
    for (const auto& h : reply.headers) out += h + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
    ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
  }

  std::vector<Reply> replies_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Request> requests_;
};

}  // namespace velmora::test
