#include "support/TestRuntime.h"

#include <spawn.h>
#include <sys/wait.h>

#include <random>

#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Random.h"
#include "platform/scene/Resources.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/sdk/analytics/Analytics.h"

namespace velmora::test {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto p = base / ("velmora-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void RuntimeFixture::SetUp() {
  log = std::make_unique<LogCapture>();
  dataDir = std::make_unique<TempDir>();
  Application::Init({dataDir->path(), true});
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  Settings::Load(VELMORA_RESOURCE_DIR, dataDir->path());
  Random::InitState(12345);
  RuntimeOptions o;
  o.headless = true;
  o.seed = 12345;
  o.seedSet = true;
  runtime = MakeRuntime(o);
}

std::unique_ptr<Runtime> RuntimeFixture::MakeRuntime(const RuntimeOptions& o) {
  auto r = std::make_unique<Runtime>(o);
  // One build step a frame: a scene then loads in the same number of frames however busy the
  // machine is, so what runs during the load (traffic, timers) is the same in every run.
  r->scenes().budgetSeconds = 0.0;
  return r;
}

void RuntimeFixture::TearDown() {
  runtime.reset();
  // The analytics SDK writes into this run's data folder: it ends with the run.
  Analytics::Shutdown();
  // Ad loads answer through the main-thread queue of this run: they end with it too.
  MobileAds::Shutdown();
  Log::SetFile("");
  Application::ClearQuitRequest();
  dataDir.reset();
  log.reset();
}

void RuntimeFixture::Frames(int n, float dt) {
  for (int i = 0; i < n; ++i) runtime->Frame(dt > 0.f ? dt : frameTime);
}

}  // namespace velmora::test
