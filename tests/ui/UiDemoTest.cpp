// The widgets demo headless: a button clicked by object, the slider dragged onto the tone.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "demos/Demos.h"
#include "demos/UiDemo.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/World.h"

namespace velmora::test {
namespace {

class UiDemoTest : public UiFixture {};

TEST_F(UiDemoTest, ButtonClickCountsAndSliderDrivesTheToneVolume) {
  const int index = demos::RegisterDemos("ui");
  ASSERT_GE(index, 0);
  runtime->Boot(index);
  Frames(2);
  SceneObject* canvas = world().Find("Canvas");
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
  const int index = demos::RegisterDemos("ui");
  ASSERT_GE(index, 0);
  runtime->Boot(index);
  Frames(2);
  SceneObject* canvas = world().Find("Canvas");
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

}  // namespace
}  // namespace velmora::test
