#pragma once
// Exact ray tests for the shapes the game uses. Bullet's convex ray casts (GJK or sub-simplex)
// iterate to a tolerance and miss thin or very long boxes (a 10 cm road slab, a city block)
// a good share of the time; boxes, spheres, capsules and compounds of them are solved in closed
// form here, anything else (triangle meshes) still goes through Bullet's own exact test.
#include <btBulletCollisionCommon.h>

namespace velmora::bt {

/// Like btCollisionWorld::rayTest, with the same callback protocol (needsCollision,
/// addSingleResult, m_closestHitFraction), but exact for primitive shapes.
void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

/// The nearest entry of the ray into the shape at xf: fraction along from->to, world normal,
/// and the compound child hit (-1 for a plain shape). False when it misses.
bool RayShape(const btCollisionShape* shape, const btTransform& xf, const btVector3& from,
              const btVector3& to, btScalar& fraction, btVector3& normal, int& child);

}  // namespace velmora::bt
