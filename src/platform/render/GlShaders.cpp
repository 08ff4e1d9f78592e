#include "platform/render/GlShadersInternal.h"

#include "platform/object/Log.h"

namespace velmora {
namespace {

// Without local lights the light on a pixel depends on its normal only: for the city's flat
// faces it is the same at every vertex of a face, so it is worked out per vertex, for both
// sides (a double-sided face shows its back lit as its own side).
const char* kLitVs = R"(
#if !defined(UNLIT) && !defined(LIGHTS)
#define VERTEX_LIGHT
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
uniform vec3 u_sunColor;
uniform vec3 u_ambSky;
uniform vec3 u_ambGround;
out vec3 v_world;
out vec4 v_color;
#if defined(TEXTURED) || defined(WINDOWS)
out vec2 v_uv;
#endif
#ifdef VERTEX_LIGHT
out vec3 v_lightFront;
out vec3 v_lightBack;
vec3 SkyAndSun(vec3 n) {
  return mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5) + u_sunColor * max(dot(n, -u_sunDir), 0.0);
}
#else
out vec3 v_normal;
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
  v_world = w.xyz;
#ifdef VERTEX_LIGHT
  vec3 n = normalize(mat3(m) * a_normal);
  v_lightFront = SkyAndSun(n);
  v_lightBack = SkyAndSun(-n);
#else
  v_normal = mat3(m) * a_normal;
#endif
  v_color = a_color.abgr * tint;  // packed 0xRRGGBBAA reads as ABGR bytes
#if defined(TEXTURED) || defined(WINDOWS)
  v_uv = a_uv;
#endif
  gl_Position = u_viewProj * w;
}
)";

// Built once per feature set (see LitVariant): llvmpipe runs both sides of a branch on every
// pixel, so a texture fetch, the light loop or fog that a draw does not need is left out of
// its program rather than skipped by a uniform.
const char* kLitFs = R"(
precision highp float;
#if !defined(UNLIT) && !defined(LIGHTS)
#define VERTEX_LIGHT
in vec3 v_lightFront;
in vec3 v_lightBack;
#elif !defined(UNLIT)
in vec3 v_normal;
#endif
in vec3 v_world;
in vec4 v_color;
#if defined(TEXTURED) || defined(WINDOWS)
in vec2 v_uv;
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
  vec4 base = u_color * v_color;
  vec3 emissive = u_emissive;
#ifdef TEXTURED
  base *= texture(u_tex, v_uv);
#endif
#ifdef WINDOWS
  // Window cells (see Material::windows): one pane per cell, lit at random, whole floors now
  // and then; sheds light fewer.
  float code = floor(v_color.a * 255.0 + 0.5);
  float across = floor(code / 16.0), up = code - across * 16.0;
  vec2 cell = floor(v_uv);
  vec2 inCell = v_uv - cell;
  float share = up > 14.5 ? 0.15 : 0.4;
  bool glass = code < 254.5 && inCell.x * 16.0 < across && inCell.y * 16.0 < up;
  // u runs on from 64 x the wall's number: a row of one wall shares its lit-floor draw.
  bool lit = Hash01(cell, 1.0) < share || Hash01(vec2(floor(cell.x / 64.0), cell.y), 2.0) < share * 0.3;
  vec3 pane = lit ? u_windowLit : u_windowGlass * (0.75 + 0.25 * Hash01(cell, 3.0));
  base.rgb = glass ? pane : base.rgb;
  emissive += glass && lit ? u_windowGlow : vec3(0.0);
#endif
#ifdef UNLIT
  vec3 c = base.rgb + emissive;
#elif defined(VERTEX_LIGHT)
  vec3 c = base.rgb * (gl_FrontFacing ? v_lightFront : v_lightBack) + emissive;
#else
  vec3 n = normalize(v_normal);
  if (!gl_FrontFacing) n = -n;
  vec3 light = mix(u_ambGround, u_ambSky, n.y * 0.5 + 0.5);
  light += u_sunColor * max(dot(n, -u_sunDir), 0.0);
#ifdef LIGHTS
  // Four point-light slots (unused ones black) in a loop the compiler unrolls, then the
  // spots: every pixel pays for both sides of a branch, so points skip the cone.
  for (int i = 0; i < 4; ++i) {
    vec3 d = u_lightPos[i].xyz - v_world;
    float dist = length(d);
    float att = clamp(1.0 - dist / u_lightPos[i].w, 0.0, 1.0);
    light += u_lightColor[i].rgb * (att * att * max(dot(n, d), 0.0) / max(dist, 1e-4));
  }
  for (int i = 4; i < u_lightCount; ++i) {
    vec3 d = u_lightPos[i].xyz - v_world;
    float dist = length(d);
    vec3 l = d / max(dist, 1e-4);
    float att = clamp(1.0 - dist / u_lightPos[i].w, 0.0, 1.0);
    float cosOuter = u_lightDir[i].w;
    att *= att * smoothstep(cosOuter, mix(cosOuter, 1.0, 0.25), dot(-l, u_lightDir[i].xyz));
    light += u_lightColor[i].rgb * att * max(dot(n, l), 0.0);
  }
#endif
  vec3 c = base.rgb * light + emissive;
#endif
#ifdef FOG
  float f = clamp((length(v_world - u_camPos) - u_fogRange.x) / max(u_fogRange.y - u_fogRange.x, 1e-3), 0.0, 1.0);
  c = mix(c, u_fogColor, f);
#endif
  o_color = vec4(c, base.a);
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

int GlPrograms::LitKey(bool textured, bool unlit, bool fog, bool lights, bool instanced,
                       bool windows) {
  return (textured ? kTextured : 0) | (unlit ? kUnlit : 0) | (fog ? kFog : 0) |
         (lights && !unlit ? kLights : 0) | (instanced ? kInstanced : 0) |
         (windows && !unlit && !textured && !instanced ? kWindows : 0);
}

bool GlPrograms::Build(int key, std::string& error) {
  const int k = LitKey(key);  // unlit ignores lights: shares the program without them
  tried_[k] = true;
  compilerHeld_ = true;
  std::string defines = "#version 300 es\n";
  if (k & kTextured) defines += "#define TEXTURED\n";
  if (k & kUnlit) defines += "#define UNLIT\n";
  if (k & kFog) defines += "#define FOG\n";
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
         L("u_tint"),     L("u_windowGlass"), L("u_windowLit"), L("u_windowGlow")};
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
