// The ride logic's share of a frame in a composed city with 40 passengers waiting: the stop
// test on the car's speed, the search for the nearest passenger at a stop (with nobody close
// enough to be offered, so the search walks every candidate and opens nothing), and every
// waiting passenger's look-out for the taxi.
#include <benchmark/benchmark.h>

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
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerHandler.h"
#include "rides/PassengerSystemManager.h"
#include "rides/PlayerHandler.h"
#include "rides/VehicleRideHooks.h"

namespace velmora {
namespace {

constexpr float kDt = 1.f / 60.f;

void BM_RideLogicPerFrame(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "velmora-bench-rides").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Log::SetStderr(false);
  Application::Init({dir, true});
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  Settings::Load(VELMORA_RESOURCE_DIR, dir);
  RuntimeOptions o;
  o.headless = true;
  auto runtime = std::make_unique<Runtime>(o);
  runtime->AddSystem(std::make_unique<InputSystem>());
  content::RegisterAll();
  runtime->Boot(0);
  Toolbox::DB()->prefs.SetFirstRun(false);
  Toolbox::DB()->prefs.SetLastSelectedMode(Mode::CITY_ROAM);
  runtime->scenes().LoadSceneImmediate(1);
  for (int i = 0; i < 3; ++i) runtime->Frame(kDt);
  Toolbox::GameManager()->LoadScene(2, true, 0.f);
  auto ready = [] {
    GameplayScript* game = Toolbox::GameplayScript();
    return game && game->selectedPlayerHandler && !SceneLoader::Instance()->isLoading();
  };
  for (int i = 0; i < 600 && !ready(); ++i) runtime->Frame(kDt);
  if (!ready()) {
    state.SkipWithError("the city never became playable");
    return;
  }
  for (int i = 0; i < 120; ++i) runtime->Frame(kDt);

  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = game->selectedPlayerHandler.Get();
  auto* hooks = player->GetBehaviour<VehicleRideHooks>();
  SceneObject* system = game->passengerSystem.Get();
  // Exactly 40 waiting, none within reach of the car.
  std::vector<PassengerHandler*> waiting;
  const Vec3 car = player->sceneObject()->position();
  for (const auto& point : system->children()) {
    if (point->childCount() == 0) continue;
    SceneObject* p = point->GetChild(0);
    const bool keep = int(waiting.size()) < 40 && math::Distance(p->position(), car) > 12.f;
    p->SetActive(keep);
    if (keep) waiting.push_back(p->GetBehaviour<PassengerHandler>());
  }
  runtime->Frame(kDt);
  if (waiting.size() < 40) {
    state.SkipWithError("fewer than 40 pickup points");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    // A stop every other frame, so each of them runs the search.
    hooks->StopTest(frame++ % 2 ? 20.f : 0.f);
    for (PassengerHandler* p : waiting) p->Update();
  }
  state.counters["waiting"] = double(waiting.size());
  runtime->NotifyQuit();
  runtime.reset();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RideLogicPerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora
