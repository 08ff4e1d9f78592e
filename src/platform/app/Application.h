#pragma once
// Application and device services: data folder, identity, platform, reachability, links,
// quitting, vibration, screen capture and the main-thread dispatcher.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velmora {

class Application {
 public:
  struct Config {
    std::string dataDir;  // empty: the platform's per-user folder
    bool headless = false;
  };
  /// Resolves and creates the data folder, opens the log file there.
  static void Init(const Config& config);

  /// The persistent data folder (no trailing slash).
  static const std::string& persistentDataPath();
  /// The application identifier (a setting).
  static std::string identifier();
  /// "Linux", "Android", "Windows", ...
  static std::string platform();
  static bool isMobilePlatform();

  enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
  /// A setting-backed answer ("internetReachable" in settings).
  static NetworkReachability internetReachability();

  /// Opens http, https and store links in the platform's browser or store; anything else
  /// is refused with an error log. Never passes through a shell.
  static bool OpenURL(const std::string& url);
  static bool IsAllowedURL(const std::string& url);
  using UrlOpener = std::function<bool(const std::string&)>;
  /// Replaces how checked links are opened (tests record them); nullptr restores SDL's.
  static void SetUrlOpener(UrlOpener opener);

  static void Quit();
  static bool quitRequested();
  static void ClearQuitRequest();

  static void Vibrate();
  static void SetVibrateHandler(std::function<void()> handler);

  /// Writes the last rendered frame to a PNG file; false when nothing can capture.
  static bool CaptureScreenshot(const std::string& path);
  static void SetCaptureHandler(std::function<bool(const std::string&)> handler);
};

/// Post from any thread; drained once per frame on the main thread.
class MainThread {
 public:
  static void Post(std::function<void()> fn);
  static void Drain();
  static size_t Pending();
};

}  // namespace velmora
