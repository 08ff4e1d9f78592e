#pragma once
// Where a scene's waypoints stand: a grid of cells per layer that the spawners search. A city
// has some ten thousand waypoints; as physics trigger spheres they filled the broadphase every
// ray walks, cost megabytes and made the scene switch stutter. Waypoints carry no collider:
// each one is listed here while enabled, and the searches answer what an overlap sphere on the
// waypoint layers answered, in the same order (creation order).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/object/Layers.h"
#include "platform/object/Math.h"
#include "platform/object/Scene.h"

namespace velmora {

class Waypoint;

class WaypointIndex : public SceneExtension {
 public:
  explicit WaypointIndex(Scene&) {}
  ~WaypointIndex() override;
  WaypointIndex(const WaypointIndex&) = delete;
  WaypointIndex& operator=(const WaypointIndex&) = delete;

  /// The index of the scene the object is in, or nullptr when it has none yet.
  static WaypointIndex* Of(const Scene* scene);

  /// Edge of a grid cell, units: about a city block's side.
  static constexpr float kCellSize = 16.f;
  /// Searches allow for float noise at the touching edge, as the physics queries do.
  static constexpr float kTouch = 1e-4f;

  void Add(Waypoint& w);
  void Remove(Waypoint& w);
  size_t size() const { return count_; }

  /// Enabled waypoints on the layers of mask whose volume (Waypoint::radius around its
  /// position) reaches into or touches the sphere, oldest first, from the scenes the physics
  /// queries look at (the active scene's and the persistent objects', none still loading).
  /// Fills out (cleared first).
  static void OverlapSphere(const Vec3& centre, float radius, LayerMask mask,
                            std::vector<Waypoint*>& out);
  /// The same within this scene alone; appends to out, unsorted.
  void Collect(const Vec3& centre, float radius, LayerMask mask, std::vector<Waypoint*>& out);

 private:
  struct Key {
    int layer = 0;
    int x = 0, z = 0;
  };
  static uint64_t Pack(const Key& k);
  Key KeyOf(const Waypoint& w) const;
  /// Lists the waypoints added since the last search: they are placed in their cells only when
  /// first searched, after their builder has set their position, layer and radius.
  void Settle();
  void Place(Waypoint& w);
  void Unplace(Waypoint& w);

  // Each cell's first waypoint; the rest follow through Waypoint::nextInCell_.
  std::unordered_map<uint64_t, Waypoint*> cells_;
  std::vector<Waypoint*> unsettled_;
  std::vector<Waypoint*> moved_;
  uint32_t layersUsed_ = 0;
  float widest_ = 0.f;  // the largest radius placed: how far a cell's waypoints reach out of it
  size_t count_ = 0;
};

}  // namespace velmora
