#pragma once
// The whole game headless for a benchmark: its own data folder in the temp folder, the
// authored resources and settings, every content builder registered, booted into scene 0 as
// a returning player in free roam. EnterCity drives it through the game manager into a city
// scene until the player has the car and the loading screen is gone.
#include <filesystem>
#include <memory>
#include <string>

#include "content/Content.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/input/InputSystem.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"

namespace velmora::bench {

class HeadlessGame {
 public:
  static constexpr float kDt = 1.f / 60.f;

  explicit HeadlessGame(const std::string& dataFolder)
      : dir_((std::filesystem::temp_directory_path() / dataFolder).string()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Log::SetStderr(false);
    Application::Init({dir_, true});
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    Settings::Load(VELMORA_RESOURCE_DIR, dir_);
    RuntimeOptions o;
    o.headless = true;
    runtime = std::make_unique<Runtime>(o);
    runtime->AddSystem(std::make_unique<InputSystem>());
    content::RegisterAll();
    runtime->Boot(0);
    Toolbox::DB()->prefs.SetFirstRun(false);
    Toolbox::DB()->prefs.SetLastSelectedMode(Mode::CITY_ROAM);
  }
  ~HeadlessGame() {
    runtime->NotifyQuit();
    runtime.reset();
    std::filesystem::remove_all(dir_);
  }
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime->Frame(kDt);
  }
  int ActiveIndex() const { return runtime->scenes().GetActiveScene()->buildIndex(); }
  bool PlayerReady() const {
    GameplayScript* game = Toolbox::GameplayScript();
    return game && game->selectedPlayerHandler && !SceneLoader::Instance()->isLoading();
  }
  void ToMenu() {
    runtime->scenes().LoadSceneImmediate(1);
    Frames(3);
  }
  /// From the menu into city scene `index` behind the loading screen, then two settling
  /// seconds; false when the city never became playable.
  bool EnterCity(int index = 2) {
    ToMenu();
    Toolbox::GameManager()->LoadScene(index, true, 0.f);
    for (int i = 0; i < 600 && !PlayerReady(); ++i) runtime->Frame(kDt);
    if (!PlayerReady()) return false;
    Frames(120);
    return true;
  }

  std::unique_ptr<Runtime> runtime;

 private:
  std::string dir_;
};

}  // namespace velmora::bench
