#pragma once
// A blocking HTTP(S) request on libcurl, for worker threads only (never call it on the main
// thread). Only http and https URLs are accepted, redirects are followed only to http and
// https, both time-outs are always set, and the response body is cut off at a size limit.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace velmora::net {

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 15000;
  int maxRedirects = 3;
  size_t maxResponseBytes = 1u << 20;
  /// Set from another thread to abort the transfer early (shutdown).
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  /// 0 when no HTTP answer arrived (refused URL, DNS, connect, time-out, cancelled).
  long status = 0;
  std::string body;
  /// Empty on a transfer that completed (whatever its status).
  std::string error;
  bool cancelled = false;
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

/// http:// or https:// with a host.
bool IsHttpUrl(const std::string& url);

/// Performs the request and waits for it (bounded by totalTimeoutMs).
HttpResponse Perform(const HttpRequest& request);

}  // namespace velmora::net
