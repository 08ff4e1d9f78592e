// Per-frame costs of the runtime core: hook dispatch and routine resumption.
#include <benchmark/benchmark.h>

#include "platform/object/World.h"
#include "platform/runtime/Runtime.h"

namespace velmora {
namespace {

struct Ticker : Behaviour {
  int ticks = 0;
  void Update() override { ++ticks; }
};

// One frame's every-frame phase over N active behaviours; time per behaviour.
void BM_UpdateDispatch(benchmark::State& state) {
  RuntimeOptions o;
  o.headless = true;
  Runtime rt(o);
  const int n = int(state.range(0));
  for (int i = 0; i < n; ++i) CreateObject("t")->AddBehaviour<Ticker>();
  rt.Frame(0.016f);
  for (auto _ : state) rt.world().RunUpdate();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_behaviour"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

struct Sleeper : Behaviour {
  int wakes = 0;
  Routine Loop() {
    for (;;) {
      co_await NextFrame();
      ++wakes;
    }
  }
};

// Resuming N routines that each wait one frame; time per resume.
void BM_RoutineResume(benchmark::State& state) {
  RuntimeOptions o;
  o.headless = true;
  Runtime rt(o);
  const int n = int(state.range(0));
  std::vector<Sleeper*> s;
  for (int i = 0; i < n; ++i) {
    auto* b = CreateObject("s")->AddBehaviour<Sleeper>();
    s.push_back(b);
  }
  rt.Frame(0.016f);
  for (auto* b : s) b->StartRoutine(b->Loop());
  TimeState& t = rt.world().time;
  for (auto _ : state) {
    ++t.frameCount;  // a new frame, so every NextFrame wait is over
    rt.world().RunRoutines();
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_resume"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000);

// Scaled waits that have not ended yet: the cost of checking without resuming.
void BM_RoutineWaitingCheck(benchmark::State& state) {
  RuntimeOptions o;
  o.headless = true;
  Runtime rt(o);
  const int n = int(state.range(0));
  struct Long : Behaviour {
    Routine Nap() { co_await Wait(1e9f); }
  };
  for (int i = 0; i < n; ++i) {
    auto* b = CreateObject("l")->AddBehaviour<Long>();
    b->StartRoutine(b->Nap());
  }
  TimeState& t = rt.world().time;
  for (auto _ : state) {
    ++t.frameCount;
    rt.world().RunRoutines();
  }
  state.counters["ns_per_routine"] =
      benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineWaitingCheck)->Arg(10000);

}  // namespace
}  // namespace velmora
