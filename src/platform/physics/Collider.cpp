/*
 * Builds Bullet shapes for collider components and answers closest-point and sphere-overlap
 * queries about them. Enabling a collider registers it with the physics world of its scene;
 * disabling or destroying it takes it out again. Changes to size, centre or mesh go through
 * ShapeChanged, which unregisters before it drops the shape, and EnsureShape later calls the
 * subclass's BuildShape with the world scale baked in. Closest-point queries work from the
 * object's current transform and the collider's own fields, so they need no built shape, while the
 * mesh's sphere test does.
 */
#include "platform/physics/Collider.h"

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

namespace velmora {

namespace {
// Incremented before use, so serials start at 1 and follow construction order.
uint64_t g_serial = 0;

// Largest absolute component, used to keep a sphere round under uneven scale: (1, -3, 2) gives 3.
float MaxComp(const Vec3& v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// Real-Time Collision Detection, 5.1.5.
Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  // The tests go through the corners and edges nearest to p and end with the face. Each d value is
  // p, seen from one corner, projected on ab or ac.
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.f && d2 <= 0.f) return a;
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.f && d4 <= d3) return b;
  // vc is the unnormalised weight of corner c; at or below zero, p lies beyond edge ab. With a =
  // (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0): d1 = 4, d3 = -12 and vc = -128, so the
  // result is a quarter of the way along ab, (1,0,0).
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.f && (d4 - d3) >= 0.f && (d5 - d6) >= 0.f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // p projects inside the triangle, so the three weights are scaled to sum to 1; the weight of a
  // is implied.
  const float denom = 1.f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Queries allow for float noise at the touching edge.
constexpr float kTouch = 1e-4f;
}  // namespace

Collider::Collider() : serial_(++g_serial) {}

Collider::~Collider() {
  if (world_) world_->Unregister(this);
}

void Collider::OnEnable() {
  if (Scene* s = sceneObject()->scene()) s->Extension<PhysicsWorld>().Register(this);
}

void Collider::OnDisable() {
  if (world_) world_->Unregister(this);
}

void Collider::SetIsTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  // The local copy keeps the world reachable for Register even if Unregister clears world_.
  if (PhysicsWorld* w = world_) {
    w->Unregister(this);
    w->Register(this);
  }
}

void Collider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

// An unregistered collider just forgets its shape. A registered one must leave the world first,
// since Bullet refers to the shape by pointer and would be left with a dangling one.
void Collider::ShapeChanged() {
  if (!world_) {
    shape_.reset();
    return;
  }
  PhysicsWorld* w = world_;
  w->Unregister(this);
  shape_.reset();  // rebuilt on registration
  w->Register(this);
}

// Returns true when a new shape was made; pointers to the previous one are then invalid.
// BuildShape finishes before the assignment frees the old shape, so whatever that shape refers to
// must outlive the call.
bool Collider::EnsureShape() {
  const Vec3 scale = WorldScale();
  if (shape_ && builtScale_ == scale) return false;
  shape_ = BuildShape(scale);
  builtScale_ = scale;
  return true;
}

RigidBody* Collider::attachedRigidbody() const {
  return owner_ ? owner_ : riding_;
}

Vec3 Collider::WorldScale() const {
  return sceneObject()->lossyScale();
}

// The offset is scaled, then rotated, then moved. A centre of (1,0,0) at scale 2, turned half way
// round y on an object at (0,5,0), ends up at (-2,5,0).
Vec3 Collider::WorldCenter() const {
  const SceneObject* o = sceneObject();
  return o->position() + o->rotation() * (center_ * WorldScale());
}

// Returns false and leaves both outputs untouched while no shape is built.
bool Collider::WorldBoundingSphere(Vec3& centre, float& radius) const {
  if (!shape_) return false;
  btVector3 local;
  btScalar r = 0;
  shape_->getBoundingSphere(local, r);  // the shape is built at the object's world scale
  centre = WorldCenter() + sceneObject()->rotation() * bt::FromBt(local);
  radius = float(r);
  return true;
}

// For the solid shapes ClosestPoint returns a point inside unchanged, so the distance is 0 and a
// sphere centred within the collider counts as touching.
bool Collider::IntersectsSphere(const Vec3& c, float r) const {
  return glm::length(ClosestPoint(c) - c) <= r + kTouch;
}

// --- box ---

void BoxCollider::SetSize(const Vec3& s) {
  // Sizes stay non-negative because ClosestPoint clamps between -h and h, which needs ordered
  // bounds.
  size_ = glm::abs(s);
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(const Vec3& scale) {
  // Bullet takes half extents: size (2,4,6) at scale 0.5 gives (0.5,1,1.5).
  return std::make_unique<btBoxShape>(bt::ToBt(size_ * glm::abs(scale) * 0.5f));
}

Vec3 BoxCollider::ClosestPoint(const Vec3& p) const {
  const Quat q = sceneObject()->rotation();
  const Vec3 c = WorldCenter();
  const Vec3 h = size_ * glm::abs(WorldScale()) * 0.5f;
  // In the box's own frame the nearest point is a clamp per axis, which leaves points inside where
  // they are.
  const Vec3 local = glm::inverse(q) * (p - c);
  return c + q * glm::clamp(local, -h, h);
}

// --- sphere ---

void SphereCollider::SetRadius(float r) {
  radius_ = std::fabs(r);
  ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(const Vec3& scale) {
  return std::make_unique<btSphereShape>(radius_ * MaxComp(scale));
}

Vec3 SphereCollider::ClosestPoint(const Vec3& p) const {
  const Vec3 c = WorldCenter();
  const float r = radius_ * MaxComp(WorldScale());
  const Vec3 d = p - c;
  const float l = glm::length(d);
  // Returning early for points inside also avoids dividing by zero when p is the centre.
  return l <= r ? p : c + d * (r / l);
}

// --- capsule ---

void CapsuleCollider::SetRadius(float r) {
  radius_ = std::fabs(r);
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = std::fabs(h);
  ShapeChanged();
}

// The capsule stands along local y, so x and z scale its radius and y its height.
float CapsuleCollider::RadiusAt(const Vec3& scale) const {
  return radius_ * std::max(std::fabs(scale.x), std::fabs(scale.z));
}

float CapsuleCollider::HeightAt(const Vec3& scale) const {
  return height_ * std::fabs(scale.y);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(const Vec3& scale) {
  const float r = RadiusAt(scale);
  // Bullet wants the height of the straight part without the caps: height 2 and radius 0.5 give 1.
  // A capsule shorter than its diameter becomes a sphere.
  return std::make_unique<btCapsuleShape>(r, std::max(0.f, HeightAt(scale) - 2.f * r));
}

Vec3 CapsuleCollider::ClosestPoint(const Vec3& p) const {
  const float r = worldRadius();
  const float half = std::max(0.f, worldHeight() * 0.5f - r);
  const Vec3 c = WorldCenter();
  const Vec3 axis = sceneObject()->rotation() * Vec3(0, 1, 0);
  // Finds the nearest point on the inner segment between the cap centres; from there the problem
  // is that of a sphere.
  const float t = math::Clamp(glm::dot(p - c, axis), -half, half);
  const Vec3 onAxis = c + axis * t;
  const Vec3 d = p - onAxis;
  const float l = glm::length(d);
  return l <= r ? p : onAxis + d * (r / l);
}

// --- mesh ---

MeshCollider::MeshCollider() = default;

MeshCollider::~MeshCollider() {
  // The shape refers to the mesh: unhook before either goes.
  if (registered()) Collider::OnDisable();
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  if (indices.size() % 3 != 0) {
    Log::Error("MeshCollider on '", sceneObject() ? sceneObject()->name : std::string("?"),
               "': index count ", indices.size(), " is not a multiple of 3; extra ignored");
    indices.resize(indices.size() - indices.size() % 3);
  }
  // ClosestPoint and Bullet index the vertices unchecked, so one bad index empties the whole mesh.
  for (uint32_t i : indices)
    if (i >= vertices.size()) {
      Log::Error("MeshCollider: index ", i, " out of range (", vertices.size(),
                 " vertices); mesh ignored");
      vertices.clear();
      indices.clear();
      break;
    }
  // The current shape still points into these arrays. Moving a vector keeps its buffer in place,
  // so those pointers hold until ShapeChanged drops the shape.
  oldVertices_ = std::move(vertices_);
  oldIndices_ = std::move(indices_);
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  ShapeChanged();
  // A collider of a scene still loading builds its tree now, in the loader's step, rather
  // than all at once when the scene becomes active.
  if (!registered() && sceneObject()) EnsureShape();
  // The shape over the old arrays is gone now.
  std::vector<Vec3>().swap(oldVertices_);
  std::vector<uint32_t>().swap(oldIndices_);
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(const Vec3& scale) {
  // The shape being replaced still refers to the old mesh until it is released.
  oldMesh_ = std::move(mesh_);
  // The swap sets the live scaled corners aside untouched; the buffer that comes back is free to
  // be overwritten.
  oldScaled_.swap(scaled_);
  const size_t triangles = indices_.size() / 3;
  if (triangles == 0 || vertices_.empty()) {
    // Bullet cannot build a tree over nothing; an empty mesh collides with nothing.
    return std::make_unique<btEmptyShape>();
  }
  const std::vector<Vec3>* corners = &vertices_;
  if (scale != Vec3(1.f)) {
    scaled_.resize(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) scaled_[i] = vertices_[i] * scale;
    corners = &scaled_;
  } else {
    std::vector<Vec3>().swap(scaled_);
  }
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "Bullet reads the corners as packed floats");
  btIndexedMesh part;
  part.m_numTriangles = int(triangles);
  // Bullet stores these pointers and copies nothing, so indices_ and the chosen corner array must
  // not be resized or freed while the shape lives.
  part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices_.data());
  part.m_triangleIndexStride = int(3 * sizeof(uint32_t));
  part.m_indexType = PHY_INTEGER;
  part.m_numVertices = int(corners->size());
  part.m_vertexBase = reinterpret_cast<const unsigned char*>(corners->data());
  part.m_vertexStride = int(sizeof(Vec3));
  part.m_vertexType = PHY_FLOAT;
  mesh_ = std::make_unique<btTriangleIndexVertexArray>();
  mesh_->addIndexedMesh(part, PHY_INTEGER);
  // The constructor builds the bounding tree over all triangles, which makes each change of mesh
  // or scale costly; true selects its compressed nodes.
  return std::make_unique<btBvhTriangleMeshShape>(mesh_.get(), true);
}

// Tries each triangle in turn, so the cost grows with the mesh. The answer lies on the surface
// even for a point enclosed by it, and a mesh without triangles returns p.
Vec3 MeshCollider::ClosestPoint(const Vec3& p) const {
  const SceneObject* o = sceneObject();
  const Vec3 s = WorldScale();
  const Quat q = o->rotation();
  const Vec3 lp = glm::inverse(q) * (p - WorldCenter());
  Vec3 best = p;
  float bestD = std::numeric_limits<float>::max();
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    const Vec3 c = ClosestOnTriangle(lp, vertices_[indices_[i]] * s, vertices_[indices_[i + 1]] * s,
                                     vertices_[indices_[i + 2]] * s);
    const float d = glm::dot(c - lp, c - lp);
    if (d < bestD) {
      bestD = d;
      best = c;
    }
  }
  return bestD == std::numeric_limits<float>::max() ? p : WorldCenter() + q * best;
}

// Tests the surface alone: a sphere floating inside a closed mesh without reaching a triangle does
// not intersect. An empty mesh holds a btEmptyShape, so the cast fails and the answer is false.
bool MeshCollider::IntersectsSphere(const Vec3& c, float r) const {
  auto* mesh = dynamic_cast<const btBvhTriangleMeshShape*>(shape());
  if (!mesh) return false;
  const Quat q = sceneObject()->rotation();
  const Vec3 lc = glm::inverse(q) * (c - WorldCenter());
  struct Cb : btTriangleCallback {
    Vec3 p;
    float r2;
    bool hit = false;
    void processTriangle(btVector3* t, int, int) override {
      // Bullet's traversal cannot be stopped from here, so triangles after the first hit are
      // skipped cheaply.
      if (hit) return;
      const Vec3 cp = ClosestOnTriangle(p, bt::FromBt(t[0]), bt::FromBt(t[1]), bt::FromBt(t[2]));
      if (glm::dot(cp - p, cp - p) <= r2) hit = true;
    }
  } cb;
  cb.p = lc;
  cb.r2 = (r + kTouch) * (r + kTouch);
  // The query box is widened by the same tolerance as r2; otherwise triangles just at the touching
  // edge could be culled before the exact test.
  const btVector3 e(r + kTouch, r + kTouch, r + kTouch);
  mesh->processAllTriangles(&cb, bt::ToBt(lc) - e, bt::ToBt(lc) + e);
  return cb.hit;
}

}  // namespace velmora
