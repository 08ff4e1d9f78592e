// Procedural meshes: every primitive must be closed, wound outwards (the renderer culls back
// faces) and sized as asked; combining must keep faces pointing outwards.
#include <gtest/gtest.h>

#include <functional>

#include "platform/render/Mesh.h"

namespace velmora {
namespace {

// Builds meshes and judges them through two shared helpers. The first helper checks indices,
// winding and unit normals against a point behind the faces; the second checks that each corner
// normal matches its triangle. Closed primitives pass the winding check, are faceted in place,
// then pass both. Flat and mirrored meshes go through the winding check with a point chosen for
// them, since the helper judges direction solely by whether a face looks away from that point.
void ExpectOutwardAndValid(const Mesh& m, const Vec3& centre, const char* what) {
  ASSERT_FALSE(m.indices.empty()) << what;
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  int inward = 0;
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    // Indices are checked before they are used to read positions; a failed ASSERT returns from
    // this helper, so a bad index never reaches the vertex array.
    for (int k = 0; k < 3; ++k) ASSERT_LT(m.indices[i + size_t(k)], m.vertices.size()) << what;
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    const Vec3 face = glm::cross(b - a, c - a);
    // A triangle without area has no direction. Its dot product would be 0 and count as inward
    // below.
    if (glm::length(face) < 1e-8f) continue;
    if (glm::dot(face, (a + b + c) / 3.f - centre) <= 0.f) ++inward;
  }
  EXPECT_EQ(inward, 0) << what << ": triangles wound towards the inside";
  for (const auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-3f) << what;
}

// Every corner of a triangle carries that triangle's face normal.
void ExpectFlatShaded(const Mesh& m, const char* what) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
               c = m.vertices[m.indices[i + 2]].position;
    // A triangle without area is not skipped here: normalizing a zero vector gives NaN, which
    // fails the comparison, so a faceted mesh must not contain any.
    const Vec3 face = glm::normalize(glm::cross(b - a, c - a));
    for (int k = 0; k < 3; ++k)
      ASSERT_GT(glm::dot(m.vertices[m.indices[i + size_t(k)]].normal, face), 0.9999f)
          << what << ": triangle " << i / 3 << " shaded across a crease";
  }
}

TEST(MeshTest, PrimitivesAreOutwardWoundAndSizedAsAsked) {
  struct Case {
    const char* name;
    std::function<MeshRef()> make;
    Vec3 size;
  } cases[] = {
      {"box",
       [] {
         return primitives::Box({2, 3, 4});
       },
       {2, 3, 4}},
      {"rounded box",
       [] {
         return primitives::RoundedBox({2, 1, 4}, 0.3f, 3);
       },
       {2, 1, 4}},
      {"cylinder", [] { return primitives::Cylinder(0.5f, 2.f, 12); }, {1, 2, 1}},
      {"cone", [] { return primitives::Cone(1.f, 3.f, 9); }, {2, 3, 2}},
      {"sphere", [] { return primitives::Sphere(1.5f, 16, 10); }, {3, 3, 3}},
      {"capsule", [] { return primitives::Capsule(0.5f, 3.f, 12, 8); }, {1, 3, 1}},
  };
  for (const auto& c : cases) {
    MeshRef m = c.make();
    ExpectOutwardAndValid(*m, Vec3(0.f), c.name);
    // A nine-sided cone of radius 1 with a corner on the x axis is 1 + cos 20° = 1.94 wide instead
    // of 2, inside the 0.08 allowed. Height gets no such allowance.
    const Vec3 s = m->bounds().size();
    // Round shapes are polygons: their width may fall short by the facets' depth.
    EXPECT_NEAR(s.x, c.size.x, 0.04f * c.size.x) << c.name;
    EXPECT_NEAR(s.y, c.size.y, 1e-3f) << c.name;
    EXPECT_NEAR(s.z, c.size.z, 0.04f * c.size.z) << c.name;
    // Faceting changes the mesh in place, so the winding must be proved again on the result.
    m->MakeFaceted();
    ExpectOutwardAndValid(*m, Vec3(0.f), c.name);
    ExpectFlatShaded(*m, c.name);
  }
}

TEST(MeshTest, FacetingSharesCornersWithinAPlaneOnly) {
  // A box side is two triangles on four corners; no corner is shared across an edge.
  MeshRef box = primitives::Box({1, 2, 3});
  box->MakeFaceted();
  // Six sides of four corners make 24; six sides of two triangles make 12.
  EXPECT_EQ(box->vertices.size(), 24u);
  EXPECT_EQ(box->triangleCount(), 12u);
  // A corner of one colour is not one of another colour, though both lie in one plane (a
  // decal over a wall).
  Mesh two;
  // The quads coincide in position and normal, so colour alone keeps their corners apart: 2 * 4 =
  // 8, where merging by plane would leave 4.
  two.Append(*primitives::Quad(1.f, 1.f, 0xFF0000FFu));
  two.Append(*primitives::Quad(1.f, 1.f, 0x00FF00FFu));
  two.MakeFaceted();
  EXPECT_EQ(two.vertices.size(), 8u);
  ExpectFlatShaded(two, "two quads");
}

TEST(MeshTest, FlatPrimitivesFaceTheirDocumentedSide) {
  MeshRef plane = primitives::Plane(4.f, 2.f, 3);
  // Three cells along each side give 3 * 3 * 2 = 18 triangles.
  EXPECT_EQ(plane->triangleCount(), 18u);
  // A flat mesh has no inside, so the reference point sits one unit behind the side that should be
  // visible.
  ExpectOutwardAndValid(*plane, Vec3(0.f, -1.f, 0.f), "plane faces +Y");
  MeshRef quad = primitives::Quad(2.f, 1.f);
  ExpectOutwardAndValid(*quad, Vec3(0.f, 0.f, 1.f), "quad faces -Z");
}

TEST(MeshTest, AppendCarriesGeometryAndKeepsMirroredPartsOutward) {
  Mesh merged;
  MeshRef box = primitives::Box(Vec3(1.f), 0xFF0000FFu);
  merged.Append(*box, glm::translate(Mat4(1.f), Vec3(10.f, 0.f, 0.f)), 0x808080FFu);
  // Scaling x by -1 reverses the winding of each triangle, so Append has to turn the index order
  // back for such a matrix.
  merged.Append(*box, glm::translate(Mat4(1.f), Vec3(-10.f, 0.f, 0.f)) *
                          glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f)));
  EXPECT_EQ(merged.vertices.size(), 2 * box->vertices.size());
  EXPECT_NEAR(merged.bounds().min.x, -10.5f, 1e-5f);
  EXPECT_NEAR(merged.bounds().max.x, 10.5f, 1e-5f);
  EXPECT_EQ(merged.vertices[0].color, PackRgba(Rgba(0xFF0000FFu) * Rgba(0x808080FFu)));
  // The winding check takes one centre, and no single point lies inside both boxes, so each is
  // tested in a mesh of its own.
  Mesh left, right;
  right.Append(*box, glm::translate(Mat4(1.f), Vec3(10.f, 0.f, 0.f)));
  left.Append(*box, glm::translate(Mat4(1.f), Vec3(-10.f, 0.f, 0.f)) *
                        glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f)));
  ExpectOutwardAndValid(right, {10.f, 0.f, 0.f}, "moved box");
  ExpectOutwardAndValid(left, {-10.f, 0.f, 0.f}, "mirrored box");
}

TEST(MeshTest, TransformedBoundsHoldTheRotatedBox) {
  const Bounds b{{-1, -1, -2}, {1, 1, 2}};
  // A quarter turn about Y swaps the x and z half sizes, 1 and 2. Moved by 5, x runs from 5 - 2 =
  // 3 to 5 + 2 = 7, and z from -1 to 1.
  const Bounds r = b.Transformed(glm::translate(Mat4(1.f), Vec3(5, 0, 0)) *
                                 glm::mat4_cast(math::Euler(0.f, 90.f, 0.f)));
  EXPECT_NEAR(r.min.x, 3.f, 1e-4f);
  EXPECT_NEAR(r.max.x, 7.f, 1e-4f);
  EXPECT_NEAR(r.min.z, -1.f, 1e-4f);
  EXPECT_NEAR(r.max.z, 1.f, 1e-4f);
}

}  // namespace
}  // namespace velmora
