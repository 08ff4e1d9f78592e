// Save and load of the authored default profile through the real storage, as the game does it
// on the main thread (the flush to storage runs on the storage's worker).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "content/Content.h"
#include "core/DB.h"
#include "core/ProfileSerializer.h"
#include "core/Toolbox.h"
#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"

namespace velmora {
namespace {

struct Game {
  std::string dir;
  std::unique_ptr<Runtime> runtime;
  Game() {
    dir = (std::filesystem::temp_directory_path() /
           ("velmora-bench-" + std::to_string(std::random_device{}())))
              .string();
    std::filesystem::create_directories(dir);
    Log::SetStderr(false);
    Application::Init({dir, true});
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    RuntimeOptions o;
    o.headless = true;
    runtime = std::make_unique<Runtime>(o);
    content::RegisterAll();
    runtime->Boot(0);
  }
  ~Game() {
    runtime.reset();
    Log::SetFile("");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void Save_Binary_Prefs(benchmark::State& state) {
  Game game;
  DB* db = Toolbox::DB();
  for (auto _ : state) {
    db->prefs.cash += 1;
    db->Save_Binary_Prefs();
  }
  db->WaitForFlush();
  state.counters["bytes"] = double(profile::Serialize(db->prefs).size());
}
BENCHMARK(Save_Binary_Prefs)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void Load_Binary_Prefs(benchmark::State& state) {
  Game game;
  DB* db = Toolbox::DB();
  db->WaitForFlush();
  const Prefs authored = db->prefs;
  for (auto _ : state) {
    db->prefs = authored;  // the load compares against the authored default, as at start-up
    db->Load_Binary_Prefs();
    benchmark::DoNotOptimize(db->prefs.cash);
  }
}
BENCHMARK(Load_Binary_Prefs)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora
