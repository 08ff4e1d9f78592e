// Rich-text parsing and text layout (wrapping, alignment, best fit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/Sprites.h"
#include "platform/ui/Text.h"

namespace velmora::test {
namespace {

TEST(RichTextTest, ParsesTagsIntoStyledSpans) {
  struct Case {
    const char* input;
    std::vector<std::string> texts;
    std::vector<bool> bold;
  } cases[] = {
      {"plain", {"plain"}, {false}},
      {"<b>Bold</b> rest", {"Bold", " rest"}, {true, false}},
      {"a<b>b<b>c</b>d</b>e", {"a", "bcd", "e"}, {false, true, false}},
      // Not understood or unopened: shown as written.
      {"x <u>y</u>", {"x <u>y</u>"}, {false}},
      {"stray </b> end", {"stray </b> end"}, {false}},
      {"<color=#zz0000>t</color>", {"<color=#zz0000>t</color>"}, {false}},
      {"unclosed <b", {"unclosed <b"}, {false}},
  };
  for (const auto& c : cases) {
    const auto spans = ParseRichText(c.input);
    ASSERT_EQ(spans.size(), c.texts.size()) << c.input;
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].text, c.texts[i]) << c.input;
      EXPECT_EQ(spans[i].bold, c.bold[i]) << c.input;
    }
  }
}

TEST(RichTextTest, ColourAndSizeNestAndRestore) {
  const auto spans = ParseRichText("<color=#FF0000>r<color=#00FF0080>g</color>r</color>n<size=20>s</size>");
  ASSERT_EQ(spans.size(), 5u);
  EXPECT_EQ(spans[0].color, Vec4(1, 0, 0, 1));
  EXPECT_NEAR(spans[1].color->a, 128.f / 255.f, 1e-4f);
  EXPECT_EQ(spans[2].color, Vec4(1, 0, 0, 1));
  EXPECT_FALSE(spans[3].color.has_value());
  EXPECT_EQ(spans[4].size, 20);
}

TEST(RichTextTest, Utf8DecodingReplacesMalformedBytes) {
  EXPECT_EQ(DecodeUtf8("\xE2\x98\x85"), std::u32string(U"\u2605"));
  EXPECT_EQ(DecodeUtf8("a\xFF" "b"), std::u32string(U"a\uFFFDb"));
  EXPECT_EQ(DecodeUtf8("\xE2\x98"), std::u32string(U"\uFFFD\uFFFD"));  // cut short
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"));  // overlong
  EXPECT_EQ(LastCodepointBytes("a\xE2\x98\x85"), 3u);
}

class TextLayoutTest : public UiFixture {};

TEST_F(TextLayoutTest, WrapsAlignsAndBestFits) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Text* t = ui::CreateText(canvas->sceneObject(), "T", {Vec2(0.5f), Vec2(0.f), Vec2(300.f, 400.f)},
                           "one two three four five six", 40, Text::Anchor::UpperLeft);
  canvas->Layout();
  EXPECT_GT(t->lineCount(), 1);
  for (const auto& g : t->glyphs()) {
    EXPECT_GE(g.min.x, t->rectTransform()->rect().min.x - 4.f);
    EXPECT_LE(g.max.x, t->rectTransform()->rect().max().x + 1.f);
  }
  t->wrap = false;
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_GT(t->preferredWidth(), 300.f);

  // Right alignment: the last glyph ends at the rect's right edge.
  t->text = "right";
  t->alignment = Text::Anchor::UpperRight;
  ASSERT_FALSE(t->glyphs().empty());
  EXPECT_NEAR(t->glyphs().back().max.x, t->rectTransform()->rect().max().x, 4.f);

  // Best fit: a long text shrinks below the max size, and still fits.
  t->wrap = true;
  t->alignment = Text::Anchor::MiddleCenter;
  t->text = "a rather long sentence that cannot fit in the box at the biggest size";
  t->bestFit = true;
  t->bestFitMinSize = 8;
  t->bestFitMaxSize = 200;
  const int size = t->appliedFontSize();
  EXPECT_LT(size, 200);
  EXPECT_GE(size, 8);
  EXPECT_LE(t->preferredHeight(), 400.5f);
}

// The glyphs' box in the rect's space.
UiRect GlyphBounds(Text& t) {
  Vec2 mn(1e9f), mx(-1e9f);
  for (const auto& g : t.glyphs()) mn = glm::min(mn, g.min), mx = glm::max(mx, g.max);
  return UiRect{mn, mx - mn};
}

TEST_F(TextLayoutTest, LabelsThatOutgrowTheirRectShrinkToFitIt) {
  struct Case {
    const char* text;
    Vec2 rect;
    bool wrap;
    bool shrinks;
  };
  const Case cases[] = {
      {"42 km/h", {320.f, 90.f}, true, false},          // fits: drawn at its size
      {"110 km/h", {320.f, 90.f}, true, true},          // would wrap onto a second line
      {"110 km/h", {320.f, 90.f}, false, true},         // would run past the right edge
      {"Unbelievable", {340.f, 200.f}, true, true},  // one word wider than the box
      {"one two three four five six seven", {300.f, 140.f}, true, true},  // a line too many
      {"one two three", {300.f, 400.f}, true, false},   // wraps and fits: wrapping is enough
  };
  Canvas* canvas = ui::CreateCanvas("Canvas");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text* t = ui::CreateText(canvas->sceneObject(), c.text, {Vec2(0.5f), Vec2(0.f), c.rect}, c.text, 72);
    t->wrap = c.wrap;
    canvas->Layout();
    EXPECT_EQ(t->appliedFontSize() < 72, c.shrinks) << t->appliedFontSize();
    const UiRect box = GlyphBounds(*t);
    const UiRect& rect = t->rectTransform()->rect();
    EXPECT_GE(box.min.x, rect.min.x - 2.f);
    EXPECT_LE(box.max().x, rect.max().x + 2.f);
    EXPECT_GE(box.min.y, rect.min.y - 2.f);
    EXPECT_LE(box.max().y, rect.max().y + 2.f);
    if (c.shrinks && std::string(c.text).find(' ') == std::string::npos) {
      EXPECT_EQ(t->lineCount(), 1);
    }
  }
  // "110 km/h" stays on one line rather than breaking between number and unit.
  Text* speed = ui::CreateText(canvas->sceneObject(), "Speed", {Vec2(0.5f), Vec2(0.f), Vec2(320.f, 90.f)}, "110 km/h", 72);
  canvas->Layout();
  EXPECT_EQ(speed->lineCount(), 1);
  // What it needs at its own size stays known, for sizing a panel to it.
  speed->wrap = false;
  EXPECT_GT(speed->preferredWidth(), 320.f);
  // Text that is meant to run on (a typed field) keeps its size; a floor stops the shrinking.
  speed->shrinkToFit = false;
  EXPECT_EQ(speed->appliedFontSize(), 72);
  speed->shrinkToFit = true;
  const int fitted = speed->appliedFontSize();
  speed->shrinkMinFraction = float(fitted + 2) / 72.f;
  EXPECT_EQ(speed->appliedFontSize(), fitted + 2);
}

TEST_F(TextLayoutTest, RichColourReachesTheGlyphs) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Text* t = ui::CreateText(canvas->sceneObject(), "T", {Vec2(0.5f), Vec2(0.f), Vec2(800.f, 100.f)},
                           "a<color=#FF0000>b</color>", 40);
  canvas->Layout();
  ASSERT_EQ(t->glyphs().size(), 2u);
  EXPECT_FALSE(t->glyphs()[0].ownColor);
  EXPECT_TRUE(t->glyphs()[1].ownColor);
  EXPECT_EQ(t->glyphs()[1].color, Vec4(1, 0, 0, 1));
  t->supportRichText = false;
  EXPECT_GT(t->glyphs().size(), 2u) << "without rich text the tags are text";
}

// The texel a UV points at (its top-left corner's texel), as 0xRRGGBBAA.
uint32_t TexelAt(const TextureRef& tex, Vec2 uv) {
  const int x = std::clamp(int(uv.x * float(tex->width())), 0, tex->width() - 1);
  const int y = std::clamp(int(uv.y * float(tex->height())), 0, tex->height() - 1);
  return tex->TexelAt(x, y);
}
uint32_t AtlasTexel(Vec2 uv) { return TexelAt(UiAtlas::Get().texture(), uv); }

TEST_F(TextLayoutTest, TheAtlasGrowsForLargeTextAndEverythingStillPointsAtItsPixels) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  const UiAtlas& atlas = UiAtlas::Get();
  // The coloured sprites sit in their own texture, which the atlas growing leaves alone.
  const std::vector<std::string> sprites = {"Coin", "Knob", "Star", "Panel", "Lock"};
  std::vector<uint32_t> before;
  auto centre = [](const SpriteRef& s) { return Vec2((s->uv.x + s->uv.z) * 0.5f, (s->uv.y + s->uv.w) * 0.5f); };
  auto texel = [&](const std::string& name) {
    const SpriteRef s = Sprites::Get(name);
    return TexelAt(s->texture, centre(s));
  };
  for (const std::string& name : sprites) before.push_back(texel(name));
  EXPECT_GT(before[0] >> 24, (before[0] >> 8) & 0xFFu) << "the coin keeps its gold: more red than blue";
  const uint32_t white = AtlasTexel(atlas.whiteUv());
  EXPECT_EQ(atlas.height(), UiAtlas::kStartHeight) << "a small UI needs no more";

  // Headings at many sizes need far more glyph room than the first height holds.
  std::vector<Text*> texts;
  for (int size = 48; size <= 120; size += 12)
    texts.push_back(ui::CreateText(canvas->sceneObject(), "T", {Vec2(0.5f), Vec2(0.f), Vec2(1800.f, 1000.f)},
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789", size));
  canvas->Layout();
  for (Text* t : texts) t->glyphs();
  EXPECT_GT(atlas.height(), UiAtlas::kStartHeight);
  EXPECT_LE(atlas.height(), UiAtlas::kMaxHeight);
  // One byte a texel: the atlas is alpha only.
  EXPECT_EQ(atlas.texture()->pixels().size(), size_t(UiAtlas::kWidth) * size_t(atlas.height()));

  for (size_t i = 0; i < sprites.size(); ++i) EXPECT_EQ(texel(sprites[i]), before[i]) << sprites[i];
  EXPECT_EQ(AtlasTexel(atlas.whiteUv()), white);
  EXPECT_EQ(white, 0xFFFFFFFFu);
  // Every glyph of every label, laid out again after the growth, covers inked texels.
  for (Text* t : texts) {
    int inked = 0, total = 0;
    for (const Text::Glyph& g : t->glyphs()) {
      if (g.uv1 == g.uv0) continue;  // spaces
      ++total;
      bool any = false;
      for (float fy = 0.2f; fy < 0.9f && !any; fy += 0.1f)
        for (float fx = 0.2f; fx < 0.9f && !any; fx += 0.1f)
          any = (AtlasTexel(g.uv0 + (g.uv1 - g.uv0) * Vec2(fx, fy)) & 0xFF) > 0;
      inked += any;
    }
    EXPECT_GT(total, 50);
    EXPECT_GE(inked, total - 2) << t->fontSize;
  }
}

// Glyphs of many sizes, as screens ask for them: each gets room of its own inside the atlas,
// touching no sprite and no other glyph, and rows are shared so they take little height.
TEST_F(TextLayoutTest, GlyphsOfManySizesPackDenselyWithoutOverlapping) {
  UiAtlas& atlas = UiAtlas::Get();
  atlas.ResetGlyphArea();
  const int height = atlas.height();
  struct Box {
    int x, y, w, h;
  };
  std::vector<Box> taken;
  for (const auto& [name, size] : std::vector<std::pair<const char*, int>>{
           {"Panel", 64}, {"PanelSmall", 32}, {"Circle", 128}, {"Star", 128}, {"Lock", 128}}) {
    const SpriteRef s = Sprites::Get(name);
    ASSERT_EQ(s->texture, atlas.texture()) << name;
    taken.push_back({int(std::lround(s->uv.x * UiAtlas::kWidth)), int(std::lround(s->uv.y * float(atlas.height()))), size, size});
  }
  const size_t sprites = taken.size();
  // Sizes cycling as a heading, body text and small print would: 2 to 90 pixels high.
  long area = 0;
  for (int i = 0; i < 200; ++i) {
    const int h = 2 + (i * 37) % 89, w = 1 + (i * 53) % 61;
    Box b{0, 0, w, h};
    ASSERT_TRUE(atlas.AllocateGlyph(w, h, b.x, b.y)) << i;
    area += long(w + 2) * long(h + 2);
    taken.push_back(b);
  }
  ASSERT_EQ(atlas.height(), height) << "fits without growing";
  int bottom = 0;
  for (size_t i = sprites; i < taken.size(); ++i) {
    const Box& a = taken[i];
    ASSERT_TRUE(a.x >= 1 && a.y >= 1 && a.x + a.w < UiAtlas::kWidth && a.y + a.h < atlas.height()) << i;
    bottom = std::max(bottom, a.y + a.h + 1);
    for (size_t j = 0; j < i; ++j) {
      const Box& b = taken[j];
      // A one-pixel gutter around each: no texel of one is sampled beside the other.
      const bool apart = a.x + a.w + 1 <= b.x || b.x + b.w + 1 <= a.x || a.y + a.h + 1 <= b.y || b.y + b.h + 1 <= a.y;
      ASSERT_TRUE(apart) << "glyph " << i << " meets " << (j < sprites ? "sprite " : "glyph ") << j;
    }
  }
  EXPECT_LT(bottom, 132 + int(area / UiAtlas::kWidth) * 3 / 2) << "below the sprites, at most half as much again as the glyphs' area";
  atlas.ResetGlyphArea();
}

}  // namespace
}  // namespace velmora::test
