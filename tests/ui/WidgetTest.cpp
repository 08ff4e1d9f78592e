// Sliders and input fields driven through the simulator.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace velmora::test {
namespace {

class WidgetTest : public UiFixture {};

TEST_F(WidgetTest, DraggingTheSliderSetsItsValueAndCallsBack) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Slider* s = ui::CreateSlider(canvas->sceneObject(), "S", {Vec2(0.5f), Vec2(0.f), Vec2(600.f, 60.f)}, 0.5f);
  std::vector<float> seen;
  // The list is captured by reference and outlives the frames below, so it holds the values in the
  // order they were reported.
  s->onValueChanged += [&](float v) { seen.push_back(v); };
  Frames(1);
  // 150 of the slider's 600 width is a quarter of its range: 0.5 + 150 / 600 = 0.75.
  ASSERT_TRUE(sim->Drag(0, *s->sceneObject(), Vec2(150.f, 0.f)));
  Frames(8);
  EXPECT_NEAR(s->value(), 0.75f, 0.01f);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), 0.75f, 0.01f);
  // Dragged past the end: clamped to 1.
  sim->Drag(0, *s->sceneObject(), Vec2(2000.f, 0.f));
  Frames(8);
  EXPECT_EQ(s->value(), 1.f);
  EXPECT_NEAR(s->fillRect->anchorMax.x, 1.f, 1e-6f);
  // The slider stands at 1 here, so reading 0 afterwards shows that NaN is turned into the low end
  // rather than ignored or stored.
  s->SetValue(std::nanf(""));
  EXPECT_EQ(s->value(), 0.f);
}

TEST_F(WidgetTest, ArrowsAndTheDPadStepTheSelectedSlider) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  Slider* s = ui::CreateSlider(canvas->sceneObject(), "S", {Vec2(0.5f), Vec2(0.f), Vec2(600.f, 60.f)}, 0.5f);
  Frames(1);
  sim->Tap(Key::RightArrow);  // not selected yet: nothing moves
  Frames(3);
  EXPECT_FLOAT_EQ(s->value(), 0.5f);
  sim->Tap(Key::Tab);
  Frames(3);
  ASSERT_EQ(EventSystem::selected(), s);
  sim->Tap(Key::RightArrow);
  Frames(3);
  // One key press moves the value by 0.1, from 0.5 to 0.6; the pad's press below takes the same
  // step back.
  EXPECT_NEAR(s->value(), 0.6f, 1e-5f);
  const int pad = sim->AttachGamepad();
  sim->SetGamepadButton(pad, GamepadButton::DPadLeft, true);
  Frames(1);
  sim->SetGamepadButton(pad, GamepadButton::DPadLeft, false);
  Frames(1);
  EXPECT_NEAR(s->value(), 0.5f, 1e-5f);
  EXPECT_EQ(EventSystem::selected(), s) << "left and right step the slider, they do not move the selection";
}

TEST_F(WidgetTest, InputFieldTakesTextWithLimitAndBackspace) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  InputField* f = ui::CreateInputField(canvas->sceneObject(), "F", {Vec2(0.5f), Vec2(0.f), Vec2(600.f, 90.f)}, "Name");
  f->characterLimit = 5;
  std::vector<std::string> changes, ends;
  f->onValueChanged += [&](const std::string& s) { changes.push_back(s); };
  f->onEndEdit += [&](const std::string& s) { ends.push_back(s); };
  Frames(1);
  sim->Type("ignored");  // not focused yet
  Frames(2);
  EXPECT_EQ(f->text(), "");
  sim->Click(*f->sceneObject());
  Frames(3);
  ASSERT_TRUE(f->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  sim->Type("ab\x01\xE2\x98\x85");  // a control character never enters
  Frames(2);
  EXPECT_EQ(f->text(), "ab\xE2\x98\x85");
  // Three code points are in already, the last one three bytes long, so c and d reach the limit of
  // five and e and f are dropped.
  sim->Type("cdef");
  Frames(2);
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x85 escape.
  EXPECT_EQ(f->text(), "ab\xE2\x98\x85" "cd") << "five code points at most";
  sim->Type("\b");
  Frames(3);
  EXPECT_EQ(f->text(), "ab\xE2\x98\x85" "c");
  EXPECT_EQ(f->textComponent->text, f->text());
  EXPECT_FALSE(f->placeholder->enabled());
  // Enter ends the edit: focus and text input go, onEndEdit fires once, and no newline is added to
  // the text.
  sim->Type("\n");
  Frames(3);
  EXPECT_FALSE(f->isFocused());
  EXPECT_FALSE(Input::textInputActive());
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], f->text());
  // The first callback carries the whole first accepted text, so typing before the focus reported
  // nothing.
  EXPECT_EQ(changes.front(), "ab\xE2\x98\x85");
}

}  // namespace
}  // namespace velmora::test
