// velmora: parses flags, builds the runtime, registers the game, runs the loop.
#include <cstdio>

#include "content/Content.h"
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
    std::fprintf(stderr, "velmora: %s\n\n%s", error.c_str(), HelpText().c_str());
    return 2;
  }
  if (options->help) {
    std::printf("%s", HelpText().c_str());
    return 0;
  }
  Application::Init({options->dataDir, options->headless});
  const std::string resources = options->resourceDir.empty() ? VELMORA_RESOURCE_DIR : options->resourceDir;
  Resources::SetRoot(resources);
  Settings::Load(resources, Application::persistentDataPath());

  Runtime runtime(*options);
  content::RegisterAll();
  runtime.Boot(0);
  const int code = runtime.Run();
  Log::SetFile("");
  return code;
}
