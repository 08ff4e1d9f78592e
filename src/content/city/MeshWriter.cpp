/*
 * Turns simple shapes into flat-shaded triangles for drawing and, separately, bare triangles for
 * collision. Boxes, prisms and blobs break down into MeshWriter's Tri and Quad, which work out the
 * normal and reverse the index order, while Append copies finished geometry with its own normals.
 * CollisionSoup shares only Yawed with that path, so a shape drawn here collides only if the
 * caller adds it there too. Everything is appended, so indices are offset by the vertex count
 * found on entry.
 */
#include "content/city/MeshWriter.h"

#include <algorithm>
#include <cmath>

namespace velmora::content {

namespace {

// The pieces list corners the way the engine's box builder does before it turns its faces;
// so the face written for (a, b, c) is (a, c, b): front winding, (c - a) x (b - a) outwards.
Vec3 FaceNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  // For a = (0,0,0), b = (1,0,0), c = (1,1,0) this is (1,1,0) x (1,0,0) = (0,0,-1): the face looks
  // along -Z.
  return math::Normalized(glm::cross(c - a, b - a));
}

}  // namespace

Vec3 Yawed(const Vec3& v, float yawDeg) {
  const float r = yawDeg * math::kDeg2Rad, s = std::sin(r), c = std::cos(r);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

float HeadingOf(const Vec3& dir) {
  return std::atan2(dir.x, dir.z) * math::kRad2Deg;
}

uint32_t Shade(uint32_t rgba, float k) {
  Vec4 c = Rgba(rgba);
  return PackRgba(Vec4(Vec3(c) * k, c.a));
}

void CollisionSoup::Tri(const Vec3& a, const Vec3& b, const Vec3& c) {
  const uint32_t base = uint32_t(vertices.size());
  vertices.insert(vertices.end(), {a, b, c});
  indices.insert(indices.end(), {base, base + 1, base + 2});
}

void CollisionSoup::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  const uint32_t base = uint32_t(vertices.size());
  // Split along a-c, the same diagonal as the drawn quad, so both surfaces agree even when the
  // corners are not in one plane.
  vertices.insert(vertices.end(), {a, b, c, d});
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void CollisionSoup::Box(const Vec3& center, const Vec3& size, float yawDeg) {
  const Vec3 h = size * 0.5f;
  const uint32_t base = uint32_t(vertices.size());
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner's signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5
    // (binary 101) is +x, -y, +z; the face table below relies on this numbering.
    const Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    vertices.push_back(center + Yawed(local, yawDeg));
  }
  // Six faces; Bullet's triangle meshes collide from both sides, so winding does not matter.
  static const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                       {1, 5, 7, 3}, {2, 3, 7, 6}, {0, 4, 5, 1}};
  for (const auto& f : faces)
    indices.insert(indices.end(),
                   {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
}

uint32_t MeshWriter::Vertex(const Vec3& p, const Vec3& n, uint32_t color, const Vec2& uv) {
  mesh_.vertices.push_back({p, n, color, uv});
  return uint32_t(mesh_.vertices.size() - 1);
}

void MeshWriter::Tri(const Vec3& a, const Vec3& b, const Vec3& c, uint32_t color) {
  const Vec3 n = FaceNormal(a, b, c);
  // Corners are not shared with neighbouring faces, since each face needs its own normal to look
  // flat.
  const uint32_t i = Vertex(a, n, color);
  Vertex(b, n, color);
  Vertex(c, n, color);
  mesh_.indices.insert(mesh_.indices.end(), {i, i + 2, i + 1});
}

void MeshWriter::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                      uint32_t color) {
  // Taken from three corners only, so d should lie in their plane.
  const Vec3 n = FaceNormal(a, b, c);
  const uint32_t i = Vertex(a, n, color, {0.f, 0.f});
  Vertex(b, n, color, {1.f, 0.f});
  Vertex(c, n, color, {1.f, 1.f});
  Vertex(d, n, color, {0.f, 1.f});
  mesh_.indices.insert(mesh_.indices.end(), {i, i + 2, i + 1, i, i + 3, i + 2});
}

void MeshWriter::FrameBox(const Vec3& c, const Vec3& r, const Vec3& u, const Vec3& f,
                          const Vec3& h, uint32_t color, bool bottom) {
  // The axes must be right-handed (r x u = f); a mirrored frame would turn all the faces inwards.
  const Vec3 x = r * h.x, y = u * h.y, z = f * h.z;
  const Vec3 p[8] = {c - x - y - z, c + x - y - z, c + x + y - z, c - x + y - z,
                     c - x - y + z, c + x - y + z, c + x + y + z, c - x + y + z};
  // The same corner order and windings as the engine's unit box.
  Quad(p[0], p[1], p[2], p[3], color);  // back
  Quad(p[5], p[4], p[7], p[6], color);  // front
  Quad(p[4], p[0], p[3], p[7], color);  // left
  Quad(p[1], p[5], p[6], p[2], color);  // right
  Quad(p[3], p[2], p[6], p[7], color);  // top
  if (bottom) Quad(p[4], p[5], p[1], p[0], color);
}

void MeshWriter::Box(const Vec3& center, const Vec3& size, float yawDeg, uint32_t color,
                     bool bottom) {
  FrameBox(center, Yawed({1.f, 0.f, 0.f}, yawDeg), {0.f, 1.f, 0.f}, Yawed({0.f, 0.f, 1.f}, yawDeg),
           size * 0.5f, color, bottom);
}

void MeshWriter::Prism(const Vec3& base, float radius, float height, int sides, uint32_t color,
                       float topRadius) {
  sides = std::clamp(sides, 3, 12);
  if (topRadius < 0.f) topRadius = radius;
  const Vec3 top = base + Vec3(0.f, height, 0.f);
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2.f * math::kPi * float(i) / float(sides);
    const float a1 = 2.f * math::kPi * float(i + 1) / float(sides);
    const Vec3 d0(std::sin(a0), 0.f, std::cos(a0)), d1(std::sin(a1), 0.f, std::cos(a1));
    const Vec3 b0 = base + d0 * radius, b1 = base + d1 * radius;
    const Vec3 t0 = top + d0 * topRadius, t1 = top + d1 * topRadius;
    // A top radius near zero makes a cone: one triangle per side and no cap, as the quad's upper
    // edge would shrink to a point.
    if (topRadius > 1e-4f) {
      Quad(b1, b0, t0, t1, color);
      Tri(top, t1, t0, color);
    } else {
      Tri(b1, b0, top, color);
    }
  }
}

void MeshWriter::Blob(const Vec3& c, const Vec3& radii, uint32_t color, int rings) {
  // A lat-long ball with few rings and sides: reads as a faceted low-poly crown.
  rings = std::clamp(rings, 2, 4);
  const int sides = rings * 2 + 2;
  auto at = [&](int ring, int side) {
    const float lat = math::kPi * (float(ring) / float(rings) - 0.5f);
    // Each ring is twisted 0.4 radians past the one below, so the side edges slant instead of
    // lining up.
    const float lon = 2.f * math::kPi * float(side) / float(sides) + float(ring) * 0.4f;
    return c + Vec3(std::cos(lat) * std::sin(lon) * radii.x, std::sin(lat) * radii.y,
                    std::cos(lat) * std::cos(lon) * radii.z);
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      const Vec3 a = at(r, s), b = at(r, s + 1), d = at(r + 1, s), e = at(r + 1, s + 1);
      // At the poles a ring shrinks to one point, so the triangle with two corners there is
      // skipped. Two rings give 6 sides and 12 triangles.
      if (r > 0) Tri(a, d, b, color);
      if (r + 1 < rings) Tri(b, d, e, color);
    }
}

void MeshWriter::Append(const Mesh& src, const Mat4& m, uint32_t tint) {
  const uint32_t base = uint32_t(mesh_.vertices.size());
  // The inverse transpose keeps normals perpendicular under uneven scaling; m must be invertible,
  // so no axis may be scaled to zero.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (const auto& v : src.vertices)
    mesh_.vertices.push_back({Vec3(m * Vec4(v.position, 1.f)), math::Normalized(nm * v.normal),
                              MultiplyRgba(v.color, tint), v.uv});
  for (uint32_t i : src.indices) mesh_.indices.push_back(base + i);
}

}  // namespace velmora::content
