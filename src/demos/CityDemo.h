#pragma once
// --demo city: the taxi anywhere in the city. W/S drive and brake, A/D steer, Space handbrake,
// R back on the wheels, N the next free-roam start, C a bird's-eye view, 1-4 Day/Night/Autumn/Snow, M the minimap, a click on the minimap
// sets a destination and draws the route there, Backspace back to the start.
#include <memory>
#include <vector>

#include "core/GameTypes.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/kits/navigation/RouteTracker.h"
#include "platform/object/Behaviour.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
class CarController;
class AudioSource;
class Text;
class Light;
class Minimap;
}  // namespace velmora

namespace velmora::content {
class CityLook;
}

namespace velmora::demos {


void BuildCityDemo(SceneBuild& build);

class CityDemo : public Behaviour {
 public:
  Ref<CarController> car;
  Ref<AudioSource> engine;
  Ref<Text> speedLabel, lookLabel, routeLabel;
  Ref<Minimap> minimap;
  /// Stands at the destination: a beacon in the street and a marker on the map.
  Ref<SceneObject> beacon;
  /// The start (a spawn point of the layout) and its heading.
  Vec3 spawn{0.f};
  float spawnHeading = 0.f;

  void SetVariant(CitySceneType type);
  /// Sets a destination and finds the route to it from the car; false when none.
  bool SetDestination(const Vec3& world);
  const nav::Route& route() const { return route_; }

  void Start() override;
  void Update() override;

 private:
  friend void BuildCityDemo(SceneBuild& build);
  void Respawn();
  void Place(const Vec3& at, float heading);
  std::shared_ptr<nav::RoadGraph> graph_;
  nav::Route route_;
  nav::RouteTracker tracker_;
  Vec3 destination_{0.f};
  bool hasDestination_ = false;
  bool overview_ = false;
  int spawnIndex_ = 0;
};

}  // namespace velmora::demos
