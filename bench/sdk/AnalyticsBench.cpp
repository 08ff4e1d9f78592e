// The analytics SDK's cost on the main thread: one event (a line appended to the queue file,
// and handed to the upload worker when upload is on), and start-up reading back full queue
// files that were never sent.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/object/Log.h"
#include "platform/sdk/analytics/QueueAnalytics.h"

namespace velmora {
namespace {

struct Folder {
  std::string path;
  Folder() {
    std::random_device rd;
    path = (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(rd()))).string();
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
};

AnalyticsConfig Config(const Folder& f, bool upload) {
  AnalyticsConfig c;
  c.folder = f.path;
  c.uploadEnabled = upload;
  // Nobody listens there and the retry waits long: the worker stays out of the measurement.
  c.endpoint = "http://127.0.0.1:9/collect";
  c.retryBaseSeconds = 3600;
  c.batchSize = 1000;
  c.flushIntervalSeconds = 3600;
  return c;
}

void BM_Event(benchmark::State& state) {
  Log::SetStderr(false);
  Folder f;
  QueueAnalytics sdk(Config(f, state.range(0) != 0));
  sdk.Initialize();
  int i = 0;
  for (auto _ : state) sdk.AddProgressionEvent(ProgressionStatus::Complete, "Ride_" + std::to_string(i++ % 1000));
  sdk.Shutdown();
}
BENCHMARK(BM_Event)->Arg(0)->Arg(1)->ArgName("upload")->Unit(benchmark::kMicrosecond);

void BM_StartUpWithFullQueue(benchmark::State& state) {
  Log::SetStderr(false);
  Folder f;
  {
    QueueAnalytics fill(Config(f, false));
    fill.Initialize();
    // Two full files' worth (current and rotated), none of it sent.
    for (int i = 0; i < 5000; ++i) fill.AddDesignEvent("SideMission-Completed");
    fill.Shutdown();
  }
  for (auto _ : state) {
    QueueAnalytics sdk(Config(f, state.range(0) != 0));
    sdk.Initialize();
    benchmark::DoNotOptimize(sdk.lastSequence());
    sdk.Shutdown();
  }
}
BENCHMARK(BM_StartUpWithFullQueue)->Arg(0)->Arg(1)->ArgName("upload")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
