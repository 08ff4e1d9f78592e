// What the city's people and cars cost: one template instance of each kind, and a phone-sized
// crowd (the player's taxi, 20 traffic vehicles, 40 walking pedestrians) at 1280x720 on the
// offscreen driver (llvmpipe without a GPU).
//   BM_Instantiate/<kind>: building one instance from its template (and destroying it).
//   BM_CrowdQueue:         the render queue of the crowd: draw calls and triangles.
//   BM_CrowdFrame:         a whole frame of the crowd (behaviours, animators, physics, drawing).
#include <benchmark/benchmark.h>

#include "OffscreenRuntime.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/agents/Agents.h"
#include "content/models/HumanModel.h"
#include "content/players/Players.h"
#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "platform/animation/Animator.h"
#include "platform/app/Application.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Resources.h"

namespace velmora {
namespace {

// Times model templates and a crowd scene on the offscreen runtime: creating and destroying single
// instances, building a render queue, and running whole frames. The scene is built once, by
// whichever benchmark asks for it first, and the rest reuse it, so setup never falls inside a
// timed loop. The instance benchmark removes what it adds, which leaves the same crowd for the
// others. Frames do move the crowd on, so its state depends on how many have already run.
struct Crowd {
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  Camera* camera = nullptr;

  Crowd() {
    bench::OffscreenRuntime r = bench::MakeOffscreenRuntime("velmora-models-bench");
    runtime = std::move(r.runtime);
    render = r.render;
    runtime->world().CreateScene("Bench", 1);
    content::RegisterPlayers();
    content::RegisterAgents();

    World& w = runtime->world();
    SceneObject* cam = w.CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0.f, 9.f, -14.f});
    cam->LookAt({0.f, 0.f, 16.f});
    camera = cam->AddBehaviour<Camera>();
    w.CreateObject("Sun")->AddBehaviour<Light>();
    SceneObject* ground = w.CreateObject("Ground");
    // The box is 1 high and centred at -0.5, so its top face lies at y = 0, the height at which
    // traffic and pedestrians are placed.
    ground->SetPosition({0.f, -0.5f, 20.f});
    ground->AddBehaviour<BoxCollider>()->SetSize({200.f, 1.f, 200.f});

    Spawn(PlayerTemplatePath(PlayerType::Vehicle, 0), {0.f, 0.1f, 0.f});
    // Four columns 4.5 apart and five rows 13 apart: i = 6 is column 2, row 1, so x = 2 and z =
    // 21. The last row stands at z = 60.
    for (int i = 0; i < 20; ++i)
      Spawn(content::TrafficTemplatePath(i % content::kTrafficModelCount),
            {float(i % 4) * 4.5f - 7.f, 0.f, 8.f + float(i / 4) * 13.f});
    // Even and odd indices face each other at x = -12 and x = 12, a pair every 2.5 units: i = 7
    // stands at x = 12, z = 7.5.
    for (int i = 0; i < 40; ++i) {
      SceneObject* p = Spawn(content::PedestrianTemplatePath(i % content::kPedestrianLookCount),
                             {i % 2 ? 12.f : -12.f, 0.f, float(i / 2) * 2.5f});
      if (p) p->GetBehaviour<Animator>()->SetInteger("MoveState", int(content::HumanMove::Walk));
    }
    runtime->Frame(1.f / 60.f);
  }

  // Gives null when the template does not load, so a caller must check the result before using it.
  SceneObject* Spawn(const std::string& path, const Vec3& at) {
    TemplateRef t = Resources::LoadTemplate(path);
    return t ? t->Instantiate(at, math::Identity()) : nullptr;
  }
};

Crowd& TheCrowd() {
  static Crowd crowd;
  return crowd;
}

void BM_Instantiate(benchmark::State& state, std::string path) {
  // The crowd's constructor registers the players and agents, so it has to run before the template
  // is looked up.
  Crowd& c = TheCrowd();
  TemplateRef t = Resources::LoadTemplate(path);
  if (!t) {
    state.SkipWithError("no template");
    return;
  }
  for (auto _ : state) {
    // z = 100 keeps the instance clear of the crowd, whose last row is placed at z = 60.
    SceneObject* o = t->Instantiate(Vec3(0.f, 0.f, 100.f), math::Identity());
    c.runtime->world().Destroy(o);
    // No frame runs in this loop, so the queue is emptied by hand; teardown is therefore part of
    // the measured time.
    c.runtime->world().ProcessDestroyQueue();
  }
}
BENCHMARK_CAPTURE(BM_Instantiate, pedestrian, content::PedestrianTemplatePath(0))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Instantiate, traffic, content::TrafficTemplatePath(2))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Instantiate, taxi, PlayerTemplatePath(PlayerType::Vehicle, 3))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Instantiate, character, PlayerTemplatePath(PlayerType::Character, 1))
    ->Unit(benchmark::kMicrosecond);

void BM_CrowdQueue(benchmark::State& state) {
  Crowd& c = TheCrowd();
  RenderQueue queue;
  for (auto _ : state) {
    queue.Build(*c.camera);
    benchmark::DoNotOptimize(queue.drawCalls());
  }
  state.counters["drawCalls"] = queue.drawCalls();
  state.counters["triangles"] = double(queue.triangles());
  state.counters["visible"] = queue.visibleRenderers();
}
BENCHMARK(BM_CrowdQueue)->Unit(benchmark::kMicrosecond);

void BM_CrowdFrame(benchmark::State& state) {
  Crowd& c = TheCrowd();
  if (!c.render->ready()) {
    state.SkipWithError("no GL ES context");
    return;
  }
  for (auto _ : state) {
    c.runtime->Frame(1.f / 60.f);
    c.render->Finish();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // Draw calls and triangles are those of the last frame, not an average over the run.
  state.counters["drawCalls"] = c.render->stats().drawCalls;
  state.counters["triangles"] = double(c.render->stats().triangles);
}
// Wall time is used because llvmpipe shades on its own threads, which the main thread's CPU time
// would leave out.
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace velmora
