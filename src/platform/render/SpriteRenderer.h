#pragma once
// A coloured (optionally textured) quad in its object's local XY plane, facing -Z, centred on
// the object; local scale stretches it (a health bar's fill scales x). Drawn with blending,
// both sides.
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/render/Texture.h"

namespace velmora {

class SpriteRenderer : public Behaviour {
 public:
  SpriteRenderer();
  Vec4 color{1.f};
  Vec2 size{1.f, 1.f};
  /// 0.5, 0.5 is the centre; 0, 0.5 grows rightwards from the object (fill bars).
  Vec2 pivot{0.5f, 0.5f};
  TextureRef sprite;  // nullptr: solid colour
  bool additive = false;

  static const std::vector<SpriteRenderer*>& All();
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace velmora
