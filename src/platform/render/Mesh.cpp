/*
 * Builds, merges and edits triangle meshes on the CPU. The primitive builders push vertices with
 * outward normals and triangles in either order, then Finish turns the triangles by those normals
 * and calls MarkDirty. MarkDirty refreshes the box and raises the version by which a GPU copy is
 * known to be stale, so Append, MakeFaceted and SetColor end with it too. ReleaseCpuCopy leaves
 * both alone and only drops the vectors.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace velmora {

Bounds Bounds::Transformed(const Mat4& m) const {
  // Arvo's method: centre carried by m, extents by |m|.
  const Vec3 c = Vec3(m * Vec4(center(), 1.f));
  const Vec3 e = extents();
  // m[j][i] is column j, row i. A box of half size 1 turned 45 degrees about Y gets an x extent of
  // 0.707 + 0.707 = 1.414: the result encloses the turned box and is usually larger than it.
  Vec3 r(0.f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i] += std::fabs(m[j][i]) * e[j];
  return {c - r, c + r};
}

Vec4 Rgba(uint32_t c) {
  return Vec4(float((c >> 24) & 255u), float((c >> 16) & 255u), float((c >> 8) & 255u),
              float(c & 255u)) /
         255.f;
}

uint32_t PackRgba(const Vec4& c) {
  // The clamp keeps a component above 1 from spilling into the neighbouring byte. 0.5 becomes
  // 127.5 and rounds to 128.
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return (b(c.r) << 24) | (b(c.g) << 16) | (b(c.b) << 8) | b(c.a);
}

uint32_t MultiplyRgba(uint32_t a, uint32_t b) {
  // White changes nothing, so the common untinted case skips the trip through floats. Otherwise
  // 0x80 times 0x80 gives 0x40.
  if (b == 0xFFFFFFFFu) return a;
  return PackRgba(Rgba(a) * Rgba(b));
}

// Refill a released mesh before calling this: with no vertices the box shrinks to a point at the
// origin, and indexCount reads the vector again instead of the saved count.
void Mesh::MarkDirty() {
  ++version_;
  released_ = false;
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  // Starts from a real vertex, as the default box would pull the origin into every mesh's bounds.
  bounds_ = {vertices[0].position, vertices[0].position};
  for (auto& v : vertices) bounds_.Encapsulate(v.position);
}

void Mesh::ReleaseCpuCopy() {
  // A second pass would overwrite the saved count with the size of the emptied vector, 0.
  if (released_) return;
  releasedIndices_ = indices.size();
  released_ = true;
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<MeshVertex>().swap(vertices);
  std::vector<uint32_t>().swap(indices);
}

void Mesh::Append(const Mesh& src, const Mat4& m, uint32_t tint) {
  // Taken before any vertex is pushed: src's indices count from 0 and must be moved up by what is
  // already here.
  const uint32_t base = uint32_t(vertices.size());
  // The inverse transpose keeps normals perpendicular to their faces under uneven scale. It needs
  // an m that can be inverted, so no axis may be scaled to 0.
  const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  // A mirroring transform turns the faces inside out; keep them facing outwards.
  const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
  vertices.reserve(vertices.size() + src.vertices.size());
  for (const auto& v : src.vertices) {
    MeshVertex o = v;
    o.position = Vec3(m * Vec4(v.position, 1.f));
    o.normal = math::Normalized(nm * v.normal);
    o.color = MultiplyRgba(v.color, tint);
    vertices.push_back(o);
  }
  indices.reserve(indices.size() + src.indices.size());
  for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    indices.push_back(base + src.indices[i]);
    // With base 10 a triangle 0 1 2 becomes 10 11 12, or 10 12 11 when mirrored.
    indices.push_back(base + src.indices[mirrored ? i + 2 : i + 1]);
    indices.push_back(base + src.indices[mirrored ? i + 1 : i + 2]);
  }
  // Walks all vertices gathered so far, not just the new ones, so many small appends to a big mesh
  // add up.
  MarkDirty();
}

// Rebuilds the mesh triangle by triangle, reusing a vertex already made when position, uv, colour
// and face normal agree. The old normals are dropped and the new ones come from the winding, so
// triangles must already face outwards.
void Mesh::MakeFaceted() {
  // Corners of neighbouring triangles in one plane (the two halves of a box side, a band of a
  // sphere) are one vertex: a faceted figure holds about a third fewer vertices, and the
  // gathered draws that copy people and traffic into world space each frame copy fewer.
  struct Corner {
    // Position in 0 to 2, uv in 3 and 4, colour in 5. They are compared bit for bit, so corners
    // that differ by rounding stay apart.
    uint32_t bits[6];
    bool operator==(const Corner&) const = default;
  };
  struct CornerHash {
    size_t operator()(const Corner& c) const {
      uint64_t h = 1469598103934665603ull;
      for (uint32_t b : c.bits) h = (h ^ b) * 1099511628211ull;
      return size_t(h);
    }
  };
  auto cornerOf = [](const MeshVertex& v) {
    Corner c;
    std::memcpy(&c.bits[0], &v.position, sizeof v.position);
    std::memcpy(&c.bits[3], &v.uv, sizeof v.uv);
    c.bits[5] = v.color;
    return c;
  };
  // Face normals of one plane differ only by rounding; a real crease is far wider than this.
  constexpr float kSamePlane = 0.99999f;
  std::unordered_map<Corner, uint32_t, CornerHash> newest;  // corner -> last vertex made there
  std::vector<uint32_t> sameCorner;                         // vertex -> earlier one, or ~0
  std::vector<MeshVertex> out;
  std::vector<uint32_t> idx;
  idx.reserve(indices.size());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const MeshVertex* tri[3] = {&vertices[indices[i]], &vertices[indices[i + 1]],
                                &vertices[indices[i + 2]]};
    const Vec3 cr =
        glm::cross(tri[1]->position - tri[0]->position, tri[2]->position - tri[0]->position);
    // The cross product is twice the triangle's area long, so this drops areas below about 5e-8,
    // before normalize can divide by zero.
    if (glm::dot(cr, cr) < 1e-14f) continue;  // collapsed triangles have no face to shade
    const Vec3 n = glm::normalize(cr);
    for (const MeshVertex* v : tri) {
      const Corner key = cornerOf(*v);
      // Vertices of one corner form a chain from newest through sameCorner, ending at ~0. Where
      // three planes meet, vertices 0, 5 and 9 might be made: newest holds 9, which leads to 5,
      // then 0. The walk stops at the first whose normal fits.
      auto [it, fresh] = newest.try_emplace(key, ~0u);
      uint32_t at = it->second;
      while (at != ~0u && glm::dot(out[at].normal, n) < kSamePlane) at = sameCorner[at];
      if (at == ~0u) {
        at = uint32_t(out.size());
        MeshVertex f = *v;
        f.normal = n;
        out.push_back(f);
        // Must come before newest moves on, or the link to the earlier vertices is lost. One entry
        // per vertex of out keeps the two indexed alike.
        sameCorner.push_back(it->second);
        it->second = at;
      }
      idx.push_back(at);
    }
  }
  out.shrink_to_fit();
  idx.shrink_to_fit();
  // Replaced only now, since tri pointed into the old vertices throughout the loop.
  vertices = std::move(out);
  indices = std::move(idx);
  MarkDirty();
}

void Mesh::SetColor(uint32_t rgba) {
  for (auto& v : vertices) v.color = rgba;
  MarkDirty();
}

namespace primitives {
namespace {

// Front faces are clockwise seen from outside (left-handed): cross(b - a, c - a) points out.
// Builders push triangles in any order; this turns each towards its vertices' normals.
void FixWinding(Mesh& m) {
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& a = m.vertices[m.indices[i]];
    const auto& b = m.vertices[m.indices[i + 1]];
    const auto& c = m.vertices[m.indices[i + 2]];
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    // Swapping two corners flips the face. Plane's first triangle a b d crosses to -Y against
    // normals of +Y, so it is swapped. A product of 0 leaves the order alone.
    if (glm::dot(face, a.normal + b.normal + c.normal) < 0.f)
      std::swap(m.indices[i + 1], m.indices[i + 2]);
  }
}

MeshRef Finish(MeshRef m) {
  // The vertices need their final normals by now, as these alone decide which way each triangle
  // faces.
  FixWinding(*m);
  m->MarkDirty();
  return m;
}

uint32_t AddVertex(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv, uint32_t color) {
  m.vertices.push_back({p, n, color, uv});
  return uint32_t(m.vertices.size() - 1);
}

// The corners may go round either way, as Finish settles the facing. The quad is split along a to
// c.
void AddQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n,
             uint32_t color) {
  // a b c d go round the quad.
  const uint32_t i0 = AddVertex(m, a, n, {0, 0}, color);
  const uint32_t i1 = AddVertex(m, b, n, {1, 0}, color);
  const uint32_t i2 = AddVertex(m, c, n, {1, 1}, color);
  const uint32_t i3 = AddVertex(m, d, n, {0, 1}, color);
  m.indices.insert(m.indices.end(), {i0, i1, i2, i0, i2, i3});
}

// A surface of revolution around Y: profile points (radius, y) with their 2D normals.
struct ProfilePoint {
  float r, y;
  float nr, ny;
};
void Revolve(Mesh& m, const std::vector<ProfilePoint>& profile, int segments, uint32_t color) {
  const uint32_t base = uint32_t(m.vertices.size());
  const int rows = int(profile.size());
  for (int j = 0; j < rows; ++j) {
    // One column more than segments: the last lies on the first but has u = 1 instead of 0, so a
    // texture does not run backwards across the seam.
    for (int i = 0; i <= segments; ++i) {
      const float a = 2.f * math::kPi * float(i) / float(segments);
      const float s = std::sin(a), c = std::cos(a);
      const auto& p = profile[size_t(j)];
      AddVertex(m, {p.r * s, p.y, p.r * c}, math::Normalized({p.nr * s, p.ny, p.nr * c}),
                {float(i) / float(segments), float(j) / float(std::max(rows - 1, 1))}, color);
    }
  }
  const uint32_t stride = uint32_t(segments + 1);
  for (int j = 0; j + 1 < rows; ++j)
    for (int i = 0; i < segments; ++i) {
      // With 16 segments a row holds 17 vertices, so the first quad is a = 0, b = 1, c = 17, d =
      // 18 above base.
      const uint32_t a = base + uint32_t(j) * stride + uint32_t(i), b = a + 1, c = a + stride,
                     d = c + 1;
      // Skip triangles collapsed at a pole.
      if (profile[size_t(j)].r > 1e-6f) m.indices.insert(m.indices.end(), {a, b, d});
      if (profile[size_t(j + 1)].r > 1e-6f) m.indices.insert(m.indices.end(), {a, d, c});
    }
}

void Disc(Mesh& m, float radius, float y, bool up, int segments, uint32_t color) {
  const Vec3 n(0.f, up ? 1.f : -1.f, 0.f);
  // The disc has vertices of its own even where a side wall shares its rim: the flat normal keeps
  // that edge sharp.
  const uint32_t centre = AddVertex(m, {0.f, y, 0.f}, n, {0.5f, 0.5f}, color);
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.f * math::kPi * float(i) / float(segments);
    AddVertex(m, {radius * std::sin(a), y, radius * std::cos(a)}, n,
              {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}, color);
  }
  for (int i = 0; i < segments; ++i)
    m.indices.insert(m.indices.end(), {centre, centre + 1 + uint32_t(i), centre + 2 + uint32_t(i)});
}

}  // namespace

MeshRef Box(const Vec3& size, uint32_t color) {
  auto m = std::make_shared<Mesh>("Box");
  const Vec3 h = size * 0.5f;
  // 0 to 3 go round the -Z side, and 4 to 7 repeat them at +Z.
  const Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                     {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  AddQuad(*m, c[0], c[1], c[2], c[3], {0, 0, -1}, color);  // back (-Z)
  AddQuad(*m, c[5], c[4], c[7], c[6], {0, 0, 1}, color);   // front (+Z)
  AddQuad(*m, c[4], c[0], c[3], c[7], {-1, 0, 0}, color);  // left
  AddQuad(*m, c[1], c[5], c[6], c[2], {1, 0, 0}, color);   // right
  AddQuad(*m, c[3], c[2], c[6], c[7], {0, 1, 0}, color);   // top
  AddQuad(*m, c[4], c[5], c[1], c[0], {0, -1, 0}, color);  // bottom
  return Finish(m);
}

MeshRef RoundedBox(const Vec3& size, float radius, int segments, uint32_t color) {
  const Vec3 h = size * 0.5f;
  // At most half the shortest side, so opposite corners cannot overlap: a 4 x 2 x 1 box asked for
  // 0.8 gets 0.5.
  radius = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
  segments = std::max(segments, 1);
  if (radius <= 1e-4f) return Box(size, color);
  auto m = std::make_shared<Mesh>("RoundedBox");
  // The footprint: a rounded rectangle, 4 corners of segments + 1 points each.
  std::vector<Vec2> ring, ringN;
  const Vec2 inner(h.x - radius, h.z - radius);
  const Vec2 corners[4] = {
      {inner.x, inner.y}, {inner.x, -inner.y}, {-inner.x, -inner.y}, {-inner.x, inner.y}};
  for (int q = 0; q < 4; ++q)
    for (int s = 0; s <= segments; ++s) {
      // Each corner sweeps a quarter turn from +Z towards +X. With 2 segments corner 0 has points
      // at 0, 45 and 90 degrees and corner 1 starts at 90 again; the gap between those two is the
      // straight side.
      const float a = (float(q) + float(s) / float(segments)) * 0.5f * math::kPi;
      const Vec2 d(std::sin(a), std::cos(a));
      ring.push_back(corners[q] + d * radius);
      ringN.push_back(d);
    }
  // Profile from bottom to top: straight side, then the bevelled top edge.
  struct Row {
    float inset, y, nh, ny;
  };
  std::vector<Row> rows{{0.f, -h.y, 1.f, 0.f}};
  // For radius 0.5, half height 1 and 2 segments the insets are 0, 0.146 and 0.5 at heights 0.5,
  // 0.854 and 1, while the normal tips from sideways to up.
  for (int s = 0; s <= segments; ++s) {
    const float a = float(s) / float(segments) * 0.5f * math::kPi;
    rows.push_back({radius - radius * std::cos(a), h.y - radius + radius * std::sin(a), std::cos(a),
                    std::sin(a)});
  }
  const uint32_t n = uint32_t(ring.size());
  for (auto& r : rows)
    for (uint32_t i = 0; i < n; ++i) {
      const Vec2 p = ring[i] - ringN[i] * r.inset;
      AddVertex(*m, {p.x, r.y, p.y}, math::Normalized({ringN[i].x * r.nh, r.ny, ringN[i].y * r.nh}),
                {float(i) / float(n), (r.y + h.y) / size.y}, color);
    }
  for (uint32_t j = 0; j + 1 < rows.size(); ++j)
    for (uint32_t i = 0; i < n; ++i) {
      // The ring does not repeat its first point, so the modulo closes it. With n = 12, j = 1, i =
      // 11: a = 23, b = 12, c = 35, d = 24.
      const uint32_t a = j * n + i, b = j * n + (i + 1) % n, c = a + n, d = b + n;
      m->indices.insert(m->indices.end(), {a, b, d, a, d, c});
    }
  // Flat top and bottom caps as fans.
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? h.y : -h.y;
    // The top cap meets the bevel's last row, drawn in by the full radius; the bottom edge has no
    // bevel.
    const float inset = cap ? radius : 0.f;
    const Vec3 nrm(0.f, cap ? 1.f : -1.f, 0.f);
    const uint32_t centre = AddVertex(*m, {0.f, y, 0.f}, nrm, {0.5f, 0.5f}, color);
    for (uint32_t i = 0; i < n; ++i) {
      const Vec2 p = ring[i] - ringN[i] * inset;
      AddVertex(*m, {p.x, y, p.y}, nrm, {p.x / size.x + 0.5f, p.y / size.z + 0.5f}, color);
    }
    for (uint32_t i = 0; i < n; ++i)
      m->indices.insert(m->indices.end(), {centre, centre + 1 + i, centre + 1 + (i + 1) % n});
  }
  return Finish(m);
}

MeshRef Plane(float width, float depth, int cells, uint32_t color) {
  auto m = std::make_shared<Mesh>("Plane");
  cells = std::max(cells, 1);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      const float u = float(x) / float(cells), v = float(z) / float(cells);
      AddVertex(*m, {(u - 0.5f) * width, 0.f, (v - 0.5f) * depth}, {0, 1, 0}, {u, v}, color);
    }
  const uint32_t stride = uint32_t(cells + 1);
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      const uint32_t a = uint32_t(z) * stride + uint32_t(x), b = a + 1, c = a + stride, d = c + 1;
      m->indices.insert(m->indices.end(), {a, b, d, a, d, c});
    }
  return Finish(m);
}

MeshRef Quad(float width, float height, uint32_t color) {
  auto m = std::make_shared<Mesh>("Quad");
  const float w = width * 0.5f, h = height * 0.5f;
  AddQuad(*m, {-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}, {0, 0, -1}, color);
  return Finish(m);
}

MeshRef Cylinder(float radius, float height, int segments, uint32_t color) {
  auto m = std::make_shared<Mesh>("Cylinder");
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  Revolve(*m, {{radius, -h, 1.f, 0.f}, {radius, h, 1.f, 0.f}}, segments, color);
  Disc(*m, radius, h, true, segments, color);
  Disc(*m, radius, -h, false, segments, color);
  return Finish(m);
}

MeshRef Cone(float radius, float height, int segments, uint32_t color) {
  auto m = std::make_shared<Mesh>("Cone");
  segments = std::max(segments, 3);
  const float h = height * 0.5f;
  // Length of the slope. The normal is the slope turned a quarter: radius 3 and height 4 give 5
  // and (0.8, 0.6). Radius and height must not both be 0.
  const float len = std::sqrt(radius * radius + height * height);
  const float nr = height / len, ny = radius / len;
  Revolve(*m, {{radius, -h, nr, ny}, {0.f, h, nr, ny}}, segments, color);
  Disc(*m, radius, -h, false, segments, color);
  return Finish(m);
}

MeshRef Sphere(float radius, int segments, int rings, uint32_t color) {
  auto m = std::make_shared<Mesh>("Sphere");
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  std::vector<ProfilePoint> p;
  for (int j = 0; j <= rings; ++j) {
    // From -90 degrees at the bottom pole to +90 at the top. On a sphere the direction from the
    // centre is also the normal.
    const float a = -0.5f * math::kPi + math::kPi * float(j) / float(rings);
    p.push_back({radius * std::cos(a), radius * std::sin(a), std::cos(a), std::sin(a)});
  }
  Revolve(*m, p, segments, color);
  return Finish(m);
}

MeshRef Capsule(float radius, float height, int segments, int rings, uint32_t color) {
  auto m = std::make_shared<Mesh>("Capsule");
  segments = std::max(segments, 3);
  // Rounded down to even, 7 to 6, so that one row falls exactly on the equator, where the halves
  // are pulled apart.
  rings = std::max(rings / 2 * 2, 2);
  // Half the straight section: radius 0.5 and height 2 give 0.5. A height below two radii gives 0,
  // a plain sphere taller than asked.
  const float half = std::max(height * 0.5f - radius, 0.f);
  std::vector<ProfilePoint> p;
  for (int j = 0; j <= rings; ++j) {
    const float a = -0.5f * math::kPi + math::kPi * float(j) / float(rings);
    const float y = radius * std::sin(a);
    if (j == rings / 2) {  // the equator twice: the straight middle section
      p.push_back({radius, -half, 1.f, 0.f});
      p.push_back({radius, half, 1.f, 0.f});
      continue;
    }
    p.push_back(
        {radius * std::cos(a), y + (j < rings / 2 ? -half : half), std::cos(a), std::sin(a)});
  }
  Revolve(*m, p, segments, color);
  return Finish(m);
}

}  // namespace primitives
}  // namespace velmora
