// A 1280x720 city-sized frame: 5,000 static boxes in 20 materials plus 200 moving cars, drawn
// by the GL ES renderer on the offscreen driver (llvmpipe without a GPU).
//   BM_CullAndSubmit: CPU time of culling, instancing buckets and GL submission per frame
//                     (the GPU's work is waited for outside the timing).
//   BM_WholeFrame:    submission plus waiting for the frame: frames per second.
//   BM_HeadlessVisibility: MeshRenderer::isVisible for all 5,200 renderers, no GL involved.
//   BM_QueueBuild:    the render queue alone (culling, buckets, sorting), no GL involved.
#include <benchmark/benchmark.h>

#include "OffscreenRuntime.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/app/Application.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/RenderSystem.h"

namespace velmora {
namespace {

// The scene is shared by all four benchmarks, and nothing resets it between them. The clock t
// therefore runs on, and each benchmark starts with the cars where the one before left them. The
// raw pointers are only borrowed: nothing here deletes what they point to, and they are used while
// runtime is alive.
struct City {
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  Camera* camera = nullptr;
  std::vector<SceneObject*> movers;
  std::vector<MeshRenderer*> renderers;
  float t = 0.f;

  City() {
    bench::OffscreenRuntime r = bench::MakeOffscreenRuntime("velmora-render-bench");
    runtime = std::move(r.runtime);
    render = r.render;
    runtime->world().CreateScene("Bench", 1);

    SceneObject* cam = CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0.f, 40.f, -60.f});
    cam->LookAt({0.f, 0.f, 60.f});
    camera = cam->AddBehaviour<Camera>();
    // The last row of boxes is centred at z = 332, 392 beyond the camera along z, so a far plane
    // at 500 cuts off none of the city.
    camera->farClipPlane = 500.f;
    CreateObject("Sun")->AddBehaviour<Light>();

    std::vector<MaterialRef> mats;
    for (int i = 0; i < 20; ++i)
      mats.push_back(Material::Create("M" + std::to_string(i), Vec4(0.3f + 0.03f * float(i), 0.5f,
                                                                    0.8f - 0.03f * float(i), 1.f)));
    const MeshRef box = primitives::Box();
    // A fixed seed gives the same heights, from 2 to 22, in every run, so results stay comparable.
    RandomStream rng(12345);
    auto next = [&rng] { return rng.Value(); };
    for (int i = 0; i < 5000; ++i) {
      SceneObject* o = CreateObject("Box");
      const float h = 2.f + 20.f * next();
      // A grid of 100 columns 4 apart and 50 rows 8 apart. Box 250 is column 50 of row 2, so x =
      // 50 * 4 - 200 = 0 and z = 2 * 8 - 60 = -44.
      o->SetPosition({float(i % 100) * 4.f - 200.f, h * 0.5f, float(i / 100) * 8.f - 60.f});
      o->SetLocalScale({3.f, h, 6.f});
      auto* r = o->AddBehaviour<MeshRenderer>();
      r->mesh = box;
      // 100 columns is a multiple of 20 materials, so a whole column shares one material and each
      // material gets 250 boxes.
      r->material = mats[size_t(i) % mats.size()];
      renderers.push_back(r);
    }
    const MeshRef car = primitives::RoundedBox({1.9f, 1.2f, 4.2f}, 0.2f, 2);
    for (int i = 0; i < 200; ++i) {
      SceneObject* o = CreateObject("Car");
      auto* r = o->AddBehaviour<MeshRenderer>();
      r->mesh = car;
      r->material = mats[size_t(i) % 5];
      movers.push_back(o);
      renderers.push_back(r);
    }
    Move();
  }

  void Move() {
    // Time advances by a fixed step per call, not by the clock, so positions depend only on how
    // often this has run.
    t += 1.f / 60.f;
    for (size_t i = 0; i < movers.size(); ++i) {
      const float lane = float(i % 20) * 8.f - 80.f, speed = 8.f + float(i % 7);
      // The remainder wraps z into -60 to 340, so a car leaving the far end reappears at the near
      // one. Car 25 at t = 1/60 has speed 12: 325 + 0.2 - 60 = 265.2.
      movers[i]->SetPosition({lane, 0.6f, std::fmod(float(i) * 13.f + t * speed, 400.f) - 60.f});
    }
  }
};

City& TheCity() {
  // Built on the first call, which each benchmark makes before its timed loop, so construction is
  // never measured.
  static City city;
  return city;
}

void BM_CullAndSubmit(benchmark::State& state) {
  City& c = TheCity();
  if (!c.render->ready()) {
    state.SkipWithError("no GL ES context");
    return;
  }
  double cull = 0.0, submit = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Move();
    // Waits for the previous frame's drawing while the clock is stopped, so that Draw is not
    // charged for it.
    c.render->Finish();
    state.ResumeTiming();
    c.render->Draw();
    cull += c.render->stats().cullMs;
    submit += c.render->stats().submitMs;
  }
  // The renderer's own split of the frame's CPU time.
  state.counters["cullMs"] = cull / double(state.iterations());
  state.counters["glMs"] = submit / double(state.iterations());
  // Unlike the two averages above, these counts describe the last frame drawn.
  state.counters["drawCalls"] = c.render->stats().drawCalls;
  state.counters["visible"] = c.render->stats().visibleRenderers;
  state.counters["culled"] = c.render->stats().culledRenderers;
}
BENCHMARK(BM_CullAndSubmit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WholeFrame(benchmark::State& state) {
  City& c = TheCity();
  if (!c.render->ready()) {
    state.SkipWithError("no GL ES context");
    return;
  }
  for (auto _ : state) {
    c.Move();
    c.render->Draw();
    c.render->Finish();
  }
  // A rate counter divides by elapsed time: 120 frames in 3 seconds report 40.
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = c.render->stats().drawCalls;
}
// Real time is needed because CPU time would leave out the time the thread spends blocked in
// Finish.
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_HeadlessVisibility(benchmark::State& state) {
  City& c = TheCity();
  int visible = 0;
  for (auto _ : state) {
    c.Move();
    // Reset each frame, so the counter reports one frame's count and not a running sum.
    visible = 0;
    for (MeshRenderer* r : c.renderers) visible += r->isVisible() ? 1 : 0;
    benchmark::DoNotOptimize(visible);
  }
  state.counters["visible"] = visible;
}
BENCHMARK(BM_HeadlessVisibility)->Unit(benchmark::kMillisecond);

void BM_QueueBuild(benchmark::State& state) {
  City& c = TheCity();
  RenderQueue queue;
  for (auto _ : state) {
    c.Move();
    queue.Build(*c.camera);
    benchmark::DoNotOptimize(queue.drawCalls());
  }
  // Read after the loop, so these describe the last queue built.
  state.counters["drawCalls"] = queue.drawCalls();
  state.counters["triangles"] = double(queue.triangles());
  state.counters["visible"] = queue.visibleRenderers();
}
BENCHMARK(BM_QueueBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
