/*
 * Merges the renderers below an object into one mesh per material and grid cell, and cuts single
 * instances out again. Combine appends each source to its group's mesh, records the range it fills
 * and disables it. RemoveInstance finds the group through instanceGroup_ and closes the gap in the
 * mesh and in the later ranges, which therefore have to stay in the order they were appended.
 */
#include "platform/render/MeshCombiner.h"

#include <cmath>
#include <tuple>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/render/MeshRenderer.h"

namespace velmora {

void MeshCombiner::Start() {
  if (combineOnStart) Combine();
}

int MeshCombiner::InstanceIdOf(const MeshRenderer& source) {
  return int(source.sceneObject()->Id().index);
}

int MeshCombiner::Combine() {
  SceneObject* self = sceneObject();
  std::vector<MeshRenderer*> sources;
  for (MeshRenderer* r : self->GetBehavioursInChildren<MeshRenderer>()) {
    bool ours = false;
    for (auto& g : groups_) ours = ours || g.renderer == r;
    // Sources merged earlier are disabled and so not taken twice. A mesh whose CPU copy was
    // released has no indices left to merge and keeps its own renderer.
    if (!ours && r->isActiveAndEnabled() && r->mesh && r->material && !r->mesh->indices.empty())
      sources.push_back(r);
  }
  if (sources.empty()) return 0;
  const Mat4 toLocal = self->worldToLocalMatrix();
  // Key: material, then the cell of the source's centre.
  std::map<std::tuple<const Material*, int, int>, size_t> index;
  for (MeshRenderer* r : sources) {
    const Vec3 c = r->bounds().center();
    // floor, not a cast, which would round towards 0 and make the cells beside the axis one: with
    // cells of 50, -10 falls in cell -1 and 10 in cell 0.
    const int cx = cellSize > 0.f ? int(std::floor(c.x / cellSize)) : 0;
    const int cz = cellSize > 0.f ? int(std::floor(c.z / cellSize)) : 0;
    const auto key = std::make_tuple(r->material.get(), cx, cz);
    auto it = index.find(key);
    if (it == index.end()) {
      Group g;
      SceneObject* holder = self->CreateChild("Combined " + r->material->name);
      g.mesh = std::make_shared<Mesh>("Combined " + r->material->name);
      g.renderer = holder->AddBehaviour<MeshRenderer>();
      g.renderer->mesh = g.mesh;
      g.renderer->material = r->material;
      holder->layer = r->sceneObject()->layer;
      groups_.push_back(std::move(g));
      it = index.emplace(key, groups_.size() - 1).first;
    }
    Group& g = groups_[it->second];
    // Read before Append, while the mesh's sizes are still the places where this source will
    // begin.
    Range range{InstanceIdOf(*r), uint32_t(g.mesh->vertices.size()),
                uint32_t(r->mesh->vertices.size()), uint32_t(g.mesh->indices.size()),
                uint32_t(r->mesh->indices.size())};
    g.mesh->Append(*r->mesh, toLocal * r->sceneObject()->localToWorldMatrix());
    g.ranges.push_back(range);
    instanceGroup_[range.id] = it->second;
    r->SetEnabled(false);
  }
  return int(sources.size());
}

bool MeshCombiner::ContainsInstance(int id) const {
  return instanceGroup_.count(id) != 0;
}

bool MeshCombiner::RemoveInstance(int id) {
  auto it = instanceGroup_.find(id);
  if (it == instanceGroup_.end()) {
    Log::Warning("MeshCombiner: no combined instance ", id, " under '", name(), "'");
    return false;
  }
  // The group stays even when its last instance goes, so the positions held in instanceGroup_
  // remain right. The mesh must still have its CPU copy.
  Group& g = groups_[it->second];
  instanceGroup_.erase(it);
  for (size_t i = 0; i < g.ranges.size(); ++i) {
    if (g.ranges[i].id != id) continue;
    const Range r = g.ranges[i];
    Mesh& m = *g.mesh;
    m.vertices.erase(m.vertices.begin() + r.firstVertex,
                     m.vertices.begin() + r.firstVertex + r.vertexCount);
    m.indices.erase(m.indices.begin() + r.firstIndex,
                    m.indices.begin() + r.firstIndex + r.indexCount);
    // Later instances move down.
    for (size_t k = r.firstIndex; k < m.indices.size(); ++k) m.indices[k] -= r.vertexCount;
    // With two boxes of 24 vertices and 36 indices, removing the first moves the second's start
    // from 24 and 36 to 0 and 0.
    for (size_t j = i + 1; j < g.ranges.size(); ++j) {
      g.ranges[j].firstVertex -= r.vertexCount;
      g.ranges[j].firstIndex -= r.indexCount;
    }
    g.ranges.erase(g.ranges.begin() + long(i));
    m.MarkDirty();
    break;
  }
  return true;
}

std::vector<MeshRenderer*> MeshCombiner::combinedRenderers() const {
  std::vector<MeshRenderer*> v;
  for (auto& g : groups_) v.push_back(g.renderer);
  return v;
}

}  // namespace velmora
