/*
 * Holds a global list of callbacks sorted by order and runs them in turn to refill a cleared draw
 * list.
 */
#include "platform/render/UiDrawList.h"

#include <algorithm>

namespace velmora {
namespace {
struct Entry {
  int order;
  int id;
  UiPassSources::Source fn;
};
// Never destroyed, so a source removed after static destruction still finds it.
std::vector<Entry>& Sources() {
  static auto* s = new std::vector<Entry>();
  return *s;
}
int g_next = 1;
}  // namespace

int UiPassSources::Add(Source source, int sortOrder) {
  const int id = g_next++;
  auto& s = Sources();
  s.push_back({sortOrder, id, std::move(source)});
  // Stable, so sources of equal order run in the order they were added.
  std::stable_sort(s.begin(), s.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  return id;
}

void UiPassSources::Remove(int id) {
  auto& s = Sources();
  s.erase(std::remove_if(s.begin(), s.end(), [id](const Entry& e) { return e.id == id; }), s.end());
}

void UiPassSources::Build(UiDrawList& out, int w, int h) {
  out.Clear();
  // Runs from a copy, so a source may add or remove sources meanwhile; the change shows in the
  // next Build.
  const auto copy = Sources();
  for (auto& e : copy) e.fn(out, w, h);
}

}  // namespace velmora
