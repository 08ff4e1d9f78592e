#pragma once
// Colliders: a shape on the object's layer. Alone they are static (or follow their object when
// code moves it); under a RigidBody they join its compound shape. A trigger never
// pushes anything; it reports OnTriggerEnter/Exit to the behaviours of both objects.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace velmora {

class PhysicsWorld;
class RigidBody;

class Collider : public Behaviour {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  /// Shape centre in the object's local space.
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& c);

  /// The rigid body this collider belongs to (or a trigger rides on), if any.
  RigidBody* attachedRigidbody() const;
  /// Nearest point of the shape to p, in world space (p itself when inside).
  virtual Vec3 ClosestPoint(const Vec3& p) const = 0;
  /// A sphere round the whole shape, world space; false while the shape is not built yet.
  bool WorldBoundingSphere(Vec3& centre, float& radius) const;
  /// Registration order across the run; the order queries return colliders in.
  uint64_t serial() const { return serial_; }
  bool registered() const { return world_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  /// Builds the Bullet shape in object space (centre excluded) for the object's world scale.
  virtual std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) = 0;
  /// True when the shape reaches into or touches the sphere (world space).
  virtual bool IntersectsSphere(const Vec3& c, float r) const;
  /// Static triangle meshes refuse to join a dynamic body.
  virtual bool CanBeDynamic() const { return true; }
  /// Rebuilds the shape after a size change.
  void ShapeChanged();
  /// World pose of the shape centre.
  Vec3 WorldCenter() const;
  Vec3 WorldScale() const;
  const btCollisionShape* shape() const { return shape_.get(); }
  /// Builds the shape for the current world scale unless it already fits; true when rebuilt.
  bool EnsureShape();

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  bool isTrigger_ = false;
  Vec3 center_{0.f};
  uint64_t serial_;
  PhysicsWorld* world_ = nullptr;
  RigidBody* owner_ = nullptr;   // compound owner
  RigidBody* riding_ = nullptr;  // trigger following a body
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // own object when not in a body
  Vec3 builtScale_{1.f};
  uint64_t stamp_ = 0;
  int layer_ = 0;
  bool mobile_ = false;
};

class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& s);
  Vec3 ClosestPoint(const Vec3& p) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) override;

 private:
  Vec3 size_{1.f};
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  Vec3 ClosestPoint(const Vec3& p) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) override;

 private:
  float radius_ = 0.5f;
};

/// Upright capsule (along local Y): total height includes both caps.
class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  float height() const { return height_; }
  void SetRadius(float r);
  void SetHeight(float h);
  /// Radius and total height at the object's world scale (what the shape really measures).
  float worldRadius() const { return RadiusAt(WorldScale()); }
  float worldHeight() const { return HeightAt(WorldScale()); }
  Vec3 ClosestPoint(const Vec3& p) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) override;

 private:
  float RadiusAt(const Vec3& scale) const;
  float HeightAt(const Vec3& scale) const;
  float radius_ = 0.5f;
  float height_ = 2.f;
};

/// Static triangle mesh (roads, terrain); joins kinematic bodies at most.
class MeshCollider : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  /// Triangles in object space: three indices per triangle.
  void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  Vec3 ClosestPoint(const Vec3& p) const override;

 protected:
  std::unique_ptr<btCollisionShape> BuildShape(const Vec3& scale) override;
  bool IntersectsSphere(const Vec3& c, float r) const override;
  bool CanBeDynamic() const override { return false; }

 private:
  // Bullet reads the triangles straight from these (or from scaled_ under a non-unit scale)
  // instead of holding a second, unshared copy of every corner.
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Vec3> scaled_, oldScaled_;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_;
  // The shape being replaced still refers to the old arrays until it is released.
  std::unique_ptr<btTriangleIndexVertexArray> oldMesh_;
  std::vector<Vec3> oldVertices_;
  std::vector<uint32_t> oldIndices_;
};

}  // namespace velmora
