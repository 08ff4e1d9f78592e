#pragma once
// An ordered list of callbacks: keeps duplicates, runs them in the order added, and removes
// one occurrence (the last added) by identity. A callback bound to an object that has been
// destroyed is skipped: member functions are bound to their object, and a lambda that uses an
// object is added with that object as its owner (Add(owner, fn)), never captured raw alone.
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "platform/object/Object.h"

namespace velmora {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;

  /// Adds a member function of target; removable with the same pair.
  template <class T>
  void Add(T* target, void (T::*method)(Args...)) {
    Entry e;
    e.fn = [target, method](Args... a) { (target->*method)(a...); };
    e.target = target;
    std::memcpy(e.method, &method, std::min(sizeof(method), sizeof(e.method)));
    if constexpr (std::is_base_of_v<Object, T>) {
      e.owner = static_cast<Object*>(target)->Id();
      e.bound = true;
    }
    entries_.push_back(std::move(e));
  }
  template <class T>
  void Remove(T* target, void (T::*method)(Args...)) {
    char key[sizeof(Entry::method)] = {};
    std::memcpy(key, &method, std::min(sizeof(method), sizeof(key)));
    RemoveLast([&](const Entry& e) {
      return e.target == target && std::memcmp(e.method, key, sizeof(key)) == 0;
    });
  }

  /// Adds a free callback under an identity key of the caller's choosing (0: not removable).
  void Add(Fn fn, const void* key = nullptr) {
    Entry e;
    e.fn = std::move(fn);
    e.target = key;
    e.keyed = key != nullptr;
    entries_.push_back(std::move(e));
  }
  void Remove(const void* key) {
    RemoveLast([&](const Entry& e) { return e.keyed && e.target == key; });
  }
  /// Adds a callback that runs only while owner is alive; RemoveOwner(owner) drops it.
  void Add(const Object* owner, Fn fn) {
    Entry e;
    e.fn = std::move(fn);
    e.owner = owner ? owner->Id() : ObjectId{};
    e.bound = owner != nullptr;
    entries_.push_back(std::move(e));
  }
  /// Removes every callback bound to owner (its member functions and owned lambdas).
  void RemoveOwner(const Object* owner) {
    if (!owner) return;
    const ObjectId id = owner->Id();
    std::erase_if(entries_, [&](const Entry& e) { return e.bound && e.owner == id; });
  }
  Event& operator+=(Fn fn) {
    Add(std::move(fn));
    return *this;
  }

  void Invoke(Args... args) const {
    // A copy, so callbacks may add or remove entries while the event runs.
    const auto copy = entries_;
    for (const auto& e : copy) {
      // Bound to an owner that is gone (or was never registered): skipped.
      if (e.bound && !ObjectTable::Resolve(e.owner)) continue;
      if (e.fn) e.fn(args...);
    }
  }
  void operator()(Args... args) const { Invoke(args...); }

  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    Fn fn;
    const void* target = nullptr;
    char method[2 * sizeof(void*)] = {};
    bool keyed = false;
    bool bound = false;
    ObjectId owner;
  };
  template <class P>
  void RemoveLast(P pred) {
    for (size_t i = entries_.size(); i-- > 0;)
      if (pred(entries_[i])) {
        entries_.erase(entries_.begin() + long(i));
        return;
      }
  }
  std::vector<Entry> entries_;
};

}  // namespace velmora
