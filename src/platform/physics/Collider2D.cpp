/*
 * Tracks which 2D colliders of a scene overlap and tells both objects when an overlap begins or
 * ends. Enabling a collider puts it in its scene's list, and each step sweeps that list for
 * touching pairs and compares them with the pairs kept from the step before. Pairs hold serials
 * for ordering and object ids for delivery, so no collider pointer outlives a step. Disabling a
 * collider ends its pairs at once instead of waiting for the next step.
 */
#include "platform/physics/Collider2D.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/object/SceneObject.h"
#include "platform/physics/HookReceivers.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"

namespace velmora {

namespace {
// Incremented before use, so serials start at 1 and grow in creation order.
uint64_t g_serial2d = 0;
}

Collider2D::Collider2D() : serial_(++g_serial2d) {}

Collider2D::~Collider2D() {
  if (world_) world_->Unregister(this);
}

void Collider2D::OnEnable() {
  if (Scene* s = sceneObject()->scene()) s->Extension<Physics2DWorld>().Register(this);
}

void Collider2D::OnDisable() {
  if (world_) world_->Unregister(this);
}

// Absolute values keep half sizes positive on a mirrored object: a scale of -2 measures like 2.
Vec2 Collider2D::Scale() const {
  const Vec3 s = sceneObject()->lossyScale();
  return Vec2(std::fabs(s.x), std::fabs(s.y));
}

// Rotation plays no part: position x 10, offset 1 and scale 2 give 12.
Vec2 Collider2D::Center() const {
  const Vec3 p = sceneObject()->position();
  return Vec2(p.x, p.y) + offset * Scale();
}

void Collider2D::Bounds(Vec2& min, Vec2& max) const {
  const Vec2 h = HalfSize();
  const Vec2 c = Center();
  min = c - h;
  max = c + h;
}

// The sign of Radius() picks the test, negative meaning a box. Points exactly on the edge count as
// inside.
bool Collider2D::OverlapPoint(const Vec2& p) const {
  const Vec2 c = Center();
  if (Radius() >= 0.f) return glm::dot(p - c, p - c) <= Radius() * Radius();
  const Vec2 h = HalfSize();
  return std::fabs(p.x - c.x) <= h.x && std::fabs(p.y - c.y) <= h.y;
}

Vec2 BoxCollider2D::HalfSize() const {
  return glm::abs(size) * Scale() * 0.5f;
}

// The larger axis wins, so a circle stays round under uneven scale: radius 0.5 at scale (2, 4)
// gives 2. The result must not be negative, or callers would take it for a box.
float CircleCollider2D::Radius() const {
  const Vec2 s = Scale();
  return std::fabs(radius) * std::max(s.x, s.y);
}

Physics2DWorld::Physics2DWorld(Scene&) {
  PhysicsSystem::EnsureInstalled();
}

Physics2DWorld::~Physics2DWorld() {
  // Cleared so that a collider destroyed later does not call into a world that is gone.
  for (auto* c : std::vector<Collider2D*>(colliders_)) c->world_ = nullptr;
}

void Physics2DWorld::Register(Collider2D* c) {
  if (c->world_) return;
  c->world_ = this;
  // Inserting by serial keeps the list in creation order even when an old collider is enabled
  // again.
  auto it = std::lower_bound(colliders_.begin(), colliders_.end(), c,
                             [](Collider2D* a, Collider2D* b) { return a->serial_ < b->serial_; });
  colliders_.insert(it, c);
}

void Physics2DWorld::Unregister(Collider2D* c) {
  if (c->world_ != this) return;
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c), colliders_.end());
  c->world_ = nullptr;
  std::vector<Pair> exits;
  // The pairs leave touching_ before any hook runs, since a hook may disable another collider and
  // re-enter here. Erasing keeps the rest sorted, as Step needs.
  std::erase_if(touching_, [&](const Pair& p) {
    if (p.a != c->serial_ && p.b != c->serial_) return false;
    exits.push_back(p);
    return true;
  });
  Deliver(exits, false);
}

bool Physics2DWorld::Overlaps(const Collider2D& a, const Collider2D& b) {
  const float ra = a.Radius(), rb = b.Radius();
  const Vec2 ca = a.Center(), cb = b.Center();
  if (ra >= 0.f && rb >= 0.f) return glm::dot(ca - cb, ca - cb) <= (ra + rb) * (ra + rb);
  if (ra < 0.f && rb < 0.f) {
    const Vec2 ha = a.HalfSize(), hb = b.HalfSize();
    return std::fabs(ca.x - cb.x) <= ha.x + hb.x && std::fabs(ca.y - cb.y) <= ha.y + hb.y;
  }
  const Collider2D& box = ra < 0.f ? a : b;
  const Collider2D& circle = ra < 0.f ? b : a;
  const Vec2 h = box.HalfSize(), c = box.Center(), p = circle.Center();
  // The box point nearest the circle's centre: for half size 1 at the origin and a circle at (3,
  // 0) it is (1, 0), so a radius of 2 just touches.
  const Vec2 q = glm::clamp(p, c - h, c + h);
  return glm::dot(p - q, p - q) <= circle.Radius() * circle.Radius();
}

void Physics2DWorld::Step() {
  // Sweep along X: sort by left edge, test only boxes whose X ranges meet.
  struct Item {
    Collider2D* c;
    float minX, maxX;
  };
  std::vector<Item> items;
  items.reserve(colliders_.size());
  for (Collider2D* c : colliders_) {
    Vec2 mn, mx;
    c->Bounds(mn, mx);
    items.push_back({c, mn.x, mx.x});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.minX < b.minX; });
  std::vector<Pair> now;
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size() && items[j].minX <= items[i].maxX; ++j) {
      Collider2D* a = items[i].c;
      Collider2D* b = items[j].c;
      if (!a->isTrigger && !b->isTrigger) continue;
      if (!Physics::LayersCollide(a->sceneObject()->layer, b->sceneObject()->layer)) continue;
      if (!Overlaps(*a, *b)) continue;
      // Lower serial first, so a pair has the same key whichever side the sweep met first.
      if (a->serial_ > b->serial_) std::swap(a, b);
      now.push_back({a->serial_, b->serial_, a->Id(), b->Id()});
    }
  auto less = [](const Pair& x, const Pair& y) { return std::tie(x.a, x.b) < std::tie(y.a, y.b); };
  std::sort(now.begin(), now.end(), less);
  std::vector<Pair> enters, exits;
  // Both ranges must be sorted by less. With now {(1,2), (2,5)} and touching_ {(1,2), (1,3)},
  // (2,5) enters and (1,3) exits.
  std::set_difference(now.begin(), now.end(), touching_.begin(), touching_.end(),
                      std::back_inserter(enters), less);
  std::set_difference(touching_.begin(), touching_.end(), now.begin(), now.end(),
                      std::back_inserter(exits), less);
  // Stored before delivery, because a hook that disables a collider edits touching_ through
  // Unregister.
  touching_ = std::move(now);
  Deliver(exits, false);
  Deliver(enters, true);
}

void Physics2DWorld::Deliver(const std::vector<Pair>& pairs, bool enter) {
  for (const Pair& p : pairs) {
    auto* a = static_cast<Collider2D*>(ObjectTable::Resolve(p.ida));
    auto* b = static_cast<Collider2D*>(ObjectTable::Resolve(p.idb));
    // An earlier hook may have destroyed either side; the pair is then dropped for both.
    if (!a || !b) continue;
    auto send = [enter](Collider2D* self, Collider2D* other) {
      physics_detail::ForEachHookReceiver(self->sceneObject(), [&](Behaviour& bh) {
        if (enter)
          bh.OnTriggerEnter2D(*other);
        else
          bh.OnTriggerExit2D(*other);
      });
    };
    send(a, b);
    send(b, a);
  }
}

}  // namespace velmora
