#pragma once
// Internal to the render library: the GL ES 3 programs (lit geometry, sky, UI) and their
// uniform locations.
#include <GLES3/gl3.h>

#include <string>

namespace velmora {

class GlPrograms {
 public:
  GlPrograms() = default;
  ~GlPrograms();
  GlPrograms(const GlPrograms&) = delete;
  GlPrograms& operator=(const GlPrograms&) = delete;

  /// Compiles and links the sky, UI and plain lit programs; false with the driver's message in
  /// error. The other lit builds link at their first use (about a millisecond each): each holds
  /// 0.4 MB of driver memory, 1.2 MB with the light loop, and a city by day needs few of them.
  bool Create(std::string& error);

  // The lit program comes in one build per feature set a draw may need.
  // A draw of one copy takes its model matrix and tint as uniforms: llvmpipe fetches
  // instance attributes for every vertex, five vec4s a vertex the static city never needs.
  // Unlit and fog are uniforms of every build (u_unlit, u_fogRange): a key never holds them.
  enum LitFeature {
    kTextured = 1,
    kUnlit = 2,
    kLights = 8,
    kInstanced = 16,
    kWindows = 32,  // painted windows (Material::windows)
    kLitVariants = 64
  };
  struct LitUniforms {
    GLint viewProj, color, emissive, tex, sunDir, sunColor, ambSky, ambGround, fogColor,
        fogRange, camPos, lightCount, lightPos, lightColor, lightDir, model, tint,
        windowGlass, windowLit, windowGlow, unlit;
  };
  struct LitVariant {
    GLuint program = 0;
    LitUniforms u{};
  };
  /// Slots of the light loop: kPointSlots point lights, then spots up to the array's end.
  static constexpr int kPointSlots = 4, kLightSlots = 8;
  static int LitKey(bool textured, bool unlit, bool lights, bool instanced, bool windows);
  /// The program a key stands for once equivalent features are folded together (unlit draws
  /// ignore local lights and windows).
  static int LitKey(int key) {
    return LitKey(key & kTextured, key & kUnlit, key & kLights, key & kInstanced, key & kWindows);
  }
  /// The lit build for a feature key, linked now if it was not yet; the plain build, logged
  /// once, if it does not link.
  const LitVariant& Lit(int key);
  /// The program linked for a key so far, or 0.
  GLuint Linked(int key) const { return lits_[LitKey(key)].program; }
  /// Links every lit build now (tests: a fault in any feature's source shows at once).
  bool LinkAll(std::string& error);

  /// Call once a frame, after the frame's builds: lets the driver free its compiler's state
  /// (Mesa keeps its built-in function library, about 7 MB, until told so). A later build
  /// brings it back, in about 6 ms.
  void ReleaseCompiler();

  GLuint sky = 0, ui = 0;
  struct {
    GLint invViewProj, top, horizon, ground;
  } skyU{};
  struct {
    GLint screen, tex;
  } uiU{};

 private:
  bool Build(int key, std::string& error);
  bool compilerHeld_ = false;  // a shader was compiled since the compiler was last released
  LitVariant lits_[kLitVariants];
  bool tried_[kLitVariants] = {};
};

}  // namespace velmora
