#pragma once
// Layers 0-31 with names, and masks over them.
#include <cstdint>
#include <initializer_list>
#include <string>

namespace velmora {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int Default = 0;
  static constexpr int IgnoreRaycast = 2;
  static constexpr int UI = 5;

  /// Names a layer (the game's own layers are defined at start-up).
  static void Define(int layer, const std::string& name);
  /// The layer's index, or -1 for an unknown name.
  static int NameToLayer(const std::string& name);
  static std::string LayerToName(int layer);
};

struct LayerMask {
  uint32_t value = 0xFFFFFFFFu;
  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t v) : value(v) {}
  static LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
  static LayerMask Nothing() { return LayerMask(0u); }
  static LayerMask Of(std::initializer_list<int> layers);
  static LayerMask GetMask(std::initializer_list<const char*> names);
  bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
  LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
  LayerMask operator~() const { return LayerMask(~value); }
  bool operator==(const LayerMask&) const = default;
};

}  // namespace velmora
