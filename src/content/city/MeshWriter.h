#pragma once
// Writes low-poly geometry straight into a mesh under construction. The city's pieces append
// thousands of small parts to a few chunk meshes; Mesh::Append refreshes the bounds every call,
// which is quadratic at that size, so the writer leaves MarkDirty to whoever finishes the mesh.
#include <cstdint>
#include <vector>

#include "platform/object/Math.h"
#include "platform/render/Mesh.h"

namespace velmora::content {

/// Triangles for a static collider, gathered while the pieces are written.
struct CollisionSoup {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  bool empty() const { return indices.empty(); }
  void Tri(const Vec3& a, const Vec3& b, const Vec3& c);
  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);
  /// A closed box turned yaw degrees about Y around its centre.
  void Box(const Vec3& center, const Vec3& size, float yawDeg);
};

class MeshWriter {
 public:
  explicit MeshWriter(Mesh& mesh) : mesh_(mesh) {}
  Mesh& mesh() { return mesh_; }

  uint32_t Vertex(const Vec3& p, const Vec3& n, uint32_t color, const Vec2& uv = Vec2(0.f));
  /// One flat triangle; its outside is (c - a) x (b - a).
  void Tri(const Vec3& a, const Vec3& b, const Vec3& c, uint32_t color);
  /// Flat quad a-b-c-d, front as for Tri.
  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, uint32_t color);
  /// Box turned yaw degrees about Y around its centre. Without bottom, the face it stands on
  /// is left out (nobody sees it, and it saves a tenth of a city's triangles).
  void Box(const Vec3& center, const Vec3& size, float yawDeg, uint32_t color, bool bottom = false);
  /// Box along a frame: centre, unit axes and half sizes along them.
  void FrameBox(const Vec3& center, const Vec3& right, const Vec3& up, const Vec3& forward,
                const Vec3& half, uint32_t color, bool bottom = false);
  /// Upright prism standing on base: an n-sided cylinder (n = 3..12), capped on top.
  void Prism(const Vec3& base, float radius, float height, int sides, uint32_t color,
             float topRadius = -1.f);
  /// A faceted blob (an octahedron pushed out to a squashed sphere): tree crowns, bushes.
  void Blob(const Vec3& center, const Vec3& radii, uint32_t color, int rings = 2);
  /// Appends src carried by m, tinted (for the odd prebuilt primitive).
  void Append(const Mesh& src, const Mat4& m, uint32_t tint = 0xFFFFFFFFu);

 private:
  Mesh& mesh_;
};

/// The yaw rotation of a vector about Y (degrees, the engine's heading sense: +90 turns +Z to +X).
Vec3 Yawed(const Vec3& v, float yawDeg);
/// Heading in degrees of a direction on the ground (0 along +Z, 90 along +X).
float HeadingOf(const Vec3& dir);
/// 0xRRGGBBAA scaled in brightness by k (alpha kept).
uint32_t Shade(uint32_t rgba, float k);

}  // namespace velmora::content
