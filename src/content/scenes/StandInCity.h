#pragma once
// The city scenes' ground until the real city builder arrives: a grid of streets with blocks of
// buildings, lit and coloured by the scene's variant. Adds its work as several build steps.
#include <vector>

#include "core/GameTypes.h"
#include "platform/object/Math.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {

struct StandInSpawn {
  Vec3 position;
  float heading = 0.f;  // degrees about Y
};

/// Street centre lines run along x and z at these coordinates.
inline constexpr float kStandInStreets[] = {-120.f, -60.f, 0.f, 60.f, 120.f};
inline constexpr float kStandInRoadWidth = 12.f;

/// Queues the ground's build steps.
void BuildStandInCity(SceneBuild& build, CitySceneType type);
/// Free-roam spawn points: on the right-hand lane of the streets, facing along them.
std::vector<StandInSpawn> StandInSpawnPoints();

}  // namespace velmora::content
