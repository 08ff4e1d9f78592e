/*
 * Times the gap between successive OnPlatformEvents calls and turns the figures into on-screen
 * text in OnLateFrame, with a log line at intervals. Timing goes on while the overlay is hidden,
 * so stats_ already holds frames when F2 switches it on. The label is built by the first visible
 * late frame that finds a World, and again whenever label_ yields null. A negative lastFrame_ or
 * lastLog_ means that no time has been taken yet.
 */
#include "app/FrameOverlay.h"

#include <chrono>
#include <cstdio>

#include "platform/input/Input.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::app {
namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
// Above every screen of the game.
constexpr int kOverlaySortOrder = 30000;
}  // namespace

FrameOverlay::FrameOverlay(bool visible, std::function<double()> clock)
    : visible_(visible), clock_(clock ? std::move(clock) : SteadySeconds) {}

void FrameOverlay::SetVisible(bool on) {
  visible_ = on;
  // Clears the log timer, so the first log line comes a full kLogInterval after switching on and
  // not at once.
  lastLog_ = -1.0;
  // The text's parent is the panel, so the dark backdrop goes with it while the canvas object
  // stays active.
  if (Text* t = label_.Get()) t->sceneObject()->parent()->SetActive(on);
}

void FrameOverlay::OnPlatformEvents(Runtime&) {
  const double now = clock_();
  // The first call has nothing to subtract from and only stores its time; calls at 10.00 s and
  // 10.02 s then add 0.02.
  if (lastFrame_ >= 0.0) stats_.Add(now - lastFrame_);
  lastFrame_ = now;
}

void FrameOverlay::EnsureLabel() {
  if (label_.Get() || !World::Current()) return;
  Canvas* canvas = ui::CreateCanvas("FrameOverlay", kOverlaySortOrder);
  DontDestroyOnLoad(canvas->sceneObject());
  Image* panel = ui::CreateImage(canvas->sceneObject(), "Panel",
                                 {Vec2(0.f, 1.f), Vec2(16.f, -16.f), Vec2(560.f, 92.f), Vec2(0.f, 1.f)}, nullptr,
                                 Vec4(0.f, 0.f, 0.f, 0.6f));
  panel->raycastTarget = false;
  Text* text = ui::CreateText(panel->sceneObject(), "Figures", {}, "", 28, Text::Anchor::MiddleLeft,
                              Vec4(0.85f, 1.f, 0.85f, 1.f));
  text->rectTransform()->Stretch(14.f, 6.f, 14.f, 6.f);
  text->supportRichText = false;
  text->wrap = false;
  label_ = text;
}

void FrameOverlay::OnLateFrame(Runtime& runtime) {
  if (Input::GetKeyDown(Key::F2)) SetVisible(!visible_);
  if (!visible_) return;
  RenderStats render;
  // A headless run has no RenderSystem, so the figures keep their RenderStats defaults.
  if (auto* r = runtime.GetSystem<RenderSystem>()) render = r->stats();
  const double mean = stats_.mean();
  char line[160];
  // The milliseconds are those of the last frame, but fps comes from the mean: 0.02 s gives 50.
  // The test avoids dividing by zero before a first interval is recorded.
  std::snprintf(line, sizeof line, "%.1f ms (p99 %.1f ms), %.0f fps\ndraw calls: %d, triangles: %lld",
                stats_.last() * 1000.0, stats_.percentile99() * 1000.0, mean > 0.0 ? 1.0 / mean : 0.0,
                render.drawCalls, static_cast<long long>(render.triangles));
  summary_ = line;
  EnsureLabel();
  if (Text* t = label_.Get()) t->text = summary_;
  const double now = clock_();
  if (lastLog_ < 0.0) lastLog_ = now;
  if (now - lastLog_ >= kLogInterval && stats_.count() > 0) {
    lastLog_ = now;
    std::snprintf(line, sizeof line, "Frames: %.2f ms mean, %.2f ms p99, draw calls: %d, triangles: %lld",
                  mean * 1000.0, stats_.percentile99() * 1000.0, render.drawCalls,
                  static_cast<long long>(render.triangles));
    Log::Info(line);
  }
}

void FrameOverlay::OnShutdown(Runtime&) { label_ = nullptr; }

}  // namespace velmora::app
