#include "city/TrafficSignals.h"

#include <cmath>

#include "city/Pedestrian.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "platform/object/SceneObject.h"

namespace velmora {

bool TrafficSignals::IsGreen(int group, float offset, float t) {
  float phase = std::fmod(t + offset, kCycle);
  if (phase < 0.f) phase += kCycle;
  const float start = group == 0 ? 0.f : kGreen + kAllRed;
  return phase >= start && phase < start + kGreen;
}

TrafficSignals::Aspect TrafficSignals::AspectOf(int group, float offset, float t) {
  if (IsGreen(group, offset, t)) return Aspect::Green;
  float phase = std::fmod(t + offset, kCycle);
  if (phase < 0.f) phase += kCycle;
  const float redFrom = (group == 0 ? 0.f : kGreen + kAllRed) + kGreen;
  const float since = std::fmod(phase - redFrom + kCycle, kCycle);
  return since < kAmber ? Aspect::Amber : Aspect::Red;
}

float TrafficSignals::OffsetOf(int junction) {
  return std::fmod(float(junction) * 5.3f, kCycle);
}

int TrafficSignals::GroupOf(float dirX, float dirZ) {
  return std::fabs(dirX) > std::fabs(dirZ) ? 1 : 0;
}

bool TrafficSignals::PassesBy(const Vec3& heading, const Vec3& otherHeading, bool otherWaits) {
  const float la = std::hypot(heading.x, heading.z),
              lb = std::hypot(otherHeading.x, otherHeading.z);
  if (!(la > 0.f && lb > 0.f)) return false;
  const float c = (heading.x * otherHeading.x + heading.z * otherHeading.z) / (la * lb);
  if (c < -0.7f) return true;     // oncoming
  return otherWaits && c < 0.7f;  // across, waiting at its approach
}

bool TrafficSignals::GivesWay(const Pedestrian& car, const Waypoint& at) {
  const PedestrianSystemManager* m = car.manager.Get();
  const SceneObject* pool = m ? m->pooledPediParent.Get() : nullptr;
  if (!pool) return false;
  const WaypointRules& rules = at.rules();
  const Vec3 a = rules.giveWayFrom, ab = rules.giveWayTo - rules.giveWayFrom;
  const float len2 = ab.x * ab.x + ab.z * ab.z;
  const float r2 = rules.giveWayRadius * rules.giveWayRadius;
  for (const auto& c : pool->children()) {
    if (!c->activeSelf() || c.get() == car.sceneObject()) continue;
    const Vec3 p = c->position();
    const float u =
        len2 > 0.f ? math::Clamp01(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2) : 0.f;
    const float dx = p.x - (a.x + ab.x * u), dz = p.z - (a.z + ab.z * u);
    if (dx * dx + dz * dz > r2) continue;
    const auto* other = c->GetBehaviour<Pedestrian>();
    const Waypoint* t = other ? other->target.Get() : nullptr;
    const bool standing = other && other->movementType == Pedestrian::MovementType::IDLE;
    // One standing at its own stop line is not coming (an oncoming car waiting to turn left
    // too turns clear of this one).
    if (standing && t && t->signalGroup >= 0) continue;
    return true;
  }
  return false;
}

namespace {
// Whether a car heading for `at` is changing lanes now: the node starts or carries a lane
// change and the car is within its reach.
bool Joining(const Vec3& p, const Waypoint& at) {
  const WaypointRules& rules = at.rules();
  const Vec3 d = rules.laneJoinDirection, node = at.sceneObject()->position();
  return rules.laneJoinWithin > 0.f && std::hypot(d.x, d.z) > 0.5f &&
         std::hypot(node.x - p.x, node.z - p.z) <= rules.laneJoinWithin;
}
// Where q stands against the lane a change at `at` joins, measured from p: along the lane
// and sideways off its middle.
struct LanePlace {
  float along, beside;
};
LanePlace PlaceIn(const Waypoint& at, const Vec3& p, const Vec3& q) {
  const Vec3 d = at.rules().laneJoinDirection, o = at.rules().laneJoinAt;
  return {(q.x - p.x) * d.x + (q.z - p.z) * d.z, (q.x - o.x) * d.z - (q.z - o.z) * d.x};
}
bool SameWay(const SceneObject& o, const Vec3& dir) {
  const Vec3 f = o.forward();
  return f.x * dir.x + f.z * dir.z > 0.7f;
}
}  // namespace

bool TrafficSignals::JoinWaits(const Pedestrian& car, const Waypoint& at) {
  const PedestrianSystemManager* m = car.manager.Get();
  const SceneObject* pool = m ? m->pooledPediParent.Get() : nullptr;
  const SceneObject* self = car.sceneObject();
  const Vec3 p = self->position();
  if (!pool || !Joining(p, at)) return false;
  for (const auto& c : pool->children()) {
    if (!c->activeSelf() || c.get() == self) continue;
    const LanePlace q = PlaceIn(at, p, c->position());
    // Behind is the one that lets this one in; ties go by address, so one of two level cars
    // always goes.
    if (q.along < 0.f || (q.along == 0.f && c.get() > self)) continue;
    if (q.along > kJoinAhead) continue;
    const Vec3 d = c->position() - p, dir = at.rules().laneJoinDirection;
    const bool inLane = std::fabs(q.beside) <= kJoinHalfWidth;
    // Straight ahead, in the lane this one leaves: its rays, turned for the change, pass by.
    const bool inFront = std::fabs(d.x * dir.z - d.z * dir.x) <= kJoinHalfWidth;
    if ((!inLane && !inFront) || !SameWay(*c, dir)) continue;  // crossing or oncoming
    // Alongside, or standing where this one would end up against its back. One driving off
    // further on keeps its distance.
    const auto* other = c->GetBehaviour<Pedestrian>();
    const bool moving = other && other->movementType != Pedestrian::MovementType::IDLE;
    if ((inLane && q.along < kJoinBeside) || !moving) return true;
  }
  return false;
}

bool TrafficSignals::LetsIn(const Pedestrian& car) {
  const PedestrianSystemManager* m = car.manager.Get();
  const SceneObject* pool = m ? m->pooledPediParent.Get() : nullptr;
  const SceneObject* self = car.sceneObject();
  const Vec3 p = self->position();
  if (!pool) return false;
  for (const auto& c : pool->children()) {
    if (!c->activeSelf() || c.get() == self) continue;
    const auto* other = c->GetBehaviour<Pedestrian>();
    const Waypoint* t = other ? other->target.Get() : nullptr;
    const Vec3 q = c->position();
    if (!t || !Joining(q, *t)) continue;
    // Ahead of this car along the lane it joins, and this car in that lane, going its way.
    const LanePlace them = PlaceIn(*t, p, q), me = PlaceIn(*t, p, p);
    if (them.along < 0.f || (them.along == 0.f && c.get() > self) || them.along > kJoinBeside)
      continue;
    if (std::fabs(me.beside) <= kJoinHalfWidth && SameWay(*self, t->rules().laneJoinDirection))
      return true;
  }
  return false;
}

bool TrafficSignals::ExitHasRoom(const Pedestrian& car, const Waypoint& entry) {
  const PedestrianSystemManager* m = car.manager.Get();
  const SceneObject* pool = m ? m->pooledPediParent.Get() : nullptr;
  const Waypoint* exit = entry.nextWaypoint.Get();
  if (!pool || !exit) return true;
  const Vec3 x = exit->sceneObject()->position();
  Vec3 dir = x - entry.sceneObject()->position();
  if (const Waypoint* after = exit->nextWaypoint.Get()) dir = after->sceneObject()->position() - x;
  const float len = std::hypot(dir.x, dir.z);
  if (!(len > 1e-3f)) return true;
  dir /= len;
  for (const auto& c : pool->children()) {
    if (!c->activeSelf() || c.get() == car.sceneObject()) continue;
    const auto* other = c->GetBehaviour<Pedestrian>();
    if (!other || other->movementType != Pedestrian::MovementType::IDLE) continue;
    const Vec3 d = c->position() - x;
    const float along = d.x * dir.x + d.z * dir.z, beside = d.x * dir.z - d.z * dir.x;
    // Room for a car's length and a gap past the junction's edge.
    if (along > -2.f && along < kExitRoom && std::fabs(beside) < 2.f) return false;
  }
  return true;
}

}  // namespace velmora
