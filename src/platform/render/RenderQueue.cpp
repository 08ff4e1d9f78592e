/*
 * Turns what one camera sees into lists ready for drawing, issuing no GL calls itself. Build
 * empties last frame's instances, sorts each surviving mesh renderer into a bucket or the blended
 * list, then adds sprites, shadows and billboards and totals the cost. GatherSmallMeshes has to
 * run between bucketing and ordering, because it empties some buckets and fills others. Buckets
 * outlive the frame and bucketIndex_ stores positions in buckets_, so removing a bucket, as Prune
 * does, means rebuilding that index.
 */
#include "platform/render/RenderQueue.h"

#include <algorithm>
#include <cstring>

#include "platform/object/SceneObject.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SpriteRenderer.h"

namespace velmora {
namespace {

RenderInstance ToInstance(const Mat4& m, const Vec4& tint) {
  RenderInstance out;
  std::memcpy(out.model, &m[0][0], sizeof out.model);
  std::memcpy(out.tint, &tint[0], sizeof out.tint);
  return out;
}

// Keys buckets by material and mesh identity.
uint64_t BucketKey(const void* material, const void* mesh) {
  // A hash, so two pairs may share a key; lookups compare the bucket they land on before using it.
  // The shifts of a make the order of the two pointers matter.
  const auto a = uint64_t(reinterpret_cast<uintptr_t>(material)),
             b = uint64_t(reinterpret_cast<uintptr_t>(mesh));
  return a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
}

const Material& DefaultMaterial() {
  static Material m;
  return m;
}

// Corners a, b, c, d go round the quad.
void AddQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n,
             uint32_t rgba) {
  const uint32_t base = uint32_t(m.vertices.size());
  m.vertices.push_back({a, n, rgba, {0, 0}});
  m.vertices.push_back({b, n, rgba, {1, 0}});
  m.vertices.push_back({c, n, rgba, {1, 1}});
  m.vertices.push_back({d, n, rgba, {0, 1}});
  // Two triangles sharing the a-c diagonal: with 4 vertices already in the mesh they are 4, 5, 6
  // and 4, 6, 7.
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

RenderQueue::RenderQueue() {
  quad_ = primitives::Quad(1.f, 1.f);
  shadows_.mesh = std::make_shared<Mesh>("BlobShadows");
}

void RenderQueue::Build(const Camera& cam) {
  visible_ = culled_ = drawCalls_ = 0;
  triangles_ = 0;
  const Frustum frustum = cam.frustum();
  const Vec3 camPos = cam.sceneObject()->position();
  for (auto& b : buckets_) b.instances.clear();
  transparent_.clear();
  for (auto& b : additive_) b.instances.clear();
  // Past the fog's end a fogged opaque or blended thing is all fog colour: far cars, people
  // and blocks cost draws and show nothing the sky does not. Added glows are kept.
  const RenderSettings* rs = RenderSettings::Active();
  // Squared to compare with squared distances, so a fogEnd of 400 gives 160000; -1 switches the
  // fog test off.
  const float fogOut = rs && rs->fog ? rs->fogEnd * rs->fogEnd : -1.f;

  for (MeshRenderer* mr : MeshRenderer::All()) {
    if (!mr->mesh || mr->mesh->indexCount() == 0 || !cam.SeesLayer(mr->sceneObject()->layer))
      continue;
    const Bounds& bb = mr->bounds();
    if (!frustum.Intersects(bb)) {
      ++culled_;
      continue;
    }
    const Material* mat = mr->material ? mr->material.get() : &DefaultMaterial();
    // Clamping the camera position to the box gives the box's nearest point: a camera at x 0 and a
    // box from x 10 to 14 differ by 10 there, 100 squared. Inside the box the distance is 0, so
    // fog never culls it.
    if (fogOut > 0.f && mat->fog && mat->blend != BlendMode::Additive &&
        math::SqrMagnitude(glm::clamp(camPos, bb.min, bb.max) - camPos) > fogOut) {
      ++culled_;
      continue;
    }
    ++visible_;
    const Mat4& model = mr->sceneObject()->localToWorldMatrix();
    const float d = math::SqrMagnitude(glm::clamp(camPos, bb.min, bb.max) - camPos);
    // Both sides are squared: a farDistance of 50 swaps meshes beyond 2500. Culling has already
    // been decided from the full mesh's box.
    const MeshRef& mesh =
        mr->farMesh && mr->farMesh->indexCount() > 0 && d > mr->farDistance * mr->farDistance ? mr->farMesh
                                                                                               : mr->mesh;
    if (mat->blend == BlendMode::Additive) {
      auto it = std::find_if(additive_.begin(), additive_.end(), [&](const Bucket& b) {
        return b.material == mat && b.mesh == mesh;
      });
      if (it == additive_.end()) it = additive_.insert(additive_.end(), {mat, mr->material, mesh, {}});
      if (it->instances.empty())
        it->bounds = bb;
      else {
        it->bounds.Encapsulate(bb.min);
        it->bounds.Encapsulate(bb.max);
      }
      it->instances.push_back(ToInstance(model, Vec4(1.f)));
      continue;
    }
    if (mat->transparent()) {
      transparent_.push_back({math::SqrMagnitude(bb.center() - camPos), mr->material, mesh,
                              ToInstance(model, Vec4(1.f)), bb});
      continue;
    }
    const uint64_t key = BucketKey(mat, mesh.get());
    auto it = bucketIndex_.find(key);
    size_t bi;
    if (it == bucketIndex_.end() || buckets_[it->second].material != mat ||
        buckets_[it->second].mesh != mesh) {
      bi = buckets_.size();
      buckets_.push_back({mat, mr->material, mesh, {}});
      bucketIndex_[key] = bi;
    } else {
      bi = it->second;
    }
    Bucket& bucket = buckets_[bi];
    // nearest and bounds are stale until the first instance of this frame replaces them.
    if (bucket.instances.empty()) {
      bucket.nearest = d;
      bucket.bounds = bb;
    } else {
      bucket.nearest = std::min(bucket.nearest, d);
      bucket.bounds.Encapsulate(bb.min);
      bucket.bounds.Encapsulate(bb.max);
    }
    bucket.instances.push_back(ToInstance(model, Vec4(1.f)));
  }
  GatherSmallMeshes();
  opaqueOrder_.clear();
  for (size_t i = 0; i < buckets_.size(); ++i)
    if (!buckets_[i].instances.empty()) opaqueOrder_.push_back(i);
  // Sorts positions, not buckets, so bucketIndex_ stays right; ties keep bucket order.
  std::stable_sort(opaqueOrder_.begin(), opaqueOrder_.end(), [this](size_t a, size_t b) {
    return buckets_[a].nearest < buckets_[b].nearest;
  });

  for (SpriteRenderer* s : SpriteRenderer::All()) {
    SceneObject* o = s->sceneObject();
    if (!cam.SeesLayer(o->layer)) continue;
    // The shift is applied after the scale, so it is in the object's own units: pivot (0, 0) with
    // size (2, 4) moves the quad by (1, 2), and a pivot of (0.5, 0.5) by nothing.
    const Mat4 model = o->localToWorldMatrix() *
                       glm::translate(Mat4(1.f), Vec3((0.5f - s->pivot.x) * s->size.x,
                                                      (0.5f - s->pivot.y) * s->size.y, 0.f)) *
                       glm::scale(Mat4(1.f), Vec3(s->size, 1.f));
    const Vec3 c = Vec3(model * Vec4(0.f, 0.f, 0.f, 1.f));
    // World width plus height, used as the box's full size. At 3 by 4 the box reaches 3.5 each way
    // from c while a corner is 2.5 away, so a turned sprite still fits.
    const float radius = glm::length(Vec3(model[0])) + glm::length(Vec3(model[1]));
    if (!frustum.Intersects(Bounds::FromCenterSize(c, Vec3(radius)))) continue;
    auto mat = std::make_shared<Material>();
    mat->unlit = true;
    mat->doubleSided = true;
    mat->texture = s->sprite;
    mat->blend = s->additive ? BlendMode::Additive : BlendMode::AlphaBlend;
    transparent_.push_back({math::SqrMagnitude(c - camPos), mat, quad_, ToInstance(model, s->color),
                            Bounds::FromCenterSize(c, Vec3(radius * 2.f))});
  }
  std::stable_sort(
      transparent_.begin(), transparent_.end(),
      [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });

  // Blob shadows: one batch on the ground.
  {
    Mesh& m = *shadows_.mesh;
    m.vertices.clear();
    m.indices.clear();
    for (BlobShadow* s : BlobShadow::All()) {
      Vec3 c;
      const float a = s->Placement(c);
      if (a <= 0.f || !cam.SeesLayer(s->sceneObject()->layer)) continue;
      Vec3 f = s->sceneObject()->forward();
      f.y = 0.f;
      // An object looking straight up or down has no direction left on the ground; +Z stands in,
      // as normalising a zero vector would give NaNs.
      f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec3(0, 0, 1);
      // f turned a quarter in the ground plane: (0, 0, 1) gives (1, 0, 0), so size.x lies across
      // the object and size.y along it.
      const Vec3 rgt(f.z, 0.f, -f.x);
      const Vec3 ax = rgt * (s->size.x * 0.5f), az = f * (s->size.y * 0.5f);
      AddQuad(m, c - ax - az, c + ax - az, c + ax + az, c - ax + az, Vec3(0, 1, 0),
              PackRgba(Vec4(0.f, 0.f, 0.f, a)));
    }
    m.MarkDirty();
  }

  // Billboard effects: camera-facing quads, one batch per effect.
  effects_.clear();
  const Vec3 camRight = cam.sceneObject()->right(), camUp = cam.sceneObject()->up();
  const Vec3 n = -cam.sceneObject()->forward();
  for (BillboardEffect* e : BillboardEffect::All()) {
    if (e->particles().empty() || !cam.SeesLayer(e->sceneObject()->layer)) continue;
    // Meshes belong to batch slots, not effects: the pool grows to the most effects gathered in
    // one Build, and an effect can get another mesh next frame.
    if (effectMeshes_.size() <= effects_.size())
      effectMeshes_.push_back(std::make_shared<Mesh>("Billboards"));
    const MeshRef& mesh = effectMeshes_[effects_.size()];
    Mesh& m = *mesh;
    m.vertices.clear();
    m.indices.clear();
    for (const auto& p : e->particles()) {
      const float t = p.age / p.lifetime;
      const float h = 0.5f * e->SizeAt(t);
      const Vec3 rx = camRight * h, ry = camUp * h;
      const Vec3& c = p.position;
      AddQuad(m, c - rx - ry, c + rx - ry, c + rx + ry, c - rx + ry, n, PackRgba(e->ColorAt(t)));
    }
    m.MarkDirty();
    effects_.push_back({mesh, e->texture, e->additive ? BlendMode::Additive : BlendMode::AlphaBlend});
  }

  // What submitting it costs.
  auto add = [this](const MeshRef& mesh, size_t count) {
    // A mesh of 12 triangles with 50 instances adds one draw call and 600 triangles.
    ++drawCalls_;
    triangles_ += int64_t(mesh->triangleCount()) * int64_t(count);
  };
  for (const Bucket& b : buckets_)
    if (!b.instances.empty()) add(b.mesh, b.instances.size());
  if (shadows()) add(shadows_.mesh, 1);
  for (const Transparent& t : transparent_) add(t.mesh, 1);
  for (const Bucket& b : additive_)
    if (!b.instances.empty()) add(b.mesh, b.instances.size());
  for (const QuadBatch& e : effects_) add(e.mesh, 1);
}

// Bakes instances into one world-space mesh per material in passes: choose and count, reserve,
// copy, then queue each filled mesh as a bucket with one instance. It reads what Build has just
// put in the buckets.
void RenderQueue::GatherSmallMeshes() {
  for (Gather& g : gathers_) {
    g.mesh->vertices.clear();
    g.mesh->indices.clear();
  }
  struct Seen {
    float nearest;
    Bounds bounds;
  };
  std::vector<Seen> seen(gathers_.size());
  // First which buckets go where and how much each gather takes: each mesh is filled to its
  // size at once, not grown by doubling (its vertices are the largest block of a busy frame).
  struct Take {
    size_t vertices, indices;
  };
  std::vector<Take> take(gathers_.size(), Take{0, 0});
  gatherOf_.assign(buckets_.size(), kNoGather);
  for (size_t bi = 0; bi < buckets_.size(); ++bi) {
    const Bucket& b = buckets_[bi];
    const Mesh& src = *b.mesh;
    // A gather's own bucket from an earlier frame has no instances here, as Build cleared them, so
    // a gather never takes itself in.
    if (b.instances.empty() || !b.materialRef || !b.material->gathered || src.released() ||
        src.vertices.size() > kGatherVertexLimit)
      continue;
    size_t gi = 0;
    while (gi < gathers_.size() && gathers_[gi].materialRef.get() != b.material) ++gi;
    if (gi == gathers_.size()) {
      gathers_.push_back({b.materialRef, std::make_shared<Mesh>(b.material->name + "Gathered")});
      seen.push_back({});
      take.push_back({0, 0});
    }
    gatherOf_[bi] = gi;
    take[gi].vertices += b.instances.size() * src.vertices.size();
    take[gi].indices += b.instances.size() * src.indices.size();
  }
  for (size_t gi = 0; gi < gathers_.size(); ++gi) {
    Mesh& m = *gathers_[gi].mesh;
    // A little over what this frame takes, so a crowd that grows by a few does not move it again.
    if (m.vertices.capacity() < take[gi].vertices) m.vertices.reserve(take[gi].vertices * 9 / 8);
    // Needing 8000 indices reserves 9000, so later frames refill without allocating until they
    // need more than that.
    if (m.indices.capacity() < take[gi].indices) m.indices.reserve(take[gi].indices * 9 / 8);
  }
  for (size_t bi = 0; bi < buckets_.size(); ++bi) {
    if (gatherOf_[bi] == kNoGather) continue;
    Bucket& b = buckets_[bi];
    const Mesh& src = *b.mesh;
    const size_t gi = gatherOf_[bi];
    Mesh& dst = *gathers_[gi].mesh;
    Seen& s = seen[gi];
    if (dst.indices.empty()) {
      s = {b.nearest, b.bounds};
    } else {
      s.nearest = std::min(s.nearest, b.nearest);
      s.bounds.Encapsulate(b.bounds.min);
      s.bounds.Encapsulate(b.bounds.max);
    }
    // As the instanced vertex shader would place them: normals by the model's 3x3 (the
    // shaders normalise them again), colour and uv as they are.
    for (const RenderInstance& inst : b.instances) {
      Mat4 m;
      std::memcpy(&m[0][0], inst.model, sizeof inst.model);
      const glm::mat3 n(m);
      // Read before this copy's vertices go in: with 24 there already, source indices 0, 1, 2
      // become 24, 25, 26.
      const uint32_t base = uint32_t(dst.vertices.size());
      // The tint is dropped, which loses nothing: Build gives mesh renderers' instances a tint of
      // 1.
      for (const MeshVertex& v : src.vertices)
        dst.vertices.push_back({Vec3(m * Vec4(v.position, 1.f)), n * v.normal, v.color, v.uv});
      for (uint32_t i : src.indices) dst.indices.push_back(base + i);
    }
    // Baked copies must not be drawn as instances too; the empty bucket is then left out of
    // opaqueOrder_ and the totals.
    b.instances.clear();
  }
  for (size_t gi = 0; gi < gathers_.size(); ++gi) {
    Gather& g = gathers_[gi];
    g.mesh->MarkDirty();
    if (g.mesh->indices.empty()) continue;
    const uint64_t key = BucketKey(g.materialRef.get(), g.mesh.get());
    auto it = bucketIndex_.find(key);
    size_t bi;
    if (it == bucketIndex_.end() || buckets_[it->second].mesh != g.mesh) {
      bi = buckets_.size();
      buckets_.push_back({g.materialRef.get(), g.materialRef, g.mesh, {}});
      bucketIndex_[key] = bi;
    } else {
      bi = it->second;
    }
    // Taken only now, since the push_back above may move the whole vector.
    Bucket& b = buckets_[bi];
    b.nearest = seen[gi].nearest;
    b.bounds = seen[gi].bounds;
    // Identity, because the vertices are already in world space.
    b.instances.push_back(ToInstance(Mat4(1.f), Vec4(1.f)));
  }
}

void RenderQueue::Prune() {
  // What the queue itself holds of each mesh and material: a pair is forgotten once nobody
  // else holds its mesh or its material, however many buckets share them. (The default
  // material is nobody's.) A gather holds its material; its mesh is its own.
  std::unordered_map<const void*, long> held;
  for (const auto* list : {&buckets_, &additive_})
    for (const Bucket& b : *list) {
      ++held[b.mesh.get()];
      if (b.materialRef) ++held[b.materialRef.get()];
    }
  for (const Gather& g : gathers_) ++held[g.materialRef.get()];
  // A material in three buckets and a gather is held 4 times here; a use count of 5 means somebody
  // else has it. Gathers go first: a live one also holds its mesh, giving 2 uses against 1 held,
  // which keeps that mesh's bucket until the gather is gone.
  std::erase_if(gathers_, [&](const Gather& g) { return g.materialRef.use_count() <= held[g.materialRef.get()]; });
  // Decided for all before any goes: a bucket erased first would lower the counts.
  auto pruneList = [&](std::vector<Bucket>& list) {
    std::vector<char> gone;
    for (const Bucket& b : list)
      gone.push_back((b.materialRef && b.materialRef.use_count() <= held[b.materialRef.get()]) ||
                     b.mesh.use_count() <= held[b.mesh.get()]);
    size_t i = 0;
    std::erase_if(list, [&](const Bucket&) { return gone[i++] != 0; });
  };
  pruneList(additive_);
  pruneList(buckets_);
  // Erasing moved later buckets down, so old positions are wrong: the index is rebuilt and the
  // order stays empty until the next Build.
  bucketIndex_.clear();
  opaqueOrder_.clear();
  for (size_t i = 0; i < buckets_.size(); ++i)
    bucketIndex_[BucketKey(buckets_[i].material, buckets_[i].mesh.get())] = i;
}

}  // namespace velmora
