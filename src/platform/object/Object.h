#pragma once
// Objects and handles. A Ref<T> is an {index, generation} pair resolved through the object
// table on every use; it reads absent once its target is destroyed.
//
// The rule for the whole code base: anything kept past the call that received it (a field, a
// capture of a callback that outlives the call, a registry entry) is a Ref<T>, never a raw
// pointer: a widget's target graphic, a kit's body, a camera's target, a designer-set link.
// Raw pointers are for the duration of one call only. Lambda listeners are bound to an owner
// (Event::Add(owner, fn)) and skipped once it is gone. Check a Ref (`if (ref)`) before using
// it: in debug builds dereferencing an empty or dead Ref with -> or * asserts.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace velmora {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  bool operator==(const ObjectId&) const = default;
  uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
  static ObjectId FromKey(uint64_t k) { return {uint32_t(k), uint32_t(k >> 32)}; }
};

class Object;

class ObjectTable {
 public:
  static ObjectId Register(Object* o);
  static void Unregister(ObjectId id);
  static Object* Resolve(ObjectId id) noexcept {
    auto& s = Slots();
    if (id.index == 0 || id.index >= s.size()) return nullptr;
    const Slot& slot = s[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
  }
  static bool IsAliveKey(uint64_t key) { return Resolve(ObjectId::FromKey(key)) != nullptr; }
  static std::size_t LiveCount();

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  static std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
  }
  static std::vector<uint32_t>& FreeList() {
    static std::vector<uint32_t> free;
    return free;
  }
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId Id() const { return id_; }
  /// True once Destroy was called on it (the object still exists until the end of the frame).
  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class World;
  ObjectId id_;
  bool destroyPending_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->Id() : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const { return static_cast<T*>(ObjectTable::Resolve(id_)); }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator!() const { return Get() == nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  ObjectId Id() const { return id_; }
  void Reset() { id_ = {}; }

 private:
  T* Checked() const {
    T* p = Get();
    assert(p && "Ref dereferenced after its target was destroyed (or never set)");
    return p;
  }
  ObjectId id_;
};

}  // namespace velmora
