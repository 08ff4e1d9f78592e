// Route and lane queries on the authored city's road graph.
#include <benchmark/benchmark.h>

#include <random>

#include "content/city/CityLayout.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/scene/Resources.h"

namespace {

using namespace velmora;

// Times route searches and a nearest-lane lookup on one road graph. The graph is built on the
// first call and then shared, so loading stays outside the timed loops. A layout that fails to
// load gives an empty graph, which each benchmark detects by its edge count and skips.
const nav::RoadGraph& CityGraph() {
  static const nav::RoadGraph graph = [] {
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    auto layout = city::LoadCityLayout();
    return layout ? city::BuildRoadGraph(*layout) : nav::RoadGraph{};
  }();
  return graph;
}

// Corner to corner: the longest route the city has.
void BM_RouteAcrossTheCity(benchmark::State& state) {
  const auto& g = CityGraph();
  if (g.EdgeCount() == 0) return state.SkipWithError("no city layout");
  const Vec3 from(-470.f, 0.f, -470.f), to(420.f, 0.f, 470.f);
  for (auto _ : state) benchmark::DoNotOptimize(g.FindRoute(from, to));
}
BENCHMARK(BM_RouteAcrossTheCity);

// Random points anywhere in the city, as ride destinations and minimap clicks give.
void BM_RouteBetweenRandomPoints(benchmark::State& state) {
  const auto& g = CityGraph();
  if (g.EdgeCount() == 0) return state.SkipWithError("no city layout");
  // The fixed seed gives the same pairs on every run of a build, so timings can be compared.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-500.f, 500.f);
  std::vector<std::pair<Vec3, Vec3>> pairs;
  // Drawn before the loop so that random number generation is not timed.
  for (int i = 0; i < 256; ++i) pairs.push_back({Vec3(u(rng), 0, u(rng)), Vec3(u(rng), 0, u(rng))});
  size_t i = 0;
  for (auto _ : state) {
    // Cycles through the pairs: iteration 256 starts again at pair 0.
    const auto& [a, b] = pairs[i++ % pairs.size()];
    benchmark::DoNotOptimize(g.FindRoute(a, b));
  }
}
BENCHMARK(BM_RouteBetweenRandomPoints);

void BM_NearestLane(benchmark::State& state) {
  const auto& g = CityGraph();
  if (g.EdgeCount() == 0) return state.SkipWithError("no city layout");
  // One fixed point and heading, so the result is the cost of this lookup and not an average over
  // the city.
  const Vec3 p(123.f, 0.f, -77.f), fwd(0.f, 0.f, 1.f);
  for (auto _ : state) benchmark::DoNotOptimize(g.NearestLane(p, &fwd));
}
BENCHMARK(BM_NearestLane);

}  // namespace
