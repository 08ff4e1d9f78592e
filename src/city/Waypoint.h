#pragma once
// A node of a closed waypoint chain, and the only place an agent enters the city: it places a
// free member of its manager's pool on itself, facing the next node, when nothing stands near.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class PedestrianSystemManager;
class WaypointIndex;

/// What a traffic node asks of a car heading for it besides the signal. Few nodes ask
/// anything, so a node holds its rules apart, made when first set.
struct WaypointRules {
  /// Give way (stop short of the node as for a red signal) while another car is within
  /// giveWayRadius of the stretch giveWayFrom -> giveWayTo, such as the oncoming lanes a left
  /// turn crosses (TrafficSignals::GivesWay). 0: no one.
  float giveWayRadius = 0.f;
  Vec3 giveWayFrom{0.f}, giveWayTo{0.f};
  /// Change lanes, into the lane through laneJoinAt that runs along laneJoinDirection; from
  /// laneJoinWithin metres before the node hold while a car in that lane is beside it or just
  /// ahead (TrafficSignals::JoinWaits). 0: no change.
  float laneJoinWithin = 0.f;
  Vec3 laneJoinAt{0.f}, laneJoinDirection{0.f};
};

class Waypoint : public Behaviour {
 public:
  Waypoint();
  ~Waypoint() override;

  Ref<PedestrianSystemManager> manager;
  Ref<Waypoint> nextWaypoint;

  /// Radius of the node's volume: an agent heading here takes the next target on entering it,
  /// and the spawners' searches (WaypointIndex) find it while it reaches into their sphere.
  float radius = 1.5f;
  /// Size of the box an agent standing here fills; a node is seen while that box is in view.
  float agentSize = 2.f;
  /// Nothing within this many units may stand here when an agent is placed.
  float clearRadius = 7.f;
  /// A junction entry: -1 none, else the signal group (TrafficSignals) its approach belongs to.
  int signalGroup = -1;
  /// What hides a waypoint from a camera (the city's buildings); nothing: the frustum decides.
  LayerMask occluders = LayerMask::Nothing();
  /// The junction's offset into the signal cycle, seconds.
  float signalOffset = 0.f;
  /// The node's lane rules, if any (all off for most nodes).
  const WaypointRules& rules() const { return rules_ ? *rules_ : kNoRules; }
  /// The node's lane rules to set, made on first use.
  WaypointRules& EditRules();
  /// A car heading here drives a lane another chain changes into: it lets a car changing in
  /// ahead of it go first (TrafficSignals::LetsIn).
  bool letsIn = false;

  /// Places one free pool member of `manager` here, or nothing when occupied or exhausted.
  /// The agent placed, or nullptr.
  SceneObject* InitPooled_Pedestrian();
  /// Places a new instance of a random template of `manager` (authored events only).
  SceneObject* Instatiate_Pedestrian();
  SceneObject* GetNextWaypoint() const;
  /// Inside the view of an enabled camera: the agent-sized box is in its frustum and not
  /// hidden behind the occluders.
  bool IsSeen() const;
  /// A player, pedestrian or traffic collider reaches within clearRadius.
  bool CheckIfOtherPediExist() const;

  /// Creation order across the run: the order searches return waypoints in.
  uint64_t serial() const { return serial_; }

  /// While enabled the node is listed in its scene's WaypointIndex.
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class WaypointIndex;
  // Where the index keeps it: a cell (placed) or the list still to be placed, and its slot there.
  bool placed_ = false;
  uint32_t slot_ = 0;
  int placedLayer_ = 0;  // the layer and transform stamp it was placed with
  uint64_t placedStamp_ = 0;
  uint64_t cellKey_ = 0;
  uint64_t serial_;
  WaypointIndex* index_ = nullptr;
  Waypoint* nextInCell_ = nullptr;
  std::unique_ptr<WaypointRules> rules_;
  static const WaypointRules kNoRules;
};

}  // namespace velmora
