/*
 * Declares a renderer that draws camera views and then a UI pass into a frame buffer of its own,
 * which can afterwards be copied to the window or read back. Init comes first, then Resize to give
 * that buffer its storage, then RenderFrame for each frame. Opaque work is grouped into buckets,
 * transparent work is kept as single draws, and both reach GL through the per-mesh and per-texture
 * caches.
 */
#pragma once
// Internal to the render library: the GL ES 3 drawing behind RenderSystem.
#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/UiDrawList.h"

namespace velmora {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  bool Init(std::string& error);
  /// (Re)creates the frame buffer at w x h pixels.
  void Resize(int w, int h);
  void RenderFrame(RenderStats& stats);
  void BlitToWindow();
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h);

 private:
  // Twenty packed floats, 80 bytes: tint starts at byte 64, so a copy splits evenly into five
  // four-float vertex attributes.
  struct Instance {
    float model[16];
    float tint[4];
  };
  struct GpuMesh {
    // Weak, so the cache does not keep a mesh alive. It also exposes a stale entry when a new mesh
    // reuses the old address, which is the map key.
    std::weak_ptr<Mesh> owner;
    // Plain GL names: erasing the entry frees nothing on the GPU, so they must be deleted first
    // with the context current.
    GLuint vao = 0, vbo = 0, ebo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    size_t vboBytes = 0, eboBytes = 0;
    bool valid = true;  // every index names a vertex
  };
  struct GpuTexture {
    std::weak_ptr<Texture> owner;
    GLuint handle = 0;
    uint64_t version = 0;
  };
  struct Bucket {
    const Material* material;
    MaterialRef materialRef;
    MeshRef mesh;
    std::vector<Instance> instances;
  };
  struct Transparent {
    // Blending depends on draw order, so each item carries its own sort distance.
    float distance;
    MaterialRef material;
    MeshRef mesh;
    Instance instance;
  };

  void RenderCamera(Camera& cam, RenderStats& stats);
  void DrawSky(const Camera& cam);
  void SetMaterial(const Material& m);
  void SetFrameUniforms(const Camera& cam);
  GpuMesh& Upload(const MeshRef& mesh);
  GLuint TextureHandle(const TextureRef& tex);
  void DrawInstances(const MeshRef& mesh, const Instance* instances, size_t count,
                     RenderStats& stats);
  /// A world-space batch of quads refilled this frame (shadows, particles): unlit, two-sided.
  void DrawQuadBatch(const MeshRef& batch, const TextureRef& texture, BlendMode blend,
                     RenderStats& stats);
  void DrawUi(RenderStats& stats);
  void Sweep();

  int width_ = 0, height_ = 0;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  GLuint litProgram_ = 0, skyProgram_ = 0, uiProgram_ = 0;
  GLuint skyVao_ = 0;
  GLuint instanceVbo_ = 0;
  size_t instanceBytes_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiEbo_ = 0;
  GLuint whiteTex_ = 0;
  TextureRef softDisc_;
  MeshRef quad_;
  MeshRef shadowBatch_, effectBatch_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  // Positions in buckets_ survive its reallocation, where pointers would not, but removing a
  // bucket shifts the later ones.
  std::unordered_map<uint64_t, size_t> bucketIndex_;
  std::vector<Bucket> buckets_;
  std::vector<Transparent> transparent_;
  std::vector<Instance> scratch_;
  UiDrawList ui_;
  int64_t frames_ = 0;
  // Uniform locations of the lit program.
  struct {
    GLint viewProj, color, emissive, tex, unlit, fogOn, sunDir, sunColor, ambSky, ambGround,
        fogColor, fogRange, camPos, lightCount, lightPos, lightColor, lightDir;
  } lit_{};
  struct {
    GLint invViewProj, top, horizon, ground;
  } sky_{};
  struct {
    GLint screen, tex;
  } uiU_{};
};

}  // namespace velmora
