/*
 * Draws the built-in UI shapes from signed distance functions and packs them, together with
 * glyphs, into textures. The first sprite lookup or glyph request builds the table: white shapes
 * go into the shared alpha atlas, coloured ones into a separate RGBA texture. Sprites have to be
 * placed before glyphs, because the skyline saved after them marks where the glyph area starts.
 * When that area is full the atlas grows, or at its maximum height is cleared; both discard the
 * glyphs and raise generation_.
 */
#include "platform/ui/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/object/Log.h"

namespace velmora {

std::shared_ptr<const Sprite> Sprite::FromTexture(TextureRef texture, std::string name) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  // Must come before the move below, which empties texture. A null texture leaves the default
  // size.
  if (texture) s->size = Vec2(float(texture->width()), float(texture->height()));
  s->texture = std::move(texture);
  return s;
}

namespace {

// Signed distance helpers (pixels; negative inside).
float SdRoundBox(Vec2 p, Vec2 half, float r) {
  // q is measured from the centre of the corner's arc. With half = 31 and r = 20, the point (31,
  // 0) gives q = (20, -11), so 20 + 0 - 20 = 0: on the edge.
  const Vec2 q = glm::abs(p) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0.f))) + std::min(std::max(q.x, q.y), 0.f) - r;
}
float SdCircle(Vec2 p, float r) { return glm::length(p) - r; }
float SdSegment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  // Clamping h to the segment's ends gives the stroke round caps. a and b must differ, or this
  // divides by zero.
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}
float SdStar(Vec2 p, float r, float inner) {
  // Five points, one straight up (y down in texture space).
  float best = 1e9f;
  Vec2 pts[10];
  for (int i = 0; i < 10; ++i) {
    // Starts at -90 degrees, which is up with y down, and steps 36 degrees between outer and inner
    // points.
    const float a = -math::kPi / 2.f + float(i) * math::kPi / 5.f;
    const float rad = i % 2 == 0 ? r : r * inner;
    pts[i] = Vec2(std::cos(a), std::sin(a)) * rad;
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    const Vec2 a = pts[i], b = pts[j];
    // Even-odd test: each edge crossed by a ray towards +x flips inside. The first condition also
    // ensures b.y and a.y differ before the division.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    best = std::min(best, SdSegment(p, a, b, 0.f));
  }
  return inside ? -best : best;
}
float SdTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  const Vec2 pts[3] = {a, b, c};
  float best = 1e9f;
  bool inside = false;
  for (int i = 0, j = 2; i < 3; j = i++) {
    const Vec2 u = pts[i], v = pts[j];
    // Same crossing test as in SdStar, so the corners may be given in either winding.
    if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) inside = !inside;
    best = std::min(best, SdSegment(p, u, v, 0.f));
  }
  return inside ? -best : best;
}

// A ramp one pixel wide centred on the edge: d = -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
float Coverage(float d) { return std::clamp(0.5f - d, 0.f, 1.f); }
// Alpha sits in the low byte, the one Draw keeps for an alpha texture. 0.5 becomes 127.5 + 0.5 =
// 128, so 0xFFFFFF80.
uint32_t White(float a) { return 0xFFFFFF00u | uint32_t(std::clamp(a, 0.f, 1.f) * 255.f + 0.5f); }

struct Shape {
  const char* name;
  int w, h;
  Vec4 border;
  std::function<uint32_t(Vec2 p, Vec2 half)> fn;  // p relative to the centre
  // Colours of its own (not white): drawn into the small RGBA texture beside the atlas.
  bool coloured = false;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"Panel", 64, 64, Vec4(24.f), [](Vec2 p, Vec2 h) { return White(Coverage(SdRoundBox(p, h - Vec2(1.f), 20.f))); }},
      {"PanelSmall", 32, 32, Vec4(12.f), [](Vec2 p, Vec2 h) { return White(Coverage(SdRoundBox(p, h - Vec2(1.f), 8.f))); }},
      {"Circle", 128, 128, Vec4(0.f), [](Vec2 p, Vec2 h) { return White(Coverage(SdCircle(p, h.x - 1.f))); }},
      {"Ring", 128, 128, Vec4(0.f), [](Vec2 p, Vec2 h) { return White(Coverage(std::fabs(SdCircle(p, h.x - 9.f)) - 8.f)); }},
      {"Knob", 64, 64, Vec4(0.f), [](Vec2 p, Vec2 h) {
         const float d = SdCircle(p, h.x - 1.f);
         // With h.x = 32 the knob is white up to 23 pixels from the centre, then drops to about
         // 0.775 and brightens to 0.975 at its edge, 31 pixels out.
         const float shade = 1.f - 0.25f * std::clamp(-SdCircle(p, h.x - 10.f) / 10.f + 1.f, 0.f, 1.f) * (d < -8.f ? 0.f : 1.f);
         const uint32_t v = uint32_t(std::clamp(shade, 0.f, 1.f) * 255.f);
         return v << 24 | v << 16 | v << 8 | uint32_t(Coverage(d) * 255.f);
       }, true},
      {"Star", 128, 128, Vec4(0.f), [](Vec2 p, Vec2 h) { return White(Coverage(SdStar(p, h.x - 2.f, 0.45f))); }},
      {"Coin", 128, 128, Vec4(0.f), [](Vec2 p, Vec2 h) {
         const float d = SdCircle(p, h.x - 1.f);
         const float rim = std::fabs(SdCircle(p, h.x - 14.f)) - 3.f;
         const float star = SdStar(p, h.x * 0.5f, 0.45f);
         // Gold disc, darker rim line and star.
         float r = 1.f, g = 0.78f, b = 0.16f;
         const float dark = std::max(Coverage(rim), Coverage(star));
         // Blue is cut most and red least, so the dark parts stay gold: (1, 0.78, 0.16) becomes
         // (0.75, 0.546, 0.08).
         r = r * (1.f - dark * 0.25f), g = g * (1.f - dark * 0.3f), b = b * (1.f - dark * 0.5f);
         return uint32_t(r * 255.f) << 24 | uint32_t(g * 255.f) << 16 | uint32_t(b * 255.f) << 8 | uint32_t(Coverage(d) * 255.f);
       }, true},
      {"Arrow", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         const float head = SdTriangle(p, Vec2(60.f, 0.f), Vec2(0.f, -50.f), Vec2(0.f, 50.f));
         // The shaft spans x from -62 to 2 and the head starts at 0; the overlap avoids a seam.
         // min of two distances is their union.
         const float shaft = SdRoundBox(p - Vec2(-30.f, 0.f), Vec2(32.f, 18.f), 4.f);
         return White(Coverage(std::min(head, shaft)));
       }},
      {"Play", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) { return White(Coverage(SdTriangle(p, Vec2(50.f, 0.f), Vec2(-40.f, -52.f), Vec2(-40.f, 52.f)))); }},
      {"Pause", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         return White(Coverage(std::min(SdRoundBox(p - Vec2(-25.f, 0.f), Vec2(14.f, 50.f), 4.f),
                                        SdRoundBox(p - Vec2(25.f, 0.f), Vec2(14.f, 50.f), 4.f))));
       }},
      {"Close", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         return White(Coverage(std::min(SdSegment(p, Vec2(-44.f), Vec2(44.f), 11.f), SdSegment(p, Vec2(-44.f, 44.f), Vec2(44.f, -44.f), 11.f))));
       }},
      {"Check", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         // Both strokes end at (-14, 36), where their round caps form the joint.
         return White(Coverage(std::min(SdSegment(p, Vec2(-46.f, 2.f), Vec2(-14.f, 36.f), 11.f), SdSegment(p, Vec2(-14.f, 36.f), Vec2(48.f, -34.f), 11.f))));
       }},
      {"Gear", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         const float a = std::atan2(p.y, p.x);
         // cos(8a) peaks eight times a turn, giving eight teeth of radius 60 on a body of radius
         // 46.
         const float teeth = std::cos(a * 8.f) > 0.2f ? 60.f : 46.f;
         const float body = glm::length(p) - teeth;
         // max with a negated distance subtracts: it cuts the hole of radius 20.
         return White(Coverage(std::max(body, -SdCircle(p, 20.f))));
       }},
      {"Heart", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         const float l = SdCircle(p - Vec2(-24.f, -16.f), 30.f), r = SdCircle(p - Vec2(24.f, -16.f), 30.f);
         // The triangle points down to (0, 56) and fills the space beneath the two circles.
         const float tip = SdTriangle(p, Vec2(-52.f, -2.f), Vec2(52.f, -2.f), Vec2(0.f, 56.f));
         return White(Coverage(std::min({l, r, tip})));
       }},
      {"Lock", 128, 128, Vec4(0.f), [](Vec2 p, Vec2) {
         const float body = SdRoundBox(p - Vec2(0.f, 22.f), Vec2(44.f, 34.f), 8.f);
         // max with p.y keeps the part of the ring above y = 0. The body's top is at -12, so the
         // two overlap.
         const float shackle = std::max(std::fabs(SdCircle(p - Vec2(0.f, -16.f), 28.f)) - 8.f, p.y - 0.f);
         // The ring curves inwards below its centre at y = -16; these bars carry its sides
         // straight down into the body.
         const float legs = std::min(SdRoundBox(p - Vec2(-28.f, -8.f), Vec2(8.f, 10.f), 0.f), SdRoundBox(p - Vec2(28.f, -8.f), Vec2(8.f, 10.f), 0.f));
         return White(Coverage(std::min({body, shackle, legs})));
       }},
  };
  return shapes;
}

// std::less<> lets Get search with a string_view without building a std::string.
struct SpriteTable {
  // Mutable here so their UVs can follow the atlas when it grows.
  std::map<std::string, std::shared_ptr<Sprite>, std::less<>> byName;
  // The coloured sprites, side by side with a transparent gutter.
  TextureRef colours;
};

std::shared_ptr<Sprite> MakeSprite(const Shape& s, const TextureRef& texture, int x, int y) {
  auto sp = std::make_shared<Sprite>();
  sp->name = s.name;
  sp->texture = texture;
  const float ku = 1.f / float(texture->width()), kv = 1.f / float(texture->height());
  // Uses the texture's size at this moment; Grow rescales the v values when the atlas height
  // changes later.
  sp->uv = Vec4(float(x) * ku, float(y) * kv, float(x + s.w) * ku, float(y + s.h) * kv);
  sp->size = Vec2(float(s.w), float(s.h));
  sp->border = s.border;
  return sp;
}

// Draws s with its top-left texel at x, y: the alpha alone into an Alpha8 texture.
void Draw(const Shape& s, Texture& texture, int x, int y) {
  auto& px = texture.mutablePixels();
  const int bpp = texture.bytesPerTexel();
  const Vec2 half(float(s.w) * 0.5f, float(s.h) * 0.5f);
  for (int j = 0; j < s.h; ++j)
    for (int i = 0; i < s.w; ++i) {
      // Samples at texel centres: for a width of 64, p.x runs from -31.5 to 31.5, symmetric about
      // the middle.
      const uint32_t c = s.fn(Vec2(float(i) + 0.5f, float(j) + 0.5f) - half, half);
      // There is no bounds check, so the caller must have reserved the area. Marking the texture
      // dirty is also left to the caller.
      uint8_t* t = &px[(size_t(y + j) * size_t(texture.width()) + size_t(x + i)) * size_t(bpp)];
      if (bpp == 1) {
        t[0] = uint8_t(c);
      } else {
        t[0] = uint8_t(c >> 24), t[1] = uint8_t(c >> 16), t[2] = uint8_t(c >> 8), t[3] = uint8_t(c);
      }
    }
}

SpriteTable& Table() {
  // Built once, on first use. The builder calls Allocate rather than AllocateGlyph, which calls
  // Table() and would re-enter this initialisation.
  static SpriteTable t = [] {
    SpriteTable table;
    int colourW = 0, colourH = 0;
    // Adds one transparent texel on either side: widths 64 and 128 give 66 + 130 = 196, and the
    // height is 130.
    for (const Shape& s : Shapes())
      if (s.coloured) colourW += s.w + 2, colourH = std::max(colourH, s.h + 2);
    table.colours = std::make_shared<Texture>(std::max(colourW, 1), std::max(colourH, 1), TexelFormat::Rgba8, "UiColourSprites");
    table.colours->linearFilter = true;
    UiAtlas& atlas = UiAtlas::Get();
    // Starts inside the left gutter: the first sprite sits at x = 1, the next at 1 + 66 = 67,
    // ending one texel before the right edge.
    int colourX = 1;
    for (const Shape& s : Shapes()) {
      int x = 0, y = 0;
      if (s.coloured) {
        x = colourX, y = 1;
        colourX += s.w + 2;
        Draw(s, *table.colours, x, y);
        table.byName[s.name] = MakeSprite(s, table.colours, x, y);
        continue;
      }
      if (!atlas.Allocate(s.w, s.h, x, y)) {
        Log::Error("UI atlas: no room for sprite ", s.name);
        // The name stays out of the table, so Sprites::Get later returns nullptr for it.
        continue;
      }
      Draw(s, *atlas.texture(), x, y);
      table.byName[s.name] = MakeSprite(s, atlas.texture(), x, y);
    }
    atlas.texture()->MarkDirty();
    table.colours->MarkDirty();
    return table;
  }();
  return t;
}

}  // namespace

UiAtlas& UiAtlas::Get() {
  static UiAtlas atlas;
  return atlas;
}

UiAtlas::UiAtlas() {
  texture_ = std::make_shared<Texture>(kWidth, kStartHeight, TexelFormat::Alpha8, "UiAtlas");
  // A 4 by 4 white block for solid colours. Its centre is two texels from the block's edges, so
  // linear filtering there blends white with white.
  for (int y = 0; y < 4; ++y) std::fill_n(&texture_->mutablePixels()[size_t(y) * kWidth], 4, uint8_t(255));
  texture_->linearFilter = true;
  // The centre of the white block: the same texel at any atlas height.
  whiteUv_ = Vec2(2.f / float(kWidth), 2.f / float(kStartHeight));
  // A segment is x, first free row, width; together they cover the full width from left to right
  // without gaps. The first one reserves the white block and its gutter.
  skyline_ = {{0, 6, 6}, {6, 0, kWidth - 6}};
}

// Reserves space without touching pixels. On failure the skyline, x and y stay as they were.
bool UiAtlas::Allocate(int w, int h, int& x, int& y) {
  const int W = w + 2, H = h + 2;  // with the gutter
  if (w <= 0 || h <= 0 || W > kWidth) return false;
  // Bottom-left: the lowest place the rectangle fits on the skyline, leftmost among equals.
  size_t best = skyline_.size();
  int bestTop = height();
  for (size_t i = 0; i < skyline_.size() && skyline_[i].x + W <= kWidth; ++i) {
    int top = 0;
    // The rectangle must start below the deepest segment it spans. At first, with room, a 64 by 64
    // sprite finds row 6 at x = 0 but row 0 at x = 6, so it goes to x = 6.
    for (size_t j = i; j < skyline_.size() && skyline_[j].x < skyline_[i].x + W; ++j) top = std::max(top, skyline_[j].y);
    if (top + H <= height() && top < bestTop) best = i, bestTop = top;
  }
  if (best == skyline_.size()) return false;
  const int x0 = skyline_[best].x, x1 = x0 + W;
  // The new segment replaces what it covers; a segment it covers in part keeps its rest.
  const Segment added{x0, bestTop + H, W};
  std::vector<Segment> next;
  next.reserve(skyline_.size() + 2);
  bool placed = false;
  // Continuing that example, the white block's segment stays, and the other becomes {6, 66, 66}
  // and {72, 0, kWidth - 72}.
  for (const Segment& s : skyline_) {
    const int end = s.x + s.w;
    if (end <= x0) {
      next.push_back(s);
      continue;
    }
    if (s.x < x0) next.push_back({s.x, s.y, x0 - s.x});
    if (!placed) next.push_back(added), placed = true;
    if (end > x1) next.push_back({std::max(s.x, x1), s.y, end - std::max(s.x, x1)});
  }
  // Neighbours at one height are one segment.
  skyline_.clear();
  for (const Segment& s : next) {
    if (!skyline_.empty() && skyline_.back().y == s.y) skyline_.back().w += s.w;
    else skyline_.push_back(s);
  }
  // Skips the gutter, so that filtering at the edge reads empty texels instead of a neighbour's.
  x = x0 + 1;
  y = bestTop + 1;
  return true;
}

// Any call may discard the glyphs placed before it; generation_ changes when that happens, and
// their positions no longer hold. Pass positive sizes: Allocate refuses others, and a refusal here
// leads to growing or clearing.
bool UiAtlas::AllocateGlyph(int w, int h, int& x, int& y) {
  if (!spritesPlaced_) {
    Table();
    // Taken after the sprites and before the first glyph, as this is the state ResetGlyphArea
    // returns to.
    spriteSkyline_ = skyline_;
    spritesPlaced_ = true;
  }
  if (Allocate(w, h, x, y)) return true;
  if (Grow()) {
    // The glyphs placed so far are drawn again into the larger area, from the top of it.
    ResetGlyphArea();
    // If one doubling is not enough, the recursion grows again. It ends because Grow returns false
    // at kMaxHeight.
    return Allocate(w, h, x, y) || AllocateGlyph(w, h, x, y);
  }
  Log::Warning("UI atlas: glyph area full; cleared");
  ResetGlyphArea();
  // False here means the glyph does not fit even in an empty glyph area.
  return Allocate(w, h, x, y);
}

bool UiAtlas::Grow() {
  const int old = height();
  if (old >= kMaxHeight) return false;
  texture_->ResizeHeight(std::min(old * 2, kMaxHeight));
  // Texel rows stay put while v is a fraction of the height: row 64 is 0.125 of 512 but 0.0625 of
  // 1024, so k = 0.5.
  const float k = float(old) / float(height());
  // Changes the shared Sprite objects in place, so existing SpriteRefs see the new uv. Coloured
  // sprites have their own texture and are left alone.
  for (auto& [name, sprite] : Table().byName)
    if (sprite->texture == texture_) sprite->uv.y *= k, sprite->uv.w *= k;
  whiteUv_.y *= k;
  return true;
}

void UiAtlas::ResetGlyphArea() {
  // Sprites are placed first; everything under the skyline they left is glyphs.
  if (!spritesPlaced_) return;
  auto& px = texture_->mutablePixels();
  int top = height();
  for (const Segment& s : spriteSkyline_) {
    // Clears from the sprites' lower outline to the bottom, so old glyph texels cannot show in the
    // gutters of new ones.
    for (int row = s.y; row < height(); ++row) std::fill_n(&px[size_t(row) * kWidth + size_t(s.x)], s.w, uint8_t(0));
    top = std::min(top, s.y);
  }
  skyline_ = spriteSkyline_;
  ++generation_;
  // Starts at the highest cleared row, so the region takes in the cleared texels of all segments.
  texture_->MarkDirty({0, top, kWidth, height() - top});
}

namespace Sprites {
// The first call builds the table. Callers must expect nullptr for an unknown name; an Image given
// one draws a solid rectangle.
SpriteRef Get(std::string_view name) {
  auto& t = Table().byName;
  auto it = t.find(name);
  if (it == t.end()) {
    Log::Error("UI: no sprite named \"", std::string(name), "\"");
    return nullptr;
  }
  return it->second;
}
}  // namespace Sprites

}  // namespace velmora
