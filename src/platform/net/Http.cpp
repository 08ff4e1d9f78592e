/*
 * Runs one blocking GET or POST through libcurl, whose functions are looked up at run time instead
 * of being linked. Perform checks the URL and method before it asks Lib for the function table, so
 * a refused request does not open the library. While easyPerform waits, curl calls back into
 * OnData to grow the body and OnProgress to poll the cancel flag. Failures come back as text in
 * the response's error.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace velmora::net {
namespace {

// libcurl and the TLS stack under it are opened at the first request, not at start: most
// sessions never send one, and mapped they cost several megabytes of every session's memory.
struct Curl {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  void (*easyCleanup)(CURL*);
  const char* (*easyStrerror)(CURLcode);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
  std::string error;  // why it could not be opened; empty once it is
};

template <class F>
bool Resolve(void* lib, const char* name, F& fn, std::string& error) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  // Keeps the first missing name; later misses do not overwrite it.
  if (!fn && error.empty()) error = std::string("libcurl has no ") + name;
  return fn != nullptr;
}

const Curl& Lib() {
  // The static's initialiser runs once even when several threads arrive together, and its result
  // stays for the life of the process. A failed load is therefore remembered and not retried. The
  // library handle is never closed, which keeps the function pointers valid.
  static const Curl curl = [] {
    Curl c{};
    void* lib = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl.so"})
      if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) {
      const char* why = dlerror();
      c.error = std::string("libcurl could not be opened: ") + (why ? why : "not found");
      return c;
    }
    // The single & does not short-circuit, so all the symbols are looked up even after a miss.
    const bool all = Resolve(lib, "curl_global_init", c.globalInit, c.error) &
                     Resolve(lib, "curl_easy_init", c.easyInit, c.error) &
                     Resolve(lib, "curl_easy_setopt", c.easySetopt, c.error) &
                     Resolve(lib, "curl_easy_perform", c.easyPerform, c.error) &
                     Resolve(lib, "curl_easy_getinfo", c.easyGetinfo, c.error) &
                     Resolve(lib, "curl_easy_cleanup", c.easyCleanup, c.error) &
                     Resolve(lib, "curl_easy_strerror", c.easyStrerror, c.error) &
                     Resolve(lib, "curl_slist_append", c.slistAppend, c.error) &
                     Resolve(lib, "curl_slist_free_all", c.slistFreeAll, c.error);
    // Global setup has to come before the first easy handle; inside the static's initialiser it
    // also runs just once.
    if (all) c.globalInit(CURL_GLOBAL_DEFAULT);
    return c;
  }();
  return curl;
}

struct Sink {
  std::string* body;
  size_t limit;
  bool truncated = false;
};

// Curl's write callback. With a limit of 1000 and 900 bytes stored, room is 100: a block of 100 is
// appended, while one of 101 is dropped whole and sets truncated. Returning fewer bytes than were
// offered makes curl fail the transfer.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // The comparison comes first because the unsigned subtraction would wrap around if the body were
  // already past the limit.
  const size_t room = sink->limit > sink->body->size() ? sink->limit - sink->body->size() : 0;
  if (n > room) {
    sink->truncated = true;
    return 0;  // aborts the transfer: an answer larger than we accept is an error
  }
  sink->body->append(data, n);
  return n;
}

// A non-zero result makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Perform reports as
// cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

bool IsHttpUrl(const std::string& url) {
  std::string lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  size_t hostStart = 0;
  if (lower.rfind("https://", 0) == 0)
    hostStart = 8;
  else if (lower.rfind("http://", 0) == 0)
    hostStart = 7;
  else
    return false;
  if (url.size() <= hostStart || url[hostStart] == '/') return false;
  // No blanks or control characters anywhere: they have no place in a URL we send.
  return std::none_of(url.begin(), url.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

HttpResponse Perform(const HttpRequest& request) {
  HttpResponse response;
  if (!IsHttpUrl(request.url)) {
    response.error = "refused URL (only http and https)";
    return response;
  }
  if (request.method != "GET" && request.method != "POST") {
    response.error = "unsupported method " + request.method;
    return response;
  }
  const Curl& lib = Lib();
  if (!lib.error.empty()) {
    response.error = lib.error;
    return response;
  }
  CURL* curl = lib.easyInit();
  if (!curl) {
    response.error = "curl_easy_init failed";
    return response;
  }
  char errorText[CURL_ERROR_SIZE] = {};
  Sink sink{&response.body, request.maxResponseBytes};
  curl_slist* headers = nullptr;
  // Append copies the string and returns the list's head, so the result must be kept.
  for (const std::string& h : request.headers) headers = lib.slistAppend(headers, h.c_str());
  // No "Expect: 100-continue" round trip: small bodies go at once.
  if (request.method == "POST") headers = lib.slistAppend(headers, "Expect:");

  lib.easySetopt(curl, CURLOPT_URL, request.url.c_str());
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Setopt is variadic and does not convert its arguments, hence the explicit long values here and
  // below.
  lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, request.maxRedirects > 0 ? 1L : 0L);
  lib.easySetopt(curl, CURLOPT_MAXREDIRS, long(std::max(0, request.maxRedirects)));
  // At least 1 ms, because curl reads 0 as its default connect time-out and, for the total, as no
  // limit at all.
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, request.connectTimeoutMs));
  lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, request.totalTimeoutMs));
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time-outs
  lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, OnData);
  lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
  lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
  lib.easySetopt(curl, CURLOPT_USERAGENT, "Velmora");
  if (request.cancel) {
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(request.cancel));
    // Curl leaves the progress callback uncalled until NOPROGRESS is switched off.
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  if (headers) lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST") {
    lib.easySetopt(curl, CURLOPT_POST, 1L);
    // Curl does not copy the body, so request must stay unchanged until easyPerform returns. The
    // explicit size lets the body contain zero bytes.
    lib.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    lib.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    // A redirected POST stays a POST (curl would turn 301/302 into a GET by default).
    lib.easySetopt(curl, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
  }

  const CURLcode rc = lib.easyPerform(curl);
  // CURLE_OK means an answer arrived, even a 404: error stays empty and status tells the outcome.
  // The failure branches leave status at 0, though body may hold what had already arrived.
  if (rc == CURLE_OK) {
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
    response.cancelled = true;
    response.error = "cancelled";
  } else if (sink.truncated) {
    response.error = "response larger than " + std::to_string(request.maxResponseBytes) + " bytes";
  } else {
    response.error = errorText[0] ? errorText : lib.easyStrerror(rc);
  }
  // Freed only now because curl uses the caller's list during the transfer; a null list is fine.
  lib.slistFreeAll(headers);
  lib.easyCleanup(curl);
  return response;
}

}  // namespace velmora::net
