// Rich-text parsing and text layout (wrapping, alignment, best fit).
#include <gtest/gtest.h>

#include "UiFixture.h"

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

}  // namespace
}  // namespace velmora::test
