/*
 * Searches the waypoint index around a centre, filters the hits by visibility and distance, and
 * asks the chosen waypoints to place agents. The single attempt picks at random, the batch ranks
 * by direction of travel, and the fill ranks by nearness to a point before the camera. They share
 * the scratch lists, so each call overwrites the results of the one before.
 */
#include "city/PedestrianSpawnerNew.h"

#include <algorithm>
#include <cmath>

#include "city/Waypoint.h"
#include "city/WaypointIndex.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

namespace velmora {

void PedestrianSpawnerNew::WaypointsInRange() { WaypointsAround(sceneObject()->position()); }

void PedestrianSpawnerNew::WaypointsAround(const Vec3& centre) {
  WaypointIndex::OverlapSphere(centre, range, mask, found_);
}

// Distance counts from the spawner, not from the search centre. With the default 40, a seen
// waypoint 55 away, found because the search was moved ahead, qualifies; one at 30 does not.
bool PedestrianSpawnerNew::Qualifies(const Waypoint& w) const {
  if (!w.IsSeen()) return true;
  return math::Distance(w.sceneObject()->position(), sceneObject()->position()) >
         inCameraFarSpawnRange;
}

SceneObject* PedestrianSpawnerNew::SpawnPedestrian() {
  WaypointsInRange();
  candidates_.clear();
  for (Waypoint* w : found_)
    if (Qualifies(*w)) candidates_.push_back(w);
  if (candidates_.empty()) return nullptr;
  return candidates_[size_t(Random::Range(0, int(candidates_.size())))]->InitPooled_Pedestrian();
}

// Each call also stores the new sample, so a second call at the same time returns zero. The
// negative start time makes the first call return zero as well.
Vec3 PedestrianSpawnerNew::Velocity() {
  const Vec3 at = sceneObject()->position();
  const float now = Time::time();
  Vec3 v{0.f};
  if (lastTime_ >= 0.f && now > lastTime_) v = (at - lastPos_) / (now - lastTime_);
  lastPos_ = at;
  lastTime_ = now;
  return v;
}

int PedestrianSpawnerNew::SpawnPedestrians(int count) {
  // Sampled before the early return, so an attempt with nothing to place still keeps the measuring
  // interval short.
  const Vec3 velocity = Velocity();
  if (count <= 0) return 0;
  const Vec3 at = sceneObject()->position();
  const float speed = std::hypot(velocity.x, velocity.z);
  const bool moving = speed > aheadFromSpeed;
  const Vec3 heading = moving ? Vec3(velocity.x, 0.f, velocity.z) / speed : Vec3(0.f);
  // With the defaults, 10 units/s moves the centre 10 ahead, while 30 units/s is held to 20, half
  // the range.
  WaypointsAround(at + heading * std::min(speed * leadSeconds, range * 0.5f));
  ranked_.clear();
  for (Waypoint* w : found_)
    if (Qualifies(*w) &&
        (!moving || math::Distance(w->sceneObject()->position(), at) <= keepWithin)) {
      // Random order at rest; on the move, how far ahead the waypoint lies, a little shuffled.
      const float ahead = glm::dot(w->sceneObject()->position() - at, heading);
      // A waypoint 12 ahead scores 12 to 22 and one 5 ahead 5 to 15, so these may swap; one 25
      // ahead still beats both. At rest the heading is zero and the random part alone decides.
      ranked_.emplace_back(ahead + Random::Range(0.f, 10.f), w);
    }
  std::sort(ranked_.begin(), ranked_.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  int placed = 0;
  for (const auto& [score, w] : ranked_) {
    if (placed >= count) break;
    placed += w->InitPooled_Pedestrian() ? 1 : 0;
  }
  return placed;
}

int PedestrianSpawnerNew::SpawnAllPedestrian(PedestrianSystemManager* _manager, bool inViewToo) {
  (void)_manager;  // each waypoint places from its own manager's pool
  WaypointsInRange();
  // Nearest first to a point ahead of the camera, where the player looks: when the pool runs
  // out, the ones left over are far away or behind.
  Vec3 at = sceneObject()->position();
  if (const Camera* cam = Camera::main()) {
    Vec3 f = cam->sceneObject()->forward();
    f.y = 0.f;
    // A camera looking straight up or down has no direction on the ground to normalize; the
    // ranking then stays centred on the spawner.
    if (math::Magnitude(f) > 1e-3f) at += math::Normalized(f) * fillLead;
  }
  ranked_.clear();
  for (Waypoint* w : found_)
    if (inViewToo || !fillSkipsSeen || Qualifies(*w))
      ranked_.emplace_back(math::Distance(w->sceneObject()->position(), at), w);
  std::sort(ranked_.begin(), ranked_.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  int placed = 0;
  for (const auto& [distance, w] : ranked_) placed += w->InitPooled_Pedestrian() ? 1 : 0;
  return placed;
}

}  // namespace velmora
