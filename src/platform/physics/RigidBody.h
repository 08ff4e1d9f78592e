#pragma once
// A rigid body: its object's pose is driven by the simulation (or, when kinematic, by code).
// Colliders on the object and its children (down to the next RigidBody) form its shape.
#include <memory>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

class btRigidBody;
class btCompoundShape;

namespace velmora {

class Collider;
class PhysicsWorld;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class RigidBody : public Behaviour {
 public:
  RigidBody();
  ~RigidBody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  /// Linear and angular damping per second (0: none).
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  /// Kinematic bodies are moved by code only; becoming kinematic stops the body.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  /// Keeps the body upright (characters).
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool on);
  /// Centre of mass in the object's local space.
  const Vec3& centerOfMass() const { return centerOfMass_; }
  void SetCenterOfMass(const Vec3& c);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  /// Radians per second, world space.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  float speed() const { return glm::length(velocity()); }
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  Vec3 worldCenterOfMass() const;

  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  /// A blast at position: the force falls off linearly to 0 at radius (measured to the body's
  /// nearest collider point) and points from the blast to that point; upwardsModifier moves
  /// the blast's centre that far below the body so it is thrown up as well.
  void AddExplosionForce(float power, const Vec3& position, float radius,
                         float upwardsModifier = 0.f, ForceMode mode = ForceMode::Force);

  void WakeUp();
  bool IsSleeping() const;

  /// The Bullet body (absent until the body is active in a scene).
  btRigidBody* bulletBody() const { return body_.get(); }
  PhysicsWorld* physicsWorld() const { return world_; }
  const std::vector<Collider*>& colliders() const { return colliders_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void ApplyMassProperties();
  void ApplyDamping();
  /// Every linear force mode, at the centre of mass or at a world point.
  void ApplyForce(const Vec3& f, ForceMode mode, const Vec3* worldPoint);

  float mass_ = 1.f;
  float drag_ = 0.f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool freezeRotation_ = false;
  Vec3 centerOfMass_{0.f};

  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> colliders_;
  uint64_t stamp_ = 0;
  int layer_ = 0;
  Vec3 preStepVelocity_{0.f};
  bool teleport_ = true;
};

}  // namespace velmora
