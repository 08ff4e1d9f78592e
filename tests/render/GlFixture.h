#pragma once
// A windowed runtime on SDL's offscreen driver (a real GL ES context, no display), with the
// event pump and the renderer, for tests that read pixels back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/app/Application.h"
#include "platform/object/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/SdlEvents.h"
#include "support/TestRuntime.h"

namespace velmora::test {

class GlFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    log = std::make_unique<LogCapture>();
    dataDir = std::make_unique<TempDir>();
    Application::Init({dataDir->path(), false});
    RuntimeOptions o;
    o.width = 160;
    o.height = 90;
    o.fixedFrameTime = 1.f / 60.f;
    o.uncapped = true;  // tests draw as fast as they can
    runtime = std::make_unique<Runtime>(o);
    runtime->AddSystem(std::make_unique<SdlEventPump>());
    render = runtime->AddSystem(std::make_unique<RenderSystem>(runtime->options(), target));
    ASSERT_TRUE(render->ready()) << "no GL ES 3 context on the offscreen driver";
  }
  void TearDown() override {
    runtime.reset();
    Log::SetFile("");
    dataDir.reset();
    log.reset();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime->Frame(1.f / 60.f);
  }
  /// Pixel (x, y) of the last frame, y from the top, as 0xRRGGBBAA.
  uint32_t Pixel(int x, int y) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!render->ReadPixels(px, w, h) || x < 0 || y < 0 || x >= w || y >= h) return 0;
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }

  FrameTarget target = FrameTarget::Window;  // set before SetUp to draw elsewhere
  std::unique_ptr<LogCapture> log;
  std::unique_ptr<TempDir> dataDir;
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
};

/// Channels of a packed colour.
inline int R(uint32_t c) {
  return int(c >> 24);
}
inline int G(uint32_t c) {
  return int((c >> 16) & 255u);
}
inline int B(uint32_t c) {
  return int((c >> 8) & 255u);
}

}  // namespace velmora::test
