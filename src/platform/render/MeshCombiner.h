#pragma once
// The mesh combiner: merges the static mesh renderers under its object into one mesh per
// material (and per grid cell, so culling still works in a big city), which cuts draw calls,
// and can take one merged instance out again (a building a level removes).
// An instance is named by its source object's id (SceneObject::Id().index).
#include <map>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace velmora {

class MeshRenderer;

class MeshCombiner : public Behaviour {
 public:
  /// Side of the square cells (world units) that split the merged meshes; 0: no split.
  float cellSize = 0.f;
  bool combineOnStart = true;

  /// Merges every enabled renderer below this object (its own children only, not
  /// renderers the combiner made). Sources are disabled, their objects stay (colliders).
  /// Returns how many renderers were merged.
  int Combine();
  /// Takes one merged instance out of its combined mesh; false (with a warning) if unknown.
  bool RemoveInstance(int instanceId);
  bool ContainsInstance(int instanceId) const;
  /// The instance id a source renderer has once merged (its object's id).
  static int InstanceIdOf(const MeshRenderer& source);
  /// The renderers holding the merged meshes.
  std::vector<MeshRenderer*> combinedRenderers() const;

  void Start() override;

 private:
  struct Range {
    int id;
    uint32_t firstVertex, vertexCount, firstIndex, indexCount;
  };
  struct Group {
    MeshRenderer* renderer = nullptr;
    MeshRef mesh;
    std::vector<Range> ranges;
  };
  std::vector<Group> groups_;
  std::map<int, size_t> instanceGroup_;
};

}  // namespace velmora
