#pragma once
// Shared looks at built models: where their meshes reach and what they cost to draw.
#include <set>
#include <vector>

#include "platform/object/SceneObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace velmora::test {

/// The box round every mesh under root, in root's own space (inactive parts left out).
inline Bounds MeshBoundsIn(const SceneObject& root) {
  Bounds b{Vec3(1e9f), Vec3(-1e9f)};
  const Mat4 toRoot = root.worldToLocalMatrix();
  for (MeshRenderer* r : root.GetBehavioursInChildren<MeshRenderer>()) {
    if (!r->mesh) continue;
    const Mat4 m = toRoot * r->sceneObject()->localToWorldMatrix();
    for (const MeshVertex& v : r->mesh->vertices) b.Encapsulate(Vec3(m * Vec4(v.position, 1.f)));
  }
  return b;
}

struct DrawCost {
  int renderers = 0;
  size_t triangles = 0;
};

inline DrawCost CostOf(const SceneObject& root) {
  DrawCost c;
  for (MeshRenderer* r : root.GetBehavioursInChildren<MeshRenderer>(true)) {
    if (!r->mesh) continue;
    ++c.renderers;
    c.triangles += r->mesh->triangleCount();
  }
  return c;
}

inline std::set<uint32_t> ColoursOf(const Mesh& mesh) {
  std::set<uint32_t> out;
  for (const MeshVertex& v : mesh.vertices) out.insert(v.color);
  return out;
}

}  // namespace velmora::test
