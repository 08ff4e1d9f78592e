#pragma once
// Everything a canvas draws: images, raw images, texts. A graphic fills triangles in its
// RectTransform's space through UiMesh; the canvas maps them to screen pixels and batches them.
#include <cstdint>

#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"
#include "platform/render/UiDrawList.h"
#include "platform/ui/RectTransform.h"

namespace velmora {

/// 0..1 RGBA to the draw list's 0xRRGGBBAA.
uint32_t PackColor(const Vec4& c);
/// "#RRGGBB" or "#RRGGBBAA" (or a few names: white, black, red, green, blue, yellow, orange,
/// grey); false when it is neither.
bool ParseColor(std::string_view text, Vec4& out);

class UiMesh {
 public:
  UiMesh(UiDrawList& out, float pixelsPerUnit, float screenHeight);
  /// Following geometry is in rt's space.
  void Begin(const RectTransform& rt);
  /// Following geometry is clipped to this screen rectangle (w == 0: not clipped).
  void SetClip(const UiClipRect& clip) { clip_ = clip; }
  /// p and uv in order bottom-left, top-left, top-right, bottom-right.
  void AddQuad(const Vec2 p[4], const Vec2 uv[4], uint32_t rgba, const TextureRef& texture);
  /// An axis-aligned rectangle from min to max, with uvMin and uvMax at those corners.
  void AddRect(Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, uint32_t rgba, const TextureRef& texture);
  /// A convex polygon as a fan from p[0].
  void AddFan(const Vec2* p, const Vec2* uv, int count, uint32_t rgba, const TextureRef& texture);
  size_t drawCalls() const { return out_.commands.size(); }

 private:
  void Use(const TextureRef& texture, uint32_t indexCount);
  Vec2 ToPixels(Vec2 local) const;
  UiDrawList& out_;
  glm::mat3 toCanvas_{1.f};
  UiClipRect clip_{};
  float ppu_, screenH_;
};

class Graphic : public Behaviour {
 public:
  Graphic();
  Vec4 color{1.f};
  /// Takes pointer hits (and so blocks what is under it).
  bool raycastTarget = true;

  RectTransform* rectTransform() const;
  /// Multiplies color (buttons tint their target graphic through this).
  void SetTint(const Vec4& tint) { tint_ = tint; }
  const Vec4& tint() const { return tint_; }
  Vec4 finalColor() const { return color * tint_; }
  void SetAlpha(float a) { color.a = a; }

  virtual void Populate(UiMesh& mesh) = 0;
  /// Whether a point of the rect's space hits this graphic (inside the rect by default).
  virtual bool HitTest(Vec2 local) const;

 protected:
  Vec4 tint_{1.f};
};

}  // namespace velmora
