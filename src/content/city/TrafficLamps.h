#pragma once
// The lenses of the city's traffic lights. Each chunk draws all its lenses as one mesh with one
// material; when a junction's signal changes, the colours of that junction's lenses are
// rewritten in place (lit or dark), so the lights cost a draw call per chunk and allocate
// nothing while the city runs.
#include <cstdint>
#include <vector>

#include "city/TrafficSignals.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Object.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace velmora::content {

class TrafficLamps : public Behaviour {
 public:
  using Aspect = TrafficSignals::Aspect;
  /// Lens colours, lit and dark, by aspect (red, amber, green: top to bottom in the box).
  static uint32_t LensColor(Aspect lens, bool lit);

  struct Lens {
    uint32_t first = 0, count = 0;  // its vertices in the chunk's mesh
    int group = 0;                  // the approach group it faces
    Aspect aspect = Aspect::Red;    // which lens of the three
  };
  struct Chunk {
    MeshRef mesh;
    Ref<MeshRenderer> renderer;
    bool dirty = false;
  };
  struct Junction {
    int index = 0;  // among the layout's junctions, as the traffic's signals count them
    Vec3 center{0.f};
    float offset = 0.f;
    size_t chunk = 0;
    std::vector<Lens> lenses;
    Aspect shown[2] = {Aspect::Red, Aspect::Red};
    bool valid = false;  // shown holds what the mesh has
  };
  std::vector<Chunk> chunks;
  std::vector<Junction> junctions;
  MaterialRef material;  // unlit, shared by every chunk's lenses

  void Update() override;
  /// Shows the state every junction's signal has at time t.
  void Show(float t);
};

}  // namespace velmora::content
