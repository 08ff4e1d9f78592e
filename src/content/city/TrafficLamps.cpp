/*
 * Recolours traffic light lenses in the chunk meshes each frame, touching only junctions whose
 * signal differs from what was last written.
 */
#include "content/city/TrafficLamps.h"

#include "platform/time/Time.h"

namespace velmora::content {

uint32_t TrafficLamps::LensColor(Aspect lens, bool lit) {
  static constexpr uint32_t kLit[3] = {0xFF3A2AFFu, 0xFFB020FFu, 0x40FF80FFu};
  static constexpr uint32_t kDark[3] = {0x4A1A18FFu, 0x4A3614FFu, 0x163A24FFu};
  return (lit ? kLit : kDark)[int(lens)];
}

void TrafficLamps::Update() { Show(Time::time()); }

void TrafficLamps::Show(float t) {
  for (Junction& j : junctions) {
    const Aspect now[2] = {TrafficSignals::AspectOf(0, j.offset, t),
                           TrafficSignals::AspectOf(1, j.offset, t)};
    if (j.valid && now[0] == j.shown[0] && now[1] == j.shown[1]) continue;
    // Leaves shown as it was, so the junction is tried again on the next call.
    if (j.chunk >= chunks.size() || !chunks[j.chunk].mesh) continue;
    Mesh& mesh = *chunks[j.chunk].mesh;
    for (const Lens& l : j.lenses) {
      // The mask keeps the index within the two approach groups.
      const uint32_t c = LensColor(l.aspect, l.aspect == now[l.group & 1]);
      for (uint32_t v = l.first; v < l.first + l.count && v < mesh.vertices.size(); ++v)
        mesh.vertices[v].color = c;
    }
    j.shown[0] = now[0];
    j.shown[1] = now[1];
    j.valid = true;
    chunks[j.chunk].dirty = true;
  }
  // Done after all junctions, so a mesh several of them share is marked once.
  for (Chunk& c : chunks)
    if (c.dirty) {
      c.mesh->MarkDirty();
      c.dirty = false;
    }
}

}  // namespace velmora::content
