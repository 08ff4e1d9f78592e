#pragma once
// F2 (or --fps): a small overlay with the frame time, its 99th percentile, draw calls and
// triangles; while it is on, the same figures go to the log every few seconds, so performance
// can be seen without a profiler.
#include <functional>
#include <string>

#include "platform/object/Object.h"
#include "platform/runtime/FrameStats.h"
#include "platform/runtime/Runtime.h"

namespace velmora {
class Text;
}

namespace velmora::app {

class FrameOverlay : public RuntimeSystem {
 public:
  /// clock: seconds of a steady clock (tests pass their own).
  explicit FrameOverlay(bool visible, std::function<double()> clock = nullptr);

  void OnPlatformEvents(Runtime& runtime) override;
  void OnLateFrame(Runtime& runtime) override;
  void OnShutdown(Runtime& runtime) override;

  bool visible() const { return visible_; }
  void SetVisible(bool on);
  const FrameStats& stats() const { return stats_; }
  /// The overlay's text, as last shown (also what the log line says).
  const std::string& summary() const { return summary_; }

  /// Seconds between log lines while the overlay is on.
  static constexpr double kLogInterval = 5.0;

 private:
  void EnsureLabel();

  FrameStats stats_{300};
  bool visible_ = false;
  double lastFrame_ = -1.0;
  double lastLog_ = -1.0;
  std::function<double()> clock_;
  std::string summary_;
  Ref<Text> label_;
};

}  // namespace velmora::app
