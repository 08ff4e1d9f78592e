/*
 * Copies meshes and textures into GL objects the first time they are asked for and sends them
 * again only when their version or owner has changed. Entries are keyed by object address, and a
 * non-owning handle beside each one tells a live object from a new one at the same address. Static
 * meshes are packed smaller and give up their CPU copy once sent, and Sweep deletes the GL objects
 * of owners that have gone. A static mesh can also be sent early through RequestUpload, which uses
 * the newest live cache. Every call that touches GL needs this cache's context to be current.
 */
#include "platform/render/GpuCacheInternal.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <glm/gtc/packing.hpp>

#include "platform/object/Log.h"

namespace velmora {

namespace {
// Static meshes go up in 28 bytes a vertex instead of 36: normal as four signed bytes (the
// fragment shader normalises it again). uv stays float: painted windows count cells in it.
struct PackedVertex {
  Vec3 position;
  // Holds packSnorm4x8 output: x in the lowest byte, each component scaled by 127, so 1.0 is
  // stored as 127 and -1.0 as -127.
  uint32_t normal;
  uint32_t color;
  Vec2 uv;
};
// 12 + 4 + 4 + 8 bytes. Padding would break the size saving, which is the reason for this layout.
static_assert(sizeof(PackedVertex) == 28);

// Records the layout in the bound vertex array, and ties it to whatever buffer is bound to
// GL_ARRAY_BUFFER at that moment, so both must be bound first. Locations 0 to 3 match the lit
// vertex shader's inputs.
void PointVertexAttributes(bool packed) {
  if (packed) {
    const GLsizei stride = sizeof(PackedVertex);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, position)));
    // Four components are supplied although the shader reads a vec3; the fourth is padding and is
    // dropped.
    glVertexAttribPointer(1, 4, GL_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, color)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(PackedVertex, uv)));
    return;
  }
  const GLsizei stride = sizeof(MeshVertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
}

// The caches alive, newest last: the newest one's context is the current one.
std::vector<GpuCache*>& Live() {
  static std::vector<GpuCache*> live;
  return live;
}
// Set when a sizeable amount of heap may have been freed; ReturnFreedCopies clears it, so many
// uploads share one trim.
bool gFreedCopies = false;
constexpr size_t kTrimAfterBytes = size_t(1) << 20;
}  // namespace

// Sends a static mesh ahead of its first draw so that its CPU copy can go early. Does nothing
// without a live cache, for a null or dynamic mesh, or for one already released.
void RequestUpload(const MeshRef& mesh) {
  if (Live().empty() || !mesh || !mesh->gpuOnly || mesh->released()) return;
  Live().back()->Upload(mesh);
  glBindVertexArray(0);  // the upload bound the mesh's vertex array; nothing else may change it
  gFreedCopies = true;
}

// Removes this cache before adding it again, so it is listed at most once and turning it on again
// makes it the newest.
void GpuCache::AcceptRequests(bool on) {
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (on) live.push_back(this);
}

void GpuCache::ReturnFreedCopies() {
  if (!gFreedCopies) return;
  gFreedCopies = false;
#if defined(__GLIBC__)
  // The freed copies are many mid-sized blocks glibc keeps for reuse; hand the pages back.
  malloc_trim(0);
#endif
}

// Leaves the live list too, so a later RequestUpload cannot reach a destroyed cache.
GpuCache::~GpuCache() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.handle);
  AcceptRequests(false);
  if (whiteTex_) glDeleteTextures(1, &whiteTex_);
}

void GpuCache::Init() {
  AcceptRequests(true);
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Returns the mesh's entry, sending its data only if the owner or version differs. A new entry has
// no owner, so its first call always sends. A released mesh whose entry is still current skips
// both blocks and keeps drawing from its buffers. Callers must check valid, since a mesh with bad
// indices still gets an entry.
GpuCache::GpuMesh& GpuCache::Upload(const MeshRef& mesh) {
  GpuMesh& g = meshes_[mesh.get()];
  // A new mesh at a freed mesh's address must not reuse the old buffers' contents.
  const bool sameOwner =
      !g.owner.owner_before(mesh) && !mesh.owner_before(g.owner) && !g.owner.expired();
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
    PointVertexAttributes(false);
    // Locations 4 to 8 are the per-copy matrix and tint: they advance once an instance. They are
    // not enabled here.
    for (int i = 0; i < 5; ++i) glVertexAttribDivisor(GLuint(4 + i), 1);
  }
  if ((!sameOwner || g.version != mesh->version()) && mesh->released()) {
    // Freed after an upload to buffers that are gone (a new context): nothing left to send.
    Log::Error("Renderer: mesh '", mesh->name, "' was freed after upload; not drawn");
    g.valid = false;
    g.indexCount = 0;
    g.version = mesh->version();
    g.owner = mesh;
    return g;
  }
  if (!sameOwner || g.version != mesh->version()) {
    // An index past the vertices would make the GPU read outside the buffer.
    const size_t nv = mesh->vertices.size();
    // An empty index list passes and gives a valid mesh with nothing to draw.
    g.valid = std::all_of(mesh->indices.begin(), mesh->indices.end(),
                          [nv](uint32_t i) { return i < nv; });
    if (!g.valid)
      Log::Error("Renderer: mesh '", mesh->name, "' has indices past its ", nv,
                 " vertices; not drawn");
    glBindVertexArray(g.vao);
    const GLenum usage = mesh->gpuOnly ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW;
    const size_t nvert = mesh->vertices.size();
    // Static meshes are sent packed, with 16-bit indices where their vertices allow.
    const bool packed = mesh->gpuOnly;
    // 65536 vertices have 65535 as their highest index, the largest a uint16_t holds.
    const bool shortIndices = mesh->gpuOnly && nvert <= 65536;
    std::vector<PackedVertex> pv;
    std::vector<uint16_t> si;
    const void* vdata = mesh->vertices.data();
    const void* idata = mesh->indices.data();
    size_t vb = nvert * sizeof(MeshVertex), ib = mesh->indices.size() * sizeof(uint32_t);
    if (packed) {
      pv.reserve(nvert);
      for (const MeshVertex& v : mesh->vertices)
        pv.push_back({v.position, glm::packSnorm4x8(Vec4(v.normal, 0.f)), v.color, v.uv});
      vdata = pv.data();
      vb = pv.size() * sizeof(PackedVertex);
    }
    // With an index out of range the narrowing could wrap it to a wrong vertex, so such a mesh
    // keeps 32-bit indices.
    if (shortIndices && g.valid) {
      si.assign(mesh->indices.begin(), mesh->indices.end());
      idata = si.data();
      ib = si.size() * sizeof(uint16_t);
    }
    g.indexType = shortIndices && g.valid ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (packed != g.packed || !sameOwner) {
      PointVertexAttributes(packed);
      g.packed = packed;
    }
    // Same size: overwrite in place (dynamic batches change every frame).
    if (vb == g.vboBytes && vb > 0)
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), vdata);
    else
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), vdata, usage);
    // The element buffer binding belongs to the vertex array, so g.vao must already be bound here
    // or another mesh's binding would be replaced.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    if (ib == g.eboBytes && ib > 0)
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), idata);
    else
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), idata, usage);
    // The next upload compares against these sizes to choose between overwriting and reallocating,
    // and Sweep adds them up.
    g.vboBytes = vb;
    g.eboBytes = ib;
    g.indexCount = GLsizei(mesh->indices.size());
    g.spans.clear();
    // Splits a large static mesh into index runs, each with its own bounds. If a step were 300
    // indices, 750 would give runs of 300, 300 and 150, while anything under 600 would get none.
    if (packed && g.valid && mesh->indices.size() >= size_t(2 * kSpanTriangles * 3)) {
      const uint32_t step = kSpanTriangles * 3, n = uint32_t(mesh->indices.size());
      for (uint32_t first = 0; first < n; first += step) {
        const uint32_t count = std::min(step, n - first);
        // Starts from the run's first vertex rather than a zero box, which would stretch the
        // bounds to the origin.
        Bounds b{mesh->vertices[mesh->indices[first]].position, mesh->vertices[mesh->indices[first]].position};
        for (uint32_t k = first; k < first + count; ++k) b.Encapsulate(mesh->vertices[mesh->indices[k]].position);
        g.spans.push_back({first, count, b});
      }
    }
    g.version = mesh->version();
    g.owner = mesh;
    // Must come last: the upload and the spans above read the CPU vertices and indices. An invalid
    // mesh keeps its copy.
    if (mesh->gpuOnly && g.valid) mesh->ReleaseCpuCopy();
  }
  return g;
}

// Returns a texture name holding the current texels. A null reference gives the white texel, which
// leaves a multiplied colour unchanged. An up-to-date texture returns without being bound, so
// callers must bind the result themselves.
GLuint GpuCache::TextureHandle(const TextureRef& tex) {
  if (!tex) return whiteTex_;
  GpuTexture& g = textures_[tex.get()];
  const bool sameOwner =
      !g.owner.owner_before(tex) && !tex.owner_before(g.owner) && !g.owner.expired();
  if (!g.handle) glGenTextures(1, &g.handle);
  if (sameOwner && g.version == tex->version()) return g.handle;
  glBindTexture(GL_TEXTURE_2D, g.handle);
  // Rows are tightly packed. With the default alignment of 4, a one-byte texture 5 wide would be
  // read as 8 bytes a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool alpha = tex->format() == TexelFormat::Alpha8;
  const GLenum format = alpha ? GL_RED : GL_RGBA;
  TexelRect changed;
  if (sameOwner && g.width == tex->width() && g.height == tex->height() && g.format == tex->format() &&
      tex->ChangedSince(g.version, changed)) {
    // Only what changed (a glyph added to the UI atlas), not the whole texture again.
    if (!changed.empty()) {
      // Byte offset of the rectangle's first texel: at x 10, y 2 in a 256-wide RGBA texture, (2 *
      // 256 + 10) * 4 = 2088.
      const size_t first = (size_t(changed.y) * size_t(tex->width()) + size_t(changed.x)) * size_t(tex->bytesPerTexel());
      // Makes GL step a full texture row between the rectangle's rows. It is context state, so it
      // goes back to 0 before another upload can inherit it.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, tex->width());
      glTexSubImage2D(GL_TEXTURE_2D, 0, changed.x, changed.y, changed.w, changed.h, format, GL_UNSIGNED_BYTE,
                      tex->pixels().data() + first);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      if (tex->mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    }
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, tex->width(), tex->height(), 0, format,
                 GL_UNSIGNED_BYTE, tex->pixels().data());
    // An Alpha8 texel samples as white with its alpha, as an RGBA one would.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, alpha ? GL_ONE : GL_RED);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, alpha ? GL_ONE : GL_GREEN);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, alpha ? GL_ONE : GL_BLUE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, alpha ? GL_RED : GL_ALPHA);
    const GLint mag = tex->linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    if (tex->mipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
      // A mipmap filter is chosen only once the levels exist; without them the texture would be
      // incomplete and sample as black.
      min = tex->linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.width = tex->width();
    g.height = tex->height();
    g.format = tex->format();
  }
  g.version = tex->version();
  g.owner = tex;
  return g.handle;
}

// Entries outlive their meshes and textures until this runs. Only mesh bytes count towards the
// trim threshold.
void GpuCache::Sweep() {
  size_t freed = 0;
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      freed += it->second.vboBytes + it->second.eboBytes;
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ebo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.handle);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // A scene's worth of buffers went back to the heap: hand the pages back on the next frame.
  if (freed >= kTrimAfterBytes) gFreedCopies = true;
}

}  // namespace velmora
