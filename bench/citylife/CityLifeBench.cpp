// One frame of the city's life with N active agents (N/2 people, N/2 cars) on a grid of
// block loops: movement and turning, obstacle rays (while the way is clear a car looks about
// every 0.2 s, a walker every 0.3 s), signal checks, distance tests, animator states, street
// sounds (loudness and side four times a second, from the spawner on the player's camera) and
// the physics sync and step that carry their colliders. The grid is wider than the 75 m the
// game keeps agents within, so here they leave only beyond 100 km: the distance test still
// runs every 2 s for each of them.
//   BM_AgentFrame/N: a whole runtime frame, with the player's camera at the middle of the grid
//                    (people beyond 30 m of it step their animators every 2nd frame, beyond
//                    60 m every 4th); counter allocsPerFrame counts every operator new
//                    during the timed frames (this program replaces the global allocator).
//                    N = 0 gives the runtime's own per-frame allocations: the agents add none
//                    when N = 300 and 3000 read the same. ALLOC_TRACE=1 prints the stacks of
//                    the first allocations counted.
//   BM_AgentFrameNoCamera/N: the same without a camera, so every animator steps every frame.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "content/city/CityLook.h"
#include "content/citylife/CityLife.h"
#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

#include <execinfo.h>
void* operator new(std::size_t n) {
  if (counting.load(std::memory_order_relaxed)) {
    if (allocations.fetch_add(1, std::memory_order_relaxed) < 40 && std::getenv("ALLOC_TRACE")) {
      counting = false;
      void* frames[12];
      backtrace_symbols_fd(frames, backtrace(frames, 12), 2);
      write(2, "--\n", 3);
      counting = true;
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace velmora {
namespace {

struct Street {
  std::unique_ptr<Runtime> runtime;
  PedestrianSystemManager* peds = nullptr;
  PedestrianSystemManager* cars = nullptr;

  Street(int agents, bool withCamera) {
    const auto dir = std::filesystem::temp_directory_path() / "velmora-citylife-bench";
    std::filesystem::create_directories(dir);
    Application::Init({dir.string(), true});
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    RuntimeOptions o;
    o.headless = true;
    runtime = std::make_unique<Runtime>(o);
    World& w = runtime->world();
    w.CreateScene("Street", 2);
    content::DefineCityLifeLayers();
    // The city's look, as in a city scene: the cars' lamps find it once.
    w.CreateObject("City")->AddBehaviour<content::CityLook>();
    SceneObject* ground = w.CreateObject("Ground");
    ground->SetPosition({0.f, -0.5f, 0.f});
    ground->AddBehaviour<BoxCollider>()->SetSize({4000.f, 1.f, 4000.f});
    if (withCamera) {
      // The player's camera, as the game's chase camera stands behind the taxi: at the middle
      // of the grid, looking down a street. People far from it move their limbs less often.
      SceneObject* cam = w.CreateObject("Main Camera");
      cam->tag = "MainCamera";
      cam->SetPosition({0.f, 3.f, -6.f});
      cam->LookAt({0.f, 1.f, 10.f});
      cam->AddBehaviour<Camera>()->farClipPlane = 400.f;
    }
    // The spawner travels with the player's camera, as in a city scene.
    SceneObject* player = w.Find("Main Camera");
    auto* spawner = (player ? player->CreateChild("Spawner") : w.CreateObject("Spawner"))
                        ->AddBehaviour<PedestrianSpawnerNew>();
    peds = w.CreateObject("Pedestrians")->AddBehaviour<PedestrianSystemManager>();
    cars = w.CreateObject("Traffic")->AddBehaviour<PedestrianSystemManager>();
    for (PedestrianSystemManager* m : {peds, cars}) {
      // Everyone is placed below and the pool stays out, so no placement attempt runs.
      m->spawner = spawner;
      m->spawnAllAvailableInStart = false;
      m->timeDelay = 1e9f;
      m->pooledPediParent = w.CreateObject("Pool");
    }
    // Square block loops 60 m a side on a 100 m grid, around the spawner (nobody is released).
    const int side = 1 + int(std::sqrt(float(agents) / 8.f));
    for (int gx = 0; gx < side; ++gx)
      for (int gz = 0; gz < side; ++gz) {
        const Vec3 c{(float(gx) - side * 0.5f) * 100.f, 0.f, (float(gz) - side * 0.5f) * 100.f};
        std::vector<Vec3> walk, drive;
        for (int k = 0; k < 4; ++k) {
          const float sx = (k == 0 || k == 3) ? -1.f : 1.f, sz = k < 2 ? -1.f : 1.f;
          walk.push_back(c + Vec3(sx * 26.f, 0.f, sz * 26.f));
          drive.push_back(c + Vec3(sx * 34.f, 0.f, -sz * 34.f));
        }
        content::BuildWaypointChain(*peds, walk, false);
        content::BuildWaypointChain(*cars, drive, true);
      }
    for (int i = 0; i < agents; ++i) {
      if (i % 2 == 0)
        content::MakePedestrianAgent(peds->pooledPediParent.Get(), i);
      else
        content::MakeTrafficAgent(cars->pooledPediParent.Get(), i);
    }
    runtime->Frame(1.f / 60.f);
    // Every agent onto its own spot of a loop, spread so few block each other.
    for (PedestrianSystemManager* m : {peds, cars}) {
      size_t node = 0;
      while (SceneObject* free = m->Get_PooledPedestrian()) {
        auto* w0 = m->waypointObjects[node % m->waypointObjects.size()]->GetBehaviour<Waypoint>();
        auto* next = w0->nextWaypoint.Get();
        const float t = float(node / m->waypointObjects.size()) * 0.17f + 0.05f;
        const Vec3 at = math::Lerp(w0->sceneObject()->position(), next->sceneObject()->position(),
                                   math::Clamp01(t));
        free->SetPosition(at);
        free->LookAt(next->sceneObject()->position());
        auto* agent = free->GetBehaviour<Pedestrian>();
        agent->SetDisableDistance(1e5f);
        agent->target = w0->nextWaypoint;
        agent->manager = m;
        free->SetAsLastSibling();
        free->SetActive(true);
        ++m->curPedestiansSpawned;
        ++node;
      }
    }
    for (int i = 0; i < 60; ++i) runtime->Frame(1.f / 60.f);
  }
};

void RunFrames(benchmark::State& state, bool withCamera) {
  Street street(int(state.range(0)), withCamera);
  long frames = 0;
  allocations = 0;
  for (auto _ : state) {
    counting = true;
    street.runtime->Frame(1.f / 60.f);
    counting = false;
    ++frames;
  }
  state.counters["active"] =
      double(street.peds->curPedestiansSpawned + street.cars->curPedestiansSpawned);
  state.counters["allocsPerFrame"] = frames ? double(allocations.load()) / double(frames) : 0.0;
}

void BM_AgentFrame(benchmark::State& state) { RunFrames(state, true); }
void BM_AgentFrameNoCamera(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_AgentFrame)
    ->Arg(0)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AgentFrameNoCamera)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora
