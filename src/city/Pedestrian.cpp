#include "city/Pedestrian.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/TrafficSignals.h"
#include "city/Waypoint.h"
#include "platform/animation/Animator.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

namespace velmora {
namespace {
float FlatDistance(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

// The scene's perspective cameras this frame (a few at most), looked up once a frame.
struct Viewers {
  int64_t frame = -1;
  int count = 0;
  std::array<Vec3, 4> at{};
};
const Viewers& CurrentViewers() {
  static Viewers v;
  if (v.frame == Time::frameCount()) return v;
  v.frame = Time::frameCount();
  v.count = 0;
  for (Camera* c : Camera::enabledCameras())
    if (!c->orthographic && v.count < int(v.at.size()))
      v.at[size_t(v.count++)] = c->sceneObject()->position();
  return v;
}

int g_animPhase = 0;

// Whether a car goes on past another car its rays found (TrafficSignals::PassesBy).
bool PassesCar(const SceneObject& self, const RaycastHit& hit) {
  const SceneObject* o = hit.sceneObject();
  if (!o || o == &self || !self.CompareTag("Traffic") || !o->CompareTag("Traffic")) return false;
  const auto* other = o->GetBehaviour<Pedestrian>();
  const Waypoint* t = other ? other->target.Get() : nullptr;
  const bool waits =
      other && other->movementType == Pedestrian::MovementType::IDLE && t && t->signalGroup >= 0;
  return TrafficSignals::PassesBy(self.forward(), o->forward(), waits);
}
}  // namespace

float Pedestrian::SpreadPhase() {
  // The golden-ratio sequence: evenly spread however many are taken.
  static float phase = 0.f;
  phase += 0.618034f;
  phase -= std::floor(phase);
  return phase;
}

int Pedestrian::AnimationInterval(float cameraDistance) {
  if (cameraDistance < 30.f) return 1;
  return cameraDistance < 60.f ? 2 : 4;
}

void Pedestrian::Start() {
  if (started_) return;
  started_ = true;
  anim = GetBehaviour<Animator>();
  if (Animator* a = anim.Get(); a && a->enabled()) {
    // Stepped from the sensing pass instead, near people every frame, far ones less often.
    a->SetEnabled(false);
    drivesAnim_ = true;
    animCountdown_ = 1 + (g_animPhase++ & 3);  // spread the far ones over the frames
  }
  defaultType = movementType;
  SetMovement(movementType);
}

void Pedestrian::OnEnable() {
  animDt_ = 0.f;
  // Placed: look ahead at once; the look after that comes a part of the usual wait early, so
  // agents placed together (a fill places dozens in one frame) do not keep casting their rays
  // in the same frames for the rest of their time out.
  time = 0.f;
  firstLook_ = true;
  if (PedestrianSystemManager* m = manager.Get()) m->Enlist(*this);
}

void Pedestrian::OnDisable() {
  if (PedestrianSystemManager* m = rosterOf_.Get()) m->Unlist(*this);
  rosterOf_.Reset();
  rosterIndex_ = -1;
}

void Pedestrian::SetMovement(MovementType type) {
  movementType = type;
  if (Animator* a = anim.Get()) a->SetInteger("MoveState", int(type));
}

void Pedestrian::Update() {
  const float dt = Time::deltaTime();
  if (dt <= 0.f) return;
  // The target is looked up once a frame, for the move and for the hand-over after it.
  Waypoint* t = target.Get();
  const Vec3 tp = t ? t->sceneObject()->position() : Vec3(0.f);
  PedestrianMovement(dt, t, tp);
  CheckTarget(t, tp);
}

void Pedestrian::LateUpdate() {
  if (sensedFrame_ == Time::frameCount()) return;  // the manager's pass had it
  Sense();
  Animate();
}

void Pedestrian::Sense() {
  // Placed this frame: its start (which takes the authored movement as the default) comes
  // first, next frame.
  if (!started_ || sensedFrame_ == Time::frameCount()) return;
  sensedFrame_ = Time::frameCount();
  const float dt = Time::deltaTime();
  if (dt <= 0.f) return;
  FrontDetection(dt);
  if (sceneObject()->activeSelf()) CheckDistanceHandling(dt);
}

void Pedestrian::Animate() {
  const float dt = Time::deltaTime();
  if (!started_ || !drivesAnim_ || dt <= 0.f || !sceneObject()->activeSelf()) return;
  animDt_ += dt;
  if (--animCountdown_ > 0) return;
  Animator* a = anim.Get();
  // Someone else switched it back on: it steps itself again.
  if (a && !a->enabled()) a->Step(animDt_);
  animDt_ = 0.f;
  // How long until the next step: the distance is looked at only when stepping.
  const Viewers& v = CurrentViewers();
  animCountdown_ = 1;
  if (v.count > 0) {
    const Vec3 p = sceneObject()->position();
    float nearest = math::SqrMagnitude(v.at[0] - p);
    for (int i = 1; i < v.count; ++i)
      nearest = std::min(nearest, math::SqrMagnitude(v.at[size_t(i)] - p));
    animCountdown_ = AnimationInterval(std::sqrt(nearest));
  }
}

void Pedestrian::PedestrianMovement(float dt, const Waypoint* t, const Vec3& tp) {
  if (movementType == MovementType::IDLE) return;
  SceneObject* self = sceneObject();
  const float speed = movementType == MovementType::FAST ? fastSpeed : slowSpeed;
  Quat q = self->rotation();
  Vec3 p = self->position() + q * Vec3(0.f, 0.f, dt * speed);
  if (t) {
    // Chains climb ramps and bridges: follow the target's height over the distance left.
    const float left = FlatDistance(p, tp);
    if (left > 1e-3f) p.y += (tp.y - p.y) * math::Clamp01(speed * dt / left);
    q = HandleRotation(p, q, tp, dt);
  }
  // One transform change a frame: the object and its limbs are marked moved once.
  self->SetPositionAndRotation(p, q);
}

Quat Pedestrian::HandleRotation(const Vec3& p, const Quat& q, const Vec3& tp, float dt) const {
  Vec3 to = tp - p;
  to.y = 0.f;
  if (math::SqrMagnitude(to) < 1e-8f) return q;
  Quat look = math::LookRotation(to, math::Up(q));
  look.x = 0.f;
  look.z = 0.f;
  look = glm::normalize(look);
  return glm::normalize(math::Slerp(q, look, rotationSpeed * dt));
}

void Pedestrian::CheckTarget(const Waypoint* t, const Vec3& tp) {
  if (!t) return;
  if (FlatDistance(sceneObject()->position(), tp) <= t->radius) target = t->nextWaypoint;
}

bool Pedestrian::SignalHolds() {
  Waypoint* t = target.Get();
  if (t && t->rules().laneJoinWithin > 0.f && TrafficSignals::JoinWaits(*this, *t)) return true;
  if (t && t->letsIn && TrafficSignals::LetsIn(*this)) return true;
  if (!t || (t->signalGroup < 0 && !(t->rules().giveWayRadius > 0.f))) return false;
  const float d = FlatDistance(sceneObject()->position(), t->sceneObject()->position());
  // Within a couple of metres it is already in the junction's mouth: clearing beats stopping.
  if (d > signalStopDistance || d < t->radius + 1.f) return false;
  const float now = Time::time();
  if (t->signalGroup >= 0 && (!TrafficSignals::IsGreen(t->signalGroup, t->signalOffset, now) ||
                              !TrafficSignals::ExitHasRoom(*this, *t)))
    return true;
  return t->rules().giveWayRadius > 0.f && TrafficSignals::GivesWay(*this, *t);
}

void Pedestrian::FrontDetection(float dt) {
  if (rayBlocked_ && movementType == MovementType::IDLE) blockedTime_ += dt;
  time -= dt;
  if (time > 0.f) return;
  if (defaultType != MovementType::IDLE && SignalHolds()) {
    heldBySignal_ = true;
    rayBlocked_ = false;
    blockedTime_ = 0.f;
    if (movementType != MovementType::IDLE) SetMovement(MovementType::IDLE);
    return;  // looked at again next frame
  }
  heldBySignal_ = false;
  // The rays of one look go out together (one pass over the broadphase for a car's three),
  // then count in their order as if cast one after another.
  constexpr int kFan = Physics::kMaxFanRays;
  Vec3 from[kFan], along[kFan];
  RaycastHit hit[kFan];
  const size_t count = raycastPoints.size();
  for (size_t first = 0; first < count; first += kFan) {
    int n = 0;
    for (size_t i = first; i < count && i < first + kFan; ++i)
      if (SceneObject* point = raycastPoints[i].Get()) {
        from[n] = point->position();
        along[n++] = point->forward();
      }
    if (n == 1) {
      if (!Physics::Raycast(from[0], along[0], hit[0], raycastLength, raycastMask,
                            QueryTriggerInteraction::Collide))
        hit[0] = RaycastHit{};
    } else {
      Physics::RaycastFan(from, along, n, raycastLength, raycastMask,
                          QueryTriggerInteraction::Collide, hit);
    }
    for (int k = 0; k < n; ++k) {
      if (hit[k].collider && !PassesCar(*sceneObject(), hit[k])) {
        if (movementType != MovementType::IDLE) SetMovement(MovementType::IDLE);
        rayBlocked_ = true;
        return;  // time stays spent: tested again next frame
      }
      if (movementType != defaultType) SetMovement(defaultType);
      rayBlocked_ = false;
      blockedTime_ = 0.f;
      time = ClearCheckDelay();
    }
  }
  if (firstLook_ && time > 0.f) time *= SpreadPhase();
  firstLook_ = false;
  if (raycastPoints.empty() && movementType != defaultType) SetMovement(defaultType);
}

float Pedestrian::ClearCheckDelay() const {
  const float speed = defaultType == MovementType::FAST   ? fastSpeed
                      : defaultType == MovementType::SLOW ? slowSpeed
                                                          : 0.f;
  if (!(speed > 0.f)) return raycastCheckDelay;
  // While the way is clear a slow walker need not look as often as a car: between two looks
  // nobody covers more than a quarter of the ray, so what comes into it is still seen well
  // before it is reached.
  return std::clamp(0.25f * raycastLength / speed, raycastCheckDelay, kLongestCheckDelay);
}

void Pedestrian::CheckDistanceHandling(float dt) {
  time2 -= dt;
  if (time2 > 0.f) return;
  time2 = checkDistanceFromPlayer;
  PedestrianSystemManager* m = manager.Get();
  PedestrianSpawnerNew* s = m ? m->spawner.Get() : nullptr;
  if (!s) return;
  if (math::Distance(sceneObject()->position(), s->sceneObject()->position()) >= disableDistance_)
    DisablePedestrian();
}

void Pedestrian::DisablePedestrian() {
  if (!sceneObject()->activeSelf()) return;  // already back in the pool
  if (PedestrianSystemManager* m = manager.Get()) m->OnAgentReleased();
  rayBlocked_ = false;
  heldBySignal_ = false;
  blockedTime_ = 0.f;
  sceneObject()->SetAsFirstSibling();
  sceneObject()->SetActive(false);
}

}  // namespace velmora
