#pragma once
// Conversions between the runtime's glm types and Bullet's (same handedness-free matrix maths).
#include <btBulletDynamicsCommon.h>

#include "platform/object/Math.h"

namespace velmora::bt {

inline btVector3 ToBt(const Vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBt(const btVector3& v) {
  return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform Pose(const Vec3& p, const Quat& q) {
  return btTransform(ToBt(q), ToBt(p));
}

/// Kind tags kept in btCollisionObject::getUserIndex().
enum : int { kLoneCollider = 1, kBody = 2 };

}  // namespace velmora::bt
