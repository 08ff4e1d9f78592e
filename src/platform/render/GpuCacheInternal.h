#pragma once
// Internal to the render library: GL buffers and textures for the meshes and textures drawn,
// uploaded again when their version changes and freed once their owner is gone.
#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace velmora {

class GpuCache {
 public:
  struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    size_t vboBytes = 0, eboBytes = 0;
    GLenum indexType = GL_UNSIGNED_INT;
    bool packed = false;  // vertex attributes point at the packed layout
    bool valid = true;  // every index names a vertex
    /// A static mesh's triangles in runs of kSpanTriangles, in their own order, each with
    /// the box round it (mesh space): a draw can leave out the runs its camera cannot see.
    struct Span {
      uint32_t firstIndex, indexCount;
      Bounds bounds;
    };
    std::vector<Span> spans;  // empty: drawn whole
  };
  /// Triangles per span; static meshes with fewer than two spans' worth get none.
  static constexpr uint32_t kSpanTriangles = 256;

  GpuCache() = default;
  ~GpuCache();
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  /// Creates the 1x1 white texture that stands in for "no texture".
  void Init();
  /// The mesh's vertex array, uploaded if new or changed. Its instance attributes (4 to 8)
  /// have a divisor of 1; an instanced draw enables them and points them at its buffer.
  GpuMesh& Upload(const MeshRef& mesh);
  /// The texture's GL handle, uploaded if new or changed; the white texture for none.
  GLuint TextureHandle(const TextureRef& tex);
  /// Frees the buffers and textures whose meshes and textures are gone.
  void Sweep();

  /// Hands the pages of the CPU copies RequestUpload freed since the last call back to the
  /// system (once a frame).
  static void ReturnFreedCopies();
  /// The newest cache that accepts them uploads what RequestUpload is given, there and then.
  void AcceptRequests(bool on);

  size_t meshCount() const { return meshes_.size(); }
  size_t textureCount() const { return textures_.size(); }

 private:
  struct GpuTexture {
    std::weak_ptr<Texture> owner;
    GLuint handle = 0;
    uint64_t version = 0;
    int width = 0, height = 0;  // of the last whole upload
    TexelFormat format = TexelFormat::Rgba8;
  };
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  GLuint whiteTex_ = 0;
};

}  // namespace velmora
