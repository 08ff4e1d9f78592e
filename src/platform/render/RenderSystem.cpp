#include "platform/render/RenderSystem.h"

#include <SDL.h>
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/render/GlRendererInternal.h"
#include "platform/render/Screen.h"
#include "platform/runtime/SdlEvents.h"

namespace velmora {
namespace {
constexpr int kWindowDepthBits = 24;

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Depth bits of the window's own buffers (0: none), with its context current.
int WindowDepthBits() {
  GLint type = GL_NONE, bits = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_NONE)
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
  while (glGetError() != GL_NO_ERROR) {
  }
  return bits;
}
}  // namespace

RenderSystem::RenderSystem(const RuntimeOptions& options, FrameTarget target) : options_(options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error("Renderer: cannot start SDL video: ", SDL_GetError());
    return;
  }
  // GL ES 3.0 everywhere, so the desktop draws what a phone draws.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Frames go straight into the window, which then needs a depth buffer of its own; drawn
  // into the renderer's own buffers instead, only their colour is copied to the window.
  const bool wantWindowTarget = target == FrameTarget::Window;
  const char* failed = OpenWindow(flags, wantWindowTarget ? kWindowDepthBits : 0);
  if (failed && wantWindowTarget) {
    Log::Warning("Renderer: no window with a ", kWindowDepthBits, "-bit depth buffer (", SDL_GetError(),
                 "); frames are drawn into a buffer of their own");
    failed = OpenWindow(flags, 0);
  }
  if (failed) {
    Log::Error("Renderer: ", failed, ": ", SDL_GetError());
    return;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  // Adaptive vsync where the driver has it, else plain vsync; the limiter covers drivers whose
  // swap does not wait. --uncapped turns both off for benchmarks.
  if (options_.uncapped) {
    SDL_GL_SetSwapInterval(0);
    vsync_ = false;
  } else {
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
  }
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  limiter_.SetTargetRate(display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
  // Drivers without a display have nothing to wait for, whatever the swap interval says.
  const std::string driver = videoDriver();
  limiter_.SetSwapWaits(vsync_ && driver != "offscreen" && driver != "dummy");
  limiter_.SetEnabled(!options_.uncapped);
  const int depthBits = WindowDepthBits();
  windowTarget_ = wantWindowTarget && depthBits >= kWindowDepthBits;
  if (wantWindowTarget && !windowTarget_)
    Log::Warning("Renderer: the window has a ", depthBits, "-bit depth buffer, not ", kWindowDepthBits,
                 "; frames are drawn into a buffer of their own and copied to the window");
  // SDL's offscreen windows are EGL pbuffers: their swap leaves the drawn frame in place, and
  // they keep the size they were opened at.
  pbufferWindow_ = driver == "offscreen";
  gl_ = std::make_unique<GlRenderer>();
  std::string error;
  if (!gl_->Init(error, windowTarget_)) {
    Log::Error("Renderer: shaders failed: ", error);
    gl_.reset();
    return;
  }
  fullscreen_ = options_.fullscreen;
  Screen::SetFullScreenState(fullscreen_);
  Screen::SetFullScreenHandler([this](bool on) { SetFullscreen(on); });
  UpdateSize();
  ready_ = true;
  Log::Info("Renderer: ", reinterpret_cast<const char*>(glGetString(GL_VERSION)), " on ",
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", ", width_, "x", height_,
            options_.uncapped ? ", uncapped" : limiter_.limiting() ? ", frame limiter" : ", vsync",
            windowTarget_ ? ", drawn into the window" : ", drawn into its own buffer");

  listener_ = SdlEventPump::AddListener([this](const SDL_Event& e) {
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                      e.window.event == SDL_WINDOWEVENT_RESIZED))
      sizeDirty_ = true;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat)
      SetFullscreen(!fullscreen_);
  });
  Application::SetCaptureHandler([this](const std::string& path) {
    // Game code names a file; a relative one lands in the data folder.
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(Application::persistentDataPath()) / p;
    return Capture(p.string());
  });
}

RenderSystem::~RenderSystem() {
  if (listener_) SdlEventPump::RemoveListener(listener_);
  if (ready_) {
    Application::SetCaptureHandler(nullptr);
    Screen::SetFullScreenHandler(nullptr);
    Screen::Reset();
  }
  gl_.reset();
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* RenderSystem::OpenWindow(uint32_t flags, int depthBits) {
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                             options_.height, flags);
  if (!window_) return "cannot open a window";
  context_ = SDL_GL_CreateContext(window_);
  if (context_) return nullptr;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  return "cannot create a GL ES 3.0 context";
}

std::string RenderSystem::videoDriver() const {
  const char* name = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

void RenderSystem::OnShutdown(Runtime&) {
  for (auto& [n, path] : options_.screenshots)
    if (n >= frameIndex_)
      Log::Warning("Renderer: frame ", n, " was never drawn; no screenshot '", path, "'");
}

void RenderSystem::UpdateSize() {
  if (!window_) return;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w < 1 || h < 1) return;  // minimised: keep the last size
  if (openedWidth_ == 0) {
    openedWidth_ = w;
    openedHeight_ = h;
  }
  width_ = w;
  height_ = h;
  Screen::SetSize(w, h);
  // A pbuffer cannot follow its window: other sizes are drawn into buffers of the renderer's
  // own, as a window without depth is.
  if (gl_ && windowTarget_ && pbufferWindow_) gl_->SetWindowTarget(w == openedWidth_ && h == openedHeight_);
  if (gl_) gl_->Resize(w, h);
  sizeDirty_ = false;
}

void RenderSystem::SetFullscreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("Renderer: cannot switch fullscreen: ", SDL_GetError());
    return;
  }
  fullscreen_ = on;
  Screen::SetFullScreenState(on);
  sizeDirty_ = true;
}

void RenderSystem::OnPlatformEvents(Runtime&) {
  if (ready_ && sizeDirty_) UpdateSize();
}

void RenderSystem::Draw() {
  if (!ready_) return;
  if (sizeDirty_) UpdateSize();
  gl_->RenderFrame(stats_);
  shown_ = false;
}

void RenderSystem::Present() {
  if (!ready_) return;
  gl_->BlitToWindow();
  SDL_GL_SwapWindow(window_);
  shown_ = true;
  const double wait = limiter_.AfterPresent(Now());
  if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void RenderSystem::Finish() {
  if (ready_) glFinish();
}

int64_t RenderSystem::handOffTriangles() const { return gl_ ? gl_->handOffEvery() : 0; }

void RenderSystem::SetHandOffTriangles(int64_t triangles) {
  if (gl_) gl_->SetHandOffEvery(triangles);
}

void RenderSystem::OnRender(Runtime&) {
  if (!ready_) return;
  Draw();
  for (auto& [n, path] : options_.screenshots)
    if (n == frameIndex_) Capture(path);
  ++frameIndex_;
  Present();
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  if (!ready_) return false;
  // A window's back buffer holds nothing defined once shown: the frame is drawn again (as
  // things stand now) to be read.
  if (shown_ && gl_->drawsToWindow() && !pbufferWindow_) {
    RenderStats redrawn;
    gl_->RenderFrame(redrawn);
    shown_ = false;
  }
  return gl_->ReadPixels(rgba, w, h);
}

bool RenderSystem::drawsToWindow() const { return gl_ && gl_->drawsToWindow(); }

bool RenderSystem::Capture(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    Log::Error("Renderer: cannot read the frame for '", path, "'");
    return false;
  }
  if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
    Log::Error("Renderer: cannot write screenshot '", path, "'");
    return false;
  }
  Log::Info("Renderer: screenshot ", w, "x", h, " written to '", path, "'");
  return true;
}

}  // namespace velmora
