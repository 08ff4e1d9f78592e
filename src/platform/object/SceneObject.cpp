/*
 * Maintains a tree of owned objects whose world poses are worked out only when read. Setters store
 * local values and take a fresh number from a shared counter; a read compares the newest stamp
 * along the parent chain with the cached one and recomputes on a difference. Reparenting hands
 * over the owning pointer, then brings scene, pose and activation up to date in that order.
 * Activation changes and new behaviours are reported to the current World, which runs the hooks.
 */
#include "platform/object/SceneObject.h"

#include <algorithm>

#include "platform/object/Log.h"
#include "platform/object/Scene.h"
#include "platform/object/World.h"

namespace velmora {
namespace {
uint64_t g_stamp = 1;
}

SceneObject::SceneObject(std::string n) : name(std::move(n)) {}
SceneObject::~SceneObject() = default;

SceneObject* SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

SceneObject* SceneObject::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

SceneObject* SceneObject::CreateChild(std::string childName) {
  auto c = std::make_unique<SceneObject>(std::move(childName));
  c->parent_ = this;
  c->scene_ = scene_;
  // The new child has no behaviours yet, so its activity is copied without raising hooks.
  c->activeInHierarchy_ = activeInHierarchy_;
  c->layer = layer;
  SceneObject* raw = c.get();
  children_.push_back(std::move(c));
  return raw;
}

OwnedList<SceneObject>& SceneObject::SiblingList() const {
  // A root must already belong to a scene here, as the scene holds its list.
  return parent_ ? parent_->children_ : scene_->roots_;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateHierarchyActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void SceneObject::UpdateHierarchyActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result means the flags below are already right, so the walk skips this whole
  // branch.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (auto* w = World::Current()) w->OnObjectActiveChanged(this);
  // Index loop: hooks may add children while we walk.
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->UpdateHierarchyActive(activeInHierarchy_);
}

namespace {
uint64_t g_sceneMoves = 0;
}  // namespace

uint64_t SceneObject::SceneMoves() { return g_sceneMoves; }

void SceneObject::SetSceneRecursive(Scene* s) {
  // Counts each object of the subtree: moving one with two children to another scene adds 3.
  if (s != scene_) ++g_sceneMoves;
  scene_ = s;
  for (auto& c : children_) c->SetSceneRecursive(s);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
  // The walk starts at this object, so it counts as its own child; SetParent relies on that to
  // refuse an object as its own parent.
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o == ancestor) return true;
  return false;
}

void SceneObject::SetParent(SceneObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("SetParent: '", name, "' cannot become a child of its own descendant '",
               newParent->name, "'");
    return;
  }
  // The world pose must be read while the old parent is still linked.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();

  // SiblingList() follows parent_, so the old list has to be fetched before parent_ changes.
  auto& from = SiblingList();
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);

  parent_ = newParent;
  if (newParent) SetSceneRecursive(newParent->scene_);
  SiblingList().push_back(std::move(self));

  if (worldPositionStays) {
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
    // Divides per axis: world scale 6 under a parent scale of 2 gives local 3. A parent axis of
    // zero cannot be divided out, so the world value is kept.
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z);
    MarkDirty();
    SetRotation(wr);
    SetPosition(wp);
  } else {
    // The local values are unchanged but the parent is not. If this object's stamp of 9 were newer
    // than both parents', the version would stay 9 and the old world pose would be kept.
    MarkDirty();
  }
  UpdateHierarchyActive(parent_ ? parent_->activeInHierarchy_ : true);
}

int SceneObject::GetSiblingIndex() const {
  if (!scene_ && !parent_) return 0;
  auto& list = SiblingList();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  const int cur = GetSiblingIndex();
  if (cur < 0) return;
  index = std::clamp(index, 0, int(list.size()) - 1);
  if (index == cur) return;
  std::unique_ptr<SceneObject> self = std::move(list[size_t(cur)]);
  list.erase(list.begin() + cur);
  // The index counts after the removal: in A B C D, moving A to 2 gives B C A D.
  list.insert(list.begin() + index, std::move(self));
}

void SceneObject::SetAsLastSibling() { SetSiblingIndex(int(SiblingList().size()) - 1); }

SceneObject* SceneObject::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (auto& c : children_)
    if (c->name == head) {
      if (slash == std::string_view::npos) return c.get();
      // A failed match does not end the search, since a later sibling of the same name may hold
      // the rest of the path.
      if (auto* r = c->Find(path.substr(slash + 1))) return r;
    }
  return nullptr;
}

// --- transform ---

void SceneObject::MarkDirty() { stamp_ = ++g_stamp; }

// The cached stamp starts at 0 and real stamps at 1, so the first read computes the pose. The
// parent is refreshed first, which recurses up to the nearest ancestor that is current.
void SceneObject::EnsureWorld() const {
  const uint64_t version = transformStamp();
  if (version == worldStamp_) return;
  Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.f), localScale_);
  if (parent_) {
    parent_->EnsureWorld();
    world_ = parent_->world_ * local;  // 4x3 by 4x4: the bottom row stays (0, 0, 0, 1)
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
  } else {
    world_ = glm::mat4x3(local);
    worldRotation_ = localRotation_;
  }
  worldStamp_ = version;
}

void SceneObject::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void SceneObject::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void SceneObject::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

Vec3 SceneObject::position() const {
  EnsureWorld();
  return Vec3(world_[3]);
}
Quat SceneObject::rotation() const {
  EnsureWorld();
  return worldRotation_;
}
Mat4 SceneObject::localToWorldMatrix() const {
  EnsureWorld();
  return Mat4(world_);
}
Mat4 SceneObject::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void SceneObject::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
void SceneObject::SetRotation(const Quat& q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void SceneObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetRotation(q);
  SetPosition(p);
}

Vec3 SceneObject::lossyScale() const {
  // Multiplies scales axis by axis and ignores rotation, so it can differ from the matrix when a
  // turned child sits under an unevenly scaled parent.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Vec3 SceneObject::TransformPoint(const Vec3& p) const {
  EnsureWorld();
  return world_ * Vec4(p, 1.f);
}
Vec3 SceneObject::InverseTransformPoint(const Vec3& p) const {
  return Vec3(worldToLocalMatrix() * Vec4(p, 1.f));
}
Vec3 SceneObject::InverseTransformDirection(const Vec3& d) const {
  return glm::inverse(rotation()) * d;
}
Vec3 SceneObject::TransformVector(const Vec3& v) const {
  EnsureWorld();
  // A w of 0 drops the translation but keeps rotation and scale, unlike TransformDirection, which
  // only rotates.
  return world_ * Vec4(v, 0.f);
}

void SceneObject::Translate(const Vec3& delta, bool worldSpace) {
  // A local delta is turned by the rotation but not scaled, so its length is in world units.
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}
void SceneObject::Rotate(const Vec3& e, bool worldSpace) {
  if (worldSpace)
    SetRotation(math::Euler(e) * rotation());
  else
    SetLocalRotation(localRotation_ * math::Euler(e));
}
void SceneObject::RotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const Quat q = math::AngleAxis(degrees, axis);
  // Turns the offset from the pivot: pivot (1,0,0), position (3,0,0) and 180 degrees about y give
  // (-1,0,0).
  const Vec3 p = point + q * (position() - point);
  SetRotation(q * rotation());
  SetPosition(p);
}
void SceneObject::LookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 d = target - position();
  if (math::SqrMagnitude(d) < 1e-12f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

// --- behaviours ---

void SceneObject::AttachBehaviour(std::unique_ptr<Behaviour> b) {
  Behaviour* raw = b.get();
  raw->object_ = this;
  behaviours_.push_back(std::move(b));
  // This can run Awake and OnEnable at once, so the owner and the list entry must already be set.
  if (auto* w = World::Current()) w->OnBehaviourAttached(raw);
}

void SceneObject::SendMessage(const std::string& message, const std::any& arg) const {
  // Targets are gathered first, because a receiver may add or remove behaviours and so change the
  // list.
  std::vector<Ref<Behaviour>> targets;
  for (auto& b : behaviours_) targets.emplace_back(b.get());
  for (auto& r : targets)
    if (auto* b = r.Get()) b->ReceiveMessage(message, arg);
}

void SceneObject::BroadcastMessage(const std::string& message, const std::any& arg) const {
  SendMessage(message, arg);
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->BroadcastMessage(message, arg);
}

uint64_t SceneObject::LatestTransformStamp() { return g_stamp; }

}  // namespace velmora
