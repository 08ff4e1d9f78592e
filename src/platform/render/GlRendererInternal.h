#pragma once
// Internal to the render library: the GL ES 3 backend behind RenderSystem. Per camera it
// builds the render queue (RenderQueue.h) and submits it with the programs of
// GlShadersInternal.h and the buffers of GpuCacheInternal.h, then draws the UI pass.
#include <GLES3/gl3.h>

#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/GlShadersInternal.h"
#include "platform/render/GpuCacheInternal.h"
#include "platform/render/RenderQueue.h"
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
  void RenderCamera(Camera& cam, RenderStats& stats);
  void DrawSky(const Camera& cam);
  void SetMaterial(const Material& m);
  void SetFrameUniforms(const Camera& cam);
  void DrawInstances(const MeshRef& mesh, const RenderInstance* instances, size_t count,
                     RenderStats& stats);
  void DrawQuadBatch(const RenderQueue::QuadBatch& batch, RenderStats& stats);
  void DrawUi(RenderStats& stats);

  int width_ = 0, height_ = 0;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  GlPrograms programs_;
  GpuCache cache_;
  RenderQueue queue_;
  GLuint skyVao_ = 0;
  GLuint instanceVbo_ = 0;
  size_t instanceBytes_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiEbo_ = 0;
  TextureRef softDisc_;
  UiDrawList ui_;
  int64_t frames_ = 0;
};

}  // namespace velmora
