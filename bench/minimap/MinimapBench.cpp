// The city minimap drawn every frame: its areas and roads clipped to the round map, a route
// across the city and a pickup marker per kerb point (what the city HUD asks of the kit).
#include <benchmark/benchmark.h>

#include "content/city/CityLayout.h"
#include "content/city/CityMap.h"
#include "platform/kits/minimap/MapMarker.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/render/Screen.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
namespace {

void BM_CityMinimapFrame(benchmark::State& state) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = city::LoadCityLayout();
  if (!layout) return state.SkipWithError("no city layout");
  RuntimeOptions o;
  o.headless = true;
  Runtime runtime(o);
  runtime.world().CreateScene("Bench", 0);
  Screen::SetSize(1920, 1080);
  Canvas* canvas = ui::CreateCanvas("Hud");
  Minimap* map = CreateMinimap(canvas->sceneObject());
  city::DrawCityOnMinimap(*map, *layout);
  SceneObject* car = runtime.world().CreateObject("Car");
  car->SetPosition(Vec3(-60.f, 0.f, 40.f));
  car->SetRotation(math::Euler(0.f, 30.f, 0.f));
  map->SetTarget(car);
  map->SetRoute(city::BuildRoadGraph(*layout).FindRoute(Vec3(-470, 0, -470), Vec3(420, 0, 470)).points);
  for (const auto& p : layout->pickups) {
    SceneObject* m = runtime.world().CreateObject("Pickup");
    m->SetPosition(p.position);
    m->AddBehaviour<MapMarker>();
  }
  runtime.Frame(1.f / 60.f);
  UiDrawList list;
  for (auto _ : state) {
    list.Clear();
    canvas->Build(list, 1920, 1080);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["vertices"] = double(list.vertices.size());
  state.counters["drawCalls"] = double(list.commands.size());
}
BENCHMARK(BM_CityMinimapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
