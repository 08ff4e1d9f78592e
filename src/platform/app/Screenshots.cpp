#include "platform/app/Screenshots.h"

#include <filesystem>
#include <system_error>

#include "platform/app/Application.h"
#include "platform/object/Log.h"

namespace velmora::screenshots {

std::string PathFor(const std::string& folder, int n) {
  return folder + "/Screenshots_" + std::to_string(n) + ".png";
}

int FirstUnused(const std::string& folder, int from) {
  int n = from < 0 ? 0 : from;
  std::error_code ec;
  // Anything at the path (even a folder) counts as taken.
  while (std::filesystem::symlink_status(PathFor(folder, n), ec).type() != std::filesystem::file_type::not_found &&
         !ec)
    ++n;
  return n;
}

bool CaptureNext(int& counter) {
  Log::Info("Screenshot Captured!");
  const std::string folder = Application::persistentDataPath();
  const int n = FirstUnused(folder, counter);
  counter = n + 1;
  // Absolute, so a relative data folder (--data-dir build/data) is not applied twice by a
  // capture that puts relative names into the data folder.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(PathFor(folder, n), ec);
  const std::string file = ec ? PathFor(folder, n) : absolute.string();
  if (!Application::CaptureScreenshot(file)) {
    Log::Warning("Screenshot: nothing to capture ", file);
    return false;
  }
  return true;
}

}  // namespace velmora::screenshots
