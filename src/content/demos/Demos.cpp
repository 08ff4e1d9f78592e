/*
 * Registers each demo scene with the scene manager under "Demo:" plus its name, and finds the
 * build index of the one asked for.
 */
#include "content/demos/Demos.h"

#include <functional>
#include <map>

#include "content/demos/AudioDemo.h"
#include "content/demos/DriveDemo.h"
#include "content/demos/RenderDemo.h"
#include "content/demos/UiDemo.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {

// Demo builders, by --demo name. Each lives in its own file beside this one.
using DemoBuilder = SceneManager::Builder;
static std::map<std::string, DemoBuilder> DemoTable() {
  std::map<std::string, DemoBuilder> demos;
  demos["render"] = BuildRenderDemo;
  demos["audio"] = BuildAudioDemo;
  demos["ui"] = BuildUiDemo;
  demos["drive"] = BuildDriveDemo;
  return demos;
}

int RegisterDemos(const std::string& name) {
  int index = 100;
  int found = -1;
  // The map iterates in name order, so audio gets 100, drive 101, render 102 and ui 103. A new
  // demo can shift those after it, so rely on the returned index.
  for (auto& [demoName, builder] : DemoTable()) {
    SceneManager::Register(index, "Demo:" + demoName, builder);
    if (demoName == name) found = index;
    ++index;
  }
  return found;
}

}  // namespace velmora::content
