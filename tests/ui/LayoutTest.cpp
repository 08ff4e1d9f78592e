// Canvas scaling and rect layout at the screen shapes the game runs on.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace velmora::test {
namespace {

class LayoutTest : public UiFixture {};

TEST_F(LayoutTest, AnchoredElementsLandAtTheirScreenPositions) {
  struct Case {
    int w, h;
  } screens[] = {{1920, 1080}, {2340, 1080}, {1024, 768}, {1280, 720}};  // 16:9, 19.5:9, 4:3
  for (const auto& s : screens) {
    // The size is set before the layout, which derives the scale factor from it.
    Screen::SetSize(s.w, s.h);
    Canvas* canvas = ui::CreateCanvas("Canvas");
    SceneObject* c = canvas->sceneObject();
    auto* topRight = ui::CreateRect(c, "TR", {Vec2(1.f, 1.f), Vec2(-60.f, -60.f), Vec2(100.f)});
    auto* bottomLeft = ui::CreateRect(c, "BL", {Vec2(0.f, 0.f), Vec2(0.f), Vec2(200.f, 100.f), Vec2(0.f)});
    auto* stretched = ui::CreateRect(c, "Bar", {});
    stretched->StretchAcross(0.5f, 0.f, 50.f, 10.f, 10.f);
    auto* child = ui::CreateRect(topRight->sceneObject(), "Child", {Vec2(0.f), Vec2(0.f), Vec2(20.f), Vec2(0.f)});
    canvas->Layout();
    // At 1280x720 k is 2/3 and the canvas 1920 units wide; at 1024x768 k is about 0.711 and the
    // width 1440. The height is 1080 units in each case.
    const float k = float(s.h) / 1080.f;  // scaled by height
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), k);
    EXPECT_NEAR(canvas->size().x, float(s.w) / k, 1e-3f);
    const Vec2 tr = topRight->ScreenCenter();
    EXPECT_NEAR(tr.x, float(s.w) - 60.f * k, 0.01f) << s.w;
    // Screen y runs downwards, so 60 units below the top edge is a small y: at 1280x720 the centre
    // is at (1240, 40).
    EXPECT_NEAR(tr.y, 60.f * k, 0.01f) << s.w;
    Vec2 corners[4];
    bottomLeft->GetScreenCorners(corners);
    EXPECT_NEAR(corners[0].x, 0.f, 0.01f);
    EXPECT_NEAR(corners[0].y, float(s.h), 0.01f);   // bottom-left of the screen
    EXPECT_NEAR(corners[2].x, 200.f * k, 0.01f);
    stretched->GetScreenCorners(corners);
    // Margins of 10 units on either side take 20 off the width.
    EXPECT_NEAR(corners[2].x - corners[0].x, float(s.w) - 20.f * k, 0.05f);
    child->GetScreenCorners(corners);  // bottom-left corner of its parent
    // The parent's centre is 60 units in from the corner and its half size is 50, so its
    // bottom-left corner is 110 from the right and top edges.
    EXPECT_NEAR(corners[0].x, float(s.w) - 110.f * k, 0.01f);
    EXPECT_NEAR(corners[0].y, 110.f * k, 0.01f);
    // Switched off so that this canvas does not stay active beside the next screen's.
    canvas->sceneObject()->SetActive(false);
  }
}

TEST_F(LayoutTest, RotationAndScaleTurnAboutThePivot) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  auto* icon = ui::CreateRect(canvas->sceneObject(), "Icon", {Vec2(0.5f), Vec2(0.f), Vec2(200.f, 100.f)});
  icon->rotation = 90.f;
  canvas->Layout();
  Vec2 c[4];
  icon->GetScreenCorners(c);
  // 200 wide, 100 tall turned a quarter: 100 wide, 200 tall, same centre.
  const float w = std::max({c[0].x, c[1].x, c[2].x, c[3].x}) - std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  const float h = std::max({c[0].y, c[1].y, c[2].y, c[3].y}) - std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  EXPECT_NEAR(w, 100.f, 0.01f);
  EXPECT_NEAR(h, 200.f, 0.01f);
  EXPECT_NEAR(icon->ScreenCenter().x, 960.f, 0.01f);
  // The turned icon spans x 910 to 1010 and y 440 to 640. Without the rotation both answers would
  // be reversed, so this shows that hit tests follow it.
  EXPECT_TRUE(icon->ContainsScreenPoint(Vec2(960.f, 540.f + 90.f)));
  EXPECT_FALSE(icon->ContainsScreenPoint(Vec2(960.f + 90.f, 540.f)));
  icon->rotation = 0.f;
  icon->scale = Vec2(0.f);
  canvas->Layout();
  EXPECT_FALSE(icon->ContainsScreenPoint(Vec2(960.f, 540.f))) << "scaled to nothing takes no hits";
}

TEST_F(LayoutTest, DrawListBatchesAtlasGeometryIntoFewCommands) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  for (int i = 0; i < 20; ++i) {
    ui::CreateButton(canvas->sceneObject(), "B" + std::to_string(i), {Vec2(0.5f), Vec2(float(i) * 10.f, 0.f), Vec2(200.f, 80.f)}, "Go");
  }
  UiDrawList list;
  UiPassSources::Build(list, 1920, 1080);
  EXPECT_EQ(list.commands.size(), 1u) << "panels and labels share the atlas";
  // Nine quads of six indices for each of 20 panels make 1080; the labels must add to that.
  EXPECT_GT(list.indices.size(), 20u * 9u * 6u);
  for (const auto& v : list.vertices) {
    EXPECT_GE(v.x, 0.f);
    EXPECT_LE(v.y, 1080.f);
  }
}

}  // namespace
}  // namespace velmora::test
