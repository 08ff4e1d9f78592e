/*
 * Casts a segment through the broadphase and hands what it meets to the caller's Bullet callback.
 * RayTest starts the traversal, BroadphaseRay filters each candidate and splits compounds into
 * their children, and RayShape does the geometry. RayShape moves both end points into the shape's
 * frame, picks a solver by shape type and turns the normal back to world space. The local
 * direction keeps the segment's full length, so a solver's t, from 0 at the start to 1 at the end,
 * is already the world fraction.
 */
#include "platform/physics/BulletRay.h"

#include <algorithm>
#include <cmath>

namespace velmora::bt {
namespace {

// Slab test of a local-space ray against an axis-aligned box of half extents h.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, btScalar& t, btVector3& n) {
  // The interval tmin..tmax is the part of the segment inside the slabs handled so far. With o =
  // (-3,0,0), d = (4,0,0) and half extents of 1, the x slab gives 0.5..1, so t is 0.5 and the
  // normal is (-1,0,0).
  btScalar tmin = 0.f, tmax = 1.f;
  int axis = -1;
  btScalar sign = 0.f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab never crosses its faces, and dividing by d[i] would blow up. It
    // either lies between them all the way or misses the box.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const btScalar inv = 1.f / d[i];
    btScalar t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
    btScalar s = -1.f;  // entering through the low face
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1.f;
    }
    // The last slab entered is the face that is hit. The strict comparison leaves axis at -1 for a
    // start inside the box or on its face.
    if (t0 > tmin) {
      tmin = t0;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t1);
    if (tmin > tmax) return false;
  }
  if (axis < 0) return false;  // the ray starts inside: no entry to report
  t = tmin;
  n = btVector3(0, 0, 0);
  n[axis] = sign;
  return true;
}

// Solves |o + d*t| = r for the smaller root, with b as half the usual linear coefficient. For o =
// (-3,0,0), d = (4,0,0) and r = 1: a = 16, b = -12, c = 8, disc = 16, so t = (12 - 4) / 16 = 0.5.
bool RaySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar& t, btVector3& n) {
  const btScalar a = d.dot(d);
  const btScalar b = o.dot(d);
  const btScalar c = o.dot(o) - r * r;
  if (c <= 0.f || a <= 0.f) return false;  // starts inside (or no ray)
  const btScalar disc = b * b - a * c;
  if (disc < 0.f) return false;
  const btScalar hit = (-b - std::sqrt(disc)) / a;
  if (hit < 0.f || hit > 1.f) return false;
  t = hit;
  n = (o + d * hit).normalized();
  return true;
}

// Capsule along local axis `up` with half height hh of its cylinder and radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, int up, btScalar hh, btScalar r,
                btScalar& t, btVector3& n) {
  // 2 lies past every valid fraction and so means no hit yet; the check before returning relies on
  // it.
  btScalar best = 2.f;
  btVector3 bestN;
  // The cylinder's side, ignoring the up axis.
  btVector3 o2 = o, d2 = d;
  o2[up] = 0.f;
  d2[up] = 0.f;
  const btScalar a = d2.dot(d2);
  if (a > 1e-12f) {
    const btScalar b = o2.dot(d2), c = o2.dot(o2) - r * r;
    const btScalar disc = b * b - a * c;
    if (c > 0.f && disc >= 0.f) {
      const btScalar hit = (-b - std::sqrt(disc)) / a;
      const btScalar y = o[up] + d[up] * hit;
      // The quadratic is for an endless cylinder, so a hit beyond the straight part is dropped and
      // left to the end spheres.
      if (hit >= 0.f && hit <= 1.f && y >= -hh && y <= hh) {
        best = hit;
        bestN = (o2 + d2 * hit).normalized();
      }
    }
  }
  for (btScalar end : {-hh, hh}) {
    btVector3 cen(0, 0, 0);
    cen[up] = end;
    btScalar ts;
    btVector3 ns;
    if (RaySphere(o - cen, d, r, ts, ns) && ts < best) {
      best = ts;
      bestN = ns;
    }
  }
  if (best > 1.f) return false;
  t = best;
  n = bestN;
  return true;
}

}  // namespace

bool RayShape(const btCollisionShape* shape, const btTransform& xf, const btVector3& from,
              const btVector3& to, btScalar& fraction, btVector3& normal, int& child) {
  child = -1;
  const btTransform inv = xf.inverse();
  const btVector3 o = inv * from;
  // Subtracting two transformed points cancels the translation and leaves a pure direction.
  const btVector3 d = inv * to - o;
  btScalar t = 0.f;
  btVector3 n;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto* box = static_cast<const btBoxShape*>(shape);
      if (!RayBox(o, d, box->getHalfExtentsWithMargin(), t, n)) return false;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const auto* s = static_cast<const btSphereShape*>(shape);
      if (!RaySphere(o, d, s->getRadius(), t, n)) return false;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* c = static_cast<const btCapsuleShape*>(shape);
      if (!RayCapsule(o, d, c->getUpAxis(), c->getHalfHeight(), c->getRadius(), t, n)) return false;
      break;
    }
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto* c = static_cast<const btCompoundShape*>(shape);
      bool any = false;
      for (int i = 0; i < c->getNumChildShapes(); ++i) {
        btScalar ft;
        btVector3 fn;
        int sub;
        // The any flag guards fraction, which the caller may pass in uninitialised. A nested
        // compound's own child index stays in sub and is dropped, so child refers to the outermost
        // compound.
        if (RayShape(c->getChildShape(i), xf * c->getChildTransform(i), from, to, ft, fn, sub) &&
            (!any || ft < fraction)) {
          any = true;
          fraction = ft;
          normal = fn;
          child = i;
        }
      }
      return any;
    }
    default: {
      // Triangle meshes and anything else: Bullet's own test (exact for triangles).
      btCollisionObject probe;
      probe.setCollisionShape(const_cast<btCollisionShape*>(shape));
      probe.setWorldTransform(xf);
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      btTransform a, b;
      a.setIdentity();
      b.setIdentity();
      a.setOrigin(from);
      b.setOrigin(to);
      btCollisionWorld::rayTestSingle(a, b, &probe, shape, xf, cb);
      if (!cb.hasHit()) return false;
      fraction = cb.m_closestHitFraction;
      normal = cb.m_hitNormalWorld.normalized();
      return true;
    }
  }
  fraction = t;
  normal = (xf.getBasis() * n).normalized();
  return true;
}

namespace {
struct BroadphaseRay : btBroadphaseRayCallback {
  BroadphaseRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb)
      : from_(from), to_(to), cb_(cb) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.f;
    }
    // A unit direction dotted with the segment gives its length, which keeps the traversal from
    // running past the end point.
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than fraction 0, so further candidates skip the shape test.
    if (cb_.m_closestHitFraction == 0.f) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb_.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    const btTransform& xf = obj->getWorldTransform();
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      // Every child is reported on its own, so the callback can filter by collider.
      const auto* c = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < c->getNumChildShapes(); ++i)
        Report(obj, c->getChildShape(i), xf * c->getChildTransform(i), i);
    } else {
      Report(obj, shape, xf, -1);
    }
    return true;
  }
  void Report(const btCollisionObject* obj, const btCollisionShape* shape, const btTransform& xf,
              int child) {
    btScalar fraction;
    btVector3 normal;
    int sub;
    // A callback that lowers m_closestHitFraction as hits arrive is spared the farther ones; one
    // that leaves it at 1 receives those too.
    if (!RayShape(shape, xf, from_, to_, fraction, normal, sub) ||
        fraction > cb_.m_closestHitFraction)
      return;
    btCollisionWorld::LocalShapeInfo info;
    // The triangle index field carries the compound child's index. A plain shape passes no info at
    // all, so callbacks must check the pointer before reading it.
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult result(obj, child >= 0 ? &info : nullptr, normal, fraction);
    // True tells the callback that the normal is already in world space.
    cb_.addSingleResult(result, true);
  }
  btVector3 from_, to_;
  btCollisionWorld::RayResultCallback& cb_;
};
}  // namespace

void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
  BroadphaseRay ray(from, to, callback);
  const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, ray);
}

}  // namespace velmora::bt
