/*
 * Answers scene queries by asking the physics worlds of the active and the persistent scene and
 * merging what they return. The merge differs by query: single rays keep the nearest hit, while
 * lists are sorted so their order does not depend on which world answered first. The layer matrix
 * and gravity are process-wide state kept here; physics worlds read them, and a gravity change is
 * also pushed to those that already exist.
 */
#include "platform/physics/Physics.h"

#include <algorithm>

#include "platform/object/World.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace velmora {

bool Physics::queriesHitTriggers = true;

namespace {
// Bit b of g_ignore[a] is set when layers a and b ignore each other; writes keep both directions
// equal.
uint32_t g_ignore[32] = {};
Vec3 g_gravity(0.f, -9.81f, 0.f);

bool HitTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide ||
         (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// The worlds queries look at: the active scene's and the persistent objects'.
template <class F>
void ForRunningWorlds(F&& f) {
  // Without a current world f is not called, so queries come back empty.
  World* w = World::Current();
  if (!w) return;
  Scene* scenes[2] = {w->activeScene(), w->persistentScene()};
  for (Scene* s : scenes)
    if (s && !s->isLoading())
      if (auto* pw = s->FindExtension<PhysicsWorld>()) f(*pw);
}
}  // namespace

SceneObject* RaycastHit::sceneObject() const {
  return collider ? collider->sceneObject() : nullptr;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggerInteraction triggers) {
  bool any = false;
  ForRunningWorlds([&](PhysicsWorld& pw) {
    RaycastHit h;
    // The strict comparison leaves the active scene's hit standing on a tie, as that world is
    // asked first. On a miss the caller's hit is left untouched.
    if (pw.Raycast(origin, direction, maxDistance, mask, HitTriggers(triggers), h) &&
        (!any || h.distance < hit.distance)) {
      hit = h;
      any = true;
    }
  });
  return any;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

void Physics::RaycastFan(const Vec3* origins, const Vec3* directions, int count, float maxDistance,
                         LayerMask mask, QueryTriggerInteraction triggers, RaycastHit* hits) {
  count = std::clamp(count, 0, kMaxFanRays);
  // The hits must start empty: each world reads the distance already in hits[i] and replaces it
  // only with a nearer one. Entries past the clamped count are not written.
  std::fill(hits, hits + count, RaycastHit{});
  ForRunningWorlds([&](PhysicsWorld& pw) {
    pw.RaycastFan(origins, directions, count, maxDistance, mask, HitTriggers(triggers), hits);
  });
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance, LayerMask mask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> all;
  ForRunningWorlds([&](PhysicsWorld& pw) {
    pw.RaycastAll(origin, direction, maxDistance, mask, HitTriggers(triggers), all);
  });
  // Nearest first is what lets the loop below keep the first hit it sees per collider: A at 2, B
  // at 3, A at 4 becomes A at 2, B at 3. Equal distances fall back to serial.
  std::stable_sort(all.begin(), all.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance ||
           (a.distance == b.distance && a.collider->serial() < b.collider->serial());
  });
  // A mesh reports every triangle it crosses: keep each collider's nearest hit.
  std::vector<RaycastHit> out;
  for (auto& h : all)
    if (std::none_of(out.begin(), out.end(),
                     [&](const RaycastHit& o) { return o.collider == h.collider; }))
      out.push_back(h);
  return out;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                              QueryTriggerInteraction triggers) {
  std::vector<Collider*> out;
  ForRunningWorlds([&](PhysicsWorld& pw) {
    pw.OverlapSphere(center, radius, mask, HitTriggers(triggers), out);
  });
  // Sorting by serial also brings repeats side by side, which std::unique needs to drop them.
  std::sort(out.begin(), out.end(),
            [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  // The range check also guards the shifts below, which are undefined for 32 or more.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  if (ignore) {
    // Layers 3 and 5 set bit 5 of g_ignore[3] and bit 3 of g_ignore[5], so a lookup works in
    // either order.
    g_ignore[a] |= 1u << b;
    g_ignore[b] |= 1u << a;
  } else {
    g_ignore[a] &= ~(1u << b);
    g_ignore[b] &= ~(1u << a);
  }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  // Layers out of range count as not ignored, so LayersCollide returns true for them.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (g_ignore[a] >> b) & 1u;
}

void Physics::ResetLayerCollisionMatrix() {
  std::fill(std::begin(g_ignore), std::end(g_ignore), 0u);
}

Vec3 Physics::gravity() {
  return g_gravity;
}

void Physics::SetGravity(const Vec3& g) {
  // Saved first, even without a current world, because a PhysicsWorld created later reads it in
  // its constructor.
  g_gravity = g;
  World* w = World::Current();
  if (!w) return;
  auto apply = [&](Scene* s) {
    if (auto* pw = s ? s->FindExtension<PhysicsWorld>() : nullptr)
      pw->bullet()->setGravity(bt::ToBt(g));
  };
  apply(w->persistentScene());
  // Scenes still loading are included, unlike in queries.
  for (auto& s : w->scenes()) apply(s.get());
}

}  // namespace velmora
