#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/BulletRay.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HookReceivers.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"

namespace velmora {

using bt::FromBt;
using bt::ToBt;

namespace {

// Steps exactly n sub-steps of h without Bullet's time accumulator, so one fixed step of the
// game is always the same amount of simulation.
class FixedStepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void StepFixed(btScalar h, int n) {
    saveKinematicState(h * btScalar(n));
    applyGravity();
    for (int i = 0; i < n; ++i) internalSingleStepSimulation(h);
    clearForces();
  }
  // Only bodies Bullet itself moves need fresh bounds every sub-step. Kinematic bodies and lone
  // colliders move by code alone, and SyncTransforms refreshes their bounds when they do.
  void updateAabbs() override {
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (o->isStaticOrKinematicObject()) continue;
      if (m_forceUpdateAllAabbs || o->isActive()) updateSingleAabb(o);
    }
  }
};

struct ObjectInfo {
  RigidBody* body = nullptr;  // owner or the body a lone collider rides on
  Collider* lone = nullptr;
  bool dynamic = false;
  bool trigger = false;
  int layer = 0;
};

ObjectInfo Info(const btCollisionObject* o) {
  ObjectInfo i;
  if (o->getUserIndex() == bt::kBody) {
    i.body = static_cast<RigidBody*>(o->getUserPointer());
    i.dynamic = !i.body->isKinematic();
    i.layer = i.body->sceneObject()->layer;
  } else if (o->getUserIndex() == bt::kLoneCollider) {
    i.lone = static_cast<Collider*>(o->getUserPointer());
    i.body = i.lone->attachedRigidbody();
    i.trigger = i.lone->isTrigger();
    i.layer = i.lone->sceneObject()->layer;
  }
  return i;
}

// Decides which pairs Bullet looks at: the layer matrix, never a body with itself, and only
// pairs that can produce a response or a hook (a trigger needs a rigid body on one side, two
// solid colliders need a dynamic body).
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const ObjectInfo a = Info(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ObjectInfo b = Info(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (a.body && a.body == b.body) return false;
    if (!Physics::LayersCollide(a.layer, b.layer)) return false;
    if (a.trigger || b.trigger) return a.body || b.body;
    return a.dynamic || b.dynamic;
  }
};

// The collider behind a Bullet object: a lone collider itself, or the body's child shape
// (the first collider when the child is unknown).
Collider* ColliderOf(const btCollisionObject* o, int childIndex) {
  if (o->getUserIndex() == bt::kLoneCollider) return static_cast<Collider*>(o->getUserPointer());
  if (o->getUserIndex() != bt::kBody) return nullptr;
  const auto& colliders = static_cast<RigidBody*>(o->getUserPointer())->colliders();
  if (colliders.empty()) return nullptr;
  if (childIndex < 0 || childIndex >= int(colliders.size())) return colliders.front();
  return colliders[size_t(childIndex)];
}

void TickCallback(btDynamicsWorld* world, btScalar) {
  static_cast<PhysicsWorld*>(world->getWorldUserInfo())->RecordContacts();
}

}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  // Bullet fills its pools up front, 4096 contact manifolds and algorithms (4.4 MB resident)
  // per scene; a full city with its cars and people touches a few hundred at once, and past
  // the pool Bullet allocates from the heap.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 512;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<FixedStepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                            config_.get());
  filter_ = std::make_unique<PairFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  // Only moving objects need their bounds refreshed; code moves update theirs on sync.
  world_->setForceUpdateAllAabbs(false);
  world_->setGravity(ToBt(Physics::gravity()));
  world_->setInternalTickCallback(&TickCallback, this, false);
  fanFound_.reserve(64);  // a look's candidates: no allocation in the frames that cast them
  PhysicsSystem::EnsureInstalled();
}

PhysicsWorld::~PhysicsWorld() {
  // Objects of the scene are gone before its extensions; anything left is unhooked here.
  for (auto* c : std::vector<Collider*>(colliders_)) Unregister(c);
  for (auto* b : std::vector<RigidBody*>(bodies_)) Unregister(b);
}

void PhysicsWorld::RequestSubsteps(int n) {
  substeps_ = std::clamp(std::max(substeps_, n), 1, 16);
}

void PhysicsWorld::AddAction(btActionInterface* action) {
  world_->addAction(action);
}
void PhysicsWorld::RemoveAction(btActionInterface* action) {
  world_->removeAction(action);
}

// --- registration ---

static RigidBody* FindBody(Collider* c, PhysicsWorld* w) {
  for (SceneObject* o = c->sceneObject(); o; o = o->parent())
    for (auto* rb : o->GetBehaviours<RigidBody>())
      if (rb->physicsWorld() == w) return rb;
  return nullptr;
}

void PhysicsWorld::Register(Collider* c) {
  if (c->world_) return;
  c->world_ = this;
  c->layer_ = c->sceneObject()->layer;
  auto it = std::lower_bound(colliders_.begin(), colliders_.end(), c,
                             [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
  colliders_.insert(it, c);
  RigidBody* rb = FindBody(c, this);
  if (rb && !c->isTrigger_ && (c->CanBeDynamic() || rb->isKinematic())) {
    c->owner_ = rb;
    auto jt = std::lower_bound(rb->colliders_.begin(), rb->colliders_.end(), c,
                               [](Collider* a, Collider* b) { return a->serial_ < b->serial_; });
    rb->colliders_.insert(jt, c);
    RebuildCompound(rb);
    return;
  }
  if (rb && !c->isTrigger_)
    Log::Warning("MeshCollider on '", c->sceneObject()->name,
                 "' is static; it follows its dynamic body without joining it");
  AddLone(c, rb);
}

void PhysicsWorld::Unregister(Collider* c) {
  if (c->world_ != this) return;
  PurgePairs(c);
  if (RigidBody* rb = c->owner_) {
    auto& v = rb->colliders_;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    c->owner_ = nullptr;
    if (rb->world_ == this) RebuildCompound(rb);
  } else {
    RemoveLone(c);
  }
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  if (c->mobile_) mobile_.erase(std::remove(mobile_.begin(), mobile_.end(), c), mobile_.end());
  c->mobile_ = false;
  c->world_ = nullptr;
  c->riding_ = nullptr;
}

void PhysicsWorld::AddLone(Collider* c, RigidBody* riding) {
  c->riding_ = riding;
  c->EnsureShape();
  c->object_ = std::make_unique<btCollisionObject>();
  auto* o = c->object_.get();
  o->setCollisionShape(c->shape_.get());
  o->setUserPointer(c);
  o->setUserIndex(bt::kLoneCollider);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setWorldTransform(bt::Pose(c->WorldCenter(), c->sceneObject()->rotation()));
  // Resting statics sleep: Bullet skips their bounds and pairs of two sleepers.
  o->setActivationState(riding ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  world_->addCollisionObject(o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  c->stamp_ = c->sceneObject()->transformStamp();
  lone_.push_back(c);
  if (riding) riders_.push_back(c);
}

void PhysicsWorld::RemoveLone(Collider* c) {
  if (!c->object_) return;
  world_->removeCollisionObject(c->object_.get());
  c->object_.reset();
  lone_.erase(std::remove(lone_.begin(), lone_.end(), c), lone_.end());
  if (c->riding_) riders_.erase(std::remove(riders_.begin(), riders_.end(), c), riders_.end());
}

void PhysicsWorld::Register(RigidBody* b) {
  if (b->world_) return;
  b->world_ = this;
  bodies_.push_back(b);
  SceneObject* obj = b->sceneObject();
  b->compound_ = std::make_unique<btCompoundShape>(true);
  btRigidBody::btRigidBodyConstructionInfo info(b->mass_, nullptr, b->compound_.get());
  b->body_ = std::make_unique<btRigidBody>(info);
  b->body_->setUserPointer(b);
  b->body_->setUserIndex(bt::kBody);
  const Quat q = obj->rotation();
  const btTransform t = bt::Pose(obj->position() + q * b->centerOfMass_, q);
  b->body_->setWorldTransform(t);
  b->body_->setInterpolationWorldTransform(t);
  b->stamp_ = obj->transformStamp();
  b->layer_ = obj->layer;
  b->teleport_ = false;
  // Adopt colliders already registered below this body.
  for (Collider* c : obj->GetBehavioursInChildren<Collider>()) {
    if (c->world_ != this || FindBody(c, this) != b) continue;
    Unregister(c);
    Register(c);
  }
  RebuildCompound(b);
  b->ApplyMassProperties();
  b->ApplyDamping();
  world_->addRigidBody(b->body_.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::Unregister(RigidBody* b) {
  if (b->world_ != this) return;
  RemoveJointsOf(b);
  world_->removeRigidBody(b->body_.get());
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
  b->world_ = nullptr;
  // Its colliders fall back to static (or to a body further up).
  std::vector<Collider*> moved;
  for (Collider* c : colliders_)
    if (c->owner_ == b || c->riding_ == b) moved.push_back(c);
  for (Collider* c : moved) {
    Unregister(c);
    Register(c);
  }
  b->body_.reset();
  b->compound_.reset();
}

bool PhysicsWorld::AddBallJoint(RigidBody& a, RigidBody& b, const Vec3& worldPivot, float swingDegrees,
                                float twistDegrees) {
  if (a.world_ != this || b.world_ != this || !a.body_ || !b.body_ || &a == &b) return false;
  btTransform pivot;
  pivot.setIdentity();
  pivot.setOrigin(ToBt(worldPivot));
  const btTransform frameA = a.body_->getCenterOfMassTransform().inverse() * pivot;
  const btTransform frameB = b.body_->getCenterOfMassTransform().inverse() * pivot;
  auto joint = std::make_unique<btConeTwistConstraint>(*a.body_, *b.body_, frameA, frameB);
  const float swing = std::max(swingDegrees, 1.f) * SIMD_RADS_PER_DEG;
  joint->setLimit(swing, swing, std::max(twistDegrees, 1.f) * SIMD_RADS_PER_DEG);
  world_->addConstraint(joint.get(), true);
  joints_.push_back({&a, &b, std::move(joint)});
  return true;
}

void PhysicsWorld::RemoveJointsOf(RigidBody* b) {
  // Both bodies still exist here: Bullet unlinks the constraint from each of them.
  for (auto it = joints_.begin(); it != joints_.end();) {
    if (it->a == b || it->b == b) {
      world_->removeConstraint(it->constraint.get());
      it = joints_.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::Readd(RigidBody* b) {
  if (b->world_ != this) return;
  world_->removeRigidBody(b->body_.get());
  b->ApplyMassProperties();
  world_->addRigidBody(b->body_.get(), btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::RebuildCompound(RigidBody* b) {
  if (!b->body_) return;
  SceneObject* bo = b->sceneObject();
  const Quat bq = glm::inverse(bo->rotation());
  const Vec3 bp = bo->position();
  auto compound = std::make_unique<btCompoundShape>(true, int(b->colliders_.size()));
  for (size_t i = 0; i < b->colliders_.size(); ++i) {
    Collider* c = b->colliders_[i];
    c->EnsureShape();
    const Quat rq = bq * c->sceneObject()->rotation();
    const Vec3 rp = bq * (c->WorldCenter() - bp) - b->centerOfMass_;
    compound->addChildShape(bt::Pose(rp, rq), c->shape_.get());
  }
  btRigidBody* body = b->body_.get();
  body->setCollisionShape(compound.get());
  b->compound_ = std::move(compound);
  if (body->getBroadphaseHandle()) {
    broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(body->getBroadphaseHandle(),
                                                                dispatcher_.get());
    world_->updateSingleAabb(body);
  }
  b->ApplyMassProperties();
}

// --- per step ---

void PhysicsWorld::SyncLone(Collider* c) {
  SceneObject* o = c->sceneObject();
  btCollisionObject* co = c->object_.get();
  if (!co) return;
  if (c->EnsureShape()) co->setCollisionShape(c->shape_.get());
  co->setWorldTransform(bt::Pose(c->WorldCenter(), o->rotation()));
  if (co->getActivationState() == ISLAND_SLEEPING) co->setActivationState(ACTIVE_TAG);
  UpdateMovedAabb(co);
  c->stamp_ = o->transformStamp();
}

void PhysicsWorld::UpdateMovedAabb(btCollisionObject* co) {
  btBroadphaseProxy* proxy = co->getBroadphaseHandle();
  if (!proxy) return;
  btVector3 lo, hi;
  co->getCollisionShape()->getAabb(co->getWorldTransform(), lo, hi);
  const btVector3 contact(gContactBreakingThreshold, gContactBreakingThreshold,
                          gContactBreakingThreshold);
  lo -= contact;
  hi += contact;
  const btVector3& plo = proxy->m_aabbMin;
  const btVector3& phi = proxy->m_aabbMax;
  // Still inside the box the broadphase has: nothing to tell it, its pairs still hold.
  if (lo.x() >= plo.x() && lo.y() >= plo.y() && lo.z() >= plo.z() && hi.x() <= phi.x() &&
      hi.y() <= phi.y() && hi.z() <= phi.z())
    return;
  const btVector3 size = hi - lo;
  if (size.length2() >= btScalar(1e12)) {
    world_->updateSingleAabb(co);  // Bullet's own handling of runaway bounds
    return;
  }
  // Room to move: a walker goes about a third of a second before its box needs the tree
  // again, a car a few frames; a little more box costs the broadphase far less than an update.
  const btScalar room = btScalar(0.5) + btScalar(0.3) * size[size.maxAxis()];
  const btVector3 r(room, room, room);
  broadphase_->setAabb(proxy, lo - r, hi + r, dispatcher_.get());
}

void PhysicsWorld::QuerySync() {
  World* w = World::Current();
  const int64_t frame = w ? w->time.frameCount : 0;
  // Each fixed step and the frame phase after the steps count apart.
  const double fixed = w ? w->time.fixedTime + (w->time.inFixedStep ? 0.0 : 0.5) : 0.0;
  const bool full = frame != syncFrame_ || fixed != syncFixedTime_;
  // Many queries in a row with nothing moved in between (agents casting their rays one after
  // another) cost one sync, not one each.
  const uint64_t stamp = SceneObject::LatestTransformStamp();
  if (!full && stamp == syncStamp_) return;
  syncFrame_ = frame;
  syncFixedTime_ = fixed;
  SyncTransforms(full);
  syncStamp_ = stamp;
}

void PhysicsWorld::SyncTransforms(bool full) {
  auto* cache = broadphase_->getOverlappingPairCache();
  auto check = [&](Collider* c) {
    if (!c->object_) return;
    SceneObject* o = c->sceneObject();
    if (o->layer != c->layer_) {
      c->layer_ = o->layer;
      cache->cleanProxyFromPairs(c->object_->getBroadphaseHandle(), dispatcher_.get());
    }
    if (o->transformStamp() == c->stamp_) return;
    SyncLone(c);
    if (!c->mobile_) {
      c->mobile_ = true;
      mobile_.push_back(c);
    }
  };
  if (full) {
    // Only colliders of their own: a body's are pushed with the body.
    for (size_t i = 0; i < lone_.size(); ++i) check(lone_[i]);
  } else {
    for (size_t i = 0; i < mobile_.size(); ++i) check(mobile_[i]);
  }
  for (RigidBody* b : bodies_) {
    SceneObject* o = b->sceneObject();
    btRigidBody* body = b->body_.get();
    if (o->layer != b->layer_) {
      b->layer_ = o->layer;
      cache->cleanProxyFromPairs(body->getBroadphaseHandle(), dispatcher_.get());
    }
    if (o->transformStamp() == b->stamp_ && !b->teleport_) continue;
    // Scaled by code: the compound takes the new size before the pose is pushed.
    if (std::any_of(b->colliders_.begin(), b->colliders_.end(),
                    [](const Collider* c) { return c->WorldScale() != c->builtScale_; }))
      RebuildCompound(b);
    const Quat q = o->rotation();
    const btTransform t = bt::Pose(o->position() + q * b->centerOfMass_, q);
    body->setWorldTransform(t);
    // A kinematic body moved by code keeps its old interpolation pose, so Bullet derives
    // its velocity from the move; anything else is a teleport.
    const bool move =
        b->isKinematic() && !b->teleport_ &&
        (FromBt(t.getOrigin()) - FromBt(body->getInterpolationWorldTransform().getOrigin()))
                .length() < 10.f;
    if (!move) body->setInterpolationWorldTransform(t);
    body->activate(true);
    // A body moved by code with no shape of its own (a person's, whose trigger rides it as a
    // collider apart) has nothing to find in the broadphase: its box is left where it is.
    // Adding a collider rebuilds the compound, which brings the box up to date.
    if (!body->isStaticOrKinematicObject())
      world_->updateSingleAabb(body);
    else if (!b->colliders_.empty())
      UpdateMovedAabb(body);
    b->stamp_ = o->transformStamp();
    b->teleport_ = false;
  }
}

void PhysicsWorld::Migrate() {
  // Most steps nothing changed scenes: no walk over every body and collider then.
  if (SceneObject::SceneMoves() == sceneMoves_) return;
  sceneMoves_ = SceneObject::SceneMoves();
  std::vector<RigidBody*> bodies;
  std::vector<Collider*> colliders;
  for (RigidBody* b : bodies_)
    if (b->sceneObject()->scene() != &scene_) bodies.push_back(b);
  for (Collider* c : colliders_)
    if (c->sceneObject()->scene() != &scene_) colliders.push_back(c);
  if (bodies.empty() && colliders.empty()) return;
  for (Collider* c : colliders) Unregister(c);
  for (RigidBody* b : bodies) Unregister(b);
  for (RigidBody* b : bodies)
    if (Scene* s = b->sceneObject()->scene()) s->Extension<PhysicsWorld>().Register(b);
  for (Collider* c : colliders)
    if (Scene* s = c->sceneObject()->scene()) s->Extension<PhysicsWorld>().Register(c);
}

void PhysicsWorld::RecordContacts() {
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int nc = m->getNumContacts();
    if (nc == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < nc; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* c0 = ColliderOf(o0, pt.m_index0);
      Collider* c1 = ColliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      if (!Physics::LayersCollide(c0->sceneObject()->layer, c1->sceneObject()->layer)) continue;
      const uint64_t key = Key(c0->serial_, c1->serial_);
      auto [it, inserted] = stepPairs_.try_emplace(key);
      Pair& p = it->second;
      const bool zeroIsA = c0->serial_ < c1->serial_;
      if (inserted) {
        p.a = zeroIsA ? c0->serial_ : c1->serial_;
        p.b = zeroIsA ? c1->serial_ : c0->serial_;
        p.ida = zeroIsA ? c0->Id() : c1->Id();
        p.idb = zeroIsA ? c1->Id() : c0->Id();
        p.trigger = c0->isTrigger_ || c1->isTrigger_;
      }
      // Contact details only matter for the step a collision begins.
      if (p.trigger || p.contacts.size() >= 8 || pairs_.count(key)) continue;
      ContactPoint cp;
      cp.point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
      const Vec3 nB = FromBt(pt.m_normalWorldOnB);  // from body1 toward body0
      cp.normal = zeroIsA ? nB : -nB;
      cp.separation = pt.getDistance();
      p.contacts.push_back(cp);
      p.impulse += pt.getAppliedImpulse();
    }
  }
}

void PhysicsWorld::Step(float dt) {
  Migrate();
  SyncTransforms();
  for (RigidBody* b : bodies_) b->preStepVelocity_ = FromBt(b->body_->getLinearVelocity());
  stepPairs_.clear();
  static_cast<FixedStepWorld*>(world_.get())->StepFixed(dt / float(substeps_), substeps_);
  for (RigidBody* b : bodies_) {
    btRigidBody* body = b->body_.get();
    if (b->isKinematic() || !body->isActive()) continue;
    const btTransform& t = body->getWorldTransform();
    const Quat q = FromBt(t.getRotation());
    b->sceneObject()->SetPositionAndRotation(FromBt(t.getOrigin()) - q * b->centerOfMass_, q);
    b->stamp_ = b->sceneObject()->transformStamp();
  }
  // Triggers riding a body follow it at once, so queries after the step see them in place.
  // (Only those: the walk over every lone collider touched each waypoint trigger every step.)
  for (size_t i = 0; i < riders_.size(); ++i)
    if (Collider* c = riders_[i]; c->sceneObject()->transformStamp() != c->stamp_)
      SyncLone(c);

  auto velOf = [](ObjectId id) {
    auto* c = static_cast<Collider*>(ObjectTable::Resolve(id));
    RigidBody* rb = c ? c->attachedRigidbody() : nullptr;
    return rb ? rb->preStepVelocity_ : Vec3(0.f);
  };
  std::vector<PendingEvent> exits, enters, hits;
  for (auto& [key, p] : pairs_)
    if (p.trigger && !stepPairs_.count(key)) exits.push_back({PendingEvent::TriggerExit, p});
  for (auto& [key, p] : stepPairs_) {
    if (pairs_.count(key)) continue;
    if (p.trigger) {
      enters.push_back({PendingEvent::TriggerEnter, p});
    } else {
      PendingEvent e{PendingEvent::CollisionEnter, p};
      e.velA = velOf(p.ida);
      e.velB = velOf(p.idb);
      hits.push_back(std::move(e));
    }
  }
  for (auto* v : {&exits, &enters, &hits}) std::sort(v->begin(), v->end(), PendingEvent::Order);
  for (auto* v : {&exits, &enters, &hits})
    for (auto& e : *v) events_.push_back(std::move(e));
  pairs_.swap(stepPairs_);
  stepPairs_.clear();
  for (auto& [key, p] : pairs_) p.contacts.clear();
}

void PhysicsWorld::PurgePairs(Collider* c) {
  std::vector<PendingEvent> exits;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.a == c->serial_ || it->second.b == c->serial_) {
      if (it->second.trigger) exits.push_back({PendingEvent::TriggerExit, it->second});
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = stepPairs_.begin(); it != stepPairs_.end();)
    it = (it->second.a == c->serial_ || it->second.b == c->serial_) ? stepPairs_.erase(it) : ++it;
  if (exits.empty()) return;
  std::sort(exits.begin(), exits.end(), PendingEvent::Order);
  // Deactivation raises the exits now; the collider still exists until the end of the frame.
  Deliver(exits);
}

void PhysicsWorld::DeliverEvents() {
  std::vector<PendingEvent> events;
  events.swap(events_);
  Deliver(events);
}

namespace {
// Both the collider's object and, when different, its body's object hear about it.
template <class F>
void ForReceivers(Collider* c, F&& f) {
  SceneObject* objs[2] = {c->sceneObject(), nullptr};
  if (RigidBody* rb = c->attachedRigidbody(); rb && rb->sceneObject() != objs[0])
    objs[1] = rb->sceneObject();
  for (SceneObject* o : objs)
    if (o) physics_detail::ForEachHookReceiver(o, f);
}
}  // namespace

void PhysicsWorld::Deliver(std::vector<PendingEvent>& events) {
  for (auto& e : events) {
    auto* a = static_cast<Collider*>(ObjectTable::Resolve(e.pair.ida));
    auto* b = static_cast<Collider*>(ObjectTable::Resolve(e.pair.idb));
    if (!a || !b) continue;
    switch (e.kind) {
      case PendingEvent::TriggerEnter:
        ForReceivers(a, [&](Behaviour& r) { r.OnTriggerEnter(*b); });
        ForReceivers(b, [&](Behaviour& r) { r.OnTriggerEnter(*a); });
        break;
      case PendingEvent::TriggerExit:
        ForReceivers(a, [&](Behaviour& r) { r.OnTriggerExit(*b); });
        ForReceivers(b, [&](Behaviour& r) { r.OnTriggerExit(*a); });
        break;
      case PendingEvent::CollisionEnter: {
        Collision ca;
        ca.collider = b;
        ca.rigidbody = b->attachedRigidbody();
        ca.sceneObject = b->sceneObject();
        ca.relativeVelocity = e.velA - e.velB;
        ca.impulse = e.pair.impulse;
        ca.contacts = e.pair.contacts;
        Collision cb = ca;
        cb.collider = a;
        cb.rigidbody = a->attachedRigidbody();
        cb.sceneObject = a->sceneObject();
        cb.relativeVelocity = -ca.relativeVelocity;
        for (auto& p : cb.contacts) p.normal = -p.normal;
        ForReceivers(a, [&](Behaviour& r) { r.OnCollisionEnter(ca); });
        ForReceivers(b, [&](Behaviour& r) { r.OnCollisionEnter(cb); });
        break;
      }
    }
  }
}

// --- queries ---

namespace {

// Triangle meshes still go through Bullet's own test; keep it on its precise path.
constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

bool Accept(const Collider* c, LayerMask mask, bool triggers) {
  return c && mask.Contains(c->sceneObject()->layer) && (triggers || !c->isTrigger());
}

Collider* RayCollider(const btCollisionWorld::LocalRayResult& r) {
  return ColliderOf(r.m_collisionObject,
                    r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0);
}

// Lone colliders are filtered by mask and trigger flag up front; a body's children only once
// the hit child is known.
bool RayNeedsCollision(const btBroadphaseProxy* proxy, LayerMask mask, bool triggers) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (o->getUserIndex() == bt::kLoneCollider)
    return Accept(static_cast<const Collider*>(o->getUserPointer()), mask, triggers);
  return o->getUserIndex() == bt::kBody;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, LayerMask m, bool t)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t) {
    m_flags = kRayFlags;
  }
  LayerMask mask;
  bool triggers;
  Collider* hit = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayNeedsCollision(proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override;
};

btScalar ClosestRay::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
  Collider* c = RayCollider(r);
  if (!Accept(c, mask, triggers)) return m_closestHitFraction;
  hit = c;
  return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
}

struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(LayerMask m, bool t) : mask(m), triggers(t) { m_flags = kRayFlags; }
  LayerMask mask;
  bool triggers;
  struct Hit {
    Collider* c;
    float fraction;
    Vec3 normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return RayNeedsCollision(proxy, mask, triggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    Collider* c = RayCollider(r);
    if (!Accept(c, mask, triggers)) return 1.f;
    btVector3 n = normalInWorld
                      ? r.m_hitNormalLocal
                      : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, r.m_hitFraction, FromBt(n)});
    m_closestHitFraction = 1.f;  // keep every hit
    m_collisionObject = r.m_collisionObject;
    return 1.f;
  }
};

constexpr float kMaxRay = 1e5f;

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, LayerMask mask,
                           bool hitTriggers, RaycastHit& hit) {
  const Vec3 d = math::Normalized(dir);
  if (d == Vec3(0.f) || !(maxDistance > 0.f)) return false;
  QuerySync();
  const float len = std::min(maxDistance, kMaxRay);
  const btVector3 from = ToBt(origin), to = ToBt(origin + d * len);
  ClosestRay cb(from, to, mask, hitTriggers);
  bt::RayTest(*world_, from, to, cb);
  if (!cb.hasHit() || !cb.hit) return false;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = math::Normalized(FromBt(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * len;
  hit.collider = cb.hit;
  hit.rigidbody = cb.hit->attachedRigidbody();
  return true;
}

void PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& dir, float maxDistance,
                              LayerMask mask, bool hitTriggers, std::vector<RaycastHit>& out) {
  const Vec3 d = math::Normalized(dir);
  if (d == Vec3(0.f) || !(maxDistance > 0.f)) return;
  QuerySync();
  const float len = std::min(maxDistance, kMaxRay);
  AllRay cb(mask, hitTriggers);
  bt::RayTest(*world_, ToBt(origin), ToBt(origin + d * len), cb);
  for (auto& h : cb.hits) {
    RaycastHit r;
    r.distance = h.fraction * len;
    r.point = origin + d * r.distance;
    r.normal = math::Normalized(h.normal);
    r.collider = h.c;
    r.rigidbody = h.c->attachedRigidbody();
    out.push_back(r);
  }
}

namespace {
struct FanCollect : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// The nearest entry of the segment into an accepted shape of the object, as the closest-hit
// ray would report it: its fraction along the segment, world normal and collider.
bool FanHit(const btCollisionObject* o, const btVector3& from, const btVector3& to,
            LayerMask mask, bool triggers, btScalar& fraction, btVector3& normal, Collider*& hit) {
  const btCollisionShape* shape = o->getCollisionShape();
  const btTransform& xf = o->getWorldTransform();
  int sub;
  if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
    hit = ColliderOf(o, 0);
    return Accept(hit, mask, triggers) && bt::RayShape(shape, xf, from, to, fraction, normal, sub);
  }
  const auto* c = static_cast<const btCompoundShape*>(shape);
  bool any = false;
  for (int i = 0; i < c->getNumChildShapes(); ++i) {
    Collider* child = ColliderOf(o, i);
    btScalar f;
    btVector3 n;
    if (!Accept(child, mask, triggers) ||
        !bt::RayShape(c->getChildShape(i), xf * c->getChildTransform(i), from, to, f, n, sub) ||
        (any && f > fraction))
      continue;
    any = true;
    fraction = f;
    normal = n;
    hit = child;
  }
  return any;
}
}  // namespace

void PhysicsWorld::RaycastFan(const Vec3* origins, const Vec3* directions, int count,
                              float maxDistance, LayerMask mask, bool hitTriggers, RaycastHit* hits) {
  count = std::min(count, Physics::kMaxFanRays);
  if (count <= 0 || !(maxDistance > 0.f)) return;
  QuerySync();
  const float len = std::min(maxDistance, kMaxRay);
  btVector3 from[Physics::kMaxFanRays], to[Physics::kMaxFanRays], inv[Physics::kMaxFanRays];
  unsigned sign[Physics::kMaxFanRays][3];
  btScalar best[Physics::kMaxFanRays];
  bool live[Physics::kMaxFanRays] = {};
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    const Vec3 d = math::Normalized(directions[i]);
    if (d == Vec3(0.f)) continue;
    live[i] = any = true;
    from[i] = ToBt(origins[i]);
    to[i] = ToBt(origins[i] + d * len);
    // A nearer hit in another world stands.
    best[i] = hits[i].collider ? btScalar(hits[i].distance / len) : btScalar(2);
    for (int k = 0; k < 3; ++k) {
      inv[i][k] = d[k] == 0.f ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[k];
      sign[i][k] = inv[i][k] < 0.f;
    }
    lo.setMin(from[i]);
    lo.setMin(to[i]);
    hi.setMax(from[i]);
    hi.setMax(to[i]);
  }
  if (!any) return;
  // One pass over the broadphase for the box round every ray; each ray then tests only what
  // that pass found, with the box test a ray of its own meets on its way down the tree and the
  // same exact shape test.
  fanFound_.clear();
  FanCollect cb;
  cb.out = &fanFound_;
  broadphase_->aabbTest(lo, hi, cb);
  for (const btCollisionObject* o : fanFound_) {
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!RayNeedsCollision(proxy, mask, hitTriggers)) continue;
    const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
    for (int i = 0; i < count; ++i) {
      btScalar enter, fraction;
      btVector3 normal;
      Collider* c = nullptr;
      if (!live[i] || !btRayAabb2(from[i], inv[i], sign[i], bounds, enter, 0.f, len) ||
          !FanHit(o, from[i], to[i], mask, hitTriggers, fraction, normal, c) || fraction >= best[i])
        continue;
      best[i] = fraction;
      RaycastHit& h = hits[i];
      h.point = FromBt(from[i].lerp(to[i], fraction));
      h.normal = math::Normalized(FromBt(normal));
      h.distance = float(fraction) * len;
      h.collider = c;
      h.rigidbody = c->attachedRigidbody();
    }
  }
}

namespace {
struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<btCollisionObject*> objects;
  bool process(const btBroadphaseProxy* proxy) override {
    objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};
}  // namespace

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask, bool hitTriggers,
                                 std::vector<Collider*>& out) {
  if (!(radius >= 0.f)) return;
  QuerySync();
  AabbCollect cb;
  const btVector3 r(radius, radius, radius);
  broadphase_->aabbTest(ToBt(center) - r, ToBt(center) + r, cb);
  for (btCollisionObject* o : cb.objects) {
    auto test = [&](Collider* c) {
      if (Accept(c, mask, hitTriggers) && c->IntersectsSphere(center, radius)) out.push_back(c);
    };
    if (o->getUserIndex() == bt::kLoneCollider) {
      test(static_cast<Collider*>(o->getUserPointer()));
    } else if (o->getUserIndex() == bt::kBody) {
      for (Collider* c : static_cast<RigidBody*>(o->getUserPointer())->colliders()) test(c);
    }
  }
}

}  // namespace velmora
