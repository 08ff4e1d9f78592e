#pragma once
// Internal to the render library: the GL ES 3 backend behind RenderSystem. Per camera it
// builds the render queue (RenderQueue.h) and submits it with the programs of
// GlShadersInternal.h and the buffers of GpuCacheInternal.h, then draws the UI pass.
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/GlShadersInternal.h"
#include "platform/render/GpuCacheInternal.h"
#include "platform/render/Light.h"
#include "platform/render/RenderQueue.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/UiDrawList.h"

namespace velmora {

/// How many triangles the frame submits between hand-offs to the rasteriser (glFlush), for
/// the GL_RENDERER string: a software rasteriser (llvmpipe, softpipe, SwiftShader) works on
/// what it was handed while the CPU shades the next vertices, so its threads and the vertex
/// work overlap instead of taking turns; a tiling GPU would store and reload every tile per
/// flush, so everything else gets 0 (never mid-frame).
int64_t RasteriserHandOffTriangles(const char* glRenderer);

/// Fences on the last few hand-offs to a software rasteriser. The driver keeps every triangle
/// it was handed, binned, until its threads have drawn it: before a new hand-off the one
/// `depth` hand-offs back is waited for, so no more than that is held at once (binning the
/// next part still overlaps the drawing of the last).
class InFlightFences {
 public:
  static constexpr int kMaxDepth = 8;
  InFlightFences() = default;
  InFlightFences(const InFlightFences&) = delete;
  InFlightFences& operator=(const InFlightFences&) = delete;
  ~InFlightFences() { Clear(); }
  /// 0: no fences, nothing waited for. Drops the fences held.
  void SetDepth(int depth);
  int depth() const { return depth_; }
  int held() const;
  /// The fence of the last Push (nullptr before one).
  GLsync newest() const { return depth_ > 0 ? fences_[(next_ + depth_ - 1) % depth_] : nullptr; }
  /// Waits for the oldest fence once `depth` are held, then fences what was submitted so far.
  void Push();
  /// Deletes every fence without waiting (a new frame buffer, teardown).
  void Clear();

 private:
  GLsync fences_[kMaxDepth] = {};
  int depth_ = 0, next_ = 0;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  /// With the window's context current. windowTarget: frames go straight into the window's
  /// buffers; else into a frame buffer of the renderer's own, copied to the window.
  bool Init(std::string& error, bool windowTarget);
  bool drawsToWindow() const { return windowTarget_; }
  /// Switches where frames go from the next Resize on (the own frame buffer goes with it).
  void SetWindowTarget(bool on);
  /// Frames are w x h pixels from now on (the own frame buffer is (re)made at that size).
  void Resize(int w, int h);
  void RenderFrame(RenderStats& stats);
  /// Copies the own frame buffer's colour into the window; nothing when drawn there already.
  void BlitToWindow();
  /// The frame in the buffer drawn into, top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h);
  int64_t handOffEvery() const { return handOffEvery_; }
  void SetHandOffEvery(int64_t triangles) { handOffEvery_ = triangles > 0 ? triangles : 0; }
  const InFlightFences& inFlight() const { return inFlight_; }

 private:
  void RenderCamera(Camera& cam, RenderStats& stats);
  void DrawSky(const Camera& cam);
  /// Program, uniforms and state for m; instanced: the draw after it has several copies;
  /// bounds: the box round what it draws (nullptr: anywhere).
  void SetMaterial(const Material& m, bool instanced, const Bounds* bounds);
  /// Bit i: the frame's local light i reaches into bounds (every light for nullptr).
  uint32_t LightsReaching(const Bounds* bounds) const;
  /// The lights of mask, point lights first, into the current program.
  void UploadLights(const GlPrograms::LitUniforms& u, uint32_t mask) const;
  void SetFrameUniforms(const Camera& cam);
  void UploadFrameUniforms(const GlPrograms::LitUniforms& u) const;
  void DrawInstances(const MeshRef& mesh, const RenderInstance* instances, size_t count,
                     RenderStats& stats);
  void DrawQuadBatch(const RenderQueue::QuadBatch& batch, RenderStats& stats);
  void DrawUi(RenderStats& stats);
  /// Flushes once handOffEvery_ triangles were submitted since the last hand-off, after
  /// waiting for the one inFlight_.depth() hand-offs back.
  void HandOff(const RenderStats& stats);
  /// The lit build a draw of m takes (fog and unlit are uniforms of every build).
  static int LitKeyOf(const Material& m, bool lights, bool instanced);
  /// Draws nothing with up to `count` materials asked for by RequestWarmUp.
  void WarmUp(int count);

  int width_ = 0, height_ = 0;
  bool windowTarget_ = false;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;  // the own frame buffer; 0 when drawing to the window
  GlPrograms programs_;
  GpuCache cache_;
  RenderQueue queue_;
  GLuint skyVao_ = 0;
  GLuint instanceVbo_ = 0;
  size_t instanceBytes_ = 0;
  GLuint uiVao_ = 0, uiVbo_ = 0, uiEbo_ = 0;
  TextureRef softDisc_;
  MeshRef warmMesh_;  // one zero-area triangle, packed as static meshes are
  MeshRef warmBatchMesh_;  // the same in the layout of meshes kept on the CPU
  UiDrawList ui_;
  int64_t frames_ = 0;
  uint64_t scenesEndedSeen_ = 0;  // World::scenesEnded at the last sweep
  Frustum frustum_{};  // the camera's being drawn, for leaving out unseen spans
  std::vector<std::pair<uint32_t, uint32_t>> runs_;  // (first index, count) of a draw's parts
  int64_t handOffEvery_ = 0;  // 0: the frame goes to the rasteriser whole
  int64_t handedOffAt_ = 0;   // the frame's triangle count at the last hand-off
  InFlightFences inFlight_;   // depth 0 where nothing is handed off
  // What every lit program of this camera gets, kept so a program used first mid-pass is
  // given it then; stamps say which programs already have the current camera's.
  struct FrameLit {
    Mat4 viewProj{1.f};
    Vec3 camPos{0.f}, ambSky{0.f}, ambGround{0.f}, fogColor{0.f}, sunDir{0.f, -1.f, 0.f},
        sunColor{0.f};
    Vec2 fogRange{0.f};
    bool fog = false;
    int lightCount = 0;
    Vec4 lightPos[Light::kMaxLocalLights], lightColor[Light::kMaxLocalLights],
        lightDir[Light::kMaxLocalLights];
  } frameLit_;
  int64_t cameraStamp_ = 0;
  int64_t litStamp_[GlPrograms::kLitVariants] = {};
  uint32_t litMask_[GlPrograms::kLitVariants] = {};  // the lights each program holds now
  int8_t litShade_[GlPrograms::kLitVariants] = {};   // its fog (1) and unlit (2) bits; -1: unset
  int currentLit_ = -1;
};

}  // namespace velmora
