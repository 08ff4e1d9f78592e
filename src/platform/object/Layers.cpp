/*
 * Maps layer names to indices and bit masks, and keeps one shared copy of each tag text. Masks by
 * name read the name table, so a layer must be defined before a mask is made from its name. Tags
 * compare with each other by the address of their shared text.
 */
#include "Layers.h"

#include <array>
#include <mutex>
#include <ostream>
#include <unordered_set>

#include "platform/object/Log.h"

namespace velmora {
namespace {
// Built on first use, so static initialisers elsewhere may call it in any order.
std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = [] {
    std::array<std::string, Layers::kCount> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

void Layers::Define(int layer, const std::string& name) {
  if (layer < 0 || layer >= kCount) {
    Log::Error("Layers: layer index out of range: ", layer);
    return;
  }
  Names()[size_t(layer)] = name;
}

// The lowest index wins when two layers share a name. Unnamed slots hold empty text, so an empty
// name must not match them.
int Layers::NameToLayer(const std::string& name) {
  auto& n = Names();
  for (int i = 0; i < kCount; ++i)
    if (!name.empty() && n[size_t(i)] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return {};
  return Names()[size_t(layer)];
}

LayerMask LayerMask::Of(std::initializer_list<int> layers) {
  uint32_t v = 0;
  for (int l : layers)
    if (l >= 0 && l < 32) v |= 1u << l;
  return LayerMask(v);
}

LayerMask LayerMask::GetMask(std::initializer_list<const char*> names) {
  uint32_t v = 0;
  for (const char* n : names) {
    const int l = Layers::NameToLayer(n);
    // Unknown names give -1, an undefined shift, and are skipped. "Water" and "UI" set bits 4 and
    // 5, so the mask is 48.
    if (l >= 0) v |= 1u << l;
  }
  return LayerMask(v);
}

const std::string& Tag::Intern(std::string_view text) {
  // Tags are few and live for the run: the set only grows. Its nodes never move, so the texts
  // handed out stay where they are.
  struct Texts {
    std::mutex lock;
    std::unordered_set<std::string> set;
  };
  static Texts* texts = new Texts;  // outlives every object, static ones included
  std::lock_guard<std::mutex> hold(texts->lock);
  std::string key(text);
  auto it = texts->set.find(key);
  if (it == texts->set.end()) it = texts->set.insert(std::move(key)).first;
  return *it;
}

Tag::Tag() {
  // Looked up once, so later default tags take no lock and no hash.
  static const std::string* const untagged = &Intern("Untagged");
  text_ = untagged;
}

std::ostream& operator<<(std::ostream& os, const Tag& t) {
  return os << t.str();
}

}  // namespace velmora
