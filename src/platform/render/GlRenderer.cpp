#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SpriteRenderer.h"

namespace velmora {
namespace {

const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_m0;
layout(location = 5) in vec4 a_m1;
layout(location = 6) in vec4 a_m2;
layout(location = 7) in vec4 a_m3;
layout(location = 8) in vec4 a_tint;
uniform mat4 u_viewProj;
out vec3 v_world;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
  mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
  vec4 w = m * vec4(a_pos, 1.0);
  v_world = w.xyz;
  v_normal = mat3(m) * a_normal;
  v_color = a_color.abgr * a_tint;  // packed 0xRRGGBBAA reads as ABGR bytes
  v_uv = a_uv;
  gl_Position = u_viewProj * w;
}
)";

const char* kLitFs = R"(#version 300 es
precision highp float;
in vec3 v_world;
in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform sampler2D u_tex;
uniform int u_unlit;
uniform int u_fogOn;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_ambSky;
uniform vec3 u_ambGround;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform vec3 u_camPos;
uniform int u_lightCount;
uniform vec4 u_lightPos[8];
uniform vec4 u_lightColor[8];
uniform vec4 u_lightDir[8];
out vec4 o_color;
void main() {
  vec4 base = u_color * v_color * texture(u_tex, v_uv);
  vec3 c;
  if (u_unlit == 1) {
    c = base.rgb + u_emissive;
  } else {
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5);
    light += u_sunColor * max(dot(n, -u_sunDir), 0.0);
    for (int i = 0; i < 8; ++i) {
      if (i >= u_lightCount) break;
      vec3 d = u_lightPos[i].xyz - v_world;
      float dist = length(d);
      vec3 l = d / max(dist, 1e-4);
      float att = clamp(1.0 - dist / u_lightPos[i].w, 0.0, 1.0);
      att *= att;
      if (u_lightColor[i].w > 0.5) {
        float cosOuter = u_lightDir[i].w;
        att *= smoothstep(cosOuter, mix(cosOuter, 1.0, 0.25), dot(-l, u_lightDir[i].xyz));
      }
      light += u_lightColor[i].rgb * att * max(dot(n, l), 0.0);
    }
    c = base.rgb * light + u_emissive;
  }
  if (u_fogOn == 1) {
    float f = clamp((length(v_world - u_camPos) - u_fogRange.x) / max(u_fogRange.y - u_fogRange.x, 1e-3), 0.0, 1.0);
    c = mix(c, u_fogColor, f);
  }
  o_color = vec4(c, base.a);
}
)";

const char* kSkyVs = R"(#version 300 es
out vec2 v_ndc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform mat4 u_invViewProj;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
out vec4 o_color;
void main() {
  vec4 a = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
  vec4 b = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = dir.y >= 0.0 ? mix(u_horizon, u_top, pow(dir.y, 0.55)) : mix(u_horizon, u_ground, clamp(-dir.y * 4.0, 0.0, 1.0));
  o_color = vec4(c, 1.0);
}
)";

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color.abgr;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv) * v_color; }
)";

GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    error = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    error = buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

void ToInstance(const Mat4& m, const Vec4& tint, void* out) {
  auto* f = static_cast<float*>(out);
  std::memcpy(f, &m[0][0], 16 * sizeof(float));
  std::memcpy(f + 16, &tint[0], 4 * sizeof(float));
}

// Keys buckets by material and mesh identity.
uint64_t BucketKey(const void* material, const void* mesh) {
  const auto a = uint64_t(reinterpret_cast<uintptr_t>(material)),
             b = uint64_t(reinterpret_cast<uintptr_t>(mesh));
  return a * 0x9E3779B97F4A7C15ull ^ (b + 0x7F4A7C159E3779B9ull + (a << 6) + (a >> 2));
}

const Material& DefaultMaterial() {
  static Material m;
  return m;
}

// Corners a, b, c, d go round the quad.
void AddQuad(Mesh& m, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& n,
             uint32_t rgba) {
  const uint32_t base = uint32_t(m.vertices.size());
  m.vertices.push_back({a, n, rgba, {0, 0}});
  m.vertices.push_back({b, n, rgba, {1, 0}});
  m.vertices.push_back({c, n, rgba, {1, 1}});
  m.vertices.push_back({d, n, rgba, {0, 1}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.handle);
  glDeleteTextures(1, &whiteTex_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteBuffers(1, &uiEbo_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteProgram(litProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(uiProgram_);
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &colorRb_);
  glDeleteRenderbuffers(1, &depthRb_);
}

bool GlRenderer::Init(std::string& error) {
  litProgram_ = Link(kLitVs, kLitFs, error);
  if (!litProgram_) return false;
  skyProgram_ = Link(kSkyVs, kSkyFs, error);
  if (!skyProgram_) return false;
  uiProgram_ = Link(kUiVs, kUiFs, error);
  if (!uiProgram_) return false;
  auto L = [&](const char* n) { return glGetUniformLocation(litProgram_, n); };
  lit_ = {L("u_viewProj"),   L("u_color"),    L("u_emissive"), L("u_tex"),        L("u_unlit"),
          L("u_fogOn"),      L("u_sunDir"),   L("u_sunColor"), L("u_ambSky"),     L("u_ambGround"),
          L("u_fogColor"),   L("u_fogRange"), L("u_camPos"),   L("u_lightCount"), L("u_lightPos"),
          L("u_lightColor"), L("u_lightDir")};
  sky_ = {glGetUniformLocation(skyProgram_, "u_invViewProj"),
          glGetUniformLocation(skyProgram_, "u_top"),
          glGetUniformLocation(skyProgram_, "u_horizon"),
          glGetUniformLocation(skyProgram_, "u_ground")};
  uiU_ = {glGetUniformLocation(uiProgram_, "u_screen"), glGetUniformLocation(uiProgram_, "u_tex")};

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

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  softDisc_ = Texture::SoftDisc(64);
  quad_ = primitives::Quad(1.f, 1.f);
  shadowBatch_ = std::make_shared<Mesh>("BlobShadows");
  effectBatch_ = std::make_shared<Mesh>("Billboards");
  return true;
}

void GlRenderer::Resize(int w, int h) {
  if (w == width_ && h == height_ && fbo_) return;
  width_ = std::max(w, 1);
  height_ = std::max(h, 1);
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

GlRenderer::GpuMesh& GlRenderer::Upload(const MeshRef& mesh) {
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
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(GLuint(4 + i));
      glVertexAttribDivisor(GLuint(4 + i), 1);
    }
  }
  if (!sameOwner || g.version != mesh->version()) {
    // An index past the vertices would make the GPU read outside the buffer.
    const size_t nv = mesh->vertices.size();
    g.valid = std::all_of(mesh->indices.begin(), mesh->indices.end(),
                          [nv](uint32_t i) { return i < nv; });
    if (!g.valid)
      Log::Error("Renderer: mesh '", mesh->name, "' has indices past its ", nv,
                 " vertices; not drawn");
    glBindVertexArray(g.vao);
    const size_t vb = mesh->vertices.size() * sizeof(MeshVertex),
                 ib = mesh->indices.size() * sizeof(uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Same size: overwrite in place (dynamic batches change every frame).
    if (vb == g.vboBytes && vb > 0)
      glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vb), mesh->vertices.data());
    else
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vb), mesh->vertices.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    if (ib == g.eboBytes && ib > 0)
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ib), mesh->indices.data());
    else
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ib), mesh->indices.data(), GL_DYNAMIC_DRAW);
    g.vboBytes = vb;
    g.eboBytes = ib;
    g.indexCount = GLsizei(mesh->indices.size());
    g.version = mesh->version();
    g.owner = mesh;
  }
  return g;
}

GLuint GlRenderer::TextureHandle(const TextureRef& tex) {
  if (!tex) return whiteTex_;
  GpuTexture& g = textures_[tex.get()];
  const bool sameOwner =
      !g.owner.owner_before(tex) && !tex.owner_before(g.owner) && !g.owner.expired();
  if (!g.handle) glGenTextures(1, &g.handle);
  if (!sameOwner || g.version != tex->version()) {
    glBindTexture(GL_TEXTURE_2D, g.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, tex->pixels().data());
    const GLint mag = tex->linearFilter ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    if (tex->mipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
      min = tex->linearFilter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = tex->version();
    g.owner = tex;
  }
  return g.handle;
}

void GlRenderer::Sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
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
}

void GlRenderer::SetMaterial(const Material& m) {
  glUniform4fv(lit_.color, 1, &m.color[0]);
  glUniform3fv(lit_.emissive, 1, &m.emissive[0]);
  glUniform1i(lit_.unlit, m.unlit ? 1 : 0);
  RenderSettings* rs = RenderSettings::Active();
  glUniform1i(lit_.fogOn, (m.fog && rs && rs->fog) ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, TextureHandle(m.texture));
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

void GlRenderer::SetFrameUniforms(const Camera& cam) {
  const Mat4 vp = cam.viewProjectionMatrix();
  glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, &vp[0][0]);
  glUniform1i(lit_.tex, 0);
  const Vec3 camPos = cam.sceneObject()->position();
  glUniform3fv(lit_.camPos, 1, &camPos[0]);
  const RenderSettings& defaults = *RenderSettings::Active();
  glUniform3fv(lit_.ambSky, 1, &defaults.ambientSky[0]);
  glUniform3fv(lit_.ambGround, 1, &defaults.ambientGround[0]);
  glUniform3fv(lit_.fogColor, 1, &defaults.fogColor[0]);
  const Vec2 fogRange(defaults.fogStart, defaults.fogEnd);
  glUniform2fv(lit_.fogRange, 1, &fogRange[0]);

  Vec3 sunDir(0.f, -1.f, 0.f), sunColor(0.f);
  std::vector<std::pair<float, const Light*>> locals;
  bool haveSun = false;
  for (const Light* l : Light::All()) {
    if (l->type == LightType::Directional) {
      if (!haveSun) {
        haveSun = true;
        sunDir = l->sceneObject()->forward();
        sunColor = l->color * l->intensity;
      }
    } else if (l->intensity > 0.f && l->range > 0.f) {
      // Nearest to the camera win, counting the light's reach.
      locals.emplace_back(math::Distance(l->sceneObject()->position(), camPos) - l->range, l);
    }
  }
  glUniform3fv(lit_.sunDir, 1, &sunDir[0]);
  glUniform3fv(lit_.sunColor, 1, &sunColor[0]);
  std::stable_sort(locals.begin(), locals.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  const int n = std::min<int>(int(locals.size()), Light::kMaxLocalLights);
  Vec4 pos[Light::kMaxLocalLights], col[Light::kMaxLocalLights], dir[Light::kMaxLocalLights];
  for (int i = 0; i < n; ++i) {
    const Light& l = *locals[size_t(i)].second;
    pos[i] = Vec4(l.sceneObject()->position(), l.range);
    col[i] = Vec4(l.color * l.intensity, l.type == LightType::Spot ? 1.f : 0.f);
    dir[i] = Vec4(l.sceneObject()->forward(),
                  std::cos(0.5f * std::clamp(l.spotAngle, 1.f, 179.f) * math::kDeg2Rad));
  }
  glUniform1i(lit_.lightCount, n);
  if (n > 0) {
    glUniform4fv(lit_.lightPos, n, &pos[0][0]);
    glUniform4fv(lit_.lightColor, n, &col[0][0]);
    glUniform4fv(lit_.lightDir, n, &dir[0][0]);
  }
}

void GlRenderer::DrawInstances(const MeshRef& mesh, const Instance* instances, size_t count,
                               RenderStats& stats) {
  if (!count || mesh->indices.empty()) return;
  GpuMesh& g = Upload(mesh);
  if (!g.valid) return;
  glBindVertexArray(g.vao);
  const size_t bytes = count * sizeof(Instance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Orphan the buffer so the driver need not wait for the previous draw's copy.
  if (bytes > instanceBytes_) instanceBytes_ = std::max(bytes, instanceBytes_ * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances);
  const GLsizei stride = sizeof(Instance);
  for (int i = 0; i < 5; ++i)
    glVertexAttribPointer(GLuint(4 + i), 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(size_t(i) * 16));
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  stats.drawCalls += 1;
  stats.instances += int(count);
  stats.triangles += int64_t(g.indexCount / 3) * int64_t(count);
}

void GlRenderer::DrawSky(const Camera& cam) {
  RenderSettings* rs = RenderSettings::Active();
  glUseProgram(skyProgram_);
  const Mat4 inv = glm::inverse(cam.viewProjectionMatrix());
  glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, &inv[0][0]);
  const Vec3 ground = rs->ambientGround * 0.8f;
  glUniform3fv(sky_.top, 1, &rs->skyTop[0]);
  glUniform3fv(sky_.horizon, 1, &rs->skyHorizon[0]);
  glUniform3fv(sky_.ground, 1, &ground[0]);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glEnable(GL_DEPTH_TEST);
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
      glClear(GL_DEPTH_BUFFER_BIT);
      DrawSky(cam);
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

  // Culling and bucketing: opaque by (material, mesh) for instancing, transparent by distance.
  using Clock = std::chrono::steady_clock;
  const auto cullStart = Clock::now();
  const Frustum frustum = cam.frustum();
  const Vec3 camPos = cam.sceneObject()->position();
  for (auto& b : buckets_) b.instances.clear();
  transparent_.clear();
  for (MeshRenderer* mr : MeshRenderer::All()) {
    if (!mr->mesh || mr->mesh->indices.empty() || !cam.SeesLayer(mr->sceneObject()->layer))
      continue;
    const Bounds& bb = mr->bounds();
    if (!frustum.Intersects(bb)) {
      ++stats.culledRenderers;
      continue;
    }
    ++stats.visibleRenderers;
    const Material* mat = mr->material ? mr->material.get() : &DefaultMaterial();
    const Mat4& model = mr->sceneObject()->localToWorldMatrix();
    if (mat->transparent()) {
      Transparent t{math::SqrMagnitude(bb.center() - camPos), mr->material, mr->mesh, {}};
      ToInstance(model, Vec4(1.f), &t.instance);
      transparent_.push_back(std::move(t));
      continue;
    }
    const uint64_t key = BucketKey(mat, mr->mesh.get());
    auto it = bucketIndex_.find(key);
    size_t bi;
    if (it == bucketIndex_.end() || buckets_[it->second].material != mat ||
        buckets_[it->second].mesh != mr->mesh) {
      bi = buckets_.size();
      buckets_.push_back({mat, mr->material, mr->mesh, {}});
      bucketIndex_[key] = bi;
    } else {
      bi = it->second;
    }
    Instance inst;
    ToInstance(model, Vec4(1.f), &inst);
    buckets_[bi].instances.push_back(inst);
  }
  for (SpriteRenderer* s : SpriteRenderer::All()) {
    SceneObject* o = s->sceneObject();
    if (!cam.SeesLayer(o->layer)) continue;
    const Mat4 model = o->localToWorldMatrix() *
                       glm::translate(Mat4(1.f), Vec3((0.5f - s->pivot.x) * s->size.x,
                                                      (0.5f - s->pivot.y) * s->size.y, 0.f)) *
                       glm::scale(Mat4(1.f), Vec3(s->size, 1.f));
    const Vec3 c = Vec3(model * Vec4(0.f, 0.f, 0.f, 1.f));
    const float radius = glm::length(Vec3(model[0])) + glm::length(Vec3(model[1]));
    if (!frustum.Intersects(Bounds::FromCenterSize(c, Vec3(radius)))) continue;
    auto mat = std::make_shared<Material>();
    mat->unlit = true;
    mat->doubleSided = true;
    mat->texture = s->sprite;
    mat->blend = s->additive ? BlendMode::Additive : BlendMode::AlphaBlend;
    Transparent t{math::SqrMagnitude(c - camPos), mat, quad_, {}};
    ToInstance(model, s->color, &t.instance);
    transparent_.push_back(std::move(t));
  }

  std::stable_sort(
      transparent_.begin(), transparent_.end(),
      [](const Transparent& a, const Transparent& b) { return a.distance > b.distance; });
  const auto cullEnd = Clock::now();
  stats.cullMs += std::chrono::duration<double, std::milli>(cullEnd - cullStart).count();

  glUseProgram(litProgram_);
  SetFrameUniforms(cam);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glFrontFace(GL_CW);  // left-handed: front faces wind clockwise
  glCullFace(GL_BACK);
  for (auto& b : buckets_) {
    if (b.instances.empty()) continue;
    SetMaterial(*b.material);
    DrawInstances(b.mesh, b.instances.data(), b.instances.size(), stats);
  }

  // Blob shadows: one batched mesh on the ground, drawn before other transparent things.
  {
    Mesh& m = *shadowBatch_;
    m.vertices.clear();
    m.indices.clear();
    for (BlobShadow* s : BlobShadow::All()) {
      Vec3 c;
      const float a = s->Placement(c);
      if (a <= 0.f || !cam.SeesLayer(s->sceneObject()->layer)) continue;
      Vec3 f = s->sceneObject()->forward();
      f.y = 0.f;
      f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vec3(0, 0, 1);
      const Vec3 rgt(f.z, 0.f, -f.x);
      const Vec3 ax = rgt * (s->size.x * 0.5f), az = f * (s->size.y * 0.5f);
      AddQuad(m, c - ax - az, c + ax - az, c + ax + az, c - ax + az, Vec3(0, 1, 0),
              PackRgba(Vec4(0.f, 0.f, 0.f, a)));
    }
    if (!m.indices.empty()) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.f, -4.f);
      DrawQuadBatch(shadowBatch_, softDisc_, BlendMode::AlphaBlend, stats);
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
  }

  for (auto& t : transparent_) {
    SetMaterial(*t.material);
    DrawInstances(t.mesh, &t.instance, 1, stats);
  }

  // Billboard effects: camera-facing quads, one batch per effect.
  const Vec3 camRight = cam.sceneObject()->right(), camUp = cam.sceneObject()->up();
  for (BillboardEffect* e : BillboardEffect::All()) {
    if (e->particles().empty() || !cam.SeesLayer(e->sceneObject()->layer)) continue;
    Mesh& m = *effectBatch_;
    m.vertices.clear();
    m.indices.clear();
    const Vec3 n = -cam.sceneObject()->forward();
    for (const auto& p : e->particles()) {
      const float t = p.age / p.lifetime;
      const float h = 0.5f * e->SizeAt(t);
      const Vec3 rx = camRight * h, ry = camUp * h;
      const Vec3& c = p.position;
      AddQuad(m, c - rx - ry, c + rx - ry, c + rx + ry, c - rx + ry, n, PackRgba(e->ColorAt(t)));
    }
    DrawQuadBatch(effectBatch_, e->texture ? e->texture : softDisc_,
                  e->additive ? BlendMode::Additive : BlendMode::AlphaBlend, stats);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  stats.submitMs += std::chrono::duration<double, std::milli>(Clock::now() - cullEnd).count();
}

void GlRenderer::DrawQuadBatch(const MeshRef& batch, const TextureRef& texture, BlendMode blend,
                               RenderStats& stats) {
  batch->MarkDirty();
  Material mat;
  mat.unlit = true;
  mat.doubleSided = true;
  mat.blend = blend;
  mat.texture = texture;
  SetMaterial(mat);
  Instance id;
  ToInstance(Mat4(1.f), Vec4(1.f), &id);
  DrawInstances(batch, &id, 1, stats);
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
  glUseProgram(uiProgram_);
  glUniform2f(uiU_.screen, float(width_), float(height_));
  glUniform1i(uiU_.tex, 0);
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
    glBindTexture(GL_TEXTURE_2D, TextureHandle(c.texture));
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(uint32_t)));
    ++stats.drawCalls;
    ++stats.uiCommands;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlRenderer::RenderFrame(RenderStats& stats) {
  stats = {};
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  const auto cams = Camera::allCameras();
  if (cams.empty() || !RenderSettings::Active()) {
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (RenderSettings::Active())
    for (Camera* c : cams) RenderCamera(*c, stats);
  DrawUi(stats);
  glBindVertexArray(0);
  // Forget buckets of meshes and materials that are gone, now and then.
  if (++frames_ % 120 == 0) {
    buckets_.erase(std::remove_if(buckets_.begin(), buckets_.end(),
                                  [](const Bucket& b) {
                                    // Only this bucket still holds the mesh or the material: no
                                    // renderer uses the pair.
                                    return b.materialRef.use_count() <= 1 ||
                                           b.mesh.use_count() <= 1;
                                  }),
                   buckets_.end());
    bucketIndex_.clear();
    for (size_t i = 0; i < buckets_.size(); ++i)
      bucketIndex_[BucketKey(buckets_[i].material, buckets_[i].mesh.get())] = i;
    Sweep();
  }
}

void GlRenderer::BlitToWindow() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
  if (!fbo_) return false;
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
