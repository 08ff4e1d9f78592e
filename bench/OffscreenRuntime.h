#pragma once
// The runtime a drawing benchmark measures: 1280x720 on the offscreen driver (llvmpipe without
// a GPU), a fixed 60 Hz step, no frame limiter, and a data folder of its own in the temp folder.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/Application.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/Runtime.h"

namespace velmora::bench {

struct OffscreenRuntime {
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
};

inline OffscreenRuntime MakeOffscreenRuntime(const std::string& dataFolder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const auto dir = std::filesystem::temp_directory_path() / dataFolder;
  std::filesystem::create_directories(dir);
  Application::Init({dir.string(), false});
  RuntimeOptions o;
  o.width = 1280;
  o.height = 720;
  o.fixedFrameTime = 1.f / 60.f;
  o.uncapped = true;  // measure the frame, not the frame limiter
  OffscreenRuntime out;
  out.runtime = std::make_unique<Runtime>(o);
  out.render = out.runtime->AddSystem(std::make_unique<RenderSystem>(out.runtime->options()));
  return out;
}

}  // namespace velmora::bench
