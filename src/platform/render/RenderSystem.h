#pragma once
// The window and the GL ES 3.0 renderer. Created for windowed runs (also under SDL's
// offscreen driver); headless runs have none, while visibility and screen maths still work.
// Each frame: cameras by depth; per camera the sky, opaque geometry instanced by mesh and
// material, then blob shadows, transparent geometry back to front and effects; then the UI
// pass. The frame is drawn straight into the window's buffers (which get a depth buffer), or,
// where the window has no depth buffer, into the renderer's own, copied to the window.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/FrameLimiter.h"
#include "platform/runtime/Runtime.h"

struct SDL_Window;

namespace velmora {

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;
  int instances = 0;  // objects drawn (instanced ones counted one by one)
  int visibleRenderers = 0;
  int culledRenderers = 0;
  int64_t triangles = 0;
  int uiCommands = 0;
  double cullMs = 0.0;    // CPU: culling, instancing buckets, transparent sort
  double submitMs = 0.0;  // CPU: GL calls of the frame (on llvmpipe this includes vertex work)
};

class GlRenderer;

/// Where frames are drawn: the window's own buffers, or buffers of the renderer's own whose
/// colour is copied into the window each frame (a window without a depth buffer gets these).
enum class FrameTarget { Window, OwnBuffer };

class RenderSystem : public RuntimeSystem {
 public:
  explicit RenderSystem(const RuntimeOptions& options, FrameTarget target = FrameTarget::Window);
  ~RenderSystem() override;

  /// Window and GL context exist; false after a failed start (logged; the game goes on).
  bool ready() const { return ready_; }
  const RenderStats& stats() const { return stats_; }
  int width() const { return width_; }
  int height() const { return height_; }
  /// Frames are drawn straight into the window (not into buffers of the renderer's own).
  bool drawsToWindow() const;

  void OnPlatformEvents(Runtime& runtime) override;
  void OnRender(Runtime& runtime) override;
  void OnShutdown(Runtime& runtime) override;

  /// Draws the scene and UI into the frame buffer without presenting (benchmarks).
  void Draw();
  /// Shows the drawn frame in the window, paced by vsync or, where the swap does not wait,
  /// by the frame limiter at the display's rate (neither with --uncapped).
  void Present();
  /// Waits until the GPU finished the frame (benchmarks measure whole frames with it).
  void Finish();
  /// Triangles drawn between hand-offs of the frame to the rasteriser (0: the whole frame at
  /// once). Set from the GL driver at start: a software rasteriser gets a few per frame.
  int64_t handOffTriangles() const;
  void SetHandOffTriangles(int64_t triangles);

  /// Writes the last drawn frame to a PNG file at path; false (logged) on failure.
  bool Capture(const std::string& path);
  /// The last drawn frame as RGBA rows, top row first. Once shown, a window's frame may be
  /// gone from its buffers; it is then drawn again as things stand.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h);
  void SetFullscreen(bool on);
  const FrameLimiter& limiter() const { return limiter_; }
  /// The SDL video driver in use ("x11", "wayland", "offscreen"...), empty without a window.
  std::string videoDriver() const;

 private:
  void UpdateSize();
  /// Opens the window and its context with depthBits of depth; what failed, or nullptr.
  const char* OpenWindow(uint32_t flags, int depthBits);

  RuntimeOptions options_;
  ::SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> gl_;
  bool ready_ = false;
  bool vsync_ = false;
  bool sizeDirty_ = true;
  bool fullscreen_ = false;
  bool shown_ = false;           // the frame drawn last was presented since
  bool windowTarget_ = false;  // frames go into the window's buffers while they fit
  bool pbufferWindow_ = false;  // the window's buffer keeps its first size and its frame once shown
  int openedWidth_ = 0, openedHeight_ = 0;  // the drawable's first size
  int width_ = 0, height_ = 0;
  int listener_ = 0;
  int64_t frameIndex_ = 0;
  FrameLimiter limiter_;
  RenderStats stats_;
};

}  // namespace velmora
