/*
 * Keeps the set of enabled mesh renderers and works out each one's world box, which isVisible
 * tests against the enabled cameras.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/object/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/EnabledSet.h"

namespace velmora {
const std::vector<MeshRenderer*>& MeshRenderer::All() {
  return EnabledSet<MeshRenderer>::All();
}

void MeshRenderer::OnEnable() {
  EnabledSet<MeshRenderer>::Add(this);
}
void MeshRenderer::OnDisable() {
  EnabledSet<MeshRenderer>::Remove(this);
}

const Bounds& MeshRenderer::bounds() const {
  const SceneObject* o = sceneObject();
  const Mesh* m = mesh.get();
  if (!m) {
    bounds_ = Bounds{o->position(), o->position()};
    return bounds_;
  }
  // Cached until the object moves or the mesh changes.
  if (o->transformStamp() != stamp_ || m != meshSeen_ || m->version() != meshVersion_) {
    // Pointer and version are both compared, since two meshes can have the same version number.
    bounds_ = m->bounds().Transformed(o->localToWorldMatrix());
    stamp_ = o->transformStamp();
    meshSeen_ = m;
    meshVersion_ = m->version();
  }
  return bounds_;
}

bool MeshRenderer::isVisible() const {
  // Asks indexCount, not the vector, so a mesh whose CPU copy was released still counts as
  // visible.
  if (!isActiveAndEnabled() || !mesh || mesh->indexCount() == 0) return false;
  const Bounds& b = bounds();
  for (Camera* cam : Camera::enabledCameras())
    if (cam->SeesLayer(sceneObject()->layer) && cam->Sees(b)) return true;
  return false;
}

}  // namespace velmora
