#pragma once
// Scene queries and global physics settings. Queries look at the physics worlds of the active
// scene and of the persistent objects.
#include <limits>
#include <vector>

#include "platform/object/Layers.h"
#include "platform/object/Math.h"

namespace velmora {

class Collider;
class RigidBody;
class SceneObject;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  SceneObject* sceneObject() const;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  /// Every layer but "Ignore Raycast".
  static LayerMask DefaultRaycastLayers() { return ~LayerMask::Of({Layers::IgnoreRaycast}); }

  /// Nearest hit along the ray within maxDistance; direction need not be normalised.
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, LayerMask mask = DefaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                      LayerMask mask = DefaultRaycastLayers(),
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Up to kMaxFanRays rays of one length looked along at once (a vehicle's front rays):
  /// hits[i] is the nearest hit Raycast(origins[i], directions[i], hit, maxDistance, mask,
  /// triggers) finds (collider nullptr: none), for one pass over the broadphase round all of
  /// them instead of one pass per ray.
  static constexpr int kMaxFanRays = 8;
  static void RaycastFan(const Vec3* origins, const Vec3* directions, int count, float maxDistance,
                         LayerMask mask, QueryTriggerInteraction triggers, RaycastHit* hits);
  /// Every collider the ray crosses, nearest first (one hit per collider).
  static std::vector<RaycastHit> RaycastAll(
      const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
      LayerMask mask = DefaultRaycastLayers(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  /// Colliders whose shape reaches into (or touches) the sphere, in the order the colliders
  /// were created (oldest first), so callers that take "the first returned" are deterministic.
  static std::vector<Collider*> OverlapSphere(
      const Vec3& center, float radius, LayerMask mask = LayerMask::Everything(),
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  /// Layer collision matrix: ignored pairs neither touch nor raise trigger or collision hooks.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  static bool LayersCollide(int a, int b) { return !GetIgnoreLayerCollision(a, b); }
  /// Restores every layer pair to colliding (tests start from a clean matrix).
  static void ResetLayerCollisionMatrix();

  /// Whether queries report trigger colliders when asked with UseGlobal.
  static bool queriesHitTriggers;
  static Vec3 gravity();
  /// Applies to every world, existing and future.
  static void SetGravity(const Vec3& g);
};

}  // namespace velmora
