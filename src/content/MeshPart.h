#pragma once
// A child of parent drawing mesh with mat at a local position and scale: the one way content
// builders hang a piece of a model on an object.
#include "platform/object/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace velmora::content {

inline MeshRenderer* AddMeshPart(SceneObject* parent, const char* name, const MeshRef& mesh,
                                 const MaterialRef& mat, const Vec3& pos, const Vec3& scale = Vec3(1.f)) {
  SceneObject* o = parent->CreateChild(name);
  o->SetLocalPosition(pos);
  o->SetLocalScale(scale);
  auto* r = o->AddBehaviour<MeshRenderer>();
  r->mesh = mesh;
  r->material = mat;
  return r;
}

}  // namespace velmora::content
