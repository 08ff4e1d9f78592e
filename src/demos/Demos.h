#pragma once
// Look tests started with --demo NAME, kept apart from the game's content: each demo is a scene
// builder in its own file in this folder, listed once in the table in Demos.cpp.
//
// Adding a demo: write FooDemo.h/.cpp here with `void BuildFooDemo(SceneBuild&)`, add the .cpp
// to velmora_demos in CMakeLists.txt, add one row to the table in Demos.cpp, and one line to the
// README's list of look tests.
#include <string>
#include <vector>

#include "platform/scene/SceneManager.h"

namespace velmora::demos {

struct DemoInfo {
  const char* name;
  /// One line for --help.
  const char* summary;
  SceneManager::Builder build;
};

/// Every demo, in the order --help lists them.
const std::vector<DemoInfo>& AllDemos();

/// Registers every demo scene; returns the build index of the named demo, or -1.
int RegisterDemos(const std::string& name);

/// The "--demo NAME" lines of --help, one per demo.
std::string DemoHelp();

}  // namespace velmora::demos
