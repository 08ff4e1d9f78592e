#pragma once
// What one camera draws, worked out without GL: mesh renderers culled against the camera's
// frustum, layers and fog, opaque ones and added glows bucketed by (material, mesh) for
// instanced drawing, blended ones and sprites sorted back to front, blob shadows and
// billboard effects batched into quad meshes. The GL renderer submits it in that order; tests and benchmarks
// build it headless. The counts say what submitting it costs.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace velmora {

class Camera;

/// One drawn copy of a mesh: its model matrix (column-major) and colour tint, laid out as the
/// GL instance attributes.
struct RenderInstance {
  float model[16];
  float tint[4];
};

class RenderQueue {
 public:
  struct Bucket {
    const Material* material;  // the default material for renderers without one
    MaterialRef materialRef;
    MeshRef mesh;
    std::vector<RenderInstance> instances;  // empty: nothing of this pair is seen this frame
    float nearest = 0.f;  // squared distance from the camera to its nearest instance's bounds
    Bounds bounds;        // round every instance seen this frame
  };
  struct Transparent {
    float distance;  // squared, from the camera
    MaterialRef material;
    MeshRef mesh;
    RenderInstance instance;
    Bounds bounds;
  };
  /// A world-space batch of quads (unlit, two-sided); no texture means the soft disc.
  struct QuadBatch {
    MeshRef mesh;
    TextureRef texture;
    BlendMode blend = BlendMode::AlphaBlend;
  };

  RenderQueue();

  /// Fills the queue with what cam sees now (replacing the last camera's).
  void Build(const Camera& cam);

  /// Opaque buckets, kept between frames; draw the ones with instances.
  const std::vector<Bucket>& buckets() const { return buckets_; }
  /// The buckets seen this frame, nearest first: drawing opaque things front to back lets the
  /// depth test throw away hidden pixels before they are shaded.
  const std::vector<size_t>& opaqueOrder() const { return opaqueOrder_; }
  /// Transparent meshes and sprites, farthest first.
  const std::vector<Transparent>& transparent() const { return transparent_; }
  /// Added glows by (material, mesh), drawn after the blended ones: adding is the same in any
  /// order, so each pair is one instanced draw. Only the ones with instances are seen.
  const std::vector<Bucket>& additive() const { return additive_; }
  /// The blob shadows, drawn after opaque geometry; nullptr when no shadow is seen.
  const QuadBatch* shadows() const { return shadows_.mesh->indices.empty() ? nullptr : &shadows_; }
  /// One batch per visible billboard effect, drawn last.
  const std::vector<QuadBatch>& effects() const { return effects_; }

  /// Mesh renderers in the camera's layers inside its frustum, and those outside it.
  int visibleRenderers() const { return visible_; }
  int culledRenderers() const { return culled_; }
  /// Draw calls and triangles that submitting this camera's queue issues (the UI is apart).
  int drawCalls() const { return drawCalls_; }
  int64_t triangles() const { return triangles_; }

  /// Forgets buckets whose mesh or material no renderer holds any more.
  void Prune();

  /// Meshes with more vertices than this are drawn instanced even with a gathered material.
  static constexpr size_t kGatherVertexLimit = 4096;

 private:
  // One world-space mesh per gathered material, refilled each frame.
  // Only renderers' own materials gather (the default one never does), so the ref is set.
  struct Gather {
    MaterialRef materialRef;
    MeshRef mesh;
  };
  /// Moves the seen instances of gathered materials' small meshes into their Gather meshes.
  void GatherSmallMeshes();

  std::vector<Bucket> buckets_;
  std::unordered_map<uint64_t, size_t> bucketIndex_;
  std::vector<size_t> opaqueOrder_;
  std::vector<Transparent> transparent_;
  std::vector<Bucket> additive_;
  QuadBatch shadows_;
  std::vector<QuadBatch> effects_;
  // Effect meshes kept for reuse, one per batch slot.
  std::vector<MeshRef> effectMeshes_;
  std::vector<Gather> gathers_;
  // Per bucket, the gather its instances go to this frame.
  static constexpr size_t kNoGather = ~size_t(0);
  std::vector<size_t> gatherOf_;
  MeshRef quad_;
  int visible_ = 0, culled_ = 0, drawCalls_ = 0;
  int64_t triangles_ = 0;
};

}  // namespace velmora
