// The ride logic's share of a frame in a composed city with 40 passengers waiting: the stop
// test on the car's speed, the search for the nearest passenger at a stop (with nobody close
// enough to be offered, so the search walks every candidate and opens nothing), and every
// waiting passenger's look-out for the taxi.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "HeadlessGame.h"
#include "platform/kits/vehicle/CarController.h"
#include "cameras/TargetIndicator.h"
#include "rides/HUDListner.h"
#include "rides/PassengerHandler.h"
#include "rides/PassengerSystemManager.h"
#include "rides/PlayerHandler.h"
#include "rides/VehicleRideHooks.h"

namespace velmora {
namespace {

constexpr float kDt = bench::HeadlessGame::kDt;

// A free-roam city scene with exactly 40 passengers waiting, none within reach of the car.
struct WaitingCity {
  bench::HeadlessGame game{"velmora-bench-rides"};
  std::unique_ptr<Runtime>& runtime = game.runtime;
  PlayerHandler* player = nullptr;
  std::vector<PassengerHandler*> waiting;
};

bool StartWaitingCity(benchmark::State& state, WaitingCity& city) {
  if (!city.game.EnterCity()) {
    state.SkipWithError("the city never became playable");
    return false;
  }
  Runtime* runtime = city.runtime.get();
  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = city.player = game->selectedPlayerHandler.Get();
  SceneObject* system = game->passengerSystem.Get();
  // Exactly 40 waiting, none within reach of the car.
  std::vector<PassengerHandler*>& waiting = city.waiting;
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
    return false;
  }
  return true;
}

void BM_RideLogicPerFrame(benchmark::State& state) {
  WaitingCity city;
  if (!StartWaitingCity(state, city)) return;
  auto* hooks = city.player->GetBehaviour<VehicleRideHooks>();
  const std::vector<PassengerHandler*>& waiting = city.waiting;
  int frame = 0;
  for (auto _ : state) {
    // A stop every other frame, so each of them runs the search.
    hooks->StopTest(frame++ % 2 ? 20.f : 0.f);
    for (PassengerHandler* p : waiting) p->Update();
  }
  state.counters["waiting"] = double(waiting.size());
}
BENCHMARK(BM_RideLogicPerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The HUD and the navigation aids of a ride in progress with the 40 still waiting: the HUD's
// input merge, steering smoothing and clock, the destination marker and the arrow with its
// minimap route followed as the taxi drives.
void BM_HudAndIndicatorPerFrame(benchmark::State& state) {
  WaitingCity city;
  if (!StartWaitingCity(state, city)) return;
  GameplayScript* game = Toolbox::GameplayScript();
  HUDListner* hud = Toolbox::HUDListner();
  auto* arrow = game->arrowHandler ? game->arrowHandler->GetBehaviour<ArrowPointerHandler>() : nullptr;
  if (!hud || !arrow) {
    state.SkipWithError("the city has no HUD or direction arrow");
    return;
  }
  // The farthest waiting passenger's kerb stands in for a destination across town.
  SceneObject* destination = city.waiting.back()->sceneObject();
  arrow->SetTarget(destination);
  hud->RideStartHandling(1e6f, 10.f);
  city.runtime->Frame(kDt);
  auto* marker = destination->GetBehaviour<TargetIndicator>();
  if (!marker || !arrow->route().active()) {
    state.SkipWithError("no marker or route to the destination");
    return;
  }
  SceneObject* taxi = city.player->sceneObject();
  const Vec3 start = taxi->position();
  int frame = 0;
  for (auto _ : state) {
    // The taxi creeps along, so the route is followed every frame.
    taxi->SetPosition(start + Vec3(0.f, 0.f, 0.05f * float(frame++ % 200)));
    hud->Update();
    marker->LateUpdate();
    arrow->LateUpdate();
  }
  state.counters["waiting"] = double(city.waiting.size());
}
BENCHMARK(BM_HudAndIndicatorPerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora
