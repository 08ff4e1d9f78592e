#pragma once
// Watches a traffic pool for cars that stop making way: the longest any car stood blocked and the
// longest any car went without reaching its next waypoint. The city-life scene test and the soak
// both judge "no car stuck" by these two figures.
#include <algorithm>
#include <map>
#include <utility>

#include "city/Pedestrian.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "platform/object/SceneObject.h"

namespace velmora {

class TrafficWatch {
 public:
  /// Call once a frame with that frame's scaled time.
  void Sample(const PedestrianSystemManager& cars, float dt) {
    for (auto& c : cars.pooledPediParent->children()) {
      auto* agent = c->GetBehaviour<Pedestrian>();
      if (!c->activeSelf()) {
        progress_.erase(agent);
        continue;
      }
      worstBlocked_ = std::max(worstBlocked_, agent->blockedTime());
      auto& [target, since] = progress_[agent];
      if (target != agent->target.Get()) {
        target = agent->target.Get();
        since = 0.f;
      } else {
        since += dt;
      }
      worstNoProgress_ = std::max(worstNoProgress_, since);
    }
  }
  float worstBlocked() const { return worstBlocked_; }
  float worstNoProgress() const { return worstNoProgress_; }

 private:
  std::map<const Pedestrian*, std::pair<const Waypoint*, float>> progress_;
  float worstBlocked_ = 0.f, worstNoProgress_ = 0.f;
};

}  // namespace velmora
