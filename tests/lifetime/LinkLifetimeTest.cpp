// Links between behaviours are handles: destroying the far end of any link, then running
// frames and using the behaviour that held it, must neither touch freed memory nor crash,
// and the link must read absent afterwards. Under the sanitizer build a raw pointer kept in
// any of these links is a use-after-free.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ui/UiFixture.h"
#include "platform/input/Input.h"
#include "platform/input/OnScreenJoystick.h"
#include "platform/object/World.h"

namespace velmora::test {
namespace {

// One kind of link: build the holder, say what to destroy, then use the holder again.
struct LinkCase {
  std::string name;
  // Builds the holder under parent; returns the object at the far end of the link.
  std::function<Object*(SceneObject* parent, std::function<void()>& use, std::function<bool()>& linkGone)> build;
};

class UiLinkTest : public UiFixture, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(UiLinkTest, DestroyTargetThenRunFrames) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  std::function<void()> use;
  std::function<bool()> linkGone;
  Object* victim = GetParam().build(canvas->sceneObject(), use, linkGone);
  ASSERT_NE(victim, nullptr);
  Frames(2);
  ASSERT_FALSE(linkGone());
  Destroy(victim);
  Frames(2);
  use();
  Frames(2);
  EXPECT_TRUE(linkGone());
  EXPECT_EQ(log->ErrorCount(), 0);
}

std::vector<LinkCase> UiCases() {
  return {
      {"ButtonTargetGraphic",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         Button* b = ui::CreateButton(p, "Button", {Vec2(0.5f), Vec2(0.f), Vec2(200.f, 80.f)}, "Go");
         Image* tint = ui::CreateImage(p, "Tint", {Vec2(0.2f), Vec2(0.f), Vec2(50.f)});
         b->targetGraphic = tint;
         use = [b] { b->SetInteractable(false); };
         gone = [b] { return !b->targetGraphic; };
         return tint->sceneObject();
       }},
      {"SliderFill",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         Slider* s = ui::CreateSlider(p, "Slider", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 40.f)}, 0.2f);
         use = [s] { s->SetValue(0.8f); };
         gone = [s] { return !s->fillRect; };
         return s->fillRect->sceneObject();
       }},
      {"SliderHandle",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         Slider* s = ui::CreateSlider(p, "Slider", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 40.f)}, 0.2f);
         use = [s] { s->SetValue(0.8f); };
         gone = [s] { return !s->handleRect; };
         return s->handleRect->sceneObject();
       }},
      {"InputFieldTextWhileEditing",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         InputField* f = ui::CreateInputField(p, "Field", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 60.f)}, "Name");
         f->SetText("Ada");
         f->ActivateInputField();
         use = [f] { f->SetText("Ada Lovelace"); };
         gone = [f] { return !f->textComponent; };
         return f->textComponent->sceneObject();
       }},
      {"InputFieldPlaceholder",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         InputField* f = ui::CreateInputField(p, "Field", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 60.f)}, "Name");
         use = [f] { f->SetText("x"), f->SetText(""); };
         gone = [f] { return !f->placeholder; };
         return f->placeholder->sceneObject();
       }},
      {"ScrollContent",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         ScrollRect* s = ui::CreateScrollView(p, "Scroll", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 300.f)}, Vec2(400.f, 900.f));
         use = [s] { s->SetVerticalNormalizedPosition(0.5f), s->OnScroll(0.1f); };
         gone = [s] { return !s->content; };
         return s->content->sceneObject();
       }},
      {"ScrollViewport",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         ScrollRect* s = ui::CreateScrollView(p, "Scroll", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 300.f)}, Vec2(400.f, 900.f));
         use = [s] { (void)s->dragThresholdPixels(), s->OnScroll(0.1f); };
         gone = [s] { return !s->viewport && s->viewRect() == s->GetBehaviour<RectTransform>(); };
         return s->viewport->sceneObject();
       }},
      {"JoystickHandle",
       [](SceneObject* p, auto& use, auto& gone) -> Object* {
         OnScreenJoystick* j = OnScreenJoystick::Create(p, Vec2(0.f), Vec2(300.f), 300.f);
         use = [j] { j->sceneObject()->SetActive(false); };
         gone = [j] { return !j->handle; };
         return j->handle->sceneObject();
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(Links, UiLinkTest, ::testing::ValuesIn(UiCases()),
                         [](const auto& info) { return info.param.name; });

class JoystickLinkTest : public UiFixture {};

// A held stick whose handle goes away still feeds the axes and lets go on release.
TEST_F(JoystickLinkTest, WithoutHandleStillDrives) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  OnScreenJoystick* j = OnScreenJoystick::Create(canvas->sceneObject(), Vec2(0.f), Vec2(300.f), 300.f);
  Frames(1);
  const Vec2 centre = *InputSimulator::ScreenPointOf(*j->sceneObject());
  Destroy(j->handle->sceneObject());
  Frames(1);
  sim->TouchDown(0, centre);
  Frames(1);
  sim->TouchMove(0, centre + Vec2(200.f, 0.f));
  Frames(1);
  EXPECT_GT(Input::GetAxis("Horizontal"), 0.5f);
  sim->TouchUp(0);
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
}

}  // namespace
}  // namespace velmora::test
