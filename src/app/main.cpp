// velmora: parses flags, builds the runtime, registers the game, runs the loop.
#include <cstdio>

#include "app/Platform.h"
#include "app/Startup.h"
#include "content/Content.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "demos/Demos.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/sdk/analytics/Analytics.h"

#ifndef VELMORA_RESOURCE_DIR
// Used only when the build gives no path; being relative, it is then looked up from the working
// directory.
#define VELMORA_RESOURCE_DIR "resources"
#endif

// Exit codes: 0 after help, 2 for bad flags or an unknown demo, 3 when there is no display or no
// window, otherwise whatever Runtime::Run returns.
int main(int argc, char** argv) {
  using namespace velmora;
  std::string error;
  auto options = ParseFlags(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "velmora: %s\n\n%s\n%s", error.c_str(), HelpText().c_str(),
                 demos::DemoHelp().c_str());
    return 2;
  }
  if (options->help) {
    std::printf("%s\n%s", HelpText().c_str(), demos::DemoHelp().c_str());
    return 0;
  }
  // A mistyped demo name is reported before anything opens.
  int demoIndex = -1;
  if (!options->demo.empty()) {
    bool known = false;
    for (const auto& demo : demos::AllDemos()) known = known || options->demo == demo.name;
    if (!known) {
      std::fprintf(stderr, "velmora: no demo named '%s'\n\n%s", options->demo.c_str(), demos::DemoHelp().c_str());
      return 2;
    }
  }
  const app::PlatformStart platform = app::StartPlatform(*options);
  if (!platform.ok) {
    std::fprintf(stderr, "%s", app::NoDisplayMessage(platform.problem).c_str());
    return 3;
  }
  // Comes before Settings::Load, which is given Application's persistent data path.
  Application::Init({options->dataDir, options->headless});
  Log::Info(app::HeaderLine(platform, options->headless));
  const std::string resources = options->resourceDir.empty() ? VELMORA_RESOURCE_DIR : options->resourceDir;
  Resources::SetRoot(resources);
  Settings::Load(resources, Application::persistentDataPath());

  // Only a warning: the run goes on without its screenshots.
  if (options->headless && !options->screenshots.empty())
    Log::Warning("velmora: --screenshot-after needs a renderer; nothing is captured with --headless");
  int code = 0;
  {
    // The inner block ends the runtime's life before the shutdown calls below, so its systems are
    // gone by the time StopPlatform releases SDL video and audio.
    Runtime runtime(*options);
    app::InstallPlatformSystems(runtime);
    auto* render = runtime.GetSystem<RenderSystem>();
    // Having no RenderSystem is normal when headless, so only a windowed run fails on it. The
    // failure sets code instead of returning, so the shutdown steps still run.
    if (!options->headless && (!render || !render->ready())) {
      // The display was there but the window or its GL ES 3 context could not be made.
      Log::Error("velmora: cannot open the game's window (see above); try --headless");
      code = 3;
    } else {
      // Content and demos are registered before Boot, which takes the index of the scene to begin
      // with.
      content::RegisterAll();
      if (!options->demo.empty()) demoIndex = demos::RegisterDemos(options->demo);
      // demoIndex is still -1 when no demo was asked for, and the bootstrap scene is booted
      // instead.
      runtime.Boot(demoIndex >= 0 ? demoIndex : scenes::kBootstrap.index);
      // Looked up after Boot and only outside demos. The start scene and level are set before Run
      // begins the loop, and a null manager just leaves them unset.
      if (GameManager* gm = demoIndex < 0 ? Toolbox::GameManager() : nullptr) {
        gm->startScene = options->startScene;
        gm->startLevel = options->startLevel;
      }
      code = runtime.Run();
    }
  }
  // The upload worker ends here, while everything it reports to still exists.
  Analytics::Shutdown();
  MobileAds::Shutdown();
  app::StopPlatform(platform);
  Log::SetFile("");
  return code;
}
