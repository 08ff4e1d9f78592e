#pragma once
// The enabled instances of a render behaviour, in enabling order; the renderer walks these
// instead of searching the scene.
#include <algorithm>
#include <vector>

namespace velmora {

template <class T>
class EnabledSet {
 public:
  static const std::vector<T*>& All() { return Items(); }
  static void Add(T* t) { Items().push_back(t); }
  static void Remove(T* t) {
    auto& v = Items();
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
  }

 private:
  // Never destroyed: behaviours leave it as their world ends, which may come after static
  // destruction when a program keeps its game in a static.
  static std::vector<T*>& Items() {
    static auto* v = new std::vector<T*>();
    return *v;
  }
};

}  // namespace velmora
