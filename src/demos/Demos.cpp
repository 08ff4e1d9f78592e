#include "demos/Demos.h"

#include "demos/AudioDemo.h"
#include "demos/DriveDemo.h"
#include "demos/RenderDemo.h"
#include "demos/UiDemo.h"

namespace velmora::demos {

// Build indexes from here on belong to the demos, clear of the game's scenes.
static constexpr int kFirstDemoIndex = 100;

const std::vector<DemoInfo>& AllDemos() {
  static const std::vector<DemoInfo> demos = {
      {"render", "a lit low-poly street under four looks", BuildRenderDemo},
      {"ui", "every widget on one screen", BuildUiDemo},
      {"audio", "every sound of the game, one per key", BuildAudioDemo},
      {"drive", "the taxi on the street with physics, camera and sounds", BuildDriveDemo},
  };
  return demos;
}

int RegisterDemos(const std::string& name) {
  int index = kFirstDemoIndex;
  int found = -1;
  for (const DemoInfo& demo : AllDemos()) {
    SceneManager::Register(index, std::string("Demo:") + demo.name, demo.build);
    if (name == demo.name) found = index;
    ++index;
  }
  return found;
}

std::string DemoHelp() {
  std::string text = "Look tests (--demo NAME):\n";
  for (const DemoInfo& demo : AllDemos()) {
    std::string line = std::string("  ") + demo.name;
    line.resize(26, ' ');
    text += line + demo.summary + "\n";
  }
  return text;
}

}  // namespace velmora::demos
