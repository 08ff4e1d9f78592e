// The frame limiter against a simulated clock, and the frame-time statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/object/Log.h"
#include "platform/runtime/FrameLimiter.h"
#include "platform/runtime/FrameStats.h"

namespace velmora {
namespace {

// A simulated windowed loop: each frame works `work` seconds, then presents. A swap that
// really waits blocks until the next display refresh; one that does not returns at once.
struct Loop {
  double work = 0.002;
  double refresh = 1.0 / 60.0;
  bool swapReallyWaits = false;
  double stallAt = -1.0, stall = 0.0;  // one long frame at this time

  // Frames presented in `seconds` of simulated time.
  int Run(FrameLimiter& limiter, double seconds) {
    double now = 0.0;
    int frames = 0;
    bool stalled = false;
    while (now < seconds) {
      now += work;
      if (!stalled && stallAt >= 0.0 && now >= stallAt) now += stall, stalled = true;
      if (swapReallyWaits) now = std::ceil(now / refresh) * refresh;
      ++frames;
      now += limiter.AfterPresent(now);
    }
    return frames;
  }
};

TEST(FrameLimiterTest, PacesFramesWhereTheSwapDoesNotWait) {
  struct Case {
    const char* name;
    bool vsyncAccepted;
    bool swapReallyWaits;
    bool enabled;
    double work;
    int minFrames, maxFrames;  // in 2 s at 60 Hz
    bool limitingAfter;
  };
  const Case cases[] = {
      {"vsync that waits: the limiter stays out", true, true, true, 0.002, 118, 121, false},
      {"vsync accepted but not waiting (offscreen)", true, false, true, 0.002, 119, 150, true},
      {"no vsync", false, false, true, 0.002, 119, 122, true},
      {"uncapped", true, false, false, 0.002, 990, 1001, false},
      {"slow frames are not slowed further", false, false, true, 0.040, 50, 51, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    FrameLimiter limiter(60.0);
    limiter.SetSwapWaits(c.vsyncAccepted);
    limiter.SetEnabled(c.enabled);
    Loop loop;
    loop.work = c.work;
    loop.swapReallyWaits = c.swapReallyWaits;
    const int frames = loop.Run(limiter, 2.0);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    EXPECT_EQ(limiter.limiting(), c.limitingAfter);
    // Finding out that the swap does not wait is said once.
    EXPECT_EQ(log.Count("does not wait"), c.vsyncAccepted && !c.swapReallyWaits && c.enabled ? 1 : 0);
  }
}

TEST(FrameLimiterTest, AStallDoesNotCauseABurstOfCatchUpFrames) {
  FrameLimiter limiter(60.0);
  limiter.SetSwapWaits(false);
  Loop loop;
  loop.stallAt = 0.5;
  loop.stall = 0.5;
  // Half a second lost: the second second still shows about 60 frames, not 90.
  const int frames = loop.Run(limiter, 2.0);
  EXPECT_GE(frames, 88);
  EXPECT_LE(frames, 92);
}

TEST(FrameLimiterTest, UnknownRefreshRateMeansSixty) {
  for (double hz : {0.0, -5.0}) {
    FrameLimiter limiter(hz);
    EXPECT_DOUBLE_EQ(limiter.targetRate(), 60.0);
  }
  FrameLimiter limiter(144.0);
  limiter.SetSwapWaits(false);
  Loop loop;
  EXPECT_NEAR(loop.Run(limiter, 1.0), 144, 2);
}

TEST(FrameStatsTest, MeanAndPercentileOfTheWindow) {
  FrameStats stats(100);
  EXPECT_EQ(stats.mean(), 0.0);
  EXPECT_EQ(stats.percentile99(), 0.0);
  // 98 smooth frames and two hitches: the mean hides them, the 99th percentile does not.
  for (int i = 0; i < 98; ++i) stats.Add(0.016);
  stats.Add(0.100);
  stats.Add(0.050);
  EXPECT_NEAR(stats.mean(), (98 * 0.016 + 0.15) / 100.0, 1e-9);
  EXPECT_DOUBLE_EQ(stats.percentile99(), 0.050);
  EXPECT_DOUBLE_EQ(stats.Percentile(1.0), 0.100);
  EXPECT_DOUBLE_EQ(stats.Percentile(0.5), 0.016);
  EXPECT_DOUBLE_EQ(stats.last(), 0.050);
  // The window slides: 100 new frames push the hitches out.
  for (int i = 0; i < 100; ++i) stats.Add(0.020);
  EXPECT_EQ(stats.count(), 100u);
  EXPECT_DOUBLE_EQ(stats.Percentile(1.0), 0.020);
  // Nonsense times are not counted.
  stats.Add(std::nan(""));
  stats.Add(-1.0);
  EXPECT_DOUBLE_EQ(stats.last(), 0.020);
  stats.Clear();
  EXPECT_EQ(stats.count(), 0u);
}

}  // namespace
}  // namespace velmora
