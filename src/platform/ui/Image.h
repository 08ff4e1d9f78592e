#pragma once
// Image: a sprite (or a solid colour) drawn simple, 9-sliced or filled (horizontal, vertical
// or radial by fillAmount). RawImage: any texture with a uv rectangle.
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprites.h"

namespace velmora {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
  /// 2 top, 3 left.
  enum Origin { Left = 0, Right = 1, Bottom = 0, Top = 1, RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3 };

  SpriteRef sprite;  // nullptr: a solid rectangle of color
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  /// Clamped to 0..1.
  void SetFillAmount(float amount);
  /// Sizes the rectangle to the sprite's pixels (one canvas unit per sprite pixel).
  void SetNativeSize();

  void Populate(UiMesh& mesh) override;

 private:
  void Quad(UiMesh& mesh, Vec2 mn, Vec2 mx, Vec2 uv0, Vec2 uv1, uint32_t rgba);
  void Sliced(UiMesh& mesh, const UiRect& r, uint32_t rgba);
  void Filled(UiMesh& mesh, const UiRect& r, uint32_t rgba);
  float fillAmount_ = 1.f;
};

class RawImage : public Graphic {
 public:
  TextureRef texture;       // nullptr: white
  Vec4 uvRect{0, 0, 1, 1};  // x, y, w, h in uv (v down)
  void SetNativeSize();
  void Populate(UiMesh& mesh) override;
};

}  // namespace velmora
