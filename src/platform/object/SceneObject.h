#pragma once
// A scene object: transform, name, tag, layer, active flag, ordered children and behaviours.
// It owns its children and behaviours; its scene owns it when it is a root.
#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/Layers.h"
#include "platform/object/Math.h"
#include "platform/object/Object.h"
#include "platform/object/OwnedList.h"

namespace velmora {

class Behaviour;
class Scene;
class World;

class SceneObject final : public Object {
 public:
  explicit SceneObject(std::string name = "GameObject");
  ~SceneObject() override;

 private:
  // First, so they fill the object base's tail; a city holds some twenty thousand objects.
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;

 public:
  int layer = 0;
  std::string name;
  Tag tag;
  bool CompareTag(std::string_view t) const { return tag == t; }

  // --- activation ---
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Raises activation or deactivation hooks on this object and every child it affects.
  void SetActive(bool active);

  // --- hierarchy ---
  SceneObject* parent() const { return parent_; }
  Scene* scene() const { return scene_; }
  SceneObject* root();
  size_t childCount() const { return children_.size(); }
  SceneObject* GetChild(size_t index) const;
  const OwnedList<SceneObject>& children() const { return children_; }
  /// Creates an empty child as the last sibling.
  SceneObject* CreateChild(std::string childName);
  /// Moves under newParent (nullptr: a root of the same scene) as its last child.
  void SetParent(SceneObject* newParent, bool worldPositionStays = true);
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// Child by name or slash-separated path ("Panel/Button").
  SceneObject* Find(std::string_view path) const;
  bool IsChildOf(const SceneObject* ancestor) const;

  // --- transform ---
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::Euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
  Vec3 lossyScale() const;
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;
  void Translate(const Vec3& delta, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  void RotateAround(const Vec3& point, const Vec3& axis, float degrees);
  void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));
  /// Changes whenever this object's world pose may have changed (own or an ancestor's move).
  uint64_t transformStamp() const {
    // Stamps only grow: the newest of this object's and its ancestors' is the version of its
    // world pose, so a move marks the moved object alone, not each of its descendants.
    uint64_t s = stamp_;
    for (const SceneObject* p = parent_; p; p = p->parent_) s = p->stamp_ > s ? p->stamp_ : s;
    return s;
  }
  /// The newest stamp any object's transform has taken: unchanged means nothing moved.
  static uint64_t LatestTransformStamp();
  /// How many times an existing object has changed scenes: unchanged means none did.
  static uint64_t SceneMoves();

  // --- behaviours ---
  template <class T, class... A>
  T* AddBehaviour(A&&... args);
  template <class T>
  T* GetBehaviour() const;
  template <class T>
  std::vector<T*> GetBehaviours() const;
  /// This object first, then each ancestor.
  template <class T>
  T* GetBehaviourInParent(bool includeInactive = false) const;
  /// This object first, then its descendants depth first in child order.
  template <class T>
  T* GetBehaviourInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetBehavioursInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetBehavioursInParent(bool includeInactive = false) const;
  const OwnedList<Behaviour>& behaviours() const { return behaviours_; }

  /// Calls the receiver registered under name on every behaviour of this object; ignored
  /// where none is registered.
  void SendMessage(const std::string& message, const std::any& arg = {}) const;
  /// SendMessage to this object and every descendant.
  void BroadcastMessage(const std::string& message, const std::any& arg = {}) const;

 private:
  friend class World;
  friend class Scene;
  void AttachBehaviour(std::unique_ptr<Behaviour> b);
  void MarkDirty();
  void UpdateHierarchyActive(bool parentActive);
  void SetSceneRecursive(Scene* s);
  void EnsureWorld() const;
  OwnedList<SceneObject>& SiblingList() const;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  Vec3 localPosition_{0.f};
  Quat localRotation_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  // The world matrix without its bottom row, which a pose built of moves, turns and scales
  // keeps at (0, 0, 0, 1).
  mutable glm::mat4x3 world_{1.f};
  mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable uint64_t worldStamp_ = 0;  // the transformStamp() world_ was worked out at
  uint64_t stamp_ = 1;

  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  OwnedList<SceneObject> children_;
  OwnedList<Behaviour> behaviours_;
};

}  // namespace velmora

#include "platform/object/Behaviour.h"

namespace velmora {

template <class T, class... A>
T* SceneObject::AddBehaviour(A&&... args) {
  static_assert(std::is_base_of_v<Behaviour, T>, "AddBehaviour takes a Behaviour");
  auto b = std::make_unique<T>(std::forward<A>(args)...);
  T* raw = b.get();
  AttachBehaviour(std::move(b));
  return raw;
}

template <class T>
T* SceneObject::GetBehaviour() const {
  for (auto& b : behaviours_)
    if (!b->IsDestroyPending())
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetBehaviours() const {
  std::vector<T*> out;
  for (auto& b : behaviours_)
    if (!b->IsDestroyPending())
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetBehaviourInParent(bool includeInactive) const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (includeInactive || o->activeInHierarchy_)
      if (auto* t = o->GetBehaviour<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetBehavioursInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (const SceneObject* o = this; o; o = o->parent_)
    if (includeInactive || o->activeInHierarchy_)
      for (auto* t : o->GetBehaviours<T>()) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetBehaviourInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetBehaviour<T>()) return t;
  for (auto& c : children_)
    if (auto* t = c->GetBehaviourInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  for (auto* t : GetBehaviours<T>()) out.push_back(t);
  for (auto& c : children_) c->CollectInChildren<T>(out, includeInactive);
}

template <class T>
std::vector<T*> SceneObject::GetBehavioursInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren<T>(out, includeInactive);
  return out;
}

}  // namespace velmora
