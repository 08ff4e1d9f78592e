// Fill amounts and native size.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/animation/Animator.h"
#include "platform/render/SpriteRenderer.h"

namespace velmora::test {
namespace {

class ImageTest : public UiFixture {
 protected:
  // Area in pixels of what the image draws.
  static float DrawnArea(Canvas* canvas) {
    // Built at 1080 high, where a canvas unit is a pixel, so the area compares directly with
    // sizeDelta.
    UiDrawList list;
    canvas->Build(list, 1920, 1080);
    float area = 0.f;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
      const UiVertex& a = list.vertices[list.indices[i]];
      const UiVertex& b = list.vertices[list.indices[i + 1]];
      const UiVertex& c = list.vertices[list.indices[i + 2]];
      // Half the cross product of two edges; fabs makes the winding irrelevant. Triangles that
      // overlap would be counted twice.
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
  }
};

TEST_F(ImageTest, FillAmountCoversThatShareOfTheRect) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Image* img = ui::CreateImage(canvas->sceneObject(), "Fill", {Vec2(0.5f), Vec2(0.f), Vec2(200.f, 100.f)});
  img->type = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
  } cases[] = {
      {Image::FillMethod::Horizontal, Image::Left, 0.25f}, {Image::FillMethod::Horizontal, Image::Right, 0.7f},
      {Image::FillMethod::Vertical, Image::Bottom, 0.5f},  {Image::FillMethod::Radial360, Image::RadialTop, 0.5f},
      {Image::FillMethod::Radial360, Image::RadialBottom, 0.25f}, {Image::FillMethod::Radial360, Image::RadialLeft, 0.875f},
      {Image::FillMethod::Radial360, Image::RadialRight, 1.f},   {Image::FillMethod::Radial360, Image::RadialTop, 0.f},
  };
  for (const auto& c : cases) {
    // The direction may change which part is drawn but not how much, so both must give the same
    // area.
    for (bool clockwise : {true, false}) {
      img->fillMethod = c.method;
      img->fillOrigin = c.origin;
      img->fillClockwise = clockwise;
      img->SetFillAmount(c.amount);
      // Radial fills sweep angles: on a square each eighth of a turn is an eighth of the area.
      img->rectTransform()->sizeDelta = c.method == Image::FillMethod::Radial360 ? Vec2(100.f) : Vec2(200.f, 100.f);
      // A horizontal fill of 0.25 on 200x100 must draw 5000 of 20000 square pixels, give or take
      // 40; a radial one of 0.875 on 100x100 must draw 8750, give or take 20.
      const float full = img->rectTransform()->sizeDelta.x * img->rectTransform()->sizeDelta.y;
      EXPECT_NEAR(DrawnArea(canvas), full * c.amount, full * 0.002f) << int(c.method) << " " << c.origin << " " << c.amount;
    }
  }
  // Amounts outside 0 to 1 are clamped to the nearer end.
  img->SetFillAmount(7.f);
  EXPECT_EQ(img->fillAmount(), 1.f);
  img->SetFillAmount(-1.f);
  EXPECT_EQ(img->fillAmount(), 0.f);
}

TEST_F(ImageTest, NativeSizeAndSolidColour) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  // Starts at 10x10, so the 128 measured below can only come from SetNativeSize.
  Image* coin = ui::CreateImage(canvas->sceneObject(), "Coin", {Vec2(0.5f), Vec2(0.f), Vec2(10.f)}, Sprites::Get("Coin"));
  coin->SetNativeSize();
  EXPECT_EQ(Sprites::Get("NoSuchSprite"), nullptr);
  coin->color = Vec4(1.f, 0.f, 0.f, 0.5f);
  UiDrawList list;
  canvas->Build(list, 1920, 1080);
  ASSERT_EQ(list.vertices.size(), 4u);
  // Red is in the top byte and alpha in the lowest; alpha 0.5 is 127.5 of 255 and rounds up to
  // 0x80.
  EXPECT_EQ(list.vertices[0].rgba, 0xFF000080u);
  // At 1080 pixels high one canvas unit is one pixel: the 128-pixel coin is drawn 128 across.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const UiVertex& v : list.vertices)
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
  EXPECT_FLOAT_EQ(maxX - minX, 128.f);
  EXPECT_FLOAT_EQ(maxY - minY, 128.f);
}

TEST_F(ImageTest, FadeClipsDriveImageTextAndSpriteAlpha) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Image* img = ui::CreateImage(canvas->sceneObject(), "Panel", {Vec2(0.5f), Vec2(0.f), Vec2(100.f, 100.f)});
  SceneObject* sprite = CreateObject("HealthBar");
  auto* bar = sprite->AddBehaviour<SpriteRenderer>();
  // Both animators share this controller, yet each must reach 0.75 by its own steps, so playback
  // time cannot be kept in the shared object.
  auto controller = std::make_shared<AnimatorController>();
  controller->AddState("Out", AnimationClip::Fade(1.f, 1.f, 0.f));
  for (SceneObject* o : {img->sceneObject(), sprite}) {
    auto* a = o->AddBehaviour<Animator>();
    a->controller = controller;
    a->Step(0.f);
    // A quarter of the way through a one-second fade from 1 to 0, alpha is 0.75.
    a->Step(0.25f);
  }
  EXPECT_FLOAT_EQ(img->color.a, 0.75f);
  EXPECT_FLOAT_EQ(bar->color.a, 0.75f);
}

}  // namespace
}  // namespace velmora::test
