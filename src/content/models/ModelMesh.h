#pragma once
// Builds one low-poly model mesh out of coloured pieces: every piece carries its colour in the
// vertices, so a whole car body or a whole figure draws with one material in one call.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object/Math.h"
#include "platform/render/Mesh.h"

namespace velmora::content {

class ModelMesh {
 public:
  explicit ModelMesh(std::string name);

  void Box(const Vec3& center, const Vec3& size, uint32_t color, const Vec3& euler = Vec3(0.f));
  void RoundedBox(const Vec3& center, const Vec3& size, float radius, uint32_t color);
  /// Axis along Y before euler turns it.
  void Cylinder(const Vec3& center, float radius, float height, int sides, uint32_t color,
                const Vec3& euler = Vec3(0.f));
  /// A sphere squashed to radii.
  void Ellipsoid(const Vec3& center, const Vec3& radii, uint32_t color, int sides = 8, int rings = 5);
  /// A side profile in the (z, y) plane, convex, extruded across X: point i spans
  /// -halfWidths[i]..+halfWidths[i] (one width for all when only one is given), so a cabin can
  /// narrow towards its roof. Car bodies, bonnets and windscreens are lofts.
  void Loft(const std::vector<Vec2>& profileZY, const std::vector<float>& halfWidths, uint32_t color,
            float centerX = 0.f);
  /// Appends another finished piece carried by m.
  void Append(const Mesh& src, const Mat4& m = Mat4(1.f), uint32_t tint = 0xFFFFFFFFu);

  size_t triangleCount() const { return mesh_->triangleCount(); }
  /// The faceted mesh (one face normal per triangle: the game's low-poly look).
  MeshRef Finish();

 private:
  /// A triangle whose front faces away from inside (a point within the convex piece).
  void Tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside, uint32_t color);
  MeshRef mesh_;
};

/// The transform of a piece: translate, rotate by Euler degrees, scale.
Mat4 PieceMatrix(const Vec3& center, const Vec3& euler = Vec3(0.f), const Vec3& scale = Vec3(1.f));

}  // namespace velmora::content
