#pragma once
// Layers 0-31 with names, and masks over them; object tags.
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>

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

/// An object's tag. Each tag's text is kept once and shared: ten thousand waypoints tagged
/// "Waypoint" hold a pointer each, not a string each. Reads, compares and assigns like the
/// text; a new tag is "Untagged".
class Tag {
 public:
  Tag();
  Tag(std::string_view text) : text_(&Intern(text)) {}
  Tag(const char* text) : Tag(std::string_view(text)) {}
  Tag(const std::string& text) : Tag(std::string_view(text)) {}

  const std::string& str() const { return *text_; }
  const char* c_str() const { return text_->c_str(); }
  bool empty() const { return text_->empty(); }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }

  // Two tags of the same text share it.
  friend bool operator==(const Tag& a, const Tag& b) { return a.text_ == b.text_; }
  friend bool operator==(const Tag& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const Tag& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator==(const Tag& a, const char* b) { return *a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& os, const Tag& t);

 private:
  static const std::string& Intern(std::string_view text);
  const std::string* text_;
};

}  // namespace velmora
