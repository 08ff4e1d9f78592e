#pragma once
// The look of a scene: sky gradient, ambient light from sky and ground, fog. One per scene;
// the renderer uses the active scene's.
#include "platform/object/Math.h"
#include "platform/object/Scene.h"

namespace velmora {

struct RenderSettings : SceneExtension {
  explicit RenderSettings(Scene&) {}

  Vec3 skyTop{0.32f, 0.55f, 0.86f};
  Vec3 skyHorizon{0.74f, 0.85f, 0.95f};
  Vec3 ambientSky{0.45f, 0.50f, 0.58f};
  Vec3 ambientGround{0.30f, 0.27f, 0.24f};
  bool fog = true;
  Vec3 fogColor{0.74f, 0.85f, 0.95f};
  float fogStart = 80.f;
  float fogEnd = 400.f;

  /// The active scene's settings (created on first use), or nullptr without a scene.
  static RenderSettings* Active();
};

}  // namespace velmora
