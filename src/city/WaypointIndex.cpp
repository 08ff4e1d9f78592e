/*
 * Finds the waypoints that reach into a sphere, using a hash grid keyed by layer and x/z cell,
 * where each cell is a linked list threaded through the waypoints themselves. Add only queues a
 * node; the next search places the queue, and a search also re-files the nodes it comes across
 * whose transform stamp or layer has changed. OverlapSphere runs Collect per scene and sorts the
 * merged result by serial. The index holds plain pointers, so a waypoint must be removed before it
 * is destroyed.
 */
#include "city/WaypointIndex.h"

#include <algorithm>
#include <cmath>

#include "city/Waypoint.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"

namespace velmora {

namespace {
// Rounds down rather than toward zero: -1 falls in cell -1 and 1 in cell 0, where a bare cast
// would put both in cell 0.
int CellOf(float v) { return int(std::floor(v / WaypointIndex::kCellSize)); }
}  // namespace

WaypointIndex::~WaypointIndex() {
  // Waypoints end before their scene's services; any still listed left the scene alive.
  for (Waypoint* w : unsettled_) w->index_ = nullptr;
  // Clearing the back links keeps a waypoint that outlives the index from calling Remove on it in
  // its destructor.
  for (auto& [key, first] : cells_)
    for (Waypoint* w = first; w; w = w->nextInCell_) w->index_ = nullptr;
}

WaypointIndex* WaypointIndex::Of(const Scene* scene) {
  return scene ? scene->FindExtension<WaypointIndex>() : nullptr;
}

uint64_t WaypointIndex::Pack(const Key& k) {
  // Five bits of layer above two 29-bit cell numbers. The masks keep a negative cell out of its
  // neighbour's bits: x = -1 is stored as 0x1FFFFFFF.
  return (uint64_t(uint32_t(k.layer) & 0x1Fu) << 58) |
         (uint64_t(uint32_t(k.x) & 0x1FFFFFFFu) << 29) | uint64_t(uint32_t(k.z) & 0x1FFFFFFFu);
}

WaypointIndex::Key WaypointIndex::KeyOf(const Waypoint& w) const {
  const SceneObject* o = w.sceneObject();
  const Vec3 p = o->position();
  return {o->layer, CellOf(p.x), CellOf(p.z)};
}

void WaypointIndex::Add(Waypoint& w) {
  if (w.index_ == this) return;
  if (w.index_) w.index_->Remove(w);
  w.index_ = this;
  w.placed_ = false;
  w.slot_ = uint32_t(unsettled_.size());
  unsettled_.push_back(&w);
  ++count_;
}

void WaypointIndex::Remove(Waypoint& w) {
  if (w.index_ != this) return;
  if (w.placed_) {
    Unplace(w);
  } else {
    // Swap out: thousands leave at once when a scene closes before it was ever searched.
    Waypoint* last = unsettled_.back();
    // Removing B from A, B, C moves C into slot 1. If w is itself the last entry, it is written
    // over itself and then popped.
    unsettled_[w.slot_] = last;
    last->slot_ = w.slot_;
    unsettled_.pop_back();
  }
  w.index_ = nullptr;
  --count_;
}

void WaypointIndex::Place(Waypoint& w) {
  const Key k = KeyOf(w);
  w.cellKey_ = Pack(k);
  w.placedStamp_ = w.sceneObject()->transformStamp();
  w.placedLayer_ = k.layer;
  w.placed_ = true;
  Waypoint*& first = cells_[w.cellKey_];
  w.nextInCell_ = first;
  first = &w;
  // Neither this mask nor widest_ shrinks when nodes leave; a search may then look at more cells
  // than it needs.
  if (k.layer >= 0 && k.layer < 32) layersUsed_ |= 1u << k.layer;
  widest_ = std::max(widest_, w.radius);
}

void WaypointIndex::Unplace(Waypoint& w) {
  // Looks under the stored key, not the current position: a node that has moved still hangs in the
  // list of its old cell.
  auto it = cells_.find(w.cellKey_);
  if (it != cells_.end()) {
    // Walking the links themselves lets the first node of a cell be cut out the same way as a
    // later one.
    for (Waypoint** link = &it->second; *link; link = &(*link)->nextInCell_)
      if (*link == &w) {
        *link = w.nextInCell_;
        break;
      }
    if (!it->second) cells_.erase(it);
  }
  w.nextInCell_ = nullptr;
  w.placed_ = false;
}

void WaypointIndex::Settle() {
  if (unsettled_.empty()) return;
  for (Waypoint* w : unsettled_) Place(*w);
  // A scene's thousands arrive once: the list gives back its room rather than keep it.
  std::vector<Waypoint*>().swap(unsettled_);
}

void WaypointIndex::OverlapSphere(const Vec3& centre, float radius, LayerMask mask,
                                  std::vector<Waypoint*>& out) {
  out.clear();
  World* world = World::Current();
  if (!world) return;
  Scene* scenes[2] = {world->activeScene(), world->persistentScene()};
  for (Scene* s : scenes)
    if (s && !s->isLoading() && (s != scenes[1] || scenes[0] != scenes[1]))
      if (WaypointIndex* index = Of(s)) index->Collect(centre, radius, mask, out);
  std::sort(out.begin(), out.end(),
            [](const Waypoint* a, const Waypoint* b) { return a->serial() < b->serial(); });
}

void WaypointIndex::Collect(const Vec3& centre, float radius, LayerMask mask,
                            std::vector<Waypoint*>& out) {
  // Must come first, since placing the queued nodes updates layersUsed_ and widest_, which bound
  // the search below.
  Settle();
  const uint32_t layers = mask.value & layersUsed_;
  // Written as a negated comparison so that a NaN radius is turned away along with a negative one.
  if (!layers || !(radius >= 0.f)) return;
  const auto reaches = [&](const Waypoint& w) {
    const float r = radius + w.radius + kTouch;
    const Vec3 d = w.sceneObject()->position() - centre;
    return glm::dot(d, d) <= r * r;
  };
  // With centre x 0, radius 20 and widest_ 1.5 the reach is 21.5, so x runs over cells -2 to 1.
  const float reach = radius + widest_;
  const int x0 = CellOf(centre.x - reach), x1 = CellOf(centre.x + reach);
  const int z0 = CellOf(centre.z - reach), z1 = CellOf(centre.z + reach);
  // Moved nodes are set aside until the scan ends: re-filing one at once would change the
  // nextInCell_ links being walked, and could bring it up again in a later cell.
  moved_.clear();
  for (int layer = 0; layer < 32; ++layer) {
    if (!((layers >> layer) & 1u)) continue;
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) {
        auto it = cells_.find(Pack({layer, x, z}));
        if (it == cells_.end()) continue;
        for (Waypoint* w = it->second; w; w = w->nextInCell_) {
          const SceneObject* o = w->sceneObject();
          if (o->transformStamp() != w->placedStamp_ || o->layer != w->placedLayer_)
            moved_.push_back(w);
          else if (reaches(*w))
            out.push_back(w);
        }
      }
  }
  // A waypoint moved or put on another layer since it was placed goes to its new cell.
  for (Waypoint* w : moved_) {
    Unplace(*w);
    Place(*w);
    // The new layer may lie outside the mask, so it is tested again along with the distance.
    if (mask.Contains(w->sceneObject()->layer) && reaches(*w)) out.push_back(w);
  }
}

}  // namespace velmora
