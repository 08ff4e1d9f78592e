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

  /// Compiles and links every program; false with the driver's message in error.
  bool Create(std::string& error);

  // The lit program comes in one build per feature set a draw may need.
  // A draw of one copy takes its model matrix and tint as uniforms: llvmpipe fetches
  // instance attributes for every vertex, five vec4s a vertex the static city never needs.
  enum LitFeature {
    kTextured = 1,
    kUnlit = 2,
    kFog = 4,
    kLights = 8,
    kInstanced = 16,
    kLitVariants = 32
  };
  struct LitUniforms {
    GLint viewProj, color, emissive, tex, sunDir, sunColor, ambSky, ambGround, fogColor,
        fogRange, camPos, lightCount, lightPos, lightColor, lightDir, model, tint;
  };
  struct LitVariant {
    GLuint program = 0;
    LitUniforms u{};
  };
  /// Slots of the light loop: kPointSlots point lights, then spots up to the array's end.
  static constexpr int kPointSlots = 4, kLightSlots = 8;
  static int LitKey(bool textured, bool unlit, bool fog, bool lights, bool instanced);
  /// The program a key stands for once equivalent features are folded together.
  static int LitKey(int key) {
    return LitKey(key & kTextured, key & kUnlit, key & kFog, key & kLights, key & kInstanced);
  }

  GLuint sky = 0, ui = 0;
  LitVariant lits[kLitVariants];
  struct {
    GLint invViewProj, top, horizon, ground;
  } skyU{};
  struct {
    GLint screen, tex;
  } uiU{};
};

}  // namespace velmora
