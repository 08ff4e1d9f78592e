#pragma once
// The spawner that travels with the active camera: it looks around itself for waypoints of one
// kind (its mask) that the camera does not see, or sees only far away, and has one of them
// place an agent. Its position is also where agents measure their distance to the player.
#include <utility>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class PedestrianSystemManager;
class Waypoint;

class PedestrianSpawnerNew : public Behaviour {
 public:
  float range = 40.f;
  /// A seen waypoint qualifies only beyond this distance.
  float inCameraFarSpawnRange = 40.f;
  LayerMask mask = LayerMask::Nothing();
  /// The start-up fill skips waypoints in view too, so nothing appears before the player's eyes.
  bool fillSkipsSeen = true;
  /// Agents one periodic attempt may place. One walks a city up slowly; more keep the streets
  /// full when the player arrives fast or the scene has just opened.
  int placementsPerAttempt = 1;
  /// Moving faster than this (units/s), an attempt tries the waypoints ahead first: those
  /// behind would be released again before they are ever met.
  float aheadFromSpeed = 4.f;
  /// On the move the search looks this many seconds of travel ahead (at most half the range),
  /// never placing farther than keepWithin from the spawner (agents leave at 75).
  float leadSeconds = 1.f;
  float keepWithin = 70.f;
  /// The fill ranks waypoints by their distance to this far ahead of the main camera.
  float fillLead = 20.f;

  /// One placement attempt on one qualifying waypoint, picked at random; the agent or nullptr.
  SceneObject* SpawnPedestrian();
  /// Up to `count` placements on distinct qualifying waypoints, ahead of the spawner's travel
  /// first; waypoints that refuse (occupied) give way to the next. Returns how many were placed.
  int SpawnPedestrians(int count);
  /// The start-up fill: every waypoint in range tries once, nearest first to a point ahead of
  /// the main camera. Waypoints in view
  /// take part only when `inViewToo` (nothing has been drawn yet, so nothing pops up).
  /// Returns how many were placed.
  int SpawnAllPedestrian(PedestrianSystemManager* _manager, bool inViewToo = false);
  /// Whether a waypoint in range may be used now.
  bool Qualifies(const Waypoint& w) const;

 private:
  void WaypointsInRange();
  void WaypointsAround(const Vec3& centre);
  /// The spawner's travel since the last attempt, units/s.
  Vec3 Velocity();
  std::vector<Waypoint*> found_;
  std::vector<Waypoint*> candidates_;
  std::vector<std::pair<float, Waypoint*>> ranked_;
  Vec3 lastPos_{0.f};
  float lastTime_ = -1.f;
};

}  // namespace velmora
