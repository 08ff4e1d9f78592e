#pragma once
// Sprites: rectangles of a texture with a pixel size and 9-slice borders. The UI atlas holds
// the white procedural sprites (panels, circles, stars, arrows, icons), a white texel for
// solid fills and the glyphs of the text, so most of the UI is drawn from one texture. It is
// an Alpha8 texture (white with an alpha): the two sprites with colours of their own ("Coin",
// "Knob") live in a small RGBA texture beside it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/Math.h"
#include "platform/render/Texture.h"

namespace velmora {

struct Sprite {
  std::string name;
  TextureRef texture;
  Vec4 uv{0.f, 0.f, 1.f, 1.f};  // u0, v0 (top), u1, v1 (bottom)
  Vec2 size{0.f};               // pixels: the native size
  Vec4 border{0.f};             // 9-slice insets in pixels: left, bottom, right, top
  /// A whole texture as a sprite.
  static std::shared_ptr<const Sprite> FromTexture(TextureRef texture, std::string name = {});
};
using SpriteRef = std::shared_ptr<const Sprite>;

class UiAtlas {
 public:
  /// Width in pixels; the height starts at kStartHeight and doubles up to kMaxHeight as glyphs
  /// need room (the sprites take 132 rows, a 720p UI's glyphs about 130 more), so a small UI
  /// does not carry 4 MB of texture on the CPU and again in the driver.
  static constexpr int kWidth = 2048;
  static constexpr int kStartHeight = 384;
  static constexpr int kMaxHeight = 2048;
  static UiAtlas& Get();
  int height() const { return texture_->height(); }
  const TextureRef& texture() const { return texture_; }
  /// UV of an opaque white texel.
  Vec2 whiteUv() const { return whiteUv_; }
  /// Space for w x h pixels (with a 1-pixel gutter), packed bottom-left on a skyline so glyphs
  /// of many sizes share rows; false when full.
  bool Allocate(int w, int h, int& x, int& y);
  /// Space for a glyph. When the glyph area is full the atlas grows (sprite UVs follow, the
  /// glyphs are cleared and drawn again), and at its largest the glyph area is cleared.
  bool AllocateGlyph(int w, int h, int& x, int& y);
  /// Frees the glyph area (the procedural sprites stay) when it is full.
  void ResetGlyphArea();
  /// Changes when the glyph area was cleared (glyph caches drop their entries).
  int generation() const { return generation_; }

 private:
  UiAtlas();
  /// Doubles the height; false at kMaxHeight.
  bool Grow();
  TextureRef texture_;
  Vec2 whiteUv_{0.f};
  // The used area's lower edge, left to right: columns x .. x + w - 1 are free from row y down.
  struct Segment {
    int x, y, w;
  };
  std::vector<Segment> skyline_;
  std::vector<Segment> spriteSkyline_;  // as the sprites left it: what clearing the glyphs returns to
  bool spritesPlaced_ = false;
  int generation_ = 0;
};

namespace Sprites {
/// Names: "Panel" (rounded, sliced), "PanelSmall", "Circle", "Ring", "Star", "Coin", "Arrow"
/// (pointing right), "Play", "Pause", "Close", "Check", "Gear", "Heart", "Lock", "Knob".
/// White shapes (tinted by the image colour) except "Coin" (gold) and "Knob" (grey shading).
SpriteRef Get(std::string_view name);
}  // namespace Sprites

}  // namespace velmora
