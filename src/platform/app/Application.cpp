/*
 * Keeps the process-wide state behind the Application and MainThread calls, and checks links
 * before they are opened. Init settles the data folder first and then starts the log file inside
 * it; until then the folder is ".". OpenURL sends a link through IsAllowedURL, which picks a
 * checker by scheme, and then hands it to the installed opener, a headless log line or SDL, in
 * that order of preference. Vibration and screen capture are forwarded to handlers set from
 * elsewhere. The main-thread queue is independent of that state: Post fills it under a mutex and
 * Drain empties it.
 */
#include "platform/app/Application.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <filesystem>

#include "platform/app/Settings.h"
#include "platform/object/Log.h"

namespace velmora {
namespace {
struct AppState {
  std::string dataPath = ".";
  bool headless = false;
  bool quit = false;
  Application::UrlOpener opener;
  std::function<void()> vibrate;
  std::function<bool(const std::string&)> capture;
};
// Built on the first call, so it is ready even for a caller that runs during static
// initialization.
AppState& S() {
  static AppState s;
  return s;
}
std::mutex g_queueMutex;
std::deque<std::function<void()>> g_queue;
}  // namespace

void Application::Init(const Config& config) {
  auto& s = S();
  s.headless = config.headless;
  // Trailing slashes are trimmed below because file names are appended as "/name": "data//"
  // becomes "data", while "/" alone is kept by the size check.
  std::string dir = config.dataDir;
  if (dir.empty()) {
    // SDL allocates this string, so it is copied and then released with SDL_free. A null result
    // falls back to a folder relative to the working directory.
    if (char* p = SDL_GetPrefPath("Velmora", "Velmora")) {
      dir = p;
      SDL_free(p);
    } else {
      dir = "./velmora-data";
    }
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // The error_code overload reports failure without throwing. Init carries on after a failure, so
  // dataPath is set even when the folder could not be made.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) Log::Error("Application: cannot create data folder '", dir, "': ", ec.message());
  s.dataPath = dir;
  s.quit = false;
  Log::SetFile(dir + "/velmora.log");
}

const std::string& Application::persistentDataPath() { return S().dataPath; }
std::string Application::identifier() { return Settings::GetString("appIdentifier", "com.velmora.taxi"); }

std::string Application::platform() {
  const std::string p = SDL_GetPlatform();
  return p;
}
bool Application::isMobilePlatform() {
  const std::string p = platform();
  return p == "Android" || p == "iOS";
}

// No network is probed: the answer follows the setting, and a missing or non-boolean value counts
// as reachable.
Application::NetworkReachability Application::internetReachability() {
  return Settings::GetBool("internetReachable", true) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : NetworkReachability::NotReachable;
}

namespace {

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A DNS name (labels of letters, digits and inner hyphens), a dotted IPv4 address or a
// bracketed IPv6 address.
bool IsHost(std::string_view h) {
  if (h.empty() || h.size() > 253) return false;
  if (h.front() == '[') {
    // The shortest bracketed form let through has four characters, such as "[::]".
    if (h.size() < 4 || h.back() != ']') return false;
    for (char c : h.substr(1, h.size() - 2))
      if (!IsHex(c) && c != ':' && c != '.') return false;
    return true;
  }
  // One trailing dot, as in a fully qualified name, is dropped. A lone "." becomes empty here and
  // fails on its empty label below.
  if (h.back() == '.') h.remove_suffix(1);
  size_t start = 0;
  // The <= lets a dot at the end produce one more, empty label, which is refused, so "a.b.." fails
  // just as "a..b" does. After the last label start is size + 1 and the loop ends.
  while (start <= h.size()) {
    size_t end = h.find('.', start);
    if (end == std::string_view::npos) end = h.size();
    const std::string_view label = h.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!IsAlnum(c) && c != '-') return false;
    start = end + 1;
  }
  return true;
}

// What may follow the host: a path, query and fragment of URI characters with well-formed
// percent escapes.
bool IsUriRest(std::string_view rest) {
  static constexpr std::string_view kAllowed = "-._~!$&()*+,;=:@/?#[]";
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '%') {
      // Both hex digits must lie inside the text: "%41" passes, while "%4" fails because i + 2
      // equals the size. The skip of two then leaves the loop on the second digit.
      if (i + 2 >= rest.size() || !IsHex(rest[i + 1]) || !IsHex(rest[i + 2])) return false;
      i += 2;
    } else if (!IsAlnum(c) && kAllowed.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// scheme://host[:port][/path][?query][#fragment]
bool IsWebLink(std::string_view afterScheme) {
  if (!afterScheme.starts_with("//")) return false;
  afterScheme.remove_prefix(2);
  // find_first_of gives npos when only a host follows, and min turns that into the full length.
  // For "//example.com:8080/a" the authority is the 16 characters "example.com:8080" and "/a" goes
  // to IsUriRest.
  const size_t end = std::min(afterScheme.find_first_of("/?#"), afterScheme.size());
  std::string_view authority = afterScheme.substr(0, end);
  // No user names: a link that shows one site and opens another is a phishing trick.
  if (authority.find('@') != std::string_view::npos) return false;
  const size_t portAt = authority.rfind(':');
  // A colon followed by a later ']' belongs to an IPv6 address, not a port: "[::1]" has no port,
  // while "[::1]:80" has port 80.
  if (portAt != std::string_view::npos && authority.find(']', portAt) == std::string_view::npos) {
    const std::string_view port = authority.substr(portAt + 1);
    // The five-digit cap keeps n at 99999 or less, so the sum below cannot overflow before the
    // range check.
    if (port.empty() || port.size() > 5) return false;
    int n = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return false;
    authority = authority.substr(0, portAt);
  }
  return IsHost(authority) && IsUriRest(afterScheme.substr(end));
}

// An Android package name: at least two dot-separated identifiers.
bool IsPackageName(std::string_view p) {
  int parts = 0;
  size_t start = 0;
  // As in IsHost, <= makes a trailing dot yield an empty part, which is refused.
  // "com.velmora.taxi" counts three parts; "taxi" counts one and fails the minimum of two.
  while (start <= p.size()) {
    size_t end = p.find('.', start);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view part = p.substr(start, end - start);
    if (part.empty() || !((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z')))
      return false;
    for (char c : part)
      if (!IsAlnum(c) && c != '_') return false;
    ++parts;
    start = end + 1;
  }
  return parts >= 2;
}

// market://details?id=<package>[&name=value...], market://dev?id=<developer>,
// market://search?q=<words>.
bool IsMarketLink(std::string_view afterScheme) {
  struct Page {
    std::string_view prefix;
    bool package;
  };
  // The first matching prefix decides the result; a bad value under it returns false without
  // trying the other pages.
  for (const Page page : {Page{"//details?id=", true}, Page{"//dev?id=", false},
                          Page{"//search?q=", false}}) {
    if (!afterScheme.starts_with(page.prefix)) continue;
    std::string_view value = afterScheme.substr(page.prefix.size());
    // Splits the main value from further parameters: "com.velmora.taxi&hl=en" gives the package
    // "com.velmora.taxi" and the extra "&hl=en". Only the extra may contain '?', '#' or '/'.
    const size_t amp = std::min(value.find('&'), value.size());
    const std::string_view extra = value.substr(amp);
    value = value.substr(0, amp);
    if (value.empty()) return false;
    if (page.package && !IsPackageName(value)) return false;
    return IsUriRest(value) && value.find_first_of("?#/") == std::string_view::npos &&
           IsUriRest(extra);
  }
  return false;
}

}  // namespace

bool Application::IsAllowedURL(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  // The loop above has already refused bytes outside printable ASCII, so tolower gets no negative
  // value, for which its behaviour is undefined.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
  const std::string_view rest = std::string_view(url).substr(colon + 1);
  if (scheme == "http" || scheme == "https") return IsWebLink(rest);
  // Store links.
  if (scheme == "market") return IsMarketLink(rest);
  if (scheme == "itms-apps") return IsWebLink(rest);
  return false;
}

// The check comes before the opener is consulted, so a custom opener receives only accepted links.
// It also takes precedence over headless mode, where a link is just logged and counted as opened.
bool Application::OpenURL(const std::string& url) {
  if (!IsAllowedURL(url)) {
    Log::Error("Application: refused to open link '", url, "'");
    return false;
  }
  auto& s = S();
  if (s.opener) return s.opener(url);
  if (s.headless) {
    Log::Info("Application: would open ", url);
    return true;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Error("Application: could not open link: ", SDL_GetError());
    return false;
  }
  return true;
}

void Application::SetUrlOpener(UrlOpener opener) { S().opener = std::move(opener); }

void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::ClearQuitRequest() { S().quit = false; }

void Application::Vibrate() {
  if (auto& v = S().vibrate) v();
}
void Application::SetVibrateHandler(std::function<void()> h) { S().vibrate = std::move(h); }

// Returns whatever the handler reports; with no handler installed it warns and returns false.
bool Application::CaptureScreenshot(const std::string& path) {
  auto& c = S().capture;
  if (!c) {
    Log::Warning("Application: no renderer to capture '", path, "'");
    return false;
  }
  return c(path);
}
void Application::SetCaptureHandler(std::function<bool(const std::string&)> h) {
  S().capture = std::move(h);
}

void MainThread::Post(std::function<void()> fn) {
  std::lock_guard lock(g_queueMutex);
  g_queue.push_back(std::move(fn));
}

// Takes the whole queue under the lock but runs it after unlocking, so a function may call Post
// without deadlocking on the non-recursive mutex. What it posts lands in the emptied queue and
// waits for the next Drain, which also keeps a function that reposts itself from looping here
// forever.
void MainThread::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(g_queueMutex);
    batch.swap(g_queue);
  }
  for (auto& fn : batch)
    if (fn) fn();
}

// Functions in a batch that Drain has already taken are not counted, even if they have yet to run.
size_t MainThread::Pending() {
  std::lock_guard lock(g_queueMutex);
  return g_queue.size();
}

}  // namespace velmora
