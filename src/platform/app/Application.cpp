#include "platform/app/Application.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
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
  std::string dir = config.dataDir;
  if (dir.empty()) {
    if (char* p = SDL_GetPrefPath("Velmora", "Velmora")) {
      dir = p;
      SDL_free(p);
    } else {
      dir = "./velmora-data";
    }
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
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

Application::NetworkReachability Application::internetReachability() {
  return Settings::GetBool("internetReachable", true) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                     : NetworkReachability::NotReachable;
}

bool Application::IsAllowedURL(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
  if (scheme == "http" || scheme == "https")
    return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
  // Store links.
  return scheme == "market" || scheme == "itms-apps";
}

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

void MainThread::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(g_queueMutex);
    batch.swap(g_queue);
  }
  for (auto& fn : batch)
    if (fn) fn();
}

size_t MainThread::Pending() {
  std::lock_guard lock(g_queueMutex);
  return g_queue.size();
}

}  // namespace velmora
