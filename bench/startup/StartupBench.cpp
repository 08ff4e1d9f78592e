// The game's own way into a city, drawn: the whole game (every content builder, the renderer at
// 1280x720 on the offscreen driver, sound on SDL's device, input) booted as a returning player,
// the menu shown, then PLAY into city scene V (2 Day, 3 Night, 4 Autumn, 5 Snow) behind the
// loading screen, frame by frame at a fixed 1/60 s, each frame finished on the GL side so its
// drawing counts in it. Counters:
//   loadFrameMs    the longest frame from PLAY until the loading screen is gone (the build's
//                  steps, activation, the city's start hooks and its first drawn frames)
//   loadMs         PLAY until the loading screen is gone
//   firstPlayMs    the longest of the first 10 frames after that
//   playFrameMs    the median frame of the 120 after those
//   peakRssMB      the process's peak resident memory (VmHWM) so far, rssMB the resident now
//   rssMenuMB      resident with the menu up, before the first PLAY
// The start (SDL, GL context, driver threads, the game reaching its menu by itself) happens
// once in the process; every iteration goes back to the menu first. Run each variant in a process of its own for
// the peak of one way in: --benchmark_filter=BM_MenuToCityDrawn/3. BM_CityToCityDrawn is the
// switch from one played city to the next.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProcessStatus.h"
#include "content/Content.h"
#include "core/DB.h"
#include "core/GameTypes.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.f / 60.f;

using bench::PeakRssMb;
using bench::RssMb;

class DrawnGame {
 public:
  DrawnGame() : dir_((std::filesystem::temp_directory_path() / "velmora-startup-bench").string()) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Log::SetStderr(false);
    Application::Init({dir_, false});
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    Settings::Load(VELMORA_RESOURCE_DIR, dir_);
    RuntimeOptions o;
    o.width = 1280;
    o.height = 720;
    o.fixedFrameTime = kDt;
    o.uncapped = true;  // the frame, not the frame limiter
    runtime = std::make_unique<Runtime>(o);
    runtime->AddSystem(std::make_unique<InputSystem>());
    render = runtime->AddSystem(std::make_unique<RenderSystem>(runtime->options()));
    runtime->AddSystem(std::make_unique<AudioSystem>(AudioOutput::Device));
    content::RegisterAll();
    runtime->Boot(scenes::kBootstrap.index);
    Toolbox::DB()->prefs.SetFirstRun(false);
    Toolbox::DB()->prefs.SetLastSelectedMode(Mode::CITY_ROAM);
    // The game's own start: the splash, then the menu it loads by itself.
    for (int i = 0; i < 600 && ActiveIndex() != scenes::kMenu.index; ++i) Frame();
    startedUp = ActiveIndex() == scenes::kMenu.index;
  }
  ~DrawnGame() {
    runtime->NotifyQuit();
    runtime.reset();
    std::filesystem::remove_all(dir_);
  }

  double Frame() {
    const auto t0 = Clock::now();
    runtime->Frame(kDt);
    render->Finish();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  void ToMenu() {
    runtime->scenes().LoadSceneImmediate(scenes::kMenu.index);
    for (int i = 0; i < 10; ++i) Frame();
  }
  int ActiveIndex() const {
    Scene* s = runtime->scenes().GetActiveScene();
    return s ? s->buildIndex() : -1;
  }
  /// Frames until the city is played (car given, loading screen gone); the longest frame, or
  /// a negative number when it never got there.
  double UntilPlaying() {
    double longest = 0.0;
    for (int i = 0; i < 1200 && !Playing(); ++i) longest = std::max(longest, Frame());
    return Playing() ? longest : -1.0;
  }
  bool Playing() const {
    GameplayScript* game = Toolbox::GameplayScript();
    SceneLoader* loader = SceneLoader::Instance();
    return game && game->selectedPlayerHandler && (!loader || !loader->screen());
  }

  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  bool startedUp = false;  // the game reached its menu by itself

 private:
  std::string dir_;
};

// One game for the process: a second GL context and runtime in the same process is not what
// the game does.
DrawnGame& TheGame() {
  static DrawnGame game;
  return game;
}

void BM_MenuToCityDrawn(benchmark::State& state) {
  DrawnGame& g = TheGame();
  if (!g.render->ready() || !g.startedUp) {
    state.SkipWithError("no GL ES context, or the game never reached its menu");
    return;
  }
  static const double rssMenu = RssMb();
  double loadFrame = 0.0, load = 0.0, firstPlay = 0.0, playFrame = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    g.ToMenu();
    state.ResumeTiming();
    // What the menu's PLAY does, into the variant asked for rather than the next in turn.
    const auto start = Clock::now();
    Toolbox::GameManager()->LoadScene(int(state.range(0)), true, 0.f);
    const double longest = g.UntilPlaying();
    if (longest < 0.0) {
      state.SkipWithError("the city never became playable");
      return;
    }
    load += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    loadFrame = std::max(loadFrame, longest);
    state.PauseTiming();
    double first = 0.0;
    for (int i = 0; i < 10; ++i) first = std::max(first, g.Frame());
    firstPlay = std::max(firstPlay, first);
    std::vector<double> frames;
    for (int i = 0; i < 120; ++i) frames.push_back(g.Frame());
    std::nth_element(frames.begin(), frames.begin() + 60, frames.end());
    playFrame += frames[60];
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  state.counters["loadFrameMs"] = loadFrame;
  state.counters["loadMs"] = load / n;
  state.counters["firstPlayMs"] = firstPlay;
  state.counters["playFrameMs"] = playFrame / n;
  state.counters["peakRssMB"] = PeakRssMb();
  state.counters["rssMB"] = RssMb();
  state.counters["rssMenuMB"] = rssMenu;
}
BENCHMARK(BM_MenuToCityDrawn)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// From a played city on to the next, as four finished rides move the player: the day city
// entered from the menu first, then the switch measured (behind the loading screen, from the
// saved pose). Counters as above; peakRssMB covers both cities' loads.
void BM_CityToCityDrawn(benchmark::State& state) {
  DrawnGame& g = TheGame();
  if (!g.render->ready() || !g.startedUp) {
    state.SkipWithError("no GL ES context, or the game never reached its menu");
    return;
  }
  double loadFrame = 0.0, load = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    g.ToMenu();
    Toolbox::GameManager()->LoadScene(int(CitySceneType::Day), true, 0.f);
    if (g.UntilPlaying() < 0.0) {
      state.SkipWithError("the day city never became playable");
      return;
    }
    for (int i = 0; i < 60; ++i) g.Frame();
    state.ResumeTiming();
    const auto start = Clock::now();
    Toolbox::GameplayScript()->MoveToNextSceneHandling();
    const double longest = g.UntilPlaying();
    if (longest < 0.0) {
      state.SkipWithError("the next city never became playable");
      return;
    }
    load += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    loadFrame = std::max(loadFrame, longest);
  }
  state.counters["loadFrameMs"] = loadFrame;
  state.counters["loadMs"] = load / double(state.iterations());
  state.counters["peakRssMB"] = PeakRssMb();
  state.counters["rssMB"] = RssMb();
}
BENCHMARK(BM_CityToCityDrawn)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace velmora
