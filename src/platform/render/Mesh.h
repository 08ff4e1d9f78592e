#pragma once
// Meshes: vertices with position, normal, colour and uv, triangle indices, local bounds.
// CPU-side like Texture, so visibility and combining work headless; the renderer uploads a
// mesh lazily whenever its version() changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Math.h"

namespace velmora {

struct MeshVertex {
  Vec3 position{0.f};
  Vec3 normal{0.f, 1.f, 0.f};
  uint32_t color = 0xFFFFFFFFu;  // 0xRRGGBBAA, multiplied with the material colour
  Vec2 uv{0.f};
};

/// Axis-aligned box.
struct Bounds {
  Vec3 min{0.f};
  Vec3 max{0.f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  Vec3 size() const { return max - min; }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
           p.z <= max.z;
  }
  /// The box around this box carried by m (exact for the corners' hull).
  Bounds Transformed(const Mat4& m) const;
  static Bounds FromCenterSize(const Vec3& c, const Vec3& s) {
    return {c - s * 0.5f, c + s * 0.5f};
  }
};

class Mesh {
 public:
  explicit Mesh(std::string meshName = "Mesh") : name(std::move(meshName)) {}
  std::string name;
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)
  /// Static geometry nobody reads back: the renderer frees vertices and indices once they are
  /// on the GPU (the driver holds its own copy), keeping bounds and counts. Refilling the
  /// vectors and calling MarkDirty makes the mesh whole again.
  bool gpuOnly = false;

  /// Call after changing vertices or indices: refreshes bounds and the GPU copy.
  void MarkDirty();
  uint64_t version() const { return version_; }
  const Bounds& bounds() const { return bounds_; }
  size_t indexCount() const { return released_ ? releasedIndices_ : indices.size(); }
  size_t triangleCount() const { return indexCount() / 3; }
  /// True once the renderer has freed the CPU copy of a gpuOnly mesh.
  bool released() const { return released_; }
  /// Frees vertices and indices, keeping bounds, counts and version.
  void ReleaseCpuCopy();

  /// Appends src carried by m (normals by m's rotation and scale), tinted by tint.
  void Append(const Mesh& src, const Mat4& m = Mat4(1.f), uint32_t tint = 0xFFFFFFFFu);
  /// Gives every face its own vertices and normal: the low-poly look. Triangles of one plane
  /// that meet at a corner share its vertex.
  void MakeFaceted();
  /// Sets every vertex colour.
  void SetColor(uint32_t rgba);

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
  bool released_ = false;
  size_t releasedIndices_ = 0;
};

using MeshRef = std::shared_ptr<Mesh>;

/// Uploads a gpuOnly mesh to the renderer now, seen or not, and frees its CPU copy, so a scene
/// built over a load holds one piece's copies at a time. Dropped while no renderer runs
/// (headless); call it on the thread that draws.
void RequestUpload(const MeshRef& mesh);

/// 0xRRGGBBAA -> colour with components 0..1 (and back).
Vec4 Rgba(uint32_t rgba);
uint32_t PackRgba(const Vec4& c);
/// Component-wise product of two packed colours.
uint32_t MultiplyRgba(uint32_t a, uint32_t b);

/// Procedural primitives, centred on the origin (Y up), outward normals, uv 0..1 per face.
namespace primitives {
MeshRef Box(const Vec3& size = Vec3(1.f), uint32_t color = 0xFFFFFFFFu);
/// A box whose vertical edges and top edges are bevelled by radius (segments per quarter).
MeshRef RoundedBox(const Vec3& size, float radius, int segments = 2, uint32_t color = 0xFFFFFFFFu);
/// A horizontal plane facing +Y, subdivided cells x cells.
MeshRef Plane(float width, float depth, int cells = 1, uint32_t color = 0xFFFFFFFFu);
/// A quad in the XY plane facing -Z (towards a camera looking along +Z).
MeshRef Quad(float width = 1.f, float height = 1.f, uint32_t color = 0xFFFFFFFFu);
MeshRef Cylinder(float radius, float height, int segments = 16, uint32_t color = 0xFFFFFFFFu);
MeshRef Cone(float radius, float height, int segments = 16, uint32_t color = 0xFFFFFFFFu);
MeshRef Sphere(float radius, int segments = 16, int rings = 10, uint32_t color = 0xFFFFFFFFu);
/// Total height includes both caps; the axis is Y.
MeshRef Capsule(float radius, float height, int segments = 16, int rings = 8,
                uint32_t color = 0xFFFFFFFFu);
}  // namespace primitives

}  // namespace velmora
