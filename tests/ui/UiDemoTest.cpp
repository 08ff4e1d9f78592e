// The widgets demo headless: a button clicked by object, the slider dragged onto the tone.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "demos/Demos.h"
#include "demos/UiDemo.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/World.h"
#include "platform/render/Screen.h"

namespace velmora::test {
namespace {

class UiDemoTest : public UiFixture {
 protected:
  /// Boots the demo; its safe-area panel, where every widget sits.
  SceneObject* Boot() {
    const int index = demos::RegisterDemos("ui");
    EXPECT_GE(index, 0);
    if (index < 0) return nullptr;
    runtime->Boot(index);
    Frames(2);
    SceneObject* canvas = world().Find("Canvas");
    return canvas ? canvas->Find("Safe") : nullptr;
  }
};

TEST_F(UiDemoTest, ButtonClickCountsAndSliderDrivesTheToneVolume) {
  SceneObject* canvas = Boot();
  ASSERT_NE(canvas, nullptr);
  auto* demo = world().Find("UiDemo")->GetBehaviour<demos::UiDemo>();
  SceneObject* button = canvas->Find("Buttons/ClickButton");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(sim->Click(*button));
  Frames(3);
  EXPECT_EQ(demo->clicks, 1);
  EXPECT_EQ(demo->status->text, "Clicks: 1");
  // The disabled button takes no clicks.
  ASSERT_TRUE(sim->Click(*canvas->Find("Buttons/DisabledButton")));
  Frames(3);
  EXPECT_EQ(demo->clicks, 1);

  SceneObject* slider = canvas->Find("Controls/Volume");
  ASSERT_NE(slider, nullptr);
  // From 0.3 towards the left end.
  ASSERT_TRUE(sim->Drag(0, *slider, Vec2(-1000.f, 0.f)));
  Frames(8);
  EXPECT_EQ(demo->volume->value(), 0.f);
  EXPECT_EQ(demo->tone->volume, 0.f);
  EXPECT_EQ(demo->volumeLabel->text, "Tone volume 0 %");
}

TEST_F(UiDemoTest, LevelStripScrollsToItsLastLevelWhichTurnsGoldWhenPicked) {
  SceneObject* canvas = Boot();
  ASSERT_NE(canvas, nullptr);
  auto* levels = canvas->Find("Levels")->GetBehaviour<ScrollRect>();
  ASSERT_NE(levels, nullptr);
  SceneObject* last = canvas->Find("Levels/Viewport/Content/Level 15");
  ASSERT_NE(last, nullptr);
  auto* button = last->GetBehaviour<Button>();
  const Vec4 before = button->targetGraphic->color;
  EXPECT_FALSE(levels->viewRect()->ContainsScreenPoint(*InputSimulator::ScreenPointOf(*last)));
  // Swipe the strip left until it stops at its end.
  const Vec2 from = levels->viewRect()->ScreenCenter() + Vec2(200.f, 0.f);
  for (int i = 0; i < 12; ++i) {
    sim->Drag(0, from, from - Vec2(450.f, 0.f), 3);
    Frames(6);
  }
  EXPECT_NEAR(levels->normalizedPosition().x, 1.f, 1e-4f);
  ASSERT_TRUE(levels->viewRect()->ContainsScreenPoint(*InputSimulator::ScreenPointOf(*last)));
  ASSERT_TRUE(sim->Click(*last));
  Frames(3);
  EXPECT_NE(button->targetGraphic->color, before);
}

// Screen boxes in pixels (top-left origin) of a rect.
struct Box {
  Vec2 min, max;
  bool Overlaps(const Box& o) const { return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y; }
};
Box ScreenBox(const RectTransform& rt) {
  Vec2 c[4];
  rt.GetScreenCorners(c);
  Box b{c[0], c[0]};
  for (const Vec2& p : c) b.min = glm::min(b.min, p), b.max = glm::max(b.max, p);
  return b;
}

TEST_F(UiDemoTest, PanelsFitSideBySideFromFourByThreeToUltraWide) {
  SceneObject* safe = Boot();
  ASSERT_NE(safe, nullptr);
  Canvas* canvas = world().Find("Canvas")->GetBehaviour<Canvas>();
  struct Shape {
    int w, h;
  } shapes[] = {{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2340, 1080}, {2560, 1080}, {1000, 1000}};
  const char* panels[] = {"Title", "Buttons", "Levels", "Controls", "Images"};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    Screen::SetSize(s.w, s.h);
    canvas->Layout();
    std::vector<Box> boxes;
    for (const char* name : panels) {
      SceneObject* o = safe->Find(name);
      ASSERT_NE(o, nullptr) << name;
      const Box b = ScreenBox(*o->GetBehaviour<RectTransform>());
      EXPECT_GE(b.min.x, -0.5f) << name;
      EXPECT_GE(b.min.y, -0.5f) << name;
      EXPECT_LE(b.max.x, float(s.w) + 0.5f) << name;
      EXPECT_LE(b.max.y, float(s.h) + 0.5f) << name;
      for (size_t i = 0; i < boxes.size(); ++i) EXPECT_FALSE(b.Overlaps(boxes[i])) << name << " overlaps " << panels[i];
      boxes.push_back(b);
    }
    // Every label's glyphs stay inside its own rect (nothing cut or spilling).
    for (Text* t : safe->GetBehavioursInChildren<Text>()) {
      if (t->sceneObject()->GetBehaviourInParent<ScrollRect>()) continue;  // clipped by the list on purpose
      const UiRect& r = t->rectTransform()->rect();
      for (const auto& g : t->glyphs()) {
        EXPECT_GE(g.min.x, r.min.x - 3.f) << t->sceneObject()->name;
        EXPECT_LE(g.max.x, r.max().x + 3.f) << t->sceneObject()->name;
      }
    }
  }
  // A safe area (a notch on the left, a bar at the bottom) pulls the panels in.
  Screen::SetSize(2340, 1080);
  Screen::SetSafeArea({120, 0, 2340 - 120, 1080 - 60});
  canvas->Layout();
  const Box buttons = ScreenBox(*safe->Find("Buttons")->GetBehaviour<RectTransform>());
  const Box levels = ScreenBox(*safe->Find("Levels")->GetBehaviour<RectTransform>());
  EXPECT_GE(buttons.min.x, 120.f);
  EXPECT_LE(levels.max.y, 1020.f);
  Screen::SetSafeArea({});
}

}  // namespace
}  // namespace velmora::test
