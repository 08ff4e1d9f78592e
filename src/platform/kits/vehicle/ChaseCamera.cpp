/*
 * Turns a view's offset and look point into a camera pose around the target. ToWorld builds both
 * points from the target's level heading, LateUpdate eases toward the offset, and InSight then
 * shortens the line from focus to camera. Target, view and start changes skip the easing through
 * Snap.
 */
#include "platform/kits/vehicle/ChaseCamera.h"

#include <cmath>

#include "platform/object/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"

namespace velmora {

std::vector<ChaseCamera::View> ChaseCamera::DefaultViews() {
  return {
      {"Chase", {0.f, 3.f, -7.5f}, {0.f, 1.2f, 0.f}, 5.f},
      {"FarChase", {0.f, 5.5f, -13.f}, {0.f, 1.2f, 0.f}, 4.f},
      {"Bumper", {0.f, 1.3f, 0.95f}, {0.f, 1.1f, 25.f}, 0.f},
  };
}

const ChaseCamera::View& ChaseCamera::view() const {
  static const View fallback;
  if (views.empty()) return fallback;
  const int n = int(views.size());
  // The double modulo also wraps negative indices: with 3 views, -1 gives (-1 + 3) % 3 = 2.
  return views[size_t(((viewIndex % n) + n) % n)];
}

void ChaseCamera::CycleView() { SetView(viewIndex + 1); }

void ChaseCamera::SetView(int index) {
  const int n = std::max<int>(1, int(views.size()));
  viewIndex = ((index % n) + n) % n;
  Snap();
}

void ChaseCamera::SetTarget(SceneObject* t) {
  target = t;
  Snap();
}

Vec3 ChaseCamera::Heading() const {
  SceneObject* t = target.Get();
  Vec3 fwd = t ? t->forward() : Vec3(0.f, 0.f, 1.f);
  fwd.y = 0.f;
  // A target pointing straight up or down has no level heading, so +Z stands in.
  if (glm::length(fwd) < 1e-3f) fwd = Vec3(0.f, 0.f, 1.f);
  return math::Normalized(fwd);
}

// Dereferences the target, so callers check it first.
Vec3 ChaseCamera::ToWorld(const Vec3& local) const {
  const Vec3 fwd = Heading();
  const Vec3 right(fwd.z, 0.f, -fwd.x);  // left-handed, y up
  return target.Get()->position() + right * local.x + Vec3(0.f, local.y, 0.f) + fwd * local.z;
}

void ChaseCamera::Start() { Snap(); }

Vec3 ChaseCamera::InSight(const Vec3& focus, const Vec3& pos) const {
  const Vec3 d = pos - focus;
  const float len = glm::length(d);
  if (len < 1e-3f) return pos;
  const Vec3 dir = d / len;
  SceneObject* t = target.Get();
  for (const RaycastHit& hit :
       Physics::RaycastAll(focus, dir, len, collisionMask, QueryTriggerInteraction::Ignore)) {
    SceneObject* o = hit.sceneObject();
    if (!o || o == t || (t && o->IsChildOf(t))) continue;
    return focus + dir * std::max(0.f, hit.distance - wallMargin);
  }
  return pos;
}

void ChaseCamera::Snap() {
  if (!target) return;
  const View& v = view();
  const Vec3 focus = ToWorld(v.look);
  // Fixed views skip the sight check: Bumper looks 25 units ahead, and an obstacle in between
  // would drag the lens forward.
  sceneObject()->SetPosition(v.followRate > 0.f ? InSight(focus, ToWorld(v.offset)) : ToWorld(v.offset));
  sceneObject()->LookAt(focus);
}

void ChaseCamera::LateUpdate() {
  if (!target) return;
  const View& v = view();
  if (v.followRate <= 0.f) {
    Snap();
    return;
  }
  // The exponential keeps the easing independent of frame rate; rate 5 at 1/60 s covers about 8%
  // of the gap.
  const float k = 1.f - std::exp(-v.followRate * Time::deltaTime());
  const Vec3 focus = ToWorld(v.look);
  Vec3 pos = math::Lerp(sceneObject()->position(), ToWorld(v.offset), k);
  // Never closer than half the view's distance: a hard stop must not put the lens in the cabin.
  const float distance = glm::length(v.offset - v.look);
  const Vec3 away = pos - focus;
  const float len = glm::length(away);
  // For Chase the distance is about 7.7, so the floor is about 3.86. InSight runs afterwards and
  // may still go closer for a wall.
  if (len < distance * 0.5f && len > 1e-3f) pos = focus + away * (distance * 0.5f / len);
  sceneObject()->SetPosition(InSight(focus, pos));
  sceneObject()->LookAt(focus);
}

}  // namespace velmora
