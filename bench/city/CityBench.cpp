// The city scene on this machine's software GL (llvmpipe through SDL's offscreen driver).
//   BM_BuildCity:      building the whole city headless (layout already read), and the
//                      longest single step a scene loader would run in one frame (maxStepMs).
//   BM_LoadCityScene:  the city scene loaded by the scene loader over frames: the longest
//                      frame of the load, activation included (maxFrameMs).
//   BM_CityFrame/V:    whole frames of the running city at 1280x720 in variant V (2 Day,
//                      3 Night, 4 Autumn, 5 Snow) from its busiest spot: the crossing of the two
//                      avenues below the towers, looking up the boulevard into downtown with the
//                      weather falling. Counters: fps, draw calls, triangles, the process's
//                      CPU time per frame with the driver's raster threads (cpuMs: steadier
//                      than fps on a busy machine), and its peak resident memory (VmHWM) once
//                      the city has run, with the resident memory now, with only the GL
//                      context up and a frame drawn (rssGlMB) and once the city is active
//                      (rssBuiltMB). loadFrameMs is the longest frame of the city's load
//                      through the scene loader with the renderer running, up to the frame
//                      that first draws it.
#include <benchmark/benchmark.h>

#include "OffscreenRuntime.h"
#include "ProcessStatus.h"

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLook.h"
#include "platform/app/Application.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
namespace {

using content::CityBuildDef;
using content::CityBuildJob;

using bench::PeakRssMb;
using bench::RssMb;

// CPU time of every thread of the process (the GL driver rasterises on its own threads).
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

std::shared_ptr<const city::CityLayout> Layout() {
  static bool rooted = [] {
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    return true;
  }();
  (void)rooted;
  return content::SharedCityLayout();
}

void BM_BuildCity(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "velmora-city-bench";
  std::filesystem::create_directories(dir);
  Application::Init({dir.string(), true});
  auto layout = Layout();
  if (!layout) {
    state.SkipWithError("no city layout");
    return;
  }
  RuntimeOptions o;
  o.headless = true;
  Runtime runtime(o);
  double maxStep = 0.0;
  int round = 0;
  for (auto _ : state) {
    Scene* scene = runtime.world().CreateScene("City " + std::to_string(round++), 2);
    CityBuildJob job(layout, CityBuildDef{});
    bool done = false;
    while (!done) {
      const auto t0 = std::chrono::steady_clock::now();
      done = job.Step(*scene);
      maxStep = std::max(maxStep, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - t0).count());
    }
    state.PauseTiming();
    runtime.world().UnloadScene(scene);
    state.ResumeTiming();
  }
  state.counters["maxStepMs"] = maxStep;
}
BENCHMARK(BM_BuildCity)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The city scene through the scene loader, as the game loads it: frames of 1/60 s with the
// loader's budget, to the frame the city becomes the active scene. maxFrameMs is the longest
// frame of the load, activation included (every collider and light registers then).
void BM_LoadCityScene(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "velmora-city-bench";
  std::filesystem::create_directories(dir);
  Application::Init({dir.string(), true});
  if (!Layout()) {
    state.SkipWithError("no city layout");
    return;
  }
  SceneManager::Register(0, "Empty", [](SceneBuild&) {});
  SceneManager::Register(int(CitySceneType::Day), "City Day",
                         [](SceneBuild& b) { content::BuildCity(b, CitySceneType::Day); });
  RuntimeOptions o;
  o.headless = true;
  Runtime runtime(o);
  runtime.Boot(0);
  double maxFrame = 0.0;
  int frames = 0;
  for (auto _ : state) {
    auto op = runtime.scenes().LoadSceneAsync(int(CitySceneType::Day));
    while (!op->isDone) {
      const auto t0 = std::chrono::steady_clock::now();
      runtime.Frame(1.f / 60.f);
      maxFrame = std::max(maxFrame, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - t0).count());
      ++frames;
    }
  }
  state.counters["maxFrameMs"] = maxFrame;
  state.counters["frames"] = double(frames) / double(state.iterations());
  SceneManager::ClearRegistry();
}
BENCHMARK(BM_LoadCityScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

struct RunningCity {
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  Ref<content::CityLook> look;
  // Resident memory with the GL context up and a frame drawn, and once the city is built
  // (uploaded as it was built) and active.
  double rssGl = 0.0, rssBuilt = 0.0;
  // The longest frame of the load through the scene loader, with the renderer running: the
  // build's pieces, activation, and the first frame that draws the city.
  double loadFrameMs = 0.0;

  RunningCity() {
    bench::OffscreenRuntime r = bench::MakeOffscreenRuntime("velmora-city-bench");
    runtime = std::move(r.runtime);
    render = r.render;
    if (!Layout()) return;
    // As the game loads it: an empty scene drawn first (the driver's first-frame set-up is
    // start-up, not loading), then the city through the scene loader, frame by frame with
    // its budget, until the frame that first draws it.
    SceneManager::Register(0, "Empty", [](SceneBuild&) {});
    SceneManager::Register(int(CitySceneType::Day), "City Day", [](SceneBuild& b) {
      content::BuildCity(b, CitySceneType::Day);
      b.Step([](Scene& scene) {
        // Where the chase camera sits behind a taxi stopped at the avenues' crossing.
        SceneObject* cam = scene.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        auto* c = cam->AddBehaviour<Camera>();
        c->fieldOfView = 60.f;
        c->nearClipPlane = 0.5f;
        const Vec3 crossing(-60.f, 0.f, 40.f);
        cam->SetPosition(crossing + Vec3(3.5f, 3.2f, -30.f));
        cam->LookAt(crossing + Vec3(12.f, 1.2f, 60.f));
      });
    });
    runtime->Boot(0);
    for (int i = 0; i < 3; ++i) {
      runtime->Frame(1.f / 60.f);
      render->Finish();
    }
    rssGl = RssMb();
    auto op = runtime->scenes().LoadSceneAsync(int(CitySceneType::Day));
    // Chunks go to the GPU as they are built and free their CPU copy.
    for (int drawn = 0; drawn < 2;) {
      const auto t0 = std::chrono::steady_clock::now();
      runtime->Frame(1.f / 60.f);
      render->Finish();
      loadFrameMs = std::max(loadFrameMs, std::chrono::duration<double, std::milli>(
                                              std::chrono::steady_clock::now() - t0).count());
      if (op->isDone) ++drawn;
      if (drawn == 1) rssBuilt = RssMb();
    }
    SceneManager::ClearRegistry();
    if (Scene* scene = runtime->world().activeScene())
      for (const auto& o : scene->roots())
        if (auto* l = o->GetBehaviour<content::CityLook>()) look = l;
  }
  void Variant(CitySceneType v) {
    if (content::CityLook* l = look.Get()) {
      l->SetVariant(v);
      if (Camera* c = Camera::main()) c->farClipPlane = l->look().drawDistance;
    }
    for (int i = 0; i < 30; ++i) runtime->Frame(1.f / 60.f);  // weather under way
  }
};

RunningCity& TheCity() {
  static RunningCity city;
  return city;
}

void BM_CityFrame(benchmark::State& state) {
  RunningCity& c = TheCity();
  if (!c.render->ready() || !c.look) {
    state.SkipWithError("no GL ES context or no city");
    return;
  }
  c.Variant(CitySceneType(state.range(0)));
  double cull = 0.0, submit = 0.0;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    c.runtime->Frame(1.f / 60.f);
    c.render->Finish();
    cull += c.render->stats().cullMs;
    submit += c.render->stats().submitMs;
  }
  // The renderer's own split of the main thread's part of a frame.
  state.counters["cullMs"] = cull / double(state.iterations());
  state.counters["glMs"] = submit / double(state.iterations());
  state.counters["cpuMs"] = (ProcessCpuMs() - cpu0) / double(state.iterations());
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = c.render->stats().drawCalls;
  state.counters["triangles"] = double(c.render->stats().triangles);
  state.counters["peakRssMB"] = PeakRssMb();
  state.counters["rssMB"] = RssMb();
  state.counters["rssGlMB"] = c.rssGl;
  state.counters["rssBuiltMB"] = c.rssBuilt;
  state.counters["loadFrameMs"] = c.loadFrameMs;
}
BENCHMARK(BM_CityFrame)
    ->Arg(int(CitySceneType::Day))
    ->Arg(int(CitySceneType::Night))
    ->Arg(int(CitySceneType::Autumn))
    ->Arg(int(CitySceneType::Snow))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace velmora
