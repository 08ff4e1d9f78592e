#pragma once
// One Bullet world per running scene (Scene::Extension<PhysicsWorld>()). Collider and
// RigidBody register themselves; the PhysicsSystem steps the world once per fixed step.
#include <cstdint>
#include <tuple>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/object/Layers.h"
#include "platform/object/Object.h"
#include "platform/object/Scene.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"

class btDiscreteDynamicsWorld;
class btTypedConstraint;
class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btConstraintSolver;
class btActionInterface;
class btCollisionObject;
struct btOverlapFilterCallback;

namespace velmora {

class Collider;
class RigidBody;

class PhysicsWorld : public SceneExtension {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  Scene& scene() const { return scene_; }
  btDiscreteDynamicsWorld* bullet() const { return world_.get(); }

  /// Bullet sub-steps inside one fixed step; the highest request wins (vehicles ask for 4).
  int substeps() const { return substeps_; }
  void RequestSubsteps(int n);

  /// One fixed step of dt seconds: syncs code-moved objects, steps Bullet, writes poses back
  /// and records the trigger and collision changes.
  void Step(float dt);
  /// Delivers what the last Step recorded to the behaviours of both objects.
  void DeliverEvents();
  /// Pushes poses of objects moved by code into Bullet. Bodies and colliders that have moved
  /// before are checked on every call; the rest (resting statics) once per fixed step and at
  /// the first query of each frame phase, which keeps queries cheap in a city of statics.
  void SyncTransforms(bool full = true);

  // Queries on this world alone (Physics:: merges the running worlds).
  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask,
               bool hitTriggers, RaycastHit& hit);
  void RaycastAll(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask,
                  bool hitTriggers, std::vector<RaycastHit>& out);
  void OverlapSphere(const Vec3& center, float radius, LayerMask mask, bool hitTriggers,
                     std::vector<Collider*>& out);
  /// For each of the (at most Physics::kMaxFanRays) rays, hits[i] becomes the hit here when
  /// it is nearer than the one it holds (collider nullptr: none yet).
  void RaycastFan(const Vec3* origins, const Vec3* directions, int count, float maxDistance,
                  LayerMask mask, bool hitTriggers, RaycastHit* hits);

  /// A ball joint between two bodies of this world at a world point, b's swing kept within a
  /// cone of swingDegrees and its twist within twistDegrees; the two bodies no longer collide
  /// with each other. The joint goes when either body leaves the world. False when a body is
  /// not in this world yet (joints are made from start hooks, once bodies exist).
  bool AddBallJoint(RigidBody& a, RigidBody& b, const Vec3& worldPivot, float swingDegrees,
                    float twistDegrees = 20.f);
  size_t jointCount() const { return joints_.size(); }

  /// Registered colliders and bodies (tests and tools).
  size_t colliderCount() const { return colliders_.size(); }
  size_t bodyCount() const { return bodies_.size(); }

  // Registration (Collider and RigidBody call these).
  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(RigidBody* b);
  void Unregister(RigidBody* b);
  /// Re-adds a body after a kinematic or mass change.
  void Readd(RigidBody* b);
  void RebuildCompound(RigidBody* b);

  /// Runs after every Bullet sub-step (vehicle controllers add their actions here).
  void AddAction(btActionInterface* action);
  void RemoveAction(btActionInterface* action);

  /// Called from Bullet's tick callback; records contacts, never calls game code.
  void RecordContacts();

 private:
  struct Pair {
    uint64_t a = 0, b = 0;  // collider serials, a < b
    ObjectId ida, idb;
    bool trigger = false;
    // Collision data, as seen from a (normal points from b toward a).
    std::vector<ContactPoint> contacts;
    float impulse = 0.f;
  };
  struct PendingEvent {
    enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
    Pair pair;
    Vec3 velA{0.f}, velB{0.f};
    // Events of one kind are delivered in collider creation order.
    static bool Order(const PendingEvent& x, const PendingEvent& y) {
      return std::tie(x.pair.a, x.pair.b) < std::tie(y.pair.a, y.pair.b);
    }
  };
  static uint64_t Key(uint64_t a, uint64_t b) { return a < b ? (a << 32) ^ b : (b << 32) ^ a; }

  void AddLone(Collider* c, RigidBody* riding);
  void RemoveLone(Collider* c);
  void SyncLone(Collider* c);
  /// Bounds of an object moved by code, pushed to the broadphase with room to spare.
  void UpdateMovedAabb(btCollisionObject* co);
  void Migrate();
  void PurgePairs(Collider* c);
  void Deliver(std::vector<PendingEvent>& events);

  Scene& scene_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  int substeps_ = 1;
  void QuerySync();
  std::vector<Collider*> colliders_;
  std::vector<btCollisionObject*> fanFound_;  // a fan's candidates, kept for the next fan
  std::vector<Collider*> lone_;    // colliders with a Bullet object of their own
  std::vector<Collider*> mobile_;  // lone colliders seen moving
  std::vector<Collider*> riders_;  // lone colliders riding a body (triggers following it)
  std::vector<RigidBody*> bodies_;
  struct Joint {
    RigidBody* a;
    RigidBody* b;
    std::unique_ptr<btTypedConstraint> constraint;
  };
  std::vector<Joint> joints_;
  void RemoveJointsOf(RigidBody* b);
  int64_t syncFrame_ = -1;
  double syncFixedTime_ = -1.0;
  uint64_t syncStamp_ = 0;
  uint64_t sceneMoves_ = ~uint64_t(0);  // SceneObject::SceneMoves() at the last Migrate
  std::unordered_map<uint64_t, Pair> pairs_;      // touching after the last step
  std::unordered_map<uint64_t, Pair> stepPairs_;  // seen during the running step
  std::vector<PendingEvent> events_;
  int delivering_ = 0;
};

}  // namespace velmora
