/*
 * Builds a model by adding pieces to one shared mesh and faceting it at the end. Solids come from
 * the primitives, get a PieceMatrix and go through Append; Loft sends its own triangles through
 * Tri, which writes straight into the vertex and index lists. Finish must follow the last piece,
 * since it facets just what is there by then.
 */
#include "content/models/ModelMesh.h"

#include <algorithm>

namespace velmora::content {

// A point is scaled first, then turned, then moved, so scale runs along the piece's own axes.
Mat4 PieceMatrix(const Vec3& center, const Vec3& euler, const Vec3& scale) {
  Mat4 m = glm::translate(Mat4(1.f), center);
  m *= glm::mat4_cast(math::Euler(euler));
  return glm::scale(m, scale);
}

ModelMesh::ModelMesh(std::string name) : mesh_(std::make_shared<Mesh>(std::move(name))) {}

void ModelMesh::Append(const Mesh& src, const Mat4& m, uint32_t tint) { mesh_->Append(src, m, tint); }

void ModelMesh::Box(const Vec3& center, const Vec3& size, uint32_t color, const Vec3& euler) {
  Append(*primitives::Box(Vec3(1.f), color), PieceMatrix(center, euler, size));
}

void ModelMesh::RoundedBox(const Vec3& center, const Vec3& size, float radius, uint32_t color) {
  // The real size goes to the primitive, as scaling a unit box would stretch its rounded edges.
  Append(*primitives::RoundedBox(size, radius, 1, color), PieceMatrix(center));
}

void ModelMesh::Cylinder(const Vec3& center, float radius, float height, int sides, uint32_t color,
                         const Vec3& euler) {
  Append(*primitives::Cylinder(radius, height, sides, color), PieceMatrix(center, euler));
}

void ModelMesh::Ellipsoid(const Vec3& center, const Vec3& radii, uint32_t color, int sides, int rings) {
  Append(*primitives::Sphere(1.f, sides, rings, color), PieceMatrix(center, Vec3(0.f), radii));
}

void ModelMesh::Tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside, uint32_t color) {
  // Stored order v0 v1 v2 faces along cross(v1 - v0, v2 - v0), as the faceting expects.
  const Vec3 n = glm::cross(b - a, c - a);
  const bool outward = glm::dot(n, (a + b + c) / 3.f - inside) >= 0.f;
  const uint32_t i = uint32_t(mesh_->vertices.size());
  for (const Vec3& p : {a, b, c}) {
    MeshVertex v;
    v.position = p;
    v.color = color;
    mesh_->vertices.push_back(v);
  }
  if (outward)
    mesh_->indices.insert(mesh_->indices.end(), {i, i + 1, i + 2});
  else
    mesh_->indices.insert(mesh_->indices.end(), {i, i + 2, i + 1});
}

void ModelMesh::Loft(const std::vector<Vec2>& profile, const std::vector<float>& halfWidths,
                     uint32_t color, float centerX) {
  const size_t n = profile.size();
  if (n < 3 || halfWidths.empty()) return;
  // A list shorter than the profile repeats its last width, so a single width serves every point.
  auto hw = [&](size_t i) { return halfWidths[std::min(i, halfWidths.size() - 1)]; };
  auto at = [&](size_t i, float side) {
    return Vec3(centerX + side * hw(i), profile[i].y, profile[i].x);
  };
  // The mean of the points lies within a convex profile, so Tri can judge every face against it.
  Vec3 inside(centerX, 0.f, 0.f);
  for (const Vec2& p : profile) inside += Vec3(0.f, p.y, p.x) / float(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    Tri(at(i, -1.f), at(j, -1.f), at(j, 1.f), inside, color);
    Tri(at(i, -1.f), at(j, 1.f), at(i, 1.f), inside, color);
  }
  // The end caps fan out from point 0: four points give 0-1-2 and 0-2-3 on each side.
  for (size_t i = 1; i + 1 < n; ++i)
    for (float side : {-1.f, 1.f}) Tri(at(0, side), at(i, side), at(i + 1, side), inside, color);
}

MeshRef ModelMesh::Finish() {
  mesh_->MakeFaceted();
  return mesh_;
}

}  // namespace velmora::content
