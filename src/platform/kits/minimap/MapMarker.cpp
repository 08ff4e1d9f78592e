#include "platform/kits/minimap/MapMarker.h"

#include <algorithm>

#include "platform/object/Object.h"

namespace velmora {
namespace {
// Never destroyed: markers leave it as their world ends, which a program holding its game in
// a static may do after this file's statics are gone.
std::vector<Ref<MapMarker>>& Registry() {
  static auto* markers = new std::vector<Ref<MapMarker>>();
  return *markers;
}
}  // namespace

void MapMarker::OnEnable() {
  auto& r = Registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(Ref<MapMarker>(this));
}

void MapMarker::OnDisable() {
  auto& r = Registry();
  std::erase_if(r, [this](const Ref<MapMarker>& m) { return !m || m.Get() == this; });
}

std::vector<MapMarker*> MapMarker::Active() {
  auto& r = Registry();
  std::erase_if(r, [](const Ref<MapMarker>& m) { return !m; });
  std::vector<MapMarker*> out;
  out.reserve(r.size());
  for (const auto& m : r) out.push_back(m.Get());
  std::stable_sort(out.begin(), out.end(), [](const MapMarker* a, const MapMarker* b) { return a->order < b->order; });
  return out;
}

}  // namespace velmora
