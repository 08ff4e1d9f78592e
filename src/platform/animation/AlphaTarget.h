#pragma once
// Something with an opacity a fade clip can drive, without the animation library knowing the
// kinds of thing (UI images and text, sprite renderers). An object either carries an
// AlphaBinding, or a resolver registered by another library recognises one of its behaviours.
#include <functional>
#include <vector>

#include "platform/object/Behaviour.h"

namespace velmora {

struct AlphaAccess {
  std::function<float()> get;
  std::function<void(float)> set;
  explicit operator bool() const { return bool(set); }
};

/// Explicit alpha hooks on an object (for anything no resolver knows).
class AlphaBinding : public Behaviour {
 public:
  AlphaAccess access;
};

class AlphaTarget {
 public:
  using Resolver = std::function<AlphaAccess(SceneObject&)>;
  /// Called once by a library whose behaviours have an alpha (the UI registers Image and Text).
  static void RegisterResolver(Resolver resolver);
  /// The object's alpha: its AlphaBinding first, then the first resolver that recognises it.
  static AlphaAccess Find(SceneObject& object);
  /// Registers, once per type, a resolver for behaviours of type T whose opacity is color.a.
  template <class T>
  static void RegisterColorAlpha() {
    static const bool registered = [] {
      RegisterResolver([](SceneObject& o) -> AlphaAccess {
        T* t = o.GetBehaviour<T>();
        if (!t) return {};
        Ref<T> ref(t);
        return {[ref] { return ref ? ref->color.a : 0.f; },
                [ref](float a) {
                  if (ref) ref->color.a = a;
                }};
      });
      return true;
    }();
    (void)registered;
  }

 private:
  static std::vector<Resolver>& Resolvers();
};

}  // namespace velmora
