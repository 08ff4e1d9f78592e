#include "platform/render/GlRendererInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"

namespace velmora {

namespace {
struct WarmRequest {
  std::weak_ptr<Material> material;
  bool fog, lit;
};
std::vector<WarmRequest>& WarmRequests() {
  static std::vector<WarmRequest> requests;
  return requests;
}
int gRenderers = 0;
int gBatchFog = -1;  // the shadow and effect batches to warm up too, with this fog; -1: none
// Blob shadows are drawn pulled towards the camera by this (factor, units), over the ground.
constexpr float kShadowOffset[2] = {-1.f, -4.f};
// Triangles per hand-off on a software rasteriser, and how many hand-offs it may hold binned
// before the next waits for the oldest. A few parts a frame of the busy city keep its threads
// fed from early on, and one held at a time bounds the driver's binned data (5 MB less at
// peak in the city than without waiting). Parts of 8,000 would save 2 MB more, but every
// part costs each of the rasteriser's threads a start-up: more CPU a frame for little.
constexpr int64_t kSoftwareHandOff = 15000;
constexpr int kSoftwareInFlight = 1;
// The fog start of a draw without fog: farther than anything is drawn.
constexpr float kNoFog = 1e30f;
// A fence not signalled in this long is given up on: the frame goes on unbounded.
constexpr GLuint64 kFenceWaitNs = 1'000'000'000;
// A big static mesh's seen spans: unseen gaps under this many indices are drawn through (a
// draw call costs about as much as 250 triangles on llvmpipe), and at most this many runs.
constexpr uint32_t kRunGapIndices = 256 * 3;
constexpr size_t kMaxRuns = 4;
}  // namespace

void RequestWarmUp(const MaterialRef& m, bool fog, bool lit) {
  if (gRenderers <= 0 || !m) return;
  WarmRequests().push_back({m, fog, false});
  if (lit && !m->unlit) WarmRequests().push_back({m, fog, true});
  gBatchFog = fog ? 1 : 0;
}

int64_t RasteriserHandOffTriangles(const char* glRenderer) {
  if (!glRenderer) return 0;
  std::string r(glRenderer);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swiftshader"})
    if (r.find(soft) != std::string::npos) return kSoftwareHandOff;
  return 0;
}

int InFlightFences::held() const {
  int n = 0;
  for (int i = 0; i < depth_; ++i) n += fences_[i] ? 1 : 0;
  return n;
}

void InFlightFences::SetDepth(int depth) {
  Clear();
  depth_ = std::clamp(depth, 0, kMaxDepth);
}

void InFlightFences::Push() {
  if (depth_ <= 0) return;
  GLsync& slot = fences_[next_];
  if (slot) {
    glClientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNs);
    glDeleteSync(slot);
  }
  slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  next_ = (next_ + 1) % depth_;
}

void InFlightFences::Clear() {
  for (GLsync& f : fences_) {
    if (f) glDeleteSync(f);
    f = nullptr;
  }
  next_ = 0;
}

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  if (warmMesh_ && --gRenderers == 0) {
    WarmRequests().clear();
    gBatchFog = -1;
  }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteBuffers(1, &uiEbo_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &colorRb_);
  glDeleteRenderbuffers(1, &depthRb_);
}

bool GlRenderer::Init(std::string& error, bool windowTarget) {
  windowTarget_ = windowTarget;
  if (!programs_.Create(error)) return false;
  handOffEvery_ = RasteriserHandOffTriangles(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  inFlight_.SetDepth(handOffEvery_ > 0 ? kSoftwareInFlight : 0);
  cache_.Init();
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiEbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
  glBindVertexArray(0);

  softDisc_ = Texture::SoftDisc(64);
  warmMesh_ = std::make_shared<Mesh>("WarmUp");
  warmMesh_->vertices.resize(3);
  warmMesh_->indices = {0, 1, 2};
  warmMesh_->gpuOnly = true;
  warmMesh_->MarkDirty();
  warmBatchMesh_ = std::make_shared<Mesh>("WarmUpBatch");
  warmBatchMesh_->vertices.resize(3);
  warmBatchMesh_->indices = {0, 1, 2};
  warmBatchMesh_->MarkDirty();
  ++gRenderers;
  return true;
}

void GlRenderer::SetWindowTarget(bool on) {
  if (on == windowTarget_) return;
  windowTarget_ = on;
  if (on) {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteRenderbuffers(1, &depthRb_);
    fbo_ = colorRb_ = depthRb_ = 0;
  }
  width_ = height_ = 0;  // the next Resize makes what the new target needs
}

void GlRenderer::Resize(int w, int h) {
  if (w == width_ && h == height_ && (fbo_ || windowTarget_)) return;
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
  inFlight_.Clear();  // fences on the old buffers' work
  // The window's buffers follow the window by themselves.
  if (windowTarget_) return;
  if (!fbo_) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    Log::Error("Renderer: frame buffer incomplete at ", width_, "x", height_);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

uint32_t GlRenderer::LightsReaching(const Bounds* bounds) const {
  const FrameLit& f = frameLit_;
  uint32_t mask = 0;
  for (int i = 0; i < f.lightCount; ++i) {
    const Vec3 p(f.lightPos[i]);
    const float r = f.lightPos[i].w;
    if (!bounds || math::SqrMagnitude(glm::clamp(p, bounds->min, bounds->max) - p) < r * r)
      mask |= 1u << i;
  }
  return mask;
}

void GlRenderer::UploadLights(const GlPrograms::LitUniforms& u, uint32_t mask) const {
  const FrameLit& f = frameLit_;
  constexpr int kPoints = GlPrograms::kPointSlots, kSlots = GlPrograms::kLightSlots;
  // Unused point slots: black, out of reach.
  Vec4 pos[kSlots], color[kSlots], dir[kSlots];
  for (int i = 0; i < kPoints; ++i) {
    pos[i] = Vec4(0.f, -1e6f, 0.f, 1.f);
    color[i] = dir[i] = Vec4(0.f);
  }
  // The nearest first (the frame's list is sorted so): points take the point slots.
  int points = 0, n = kPoints;
  for (int i = 0; i < f.lightCount; ++i) {
    if (!(mask & (1u << i))) continue;
    const bool spot = f.lightColor[i].w > 0.5f;
    if (spot ? n >= kSlots : points >= kPoints) continue;
    const int slot = spot ? n++ : points++;
    pos[slot] = f.lightPos[i];
    color[slot] = f.lightColor[i];
    dir[slot] = f.lightDir[i];
  }
  glUniform1i(u.lightCount, n);
  glUniform4fv(u.lightPos, n, &pos[0][0]);
  glUniform4fv(u.lightColor, n, &color[0][0]);
  glUniform4fv(u.lightDir, n, &dir[0][0]);
}

int GlRenderer::LitKeyOf(const Material& m, bool lights, bool instanced) {
  return GlPrograms::LitKey(bool(m.texture), m.unlit, lights, instanced, m.windows);
}

void GlRenderer::SetMaterial(const Material& m, bool instanced, const Bounds* bounds) {
  // Only the local lights whose reach touches the draw's box light it; a draw none reaches
  // takes the program without the light loop.
  const uint32_t lights = m.unlit ? 0u : LightsReaching(bounds);
  const int key = LitKeyOf(m, lights != 0, instanced);
  const GlPrograms::LitVariant& v = programs_.Lit(key);
  if (currentLit_ != key) {
    glUseProgram(v.program);
    currentLit_ = key;
  }
  if (litStamp_[key] != cameraStamp_) {
    UploadFrameUniforms(v.u);
    litStamp_[key] = cameraStamp_;
    litMask_[key] = ~0u;
    litShade_[key] = -1;
  }
  // Fog and unlit are uniforms of the same build, set as the draws change them.
  const bool fog = m.fog && frameLit_.fog;
  const int8_t shade = int8_t((fog ? 1 : 0) | (m.unlit ? 2 : 0));
  if (litShade_[key] != shade) {
    // Without fog the fog starts out of reach of everything.
    const Vec2 range = fog ? frameLit_.fogRange : Vec2(kNoFog, 2.f * kNoFog);
    glUniform2fv(v.u.fogRange, 1, &range[0]);
    glUniform1i(v.u.unlit, m.unlit ? 1 : 0);
    litShade_[key] = shade;
  }
  if ((key & GlPrograms::kLights) && litMask_[key] != lights) {
    UploadLights(v.u, lights);
    litMask_[key] = lights;
  }
  glUniform4fv(v.u.color, 1, &m.color[0]);
  glUniform3fv(v.u.emissive, 1, &m.emissive[0]);
  if (key & GlPrograms::kWindows) {
    glUniform3fv(v.u.windowGlass, 1, &m.windowGlass[0]);
    glUniform3fv(v.u.windowLit, 1, &m.windowLit[0]);
    glUniform3fv(v.u.windowGlow, 1, &m.windowGlow[0]);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, cache_.TextureHandle(m.texture));
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  if (m.blend == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  } else {
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (m.blend == BlendMode::Additive)
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  }
}

void GlRenderer::UploadFrameUniforms(const GlPrograms::LitUniforms& u) const {
  const FrameLit& f = frameLit_;
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &f.viewProj[0][0]);
  glUniform1i(u.tex, 0);
  glUniform3fv(u.camPos, 1, &f.camPos[0]);
  glUniform3fv(u.ambSky, 1, &f.ambSky[0]);
  glUniform3fv(u.ambGround, 1, &f.ambGround[0]);
  glUniform3fv(u.fogColor, 1, &f.fogColor[0]);
  glUniform3fv(u.sunDir, 1, &f.sunDir[0]);
  glUniform3fv(u.sunColor, 1, &f.sunColor[0]);
}

void GlRenderer::SetFrameUniforms(const Camera& cam) {
  FrameLit& f = frameLit_;
  f.viewProj = cam.viewProjectionMatrix();
  const Vec3 camPos = cam.sceneObject()->position();
  f.camPos = camPos;
  const RenderSettings& defaults = *RenderSettings::Active();
  f.ambSky = defaults.ambientSky;
  f.ambGround = defaults.ambientGround;
  f.fogColor = defaults.fogColor;
  f.fogRange = Vec2(defaults.fogStart, defaults.fogEnd);
  f.fog = defaults.fog;

  f.sunDir = Vec3(0.f, -1.f, 0.f);
  f.sunColor = Vec3(0.f);
  std::vector<std::pair<float, const Light*>> locals;
  bool haveSun = false;
  for (const Light* l : Light::All()) {
    if (l->type == LightType::Directional) {
      if (!haveSun) {
        haveSun = true;
        f.sunDir = l->sceneObject()->forward();
        f.sunColor = l->color * l->intensity;
      }
    } else if (l->intensity > 0.f && l->range > 0.f) {
      // Nearest to the camera win, counting the light's reach.
      locals.emplace_back(math::Distance(l->sceneObject()->position(), camPos) - l->range, l);
    }
  }
  std::stable_sort(locals.begin(), locals.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  const int n = std::min<int>(int(locals.size()), Light::kMaxLocalLights);
  for (int i = 0; i < n; ++i) {
    const Light& l = *locals[size_t(i)].second;
    f.lightPos[i] = Vec4(l.sceneObject()->position(), l.range);
    f.lightColor[i] = Vec4(l.color * l.intensity, l.type == LightType::Spot ? 1.f : 0.f);
    f.lightDir[i] = Vec4(l.sceneObject()->forward(),
                         std::cos(0.5f * std::clamp(l.spotAngle, 1.f, 179.f) * math::kDeg2Rad));
  }
  f.lightCount = n;
  ++cameraStamp_;  // every lit program takes this camera's values at its first draw
}

void GlRenderer::DrawInstances(const MeshRef& mesh, const RenderInstance* instances, size_t count,
                               RenderStats& stats) {
  if (!count || mesh->indexCount() == 0) return;
  GpuCache::GpuMesh& g = cache_.Upload(mesh);
  if (!g.valid) return;
  glBindVertexArray(g.vao);
  if (count == 1 && currentLit_ >= 0 &&
      !(currentLit_ & GlPrograms::kInstanced)) {
    const GlPrograms::LitUniforms& u = programs_.Lit(currentLit_).u;
    glUniformMatrix4fv(u.model, 1, GL_FALSE, instances->model);
    glUniform4fv(u.tint, 1, instances->tint);
    stats.instances += 1;
    if (g.spans.empty()) {
      glDrawElements(GL_TRIANGLES, g.indexCount, g.indexType, nullptr);
      stats.drawCalls += 1;
      stats.triangles += int64_t(g.indexCount / 3);
      return;
    }
    // A big static mesh (a city chunk) half behind the camera: its unseen spans are left out,
    // in runs of the ones seen. A gap smaller than a draw's own cost is drawn through, and
    // more than a few runs become one from the first seen to the last.
    Mat4 model;
    std::memcpy(&model[0][0], instances->model, sizeof instances->model);
    runs_.clear();
    for (const GpuCache::GpuMesh::Span& sp : g.spans) {
      if (!frustum_.Intersects(sp.bounds.Transformed(model))) continue;
      if (!runs_.empty() && sp.firstIndex - (runs_.back().first + runs_.back().second) <= kRunGapIndices)
        runs_.back().second = sp.firstIndex + sp.indexCount - runs_.back().first;
      else
        runs_.emplace_back(sp.firstIndex, sp.indexCount);
    }
    if (runs_.size() > kMaxRuns) {
      runs_.front().second = runs_.back().first + runs_.back().second - runs_.front().first;
      runs_.resize(1);
    }
    const size_t indexBytes = g.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    for (const auto& [first, n] : runs_) {
      glDrawElements(GL_TRIANGLES, GLsizei(n), g.indexType, reinterpret_cast<void*>(size_t(first) * indexBytes));
      stats.drawCalls += 1;
      stats.triangles += int64_t(n / 3);
    }
    return;
  }
  const size_t bytes = count * sizeof(RenderInstance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Orphan the buffer so the driver need not wait for the previous draw's copy.
  if (bytes > instanceBytes_) instanceBytes_ = std::max(bytes, instanceBytes_ * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances);
  const GLsizei stride = sizeof(RenderInstance);
  for (int i = 0; i < 5; ++i) {
    glEnableVertexAttribArray(GLuint(4 + i));
    glVertexAttribPointer(GLuint(4 + i), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(size_t(i) * 16));
  }
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, g.indexType, nullptr, GLsizei(count));
  stats.drawCalls += 1;
  stats.instances += int(count);
  stats.triangles += int64_t(g.indexCount / 3) * int64_t(count);
}

void GlRenderer::DrawSky(const Camera& cam) {
  RenderSettings* rs = RenderSettings::Active();
  glUseProgram(programs_.sky);
  const Mat4 inv = glm::inverse(cam.viewProjectionMatrix());
  glUniformMatrix4fv(programs_.skyU.invViewProj, 1, GL_FALSE, &inv[0][0]);
  const Vec3 ground = rs->ambientGround * 0.8f;
  glUniform3fv(programs_.skyU.top, 1, &rs->skyTop[0]);
  glUniform3fv(programs_.skyU.horizon, 1, &rs->skyHorizon[0]);
  glUniform3fv(programs_.skyU.ground, 1, &ground[0]);
  // Drawn at the far plane behind the opaque pass: only uncovered pixels pass the depth test.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Back faces may be culled from the pass before; the sky's triangle is not wound for it.
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
}

void GlRenderer::RenderCamera(Camera& cam, RenderStats& stats) {
  const ViewportRect& r = cam.rect;
  const int vx = int(std::lround(r.x * float(width_))), vy = int(std::lround(r.y * float(height_)));
  const int vw = std::max(1, int(std::lround(r.width * float(width_)))),
            vh = std::max(1, int(std::lround(r.height * float(height_))));
  glViewport(vx, vy, vw, vh);
  glEnable(GL_SCISSOR_TEST);
  glScissor(vx, vy, vw, vh);
  glDepthMask(GL_TRUE);
  switch (cam.clearFlags) {
    case CameraClear::Sky:
      glClear(GL_DEPTH_BUFFER_BIT);  // the sky fills what the opaque pass leaves
      break;
    case CameraClear::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1.f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }
  ++stats.cameras;

  // Culling, buckets and the back-to-front sort, without GL.
  using Clock = std::chrono::steady_clock;
  const auto cullStart = Clock::now();
  queue_.Build(cam);
  stats.visibleRenderers += queue_.visibleRenderers();
  stats.culledRenderers += queue_.culledRenderers();
  const auto cullEnd = Clock::now();
  stats.cullMs += std::chrono::duration<double, std::milli>(cullEnd - cullStart).count();

  SetFrameUniforms(cam);
  frustum_ = cam.frustum();
  currentLit_ = -1;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // left-handed: front faces wind clockwise
  glCullFace(GL_BACK);
  for (size_t i : queue_.opaqueOrder()) {
    const RenderQueue::Bucket& b = queue_.buckets()[i];
    SetMaterial(*b.material, b.instances.size() > 1, &b.bounds);
    DrawInstances(b.mesh, b.instances.data(), b.instances.size(), stats);
    HandOff(stats);
  }
  if (cam.clearFlags == CameraClear::Sky) {
    // After the opaque pass the depth test keeps the sky off every covered pixel.
    DrawSky(cam);
    currentLit_ = -1;
  }
  // Blob shadows lie on the ground, under every other transparent thing.
  if (const RenderQueue::QuadBatch* shadows = queue_.shadows()) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kShadowOffset[0], kShadowOffset[1]);
    DrawQuadBatch(*shadows, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  for (const auto& t : queue_.transparent()) {
    SetMaterial(*t.material, false, &t.bounds);
    DrawInstances(t.mesh, &t.instance, 1, stats);
  }
  for (const auto& b : queue_.additive()) {
    if (b.instances.empty()) continue;
    SetMaterial(*b.material, b.instances.size() > 1, &b.bounds);
    DrawInstances(b.mesh, b.instances.data(), b.instances.size(), stats);
  }
  for (const auto& e : queue_.effects()) DrawQuadBatch(e, stats);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  stats.submitMs += std::chrono::duration<double, std::milli>(Clock::now() - cullEnd).count();
}

void GlRenderer::HandOff(const RenderStats& stats) {
  if (handOffEvery_ <= 0 || stats.triangles - handedOffAt_ < handOffEvery_) return;
  inFlight_.Push();
  glFlush();
  handedOffAt_ = stats.triangles;
}

void GlRenderer::DrawQuadBatch(const RenderQueue::QuadBatch& batch, RenderStats& stats) {
  Material mat;
  mat.unlit = true;
  mat.doubleSided = true;
  mat.blend = batch.blend;
  mat.texture = batch.texture ? batch.texture : softDisc_;
  SetMaterial(mat, false, nullptr);
  RenderInstance id;
  const Mat4 identity(1.f);
  const Vec4 white(1.f);
  std::memcpy(id.model, &identity[0][0], sizeof id.model);
  std::memcpy(id.tint, &white[0], sizeof id.tint);
  DrawInstances(batch.mesh, &id, 1, stats);
}

void GlRenderer::DrawUi(RenderStats& stats) {
  UiPassSources::Build(ui_, width_, height_);
  if (ui_.commands.empty() || ui_.indices.empty()) return;
  const size_t nv = ui_.vertices.size();
  if (!std::all_of(ui_.indices.begin(), ui_.indices.end(), [nv](uint32_t i) { return i < nv; })) {
    Log::Error("Renderer: UI draw list has indices past its ", nv, " vertices; UI pass skipped");
    return;
  }
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(programs_.ui);
  glUniform2f(programs_.uiU.screen, float(width_), float(height_));
  glUniform1i(programs_.uiU.tex, 0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_.vertices.size() * sizeof(UiVertex)),
               ui_.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiEbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ui_.indices.size() * sizeof(uint32_t)),
               ui_.indices.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  const size_t total = ui_.indices.size();
  for (const auto& c : ui_.commands) {
    // A command past the end of the list is the UI's fault; skip it rather than read garbage.
    if (c.indexCount == 0 || size_t(c.firstIndex) + c.indexCount > total) continue;
    if (c.clip.w > 0 && c.clip.h > 0) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(c.clip.x, height_ - (c.clip.y + c.clip.h), c.clip.w, c.clip.h);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, cache_.TextureHandle(c.texture));
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(uint32_t)));
    ++stats.drawCalls;
    ++stats.uiCommands;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::WarmUp(int count) {
  auto& req = WarmRequests();
  if (req.empty() && gBatchFog < 0) return;
  const FrameLit kept = frameLit_;
  frameLit_.lightCount = 0;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  RenderStats scratch;
  RenderInstance id;
  const Mat4 identity(1.f);
  const Vec4 white(1.f);
  std::memcpy(id.model, &identity[0][0], sizeof id.model);
  std::memcpy(id.tint, &white[0], sizeof id.tint);
  // Every waiting request's programs (and their instanced builds, and the batches' one) are
  // linked first, which is cheap, so the compiler's state can go at the end of this frame;
  // the driver's own code for each program and state is left to the draws below, a few a
  // frame.
  for (const WarmRequest& r : req)
    if (MaterialRef m = r.material.lock()) {
      programs_.Lit(LitKeyOf(*m, r.lit, false));
      programs_.Lit(LitKeyOf(*m, r.lit, true));
    }
  if (gBatchFog >= 0) programs_.Lit(GlPrograms::LitKey(true, true, false, false, false));
  const int budget = count;
  size_t done = 0;
  for (; done < req.size() && count > 0; ++done) {
    MaterialRef m = req[done].material.lock();
    if (!m) continue;
    frameLit_.fog = req[done].fog;
    // A light out of reach of everything: the program with the light loop, lighting nothing.
    frameLit_.lightCount = req[done].lit ? 1 : 0;
    frameLit_.lightPos[0] = Vec4(0.f, -1e6f, 0.f, 1.f);
    frameLit_.lightColor[0] = frameLit_.lightDir[0] = Vec4(0.f);
    currentLit_ = -1;
    SetMaterial(*m, false, nullptr);
    DrawInstances(warmMesh_, &id, 1, scratch);
    --count;
  }
  req.erase(req.begin(), req.begin() + std::ptrdiff_t(done));
  if (req.empty() && gBatchFog >= 0 && count == budget) {
    // Then, in a frame of their own, the blob shadows' and effects' states as DrawQuadBatch
    // sets them.
    frameLit_.fog = gBatchFog == 1;
    frameLit_.lightCount = 0;
    gBatchFog = -1;
    // Shadows lie on the ground with a depth offset; effects blend or add without one.
    for (int pass = 0; pass < 3; ++pass) {
      Material mat;
      mat.unlit = true;
      mat.doubleSided = true;
      mat.blend = pass == 2 ? BlendMode::Additive : BlendMode::AlphaBlend;
      mat.texture = softDisc_;
      currentLit_ = -1;
      SetMaterial(mat, false, nullptr);
      if (pass == 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(kShadowOffset[0], kShadowOffset[1]);
      }
      DrawInstances(warmBatchMesh_, &id, 1, scratch);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }
  frameLit_ = kept;
  currentLit_ = -1;
  ++cameraStamp_;  // the frame's cameras set their own uniforms again
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::RenderFrame(RenderStats& stats) {
  stats = {};
  handedOffAt_ = 0;
  // Meshes built during a load went up as they were built; their CPU copies are freed.
  GpuCache::ReturnFreedCopies();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const auto cams = Camera::allCameras();
  if (cams.empty() || !RenderSettings::Active()) {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Two a frame: the driver's code for a new program and state costs 5 to 9 ms each.
  WarmUp(2);
  if (RenderSettings::Active())
    for (Camera* c : cams) RenderCamera(*c, stats);
  DrawUi(stats);
  glBindVertexArray(0);
  // The frame's tail counts too: the next frame's first hand-off waits for it if need be.
  inFlight_.Push();
  programs_.ReleaseCompiler();
  // Forget buckets, buffers and textures of meshes and materials that are gone, now and then,
  // and at once when a scene ended: the next scene's build then reuses its memory.
  const World* world = World::Current();
  const uint64_t ended = world ? world->scenesEnded() : 0;
  if (++frames_ % 120 == 0 || ended != scenesEndedSeen_) {
    scenesEndedSeen_ = ended;
    queue_.Prune();
    cache_.Sweep();
  }
}

void GlRenderer::BlitToWindow() {
  // Drawn into the window already. What a software rasteriser holds binned meanwhile is
  // bounded by the hand-off fences, the frame's tail among them.
  if (!fbo_) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  if ((!fbo_ && !windowTarget_) || width_ < 1) return false;  // nothing drawn into yet
  w = width_;
  h = height_;
  std::vector<uint8_t> up(size_t(w) * size_t(h) * 4);
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // GL rows run bottom up; images top down.
  rgba.resize(up.size());
  const size_t row = size_t(w) * 4;
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgba[size_t(y) * row], &up[size_t(h - 1 - y) * row], row);
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a screenshot is opaque
  return glGetError() == GL_NO_ERROR;
}

}  // namespace velmora
