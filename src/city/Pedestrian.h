#pragma once
// A city agent, walker or car: placed on a waypoint by a spawner, it moves straight ahead at a
// fixed speed, turns smoothly toward its target waypoint, takes the next target on reaching
// the target's volume, stands while its obstacle rays hit something (or its junction shows
// red), and returns itself to its pool once it is far from the player.
#include <cstdint>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class Animator;
class PedestrianSystemManager;
class Waypoint;

class Pedestrian : public Behaviour {
 public:
  enum class MovementType { IDLE = 0, SLOW = 1, FAST = 2 };

  MovementType movementType = MovementType::IDLE;
  Ref<Waypoint> target;
  Ref<PedestrianSystemManager> manager;
  float slowSpeed = 0.2f;
  float fastSpeed = 0.2f;
  float rotationSpeed = 1.f;
  std::vector<Ref<SceneObject>> raycastPoints;
  LayerMask raycastMask = LayerMask::Nothing();
  /// Length of the obstacle rays.
  float raycastLength = 10.f;
  /// A car heading for a junction entry on red stops this far before it.
  float signalStopDistance = 8.f;

  /// start: the default movement is the authored one.
  void Start() override;
  /// Out in the city: on its manager's roster, which senses the whole pool in one pass.
  void OnEnable() override;
  void OnDisable() override;
  /// every frame: movement and the hand-over to the next waypoint.
  void Update() override;
  /// after every frame: the obstacle test, then the distance test (unless the manager ran
  /// them already this frame).
  void LateUpdate() override;
  /// The obstacle and distance tests of this frame. The manager runs them for its whole pool
  /// in one pass, before any animator moves a bone, so all the rays of a frame see one settled
  /// street and the physics world syncs once for them instead of once per agent.
  void Sense();
  /// Steps the agent's animator (after every agent has sensed: moving limbs between the rays
  /// would make each ray sync the physics world again).
  void Animate();

  void SetMovement(MovementType type);
  /// Back to the front of the pool, inactive; the manager's count drops by one.
  void DisablePedestrian();

  MovementType defaultMovement() const { return defaultType; }
  /// Seconds the agent has stood because of an obstacle (0 while moving or held by a signal).
  float blockedTime() const { return blockedTime_; }
  /// Held at a red signal now.
  bool heldBySignal() const { return heldBySignal_; }
  float disableDistance() const { return disableDistance_; }
  /// How far from the player the agent goes back to its pool (the game's streets keep 75).
  void SetDisableDistance(float d) { disableDistance_ = d; }
  /// Seconds to the next obstacle test while the way is clear: raycastCheckDelay, longer for
  /// the slow (at most kLongestCheckDelay), never longer than a quarter of the ray takes.
  float ClearCheckDelay() const;
  static constexpr float kLongestCheckDelay = 0.3f;
  /// Frames between two animator steps at this distance from the nearest camera: people
  /// far off move their limbs less often (no camera: every frame).
  static int AnimationInterval(float cameraDistance);
  /// A number in [0, 1) for spreading work that many agents would otherwise do in the same
  /// frames (the agents of one fill are placed together): successive calls spread evenly.
  static float SpreadPhase();

 private:
  friend class PedestrianSystemManager;
  /// Moves on toward target t standing at tp (t nullptr: straight ahead).
  void PedestrianMovement(float dt, const Waypoint* t, const Vec3& tp);
  /// The heading after turning from position p toward the target at tp for dt seconds.
  Quat HandleRotation(const Vec3& p, const Quat& q, const Vec3& tp, float dt) const;
  void FrontDetection(float dt);
  void CheckDistanceHandling(float dt);
  void CheckTarget(const Waypoint* t, const Vec3& tp);
  bool SignalHolds();
  /// On the roster of a running manager, whose pass senses and animates it: its own late
  /// hook has nothing to do and is not called.
  void SensedByManager(bool on) { PauseHooks(kLateUpdate, on); }

  MovementType defaultType = MovementType::IDLE;
  Ref<Animator> anim;
  float disableDistance_ = 75.f;
  float time = 0.f;
  float raycastCheckDelay = 0.1f;
  float time2 = 0.f;
  float checkDistanceFromPlayer = 2.f;
  float blockedTime_ = 0.f;
  bool rayBlocked_ = false;
  bool heldBySignal_ = false;
  bool started_ = false;
  bool firstLook_ = true;  // the first look since it was placed
  int64_t sensedFrame_ = -1;
  // The agent steps its own animator, at a rate that falls with the distance to the camera.
  bool drivesAnim_ = false;
  float animDt_ = 0.f;
  int animCountdown_ = 1;  // frames to the next step
  // Where this agent stands on a manager's roster (-1: on none).
  Ref<PedestrianSystemManager> rosterOf_;
  int rosterIndex_ = -1;
};

}  // namespace velmora
