// The living city on this machine's software GL (llvmpipe through SDL's offscreen driver):
// whole frames at 1280x720 of the city with its people and traffic out, seen from the chase
// camera's place at the crossing of the two avenues below the towers (where the city's own
// frame benchmark looks), in Day and Night.
//   BM_CityStreetsFrame/V: V = 2 Day, 3 Night. The pools (40 people, 20 cars) are filled
//                    around the camera before the first frame as the game does, with the
//                    search reaching 74 m (inside the 75 m at which agents leave) and the
//                    room kept round each placement cut from 7 m to 3 m for that fill only,
//                    so the whole pools are out at once; the agents then walk, drive, leave
//                    and come back as in play.
//                    Counters: fps, cpuMs (process CPU per frame, driver threads included),
//                    submitMs (the main thread's time in GL calls, where llvmpipe shades
//                    vertices), drawCalls and triangles, people and cars out (averaged over
//                    the frames), and how many of them stand in the camera's view.
//   BM_CityStreetsFrame/V+10: the same spot with city life switched off (its systems and
//                    pools inactive), the cost of the city alone, to read the agents' share.
//   BM_CityStreetsFrame/V+20: city life running but its layers left out of the camera: what
//                    drawing the agents costs, apart from moving them.
#include <benchmark/benchmark.h>

#include "OffscreenRuntime.h"

#include <ctime>
#include <memory>
#include <vector>

#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLook.h"
#include "content/models/GameLayers.h"
#include "content/citylife/CityLife.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// The chase camera's place behind a taxi stopped at the avenues' crossing.
const Vec3 kCrossing(-60.f, 0.f, 40.f);

void ComposeStreets(Scene& scene) {
  SceneObject* cam = scene.CreateObject("Main Camera");
  cam->tag = "MainCamera";
  auto* c = cam->AddBehaviour<Camera>();
  c->fieldOfView = 60.f;
  c->nearClipPlane = 0.5f;
  cam->SetPosition(kCrossing + Vec3(3.5f, 3.2f, -30.f));
  cam->LookAt(kCrossing + Vec3(12.f, 1.2f, 60.f));
  scene.CreateObject("PedestrianSystem");
  scene.CreateObject("TrafficSystem");
  scene.CreateObject("PooledObjects");
  // Where the camera is; the city life steps look for it among the roots.
  scene.CreateObject("PedestrianSpawner")->SetPosition(cam->position());
}

struct Streets {
  std::unique_ptr<Runtime> runtime;
  RenderSystem* render = nullptr;
  Ref<content::CityLook> look;
  Ref<PedestrianSystemManager> peds, cars;
  std::vector<Ref<SceneObject>> life;

  Streets() {
    bench::OffscreenRuntime r = bench::MakeOffscreenRuntime("velmora-streets-bench");
    runtime = std::move(r.runtime);
    render = r.render;
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    if (!content::SharedCityLayout()) return;
    SceneManager::Register(int(CitySceneType::Day), "Streets", [](SceneBuild& b) {
      content::BuildCity(b, CitySceneType::Day);
      b.Step(ComposeStreets);
      content::CityLifeDef def;
      // Every member out at once, still inside the 75 m at which agents leave.
      def.pedestrianRange = def.trafficRange = 74.f;
      content::AddCityLifeSteps(b, def);
    });
    runtime->scenes().LoadSceneImmediate(int(CitySceneType::Day));
    Scene* scene = runtime->scenes().GetActiveScene();
    SceneObject* cam = nullptr;
    for (auto& root : scene->roots())
      if (root->name == "Main Camera") cam = root.get();
    // The spawner rides on the camera from the first frame on, as in the game.
    for (auto& root : scene->roots())
      if (root->name == "PedestrianSpawner" && cam) {
        root->SetParent(cam);
        break;
      }
    for (auto& root : scene->roots()) {
      if (auto* l = root->GetBehaviour<content::CityLook>()) look = l;
      if (auto* m = root->GetBehaviour<PedestrianSystemManager>())
        (root->name == "TrafficSystem" ? cars : peds) = m;
      if (root->name == "PedestrianSystem" || root->name == "TrafficSystem" ||
          root->name == "PooledObjects")
        life.emplace_back(root.get());
    }
    // The fill runs in the first frame; play keeps its 7 m from then on.
    SetClearRadius(3.f);
    runtime->Frame(1.f / 60.f);
    SetClearRadius(7.f);
    for (int i = 0; i < 2; ++i) runtime->Frame(1.f / 60.f);
    SceneManager::ClearRegistry();
  }
  void SetClearRadius(float r) {
    for (PedestrianSystemManager* m : {peds.Get(), cars.Get()})
      if (m)
        for (auto& o : m->waypointObjects)
          if (Waypoint* w = o ? o->GetBehaviour<Waypoint>() : nullptr) w->clearRadius = r;
  }
  void Life(bool on) {
    for (auto& o : life)
      if (SceneObject* so = o.Get()) so->SetActive(on);
  }
  void Variant(CitySceneType v) {
    if (content::CityLook* l = look.Get()) {
      l->SetVariant(v);
      if (Camera* c = Camera::main()) c->farClipPlane = l->look().drawDistance;
    }
    for (int i = 0; i < 30; ++i) runtime->Frame(1.f / 60.f);
  }
  /// Members out, and of them those whose body stands in the camera's frustum.
  void Count(PedestrianSystemManager* m, double& out, double& inView) const {
    Camera* cam = Camera::main();
    if (!m || !cam) return;
    for (auto& a : m->pooledPediParent->children()) {
      if (!a->activeInHierarchy()) continue;
      out += 1.0;
      const Vec3 p = a->position();
      inView += cam->Sees(Bounds{p + Vec3(-0.5f, 0.f, -0.5f), p + Vec3(0.5f, 1.8f, 0.5f)}) ? 1.0 : 0.0;
    }
  }
};

Streets& TheStreets() {
  static Streets streets;
  return streets;
}

void BM_CityStreetsFrame(benchmark::State& state) {
  const bool withLife = state.range(0) < 10 || state.range(0) >= 20;
  const bool drawLife = state.range(0) < 10;
  const auto variant = CitySceneType(state.range(0) % 10);
  Streets& s = TheStreets();
  if (!s.render->ready() || !s.look || !s.peds || !s.cars) {
    state.SkipWithError("no GL ES context, no city or no city life");
    return;
  }
  s.Life(withLife);
  s.Variant(variant);
  Camera* cam = Camera::main();
  if (cam) cam->cullingMask = drawLife ? ~0u : ~((1u << content::kPedestrianLayer) | (1u << content::kTrafficLayer));
  double submitMs = 0;
  double people = 0, cars = 0, peopleInView = 0, carsInView = 0;
  const double cpu0 = ProcessCpuMs();
  for (auto _ : state) {
    s.runtime->Frame(1.f / 60.f);
    s.render->Finish();
    state.PauseTiming();
    submitMs += s.render->stats().submitMs;
    s.Count(s.peds.Get(), people, peopleInView);
    s.Count(s.cars.Get(), cars, carsInView);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  if (cam) cam->cullingMask = ~0u;
  state.counters["submitMs"] = submitMs / n;
  state.counters["cpuMs"] = (ProcessCpuMs() - cpu0) / n;
  state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = s.render->stats().drawCalls;
  state.counters["triangles"] = double(s.render->stats().triangles);
  state.counters["people"] = people / n;
  state.counters["cars"] = cars / n;
  state.counters["peopleInView"] = peopleInView / n;
  state.counters["carsInView"] = carsInView / n;
}
BENCHMARK(BM_CityStreetsFrame)
    ->Arg(int(CitySceneType::Day))
    ->Arg(int(CitySceneType::Night))
    ->Arg(10 + int(CitySceneType::Day))
    ->Arg(10 + int(CitySceneType::Night))
    ->Arg(20 + int(CitySceneType::Day))
    ->Arg(20 + int(CitySceneType::Night))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace velmora
