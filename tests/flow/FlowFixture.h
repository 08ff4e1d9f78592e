#pragma once
// A headless game driven through its flow: scenes by build index, the driven player object,
// clicks on screens, and the analytics queue the run wrote.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/scenes/CityPlaces.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/World.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"
#include "support/GameFixture.h"

namespace velmora::test {

class FlowFixture : public GameFixture {
 protected:
  int ActiveIndex() {
    Scene* s = runtime->scenes().GetActiveScene();
    return s ? s->buildIndex() : -1;
  }
  bool RunUntilScene(int index, float seconds = 10.f) {
    return RunUntil([&] { return ActiveIndex() == index; }, seconds);
  }
  GameManager& gm() { return *Toolbox::GameManager(); }
  PlayerHandler* Player() {
    GameplayScript* game = Toolbox::GameplayScript();
    return game ? game->selectedPlayerHandler.Get() : nullptr;
  }
  /// Clicks the named object of a screen (a path below a root object).
  void ClickOn(const char* root, const char* path) {
    SceneObject* r = world().Find(root);
    ASSERT_NE(r, nullptr) << root;
    SceneObject* target = r->Find(path);
    ASSERT_NE(target, nullptr) << path;
    ASSERT_TRUE(input->Click(*target)) << path;
    Frames(3);
  }
  /// A returning player: consent given in an earlier run.
  void StartAsReturningPlayer(Prefs p = DefaultProfile()) {
    p.firstRun = false;
    prefs() = p;  // the quit hooks of this run save it
    Restart();
  }
  /// A returning player who presses PLAY on the menu and arrives in the Day city.
  void PlayIntoTheDayCity() {
    StartAsReturningPlayer();
    ASSERT_TRUE(RunUntilScene(scenes::kMenu.index));
    ClickOn("Menu", "Play");
    ASSERT_TRUE(RunUntilScene(scenes::kDay.index));
  }
  /// Moves the driven car to a pose and lets it settle there.
  void PlaceCar(const Vec3& at, float heading) {
    PlayerHandler* player = Player();
    ASSERT_NE(player, nullptr);
    player->sceneObject()->SetPositionAndRotation(at, math::Euler(0.f, heading, 0.f));
    if (CarController* car = player->car()) car->DirectResetCar();
    Frames(30);
  }
  static float HeadingOf(const SceneObject* o) {
    const Vec3 f = o->forward();
    return std::atan2(f.x, f.z) * 180.f / math::kPi;
  }

  /// A pose on the road: `ahead` metres along the lane from free-roam start i.
  struct RoadPose {
    Vec3 position;
    float heading;
  };
  static RoadPose OnRoad(int start, float ahead) {
    auto layout = content::SharedCityLayout();
    const city::SpawnPoint& s = layout->spawns[size_t(start) % layout->spawns.size()];
    return {content::AlongRoad(*layout, s, ahead) + Vec3(0.f, 0.05f, 0.f), s.heading};
  }
  void PlaceCar(const RoadPose& pose) { PlaceCar(pose.position, pose.heading); }

  /// Every event of the analytics queue file as "kind status name" ("progression start Ride_0").
  std::vector<std::string> AnalyticsEvents() const {
    std::vector<std::string> out;
    std::ifstream in(dataDir->path() + "/analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      const auto j = nlohmann::json::parse(line, nullptr, false);
      if (j.is_discarded()) continue;
      std::string e = j.value("kind", "");
      if (j.contains("status")) e += " " + j.value("status", "");
      out.push_back(e + " " + j.value("name", ""));
    }
    return out;
  }
};

}  // namespace velmora::test
