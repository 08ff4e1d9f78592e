// The game flow's frame costs, headless: the switch from the menu into a city behind the
// loading screen (longest frame and total time, until the player has the car), and one frame
// of a composed city scene with the car spawned.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "HeadlessGame.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = bench::HeadlessGame::kDt;

using Game = bench::HeadlessGame;

// Menu -> city through the game manager and the loader kit, frame by frame until the car is
// spawned and controlled. Reports the longest frame and the whole switch in milliseconds.
void BM_MenuToCity(benchmark::State& state) {
  Game g("velmora-bench-flow");
  double longest = 0.0, total = 0.0;
  int switches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.ToMenu();
    state.ResumeTiming();
    const auto start = Clock::now();
    Toolbox::GameManager()->LoadScene(Toolbox::GameManager()->GetGameScene(), true, 0.f);
    int frames = 0;
    while (!g.PlayerReady() && frames < 600) {
      const auto f0 = Clock::now();
      g.runtime->Frame(kDt);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - f0).count());
      ++frames;
    }
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++switches;
    if (!g.PlayerReady()) state.SkipWithError("the city never became playable");
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["switch_ms"] = total / std::max(switches, 1);
}
BENCHMARK(BM_MenuToCity)->Unit(benchmark::kMillisecond)->Iterations(5);

// One headless frame of a composed city with the car spawned: everything the loop does but
// drawing (hooks, physics of the car against the city, UI layout, routines).
void BM_CityFrame(benchmark::State& state) {
  Game g("velmora-bench-flow");
  if (!g.EnterCity(2)) {  // settled, loading screen gone
    state.SkipWithError("the city never became playable");
    return;
  }
  for (auto _ : state) g.runtime->Frame(kDt);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
