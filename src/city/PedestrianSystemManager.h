#pragma once
// One population of city agents (the pedestrians, or the traffic): a fixed pool of pre-built
// agents under one parent, free members first; the closed waypoint chain they follow; and the
// countdown that takes the next free member into the city every timeDelay seconds.
//
// The chain's authoring operations (AddWaypoint, RemoveLastWaypoint,
// AddReverseLineOfWaypoints, GetWaypoints) are what the city builder and the waypoint tool use;
// play never calls them.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/scene/Resources.h"

namespace velmora {

class Pedestrian;
class PedestrianSpawnerNew;

class PedestrianSystemManager : public Behaviour {
 public:
  enum class SpawnType { SPAWNER = 0, AUTO = 1 };

  SpawnType spawnType = SpawnType::SPAWNER;
  Ref<PedestrianSpawnerNew> spawner;
  bool spawnAllAvailableInStart = true;
  /// Seconds from start to the fill. 0: the fill runs in the first frame, after the player and
  /// the camera are placed and before anything is drawn, so the streets are full when first seen.
  float startSpawnDelay = 2.f;
  float timeDelay = 3.f;
  /// A release holds the next attempt back a full timeDelay. Off, the attempts keep their
  /// cadence while agents keep leaving (a player driving fast releases one every few frames).
  bool releaseRearmsSpawn = true;
  /// Authoring: what AddWaypoint and AddReverseLineOfWaypoints build (a Waypoint on its root).
  TemplateRef waypoint;
  /// Templates of the instantiating placement (authored events only).
  std::vector<TemplateRef> pedestrians;
  Ref<SceneObject> pooledPediParent;
  int maxSpawnLimit = 3;
  int curPedestiansSpawned = 0;
  std::vector<Ref<SceneObject>> waypointObjects;
  int reverseLineWaypointsVal = 0;
  Vec3 reverseWaypointsOffset{0.f};

  /// start: the pool is counted once; the surroundings fill 2 s later.
  void Start() override;
  /// every frame: the fill when due; one spawn attempt per timeDelay while the pool has a free
  /// member (placing up to the spawner's placementsPerAttempt).
  void Update() override;
  /// after every frame: the obstacle and distance tests of every agent out in the city.
  void LateUpdate() override;
  /// While it runs, its pass does its agents' late work: their own late hooks rest.
  void OnEnable() override;
  void OnDisable() override;

  void ResetTime() { time = timeDelay; }
  TemplateRef Get_Pedestrian() const;
  /// The first child of the pool when it is free, else nullptr (pool exhausted).
  SceneObject* Get_PooledPedestrian() const;
  bool CanSpawnPedi() const { return curPedestiansSpawned < maxSpawnLimit; }

  // Authoring.
  void GetWaypoints();
  /// The waypoint made, or nullptr when the chain is empty or there is no waypoint template.
  SceneObject* AddWaypoint();
  void RemoveLastWaypoint();
  void AddReverseLineOfWaypoints();

  /// After a cut (the player set down elsewhere at once and the camera snapped after): the
  /// members left far behind go back to the pool and the new surroundings fill as at the
  /// start, in view too, since this view has not been drawn yet. Call before the next frame
  /// is drawn. Returns how many were placed.
  int FillAfterCut();

  int totalPooled() const { return totalPooledPedi; }
  float countdown() const { return time; }
  /// Called by an agent's release.
  void OnAgentReleased();
  /// The agents of this manager out in the city (placed, active), in no particular order.
  size_t rosterSize() const { return roster_.size(); }
  void Enlist(Pedestrian& agent);
  void Unlist(Pedestrian& agent);

 private:
  void StartSpawn();
  void InstantiateAutoPedestrian();
  SceneObject* AppendWaypoint(const Vec3& position, const Quat& rotation);

  float time = 0.f;
  int totalPooledPedi = 0;
  bool fillDue_ = false;
  bool fillInViewToo_ = false;
  // Active agents, kept by their own enable and disable hooks: the sensing pass walks this
  // instead of looking the behaviour up on every pool member every frame.
  std::vector<Ref<Pedestrian>> roster_;
  std::vector<Ref<Pedestrian>> sensing_;  // the pass's copy: releases edit the roster
  std::vector<Ref<Pedestrian>> leaving_;  // released by a camera cut
};

}  // namespace velmora
