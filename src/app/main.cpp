// velmora: parses flags, builds the runtime, registers the game, runs the loop.
#include <cstdio>

#include "app/Platform.h"
#include "content/Content.h"
#include "demos/Demos.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"

#ifndef VELMORA_RESOURCE_DIR
#define VELMORA_RESOURCE_DIR "resources"
#endif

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
  Application::Init({options->dataDir, options->headless});
  const std::string resources = options->resourceDir.empty() ? VELMORA_RESOURCE_DIR : options->resourceDir;
  Resources::SetRoot(resources);
  Settings::Load(resources, Application::persistentDataPath());

  if (options->headless && !options->screenshots.empty())
    Log::Warning("velmora: --screenshot-after needs a renderer; nothing is captured with --headless");
  Runtime runtime(*options);
  app::InstallPlatformSystems(runtime);
  content::RegisterAll();
  if (!options->demo.empty()) {
    const int index = demos::RegisterDemos(options->demo);
    if (index < 0) {
      Log::Error("velmora: no demo named '", options->demo, "'");
      return 2;
    }
    runtime.Boot(index);
  } else {
    runtime.Boot(0);
  }
  const int code = runtime.Run();
  Log::SetFile("");
  return code;
}
