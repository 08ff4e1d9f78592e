#pragma once
// Draws a mesh with a material at its object's transform.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace velmora {

class MeshRenderer : public Behaviour {
 public:
  MeshRef mesh;
  MaterialRef material;
  /// A cheaper stand-in drawn by a camera farther than farDistance from bounds() (none: mesh
  /// at every distance). Culling, bounds and everything else keep to mesh.
  MeshRef farMesh;
  float farDistance = 0.f;

  /// Inside the view of any enabled camera that sees this object's layer (a frustum test of
  /// bounds(), so it works headless). False while disabled or without a mesh.
  bool isVisible() const;
  /// World-space box around the mesh.
  const Bounds& bounds() const;

  /// Enabled renderers of active objects, in the order they were enabled.
  static const std::vector<MeshRenderer*>& All();

  void OnEnable() override;
  void OnDisable() override;

 private:
  mutable Bounds bounds_;
  mutable uint64_t stamp_ = 0, meshVersion_ = 0;
  mutable const Mesh* meshSeen_ = nullptr;
};

}  // namespace velmora
