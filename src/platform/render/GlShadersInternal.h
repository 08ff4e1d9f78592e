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

  GLuint lit = 0, sky = 0, ui = 0;
  struct {
    GLint viewProj, color, emissive, tex, unlit, fogOn, sunDir, sunColor, ambSky, ambGround,
        fogColor, fogRange, camPos, lightCount, lightPos, lightColor, lightDir, textured;
  } litU{};
  struct {
    GLint invViewProj, top, horizon, ground;
  } skyU{};
  struct {
    GLint screen, tex;
  } uiU{};
};

}  // namespace velmora
