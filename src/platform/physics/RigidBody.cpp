/*
 * Keeps a body's settings in plain fields and copies them into Bullet whenever a btRigidBody
 * exists, so they can be set before the body enters a scene. OnEnable and OnDisable register it
 * with the scene's PhysicsWorld and take it out again. Mass, gravity and rotation settings share
 * one path, ApplyMassProperties, and the linear forces share ApplyForce. Velocity setters, forces
 * and torques do nothing while there is no body or it is kinematic.
 */
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

#include "platform/object/SceneObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace velmora {

using bt::FromBt;
using bt::ToBt;

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
  // Runs before the members are destroyed, so body_ and compound_ still exist while the world lets
  // go of them.
  if (world_) world_->Unregister(this);
}

void RigidBody::OnEnable() {
  if (Scene* s = sceneObject()->scene()) s->Extension<PhysicsWorld>().Register(this);
}

void RigidBody::OnDisable() {
  if (world_) world_->Unregister(this);
}

void RigidBody::ApplyMassProperties() {
  btRigidBody* b = body_.get();
  if (!b) return;
  if (isKinematic_) {
    // Bullet reads mass 0 as immovable: the inverse mass becomes 0 and forces have no effect.
    b->setMassProps(0.f, btVector3(0, 0, 0));
    b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // A sleeping kinematic body would no longer have its movement tracked by Bullet, so sleep is
    // ruled out.
    b->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(0, 0, 0);
    // Without child shapes the inertia is that of a solid unit cube, mass / 6 on each axis: mass 3
    // gives 0.5.
    if (compound_ && compound_->getNumChildShapes() > 0)
      compound_->calculateLocalInertia(mass_, inertia);
    else
      inertia = btVector3(1, 1, 1) * (mass_ / 6.f);
    b->setMassProps(mass_, inertia);
    b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // Only the force variant can leave DISABLE_DEACTIVATION; setActivationState ignores the
    // change. Without this a formerly kinematic body would never sleep.
    if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
    b->activate(true);
  }
  b->setAngularFactor(freezeRotation_ ? 0.f : 1.f);
  if (useGravity_) {
    b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    if (world_) b->setGravity(world_->bullet()->getGravity());
  } else {
    // The flag is needed besides the zero vector, as Bullet gives its world gravity to unflagged
    // bodies when they are added or that gravity changes.
    b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->setGravity(btVector3(0, 0, 0));
  }
  // setMassProps changes only the local inertia; AddTorque reads the world-space tensor, which is
  // refreshed here.
  b->updateInertiaTensor();
}

// Bullet scales velocity by (1 - damping)^dt, which makes the factor exp(-drag * dt). Drag 1 gives
// damping 0.632, leaving about 37% of the speed after one second. Negative drag counts as 0.
void RigidBody::ApplyDamping() {
  if (!body_) return;
  // Drag is a rate per second; Bullet wants the fraction of velocity lost per second.
  body_->setDamping(1.f - std::exp(-std::max(0.f, drag_)),
                    1.f - std::exp(-std::max(0.f, angularDrag_)));
}

void RigidBody::SetMass(float m) {
  // The floor keeps a dynamic body from reaching mass 0, which Bullet would treat as static.
  mass_ = std::max(m, 1e-4f);
  if (body_) ApplyMassProperties();
}

void RigidBody::SetDrag(float d) {
  drag_ = d;
  ApplyDamping();
}

void RigidBody::SetAngularDrag(float d) {
  angularDrag_ = d;
  ApplyDamping();
}

void RigidBody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (body_) ApplyMassProperties();
}

void RigidBody::SetIsKinematic(bool on) {
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  if (world_) {
    // Whatever code did to the pose meanwhile is a teleport, not a kinematic move.
    teleport_ = true;
    // The flag is set first, so the sync already sees the pose as a teleport, and the body is
    // re-added after that.
    world_->SyncTransforms();
    world_->Readd(this);
  }
}

void RigidBody::SetFreezeRotation(bool on) {
  freezeRotation_ = on;
  if (body_) {
    ApplyMassProperties();
    // A zero angular factor blocks new torque but leaves existing spin, so that is cleared here.
    if (on) body_->setAngularVelocity(btVector3(0, 0, 0));
  }
}

void RigidBody::SetCenterOfMass(const Vec3& c) {
  centerOfMass_ = c;
  if (world_) {
    teleport_ = true;
    // Bullet takes a body's origin as its centre of mass, so moving the centre means rebuilding
    // the shape around it.
    world_->RebuildCompound(this);
    world_->SyncTransforms();
  }
}

Vec3 RigidBody::velocity() const {
  return body_ ? FromBt(body_->getLinearVelocity()) : Vec3(0.f);
}

void RigidBody::SetVelocity(const Vec3& v) {
  if (!body_ || isKinematic_) return;
  body_->setLinearVelocity(ToBt(v));
  // Writing zero does not wake a sleeping body.
  if (v != Vec3(0.f)) body_->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
  return body_ ? FromBt(body_->getAngularVelocity()) : Vec3(0.f);
}

void RigidBody::SetAngularVelocity(const Vec3& w) {
  if (!body_ || isKinematic_) return;
  body_->setAngularVelocity(ToBt(w));
  if (w != Vec3(0.f)) body_->activate(true);
}

Vec3 RigidBody::GetPointVelocity(const Vec3& p) const {
  if (!body_) return Vec3(0.f);
  // Bullet wants the offset from the centre of mass in world axes and adds spin x offset. Spin (0,
  // 2, 0) at offset (3, 0, 0) adds (0, 0, -6).
  return FromBt(body_->getVelocityInLocalPoint(ToBt(p) - body_->getCenterOfMassPosition()));
}

Vec3 RigidBody::worldCenterOfMass() const {
  const SceneObject* o = sceneObject();
  return o->position() + o->rotation() * centerOfMass_;
}

void RigidBody::ApplyForce(const Vec3& f, ForceMode mode, const Vec3* worldPoint) {
  if (!body_ || isKinematic_) return;
  body_->activate(true);
  // Acceleration and VelocityChange ignore the mass; Impulse and VelocityChange act at once.
  const bool massFree = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  const bool instant = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  // Bullet divides by the mass, so multiplying first cancels it: a VelocityChange of 3 on mass 4
  // becomes impulse 12, which adds velocity 3.
  const btVector3 v = ToBt(massFree ? f * mass_ : f);
  if (worldPoint) {
    const btVector3 rel = ToBt(*worldPoint) - body_->getCenterOfMassPosition();
    if (instant)
      body_->applyImpulse(v, rel);
    else
      body_->applyForce(v, rel);
  } else if (instant) {
    body_->applyCentralImpulse(v);
  } else {
    body_->applyCentralForce(v);
  }
}

void RigidBody::AddForce(const Vec3& f, ForceMode mode) {
  ApplyForce(f, mode, nullptr);
}

void RigidBody::AddRelativeForce(const Vec3& f, ForceMode mode) {
  AddForce(sceneObject()->rotation() * f, mode);
}

void RigidBody::AddTorque(const Vec3& t, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  body_->activate(true);
  switch (mode) {
    case ForceMode::Force:
      body_->applyTorque(ToBt(t));
      break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Scale by the inertia so the change is the same for any shape.
      const btVector3 w = ToBt(t);
      // Inverting the inverse tensor gives the inertia; Bullet multiplies by the inverse again,
      // which leaves w as the change.
      btVector3 torque = body_->getInvInertiaTensorWorld().inverse() * w;
      if (mode == ForceMode::Acceleration)
        body_->applyTorque(torque);
      else
        body_->applyTorqueImpulse(torque);
      break;
    }
    case ForceMode::Impulse:
      body_->applyTorqueImpulse(ToBt(t));
      break;
  }
}

void RigidBody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
  AddTorque(sceneObject()->rotation() * t, mode);
}

void RigidBody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  ApplyForce(f, mode, &p);
}

void RigidBody::AddExplosionForce(float power, const Vec3& position, float radius,
                                  float upwardsModifier, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  const Vec3 com = worldCenterOfMass();
  // Distance to the nearest point of the body, so a large body near the blast feels it.
  float dist = glm::length(com - position);
  // Colliders can only shorten the distance; with none, the centre of mass counts.
  for (Collider* c : colliders_)
    dist = std::min(dist, glm::length(c->ClosestPoint(position) - position));
  float falloff = 1.f;
  // A radius of 0 or less means full power at any distance. With radius 10 and distance 4 the
  // factor is 0.6.
  if (radius > 0.f) {
    if (dist > radius) return;
    falloff = 1.f - dist / radius;
  }
  // The lowered centre affects only the direction; the falloff above used the real position.
  const Vec3 from = position - Vec3(0.f, upwardsModifier, 0.f);
  Vec3 dir = math::Normalized(com - from);
  // A blast exactly at the centre of mass has no direction, so it pushes straight up.
  if (dir == Vec3(0.f)) dir = Vec3(0, 1, 0);
  AddForce(dir * (power * falloff), mode);
}

void RigidBody::WakeUp() {
  if (body_) body_->activate(true);
}

bool RigidBody::IsSleeping() const {
  return body_ && !body_->isActive();
}

}  // namespace velmora
