// The game flow's frame costs, headless: the switch from the menu into a city behind the
// loading screen (longest frame and total time, until the player has the car), and one frame
// of a composed city scene with the car spawned.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "content/Content.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/input/InputSystem.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;

struct Game {
  std::string dir;
  std::unique_ptr<Runtime> runtime;

  Game() {
    dir = (std::filesystem::temp_directory_path() / "velmora-bench-flow").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Log::SetStderr(false);
    Application::Init({dir, true});
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    Settings::Load(VELMORA_RESOURCE_DIR, dir);
    RuntimeOptions o;
    o.headless = true;
    runtime = std::make_unique<Runtime>(o);
    runtime->AddSystem(std::make_unique<InputSystem>());
    content::RegisterAll();
    runtime->Boot(0);
    Toolbox::DB()->prefs.SetFirstRun(false);
    Toolbox::DB()->prefs.SetLastSelectedMode(Mode::CITY_ROAM);
  }
  ~Game() {
    runtime->NotifyQuit();
    runtime.reset();
    std::filesystem::remove_all(dir);
  }
  int ActiveIndex() const { return runtime->scenes().GetActiveScene()->buildIndex(); }
  bool PlayerReady() const {
    GameplayScript* game = Toolbox::GameplayScript();
    return game && game->selectedPlayerHandler && !SceneLoader::Instance()->isLoading();
  }
  void ToMenu() {
    runtime->scenes().LoadSceneImmediate(1);
    for (int i = 0; i < 3; ++i) runtime->Frame(kDt);
  }
};

// Menu -> city through the game manager and the loader kit, frame by frame until the car is
// spawned and controlled. Reports the longest frame and the whole switch in milliseconds.
void BM_MenuToCity(benchmark::State& state) {
  Game g;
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
  Game g;
  g.ToMenu();
  Toolbox::GameManager()->LoadScene(2, true, 0.f);
  for (int i = 0; i < 600 && !g.PlayerReady(); ++i) g.runtime->Frame(kDt);
  if (!g.PlayerReady()) {
    state.SkipWithError("the city never became playable");
    return;
  }
  for (int i = 0; i < 120; ++i) g.runtime->Frame(kDt);  // settled, loading screen gone
  for (auto _ : state) g.runtime->Frame(kDt);
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
