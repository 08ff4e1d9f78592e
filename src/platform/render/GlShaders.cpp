#include "platform/render/GlShadersInternal.h"

#include "platform/object/Log.h"

namespace velmora {
namespace {

// Without local lights the light on a pixel depends on its normal only, through three numbers:
// its height (sky or ground) and the sun on its front and on its back. For the city's flat
// faces they are the same at every vertex of a face, so they are worked out per vertex and
// the light is finished per pixel, for the side seen (a double-sided face shows its back lit
// as its own side).
// llvmpipe keeps four floats of set-up data a triangle for every input, however few it uses,
// so the inputs are packed four to a slot.
const char* kLitVs = R"(
#if !defined(LIGHTS)
#define VERTEX_LIGHT
#endif
#if defined(TEXTURED) || defined(WINDOWS)
#define UV
#endif
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
#ifdef INSTANCED
layout(location = 4) in vec4 a_m0;
layout(location = 5) in vec4 a_m1;
layout(location = 6) in vec4 a_m2;
layout(location = 7) in vec4 a_m3;
layout(location = 8) in vec4 a_tint;
#else
uniform mat4 u_model;
uniform vec4 u_tint;
#endif
uniform mat4 u_viewProj;
uniform vec3 u_sunDir;
out vec4 v_world;  // xyz: world position; w: the normal's height, or u (LIGHTS)
out vec4 v_color;
#ifdef VERTEX_LIGHT
#ifdef UV
out vec4 v_sunUv;  // x, y: the sun on the front and the back, zw: uv
#else
out vec2 v_sunUv;
#endif
#else
out vec4 v_normal;  // xyz: normal, w: v
#endif
void main() {
#ifdef INSTANCED
  mat4 m = mat4(a_m0, a_m1, a_m2, a_m3);
  vec4 tint = a_tint;
#else
  mat4 m = u_model;
  vec4 tint = u_tint;
#endif
  vec4 w = m * vec4(a_pos, 1.0);
#ifdef VERTEX_LIGHT
  vec3 n = normalize(mat3(m) * a_normal);
  v_world = vec4(w.xyz, n.y);
  float toSun = dot(n, -u_sunDir);
#ifdef UV
  v_sunUv = vec4(max(toSun, 0.0), max(-toSun, 0.0), a_uv);
#else
  v_sunUv = vec2(max(toSun, 0.0), max(-toSun, 0.0));
#endif
#else
  v_world = vec4(w.xyz, a_uv.x);
  v_normal = vec4(mat3(m) * a_normal, a_uv.y);
#endif
  v_color = a_color.abgr * tint;  // packed 0xRRGGBBAA reads as ABGR bytes
  gl_Position = u_viewProj * w;
}
)";

// Built once per feature set (see LitVariant): llvmpipe runs both sides of a branch on every
// pixel, so a texture fetch or the light loop that a draw does not need is left out of its
// program rather than skipped by a uniform. Fog and unlit are the exceptions: each build
// holds a megabyte of driver memory, and they cost a few operations a pixel (an unlit draw,
// or one out of the fog, gets u_unlit set, or a fog that starts out of reach).
const char* kLitFs = R"(
precision highp float;
#if !defined(LIGHTS)
#define VERTEX_LIGHT
#endif
#if defined(TEXTURED) || defined(WINDOWS)
#define UV
#endif
in vec4 v_world;
in vec4 v_color;
#ifdef VERTEX_LIGHT
#ifdef UV
in vec4 v_sunUv;
#else
in vec2 v_sunUv;
#endif
#else
in vec4 v_normal;
#endif
uniform vec4 u_color;
uniform vec3 u_emissive;
uniform sampler2D u_tex;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_ambSky;
uniform vec3 u_ambGround;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform vec3 u_camPos;
uniform bool u_unlit;
uniform int u_lightCount;
uniform vec4 u_lightPos[8];
uniform vec4 u_lightColor[8];
uniform vec4 u_lightDir[8];
uniform vec3 u_windowGlass;
uniform vec3 u_windowLit;
uniform vec3 u_windowGlow;
out vec4 o_color;
float Hash01(vec2 p, float salt) {
  vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973) + salt * 0.37);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
void main() {
#if defined(VERTEX_LIGHT) && defined(UV)
  vec2 uv = v_sunUv.zw;
#elif defined(UV)
  vec2 uv = vec2(v_world.w, v_normal.w);
#endif
  vec4 base = u_color * v_color;
  vec3 emissive = u_emissive;
#ifdef TEXTURED
  base *= texture(u_tex, uv);
#endif
#ifdef WINDOWS
  // Window cells (see Material::windows): one pane per cell, lit at random, whole floors now
  // and then; sheds light fewer.
  float code = floor(v_color.a * 255.0 + 0.5);
  float across = floor(code / 16.0), up = code - across * 16.0;
  vec2 cell = floor(uv);
  vec2 inCell = uv - cell;
  float share = up > 14.5 ? 0.15 : 0.4;
  bool glass = code < 254.5 && inCell.x * 16.0 < across && inCell.y * 16.0 < up;
  // u runs on from 64 x the wall's number: a row of one wall shares its lit-floor draw.
  bool lit = Hash01(cell, 1.0) < share || Hash01(vec2(floor(cell.x / 64.0), cell.y), 2.0) < share * 0.3;
  vec3 pane = lit ? u_windowLit : u_windowGlass * (0.75 + 0.25 * Hash01(cell, 3.0));
  base.rgb = glass ? pane : base.rgb;
  emissive += glass && lit ? u_windowGlow : vec3(0.0);
#endif
#ifdef VERTEX_LIGHT
  // The back of a face turns its normal round.
  vec3 light = mix(u_ambGround, u_ambSky, (gl_FrontFacing ? v_world.w : -v_world.w) * 0.5 + 0.5) +
               u_sunColor * (gl_FrontFacing ? v_sunUv.x : v_sunUv.y);
#else
  vec3 n = normalize(v_normal.xyz);
  if (!gl_FrontFacing) n = -n;
  vec3 light = mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5);
  light += u_sunColor * max(dot(n, -u_sunDir), 0.0);
  // Four point-light slots (unused ones black) in a loop the compiler unrolls, then the
  // spots: every pixel pays for both sides of a branch, so points skip the cone.
  for (int i = 0; i < 4; ++i) {
    vec3 d = u_lightPos[i].xyz - v_world.xyz;
    float dist = length(d);
    float att = clamp(1.0 - dist / u_lightPos[i].w, 0.0, 1.0);
    light += u_lightColor[i].rgb * (att * att * max(dot(n, d), 0.0) / max(dist, 1e-4));
  }
  for (int i = 4; i < u_lightCount; ++i) {
    vec3 d = u_lightPos[i].xyz - v_world.xyz;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float att = clamp(1.0 - dist / u_lightPos[i].w, 0.0, 1.0);
    float cosOuter = u_lightDir[i].w;
    att *= att * smoothstep(cosOuter, mix(cosOuter, 1.0, 0.25), dot(-l, u_lightDir[i].xyz));
    light += u_lightColor[i].rgb * att * max(dot(n, l), 0.0);
  }
#endif
  vec3 c = base.rgb * (u_unlit ? vec3(1.0) : light) + emissive;
  float f = clamp((length(v_world.xyz - u_camPos) - u_fogRange.x) / max(u_fogRange.y - u_fogRange.x, 1e-3), 0.0, 1.0);
  o_color = vec4(mix(c, u_fogColor, f), base.a);
}
)";

// The near and far points of a pixel's ray are linear in its screen position, and the sky's
// triangle has w = 1, so they are worked out per vertex and come interpolated exactly.
const char* kSkyVs = R"(#version 300 es
uniform mat4 u_invViewProj;
out vec4 v_near;
out vec4 v_far;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  v_near = u_invViewProj * vec4(p, -1.0, 1.0);
  v_far = u_invViewProj * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec4 v_near;
in vec4 v_far;
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform vec3 u_ground;
out vec4 o_color;
void main() {
  vec3 dir = normalize(v_far.xyz / v_far.w - v_near.xyz / v_near.w);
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

}  // namespace

GlPrograms::~GlPrograms() {
  for (int k = 0; k < kLitVariants; ++k)
    if (LitKey(k) == k && lits_[k].program) glDeleteProgram(lits_[k].program);
  glDeleteProgram(sky);
  glDeleteProgram(ui);
}

int GlPrograms::LitKey(bool textured, bool unlit, bool lights, bool instanced, bool windows) {
  return (textured ? kTextured : 0) | (lights && !unlit ? kLights : 0) |
         (instanced ? kInstanced : 0) | (windows && !unlit && !textured && !instanced ? kWindows : 0);
}

bool GlPrograms::Build(int key, std::string& error) {
  const int k = LitKey(key);
  tried_[k] = true;
  compilerHeld_ = true;
  std::string defines = "#version 300 es\n";
  if (k & kTextured) defines += "#define TEXTURED\n";
  if (k & kLights) defines += "#define LIGHTS\n";
  if (k & kInstanced) defines += "#define INSTANCED\n";
  if (k & kWindows) defines += "#define WINDOWS\n";
  const GLuint p = Link((defines + kLitVs).c_str(), (defines + kLitFs).c_str(), error);
  if (!p) return false;
  auto L = [&](const char* n) { return glGetUniformLocation(p, n); };
  LitVariant v;
  v.program = p;
  v.u = {L("u_viewProj"), L("u_color"),     L("u_emissive"),   L("u_tex"),
         L("u_sunDir"),   L("u_sunColor"),  L("u_ambSky"),     L("u_ambGround"),
         L("u_fogColor"), L("u_fogRange"),  L("u_camPos"),     L("u_lightCount"),
         L("u_lightPos"), L("u_lightColor"), L("u_lightDir"), L("u_model"),
         L("u_tint"),     L("u_windowGlass"), L("u_windowLit"), L("u_windowGlow"),
         L("u_unlit")};
  for (int i = 0; i < kLitVariants; ++i)
    if (LitKey(i) == k) lits_[i] = v;
  return true;
}

const GlPrograms::LitVariant& GlPrograms::Lit(int key) {
  const int k = LitKey(key);
  if (!lits_[k].program && !tried_[k]) {
    std::string error;
    if (!Build(k, error))
      Log::Error("Renderer: lit shader build ", k, " failed, drawn plain instead: ", error);
  }
  // The plain build of the same vertex input: instanced draws feed their matrices per copy.
  if (lits_[k].program) return lits_[k];
  const int plain = k & kInstanced;
  if (!lits_[plain].program && !tried_[plain]) {
    std::string error;
    if (!Build(plain, error)) Log::Error("Renderer: lit shader build ", plain, " failed: ", error);
  }
  return lits_[plain];
}

bool GlPrograms::LinkAll(std::string& error) {
  for (int k = 0; k < kLitVariants; ++k)
    if (LitKey(k) == k && !lits_[k].program && !Build(k, error)) return false;
  return true;
}

void GlPrograms::ReleaseCompiler() {
  if (!compilerHeld_) return;
  glReleaseShaderCompiler();
  compilerHeld_ = false;
}

bool GlPrograms::Create(std::string& error) {
  compilerHeld_ = true;
  // The plain builds, one a vertex input: a fault in the shaders turns the renderer off here.
  if (!Build(0, error) || !Build(kInstanced, error)) return false;
  sky = Link(kSkyVs, kSkyFs, error);
  if (!sky) return false;
  ui = Link(kUiVs, kUiFs, error);
  if (!ui) return false;
  skyU = {glGetUniformLocation(sky, "u_invViewProj"), glGetUniformLocation(sky, "u_top"),
          glGetUniformLocation(sky, "u_horizon"), glGetUniformLocation(sky, "u_ground")};
  uiU = {glGetUniformLocation(ui, "u_screen"), glGetUniformLocation(ui, "u_tex")};
  return true;
}

}  // namespace velmora
