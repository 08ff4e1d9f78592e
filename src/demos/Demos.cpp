#include "demos/Demos.h"

#include "core/SceneTable.h"
#include "demos/AudioDemo.h"
#include "demos/CityDemo.h"
#include "demos/DriveDemo.h"
#include "demos/ModelsDemo.h"
#include "demos/RenderDemo.h"
#include "demos/UiDemo.h"
#include "platform/app/Screenshots.h"
#include "platform/input/Input.h"
#include "platform/object/Behaviour.h"

namespace velmora::demos {

// Build indexes from here on belong to the demos, clear of the game's scenes.

namespace {
// The demos run without the game's profile storage, which carries the F1 key in the game;
// this gives them the same numbered screenshots.
class DemoScreenshotKey : public Behaviour {
 public:
  void Update() override {
    if (Input::GetKeyDown(Key::F1)) screenshots::CaptureNext(counter_);
  }

 private:
  int counter_ = 0;
};
}  // namespace

const std::vector<DemoInfo>& AllDemos() {
  static const std::vector<DemoInfo> demos = {
      {"render", "a lit low-poly street under four looks", BuildRenderDemo},
      {"ui", "every widget on one screen", BuildUiDemo},
      {"audio", "every sound of the game, one per key", BuildAudioDemo},
      {"drive", "the taxis on the street with physics, the camera rig, walking and sounds; T next taxi", BuildDriveDemo},
      {"city", "the taxi anywhere in the city; 1-4 looks, M map, click it for a route", BuildCityDemo},
      {"models", "every taxi, character, pedestrian and traffic model; arrows step, O line-up", BuildModelsDemo},
  };
  return demos;
}

int RegisterDemos(const std::string& name) {
  int index = scenes::kFirstDemoIndex;
  int found = -1;
  for (const DemoInfo& demo : AllDemos()) {
    SceneManager::Builder build = [builder = demo.build](SceneBuild& scene) {
      builder(scene);
      scene.scene().CreateObject("ScreenshotKey")->AddBehaviour<DemoScreenshotKey>();
    };
    SceneManager::Register(index, std::string("Demo:") + demo.name, std::move(build));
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
