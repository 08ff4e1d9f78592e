// Keyboard and pad navigation: Tab between groups, arrows within one, a field that takes text
// once tabbed into, and the focus ring that shows where the selection is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/input/Input.h"

namespace velmora::test {
namespace {

class NavigationTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = ui::CreateCanvas("Canvas");
    SceneObject* c = canvas->sceneObject();
    // Three stacked buttons in a group.
    SceneObject* menu = ui::CreateRect(c, "Menu", {Vec2(0.5f), Vec2(-600.f, 0.f), Vec2(360.f, 500.f)})->sceneObject();
    menu->AddBehaviour<SelectionGroup>();
    for (int i = 0; i < 3; ++i)
      Add(ui::CreateButton(menu, "Menu" + std::to_string(i), {Vec2(0.5f), Vec2(0.f, 150.f - 150.f * float(i)), Vec2(300.f, 90.f)},
                           "Menu " + std::to_string(i)));
    // A scroll list: a group by itself.
    ScrollRect* list = ui::CreateScrollView(c, "List", {Vec2(0.5f), Vec2(-150.f, 0.f), Vec2(300.f, 400.f)}, Vec2(288.f, 600.f));
    list->horizontal = false;
    for (int i = 0; i < 6; ++i)
      Add(ui::CreateButton(list->content->sceneObject(), "Item" + std::to_string(i),
                           {Vec2(0.5f, 1.f), Vec2(0.f, -50.f - 100.f * float(i)), Vec2(260.f, 90.f)}, "Item " + std::to_string(i)));
    // A slider above a text field, one group.
    SceneObject* form = ui::CreateRect(c, "Form", {Vec2(0.5f), Vec2(350.f, 0.f), Vec2(500.f, 400.f)})->sceneObject();
    form->AddBehaviour<SelectionGroup>();
    slider = ui::CreateSlider(form, "Slider", {Vec2(0.5f), Vec2(0.f, 100.f), Vec2(400.f, 60.f)}, 0.5f);
    Add(slider);
    field = ui::CreateInputField(form, "Field", {Vec2(0.5f), Vec2(0.f, -50.f), Vec2(400.f, 90.f)}, "Name");
    Add(field);
    field->onEndEdit += [this](const std::string& s) { ends.push_back(s); };
    // A button of its own.
    Add(ui::CreateButton(c, "Lone", {Vec2(0.5f), Vec2(750.f, -350.f), Vec2(200.f, 90.f)}, "Lone"));
    Frames(1);
  }
  void Add(Selectable* s) {
    if (auto* b = dynamic_cast<Button*>(s)) b->onClick += [this, b] { clicks.push_back(b->sceneObject()->name); };
  }
  void Key(velmora::Key k, bool shift = false) {
    if (shift) sim->Press(velmora::Key::LeftShift);
    sim->Tap(k);
    Frames(2);
    if (shift) sim->Release(velmora::Key::LeftShift);
    Frames(1);
  }
  void Pad(GamepadButton b) {
    if (pad < 0) pad = sim->AttachGamepad();
    sim->SetGamepadButton(pad, b, true);
    Frames(1);
    sim->SetGamepadButton(pad, b, false);
    Frames(1);
  }
  std::string Selected() {
    Selectable* s = EventSystem::selected();
    return s ? s->sceneObject()->name : "";
  }
  // Vertices of the focus ring's colour in what the canvas draws.
  int RingVertices() {
    UiDrawList list;
    canvas->Build(list, 1920, 1080);
    const uint32_t ring = PackColor(EventSystem::focusStyle().color);
    int n = 0;
    for (const auto& v : list.vertices) n += v.rgba == ring;
    return n;
  }
  Canvas* canvas = nullptr;
  Slider* slider = nullptr;
  InputField* field = nullptr;
  std::vector<std::string> clicks, ends;
  int pad = -1;
};

TEST_F(NavigationTest, TabVisitsGroupsAndArrowsMoveWithinOne) {
  struct Step {
    velmora::Key key;
    bool shift;
    const char* selected;
  };
  const Step steps[] = {
      {velmora::Key::Tab, false, "Menu0"},  {velmora::Key::DownArrow, false, "Menu1"},
      {velmora::Key::DownArrow, false, "Menu2"}, {velmora::Key::UpArrow, false, "Menu1"},
      {velmora::Key::Tab, false, "Item0"},  // the whole list is one stop
      {velmora::Key::DownArrow, false, "Item1"}, {velmora::Key::DownArrow, false, "Item2"},
      {velmora::Key::Tab, false, "Slider"}, {velmora::Key::Tab, false, "Lone"},
      {velmora::Key::Tab, false, "Menu1"},  // back where the group was left
      {velmora::Key::Tab, true, "Lone"},    {velmora::Key::Tab, true, "Slider"},
      {velmora::Key::Tab, true, "Item2"},
      {velmora::Key::RightArrow, false, "Field"},  // out of the list, to the nearest on the right
      {velmora::Key::Escape, false, "Field"},      // the field was editing: Escape ends that
      {velmora::Key::UpArrow, false, "Slider"},
  };
  for (const Step& s : steps) {
    Key(s.key, s.shift);
    EXPECT_EQ(Selected(), s.selected) << (s.shift ? "shift+" : "") << int(s.key);
  }
  // Left and right step the slider instead of leaving it.
  const float before = slider->value();
  Key(velmora::Key::RightArrow);
  EXPECT_EQ(Selected(), "Slider");
  EXPECT_GT(slider->value(), before);
  // Return presses the selected button.
  Key(velmora::Key::Tab);
  Key(velmora::Key::Return);
  EXPECT_EQ(clicks, std::vector<std::string>{"Lone"});
}

TEST_F(NavigationTest, AFieldReachedWithKeysTakesTextAndTabLeavesIt) {
  Key(velmora::Key::Tab);
  Key(velmora::Key::Tab);
  Key(velmora::Key::Tab);
  ASSERT_EQ(Selected(), "Slider");
  Key(velmora::Key::DownArrow);
  ASSERT_EQ(Selected(), "Field");
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(Input::textInputActive());
  sim->Type("Ada");
  Frames(2);
  EXPECT_EQ(field->text(), "Ada");
  // Arrows and Space belong to the field while it is edited; Tab moves on and ends the edit.
  Key(velmora::Key::UpArrow);
  EXPECT_EQ(Selected(), "Field");
  Key(velmora::Key::Tab);
  EXPECT_EQ(Selected(), "Lone");
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, std::vector<std::string>{"Ada"});
  // Back into it: Return ends the edit but keeps the field selected, so arrows go on from it.
  Key(velmora::Key::Tab, true);
  ASSERT_EQ(Selected(), "Field");
  EXPECT_TRUE(field->isFocused());
  sim->Type("!");
  Frames(2);
  Key(velmora::Key::Return);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(Selected(), "Field");
  EXPECT_EQ(field->text(), "Ada!");
  Key(velmora::Key::UpArrow);
  EXPECT_EQ(Selected(), "Slider");
}

TEST_F(NavigationTest, TheFocusRingShowsForKeysAndPadsNotForThePointer) {
  EXPECT_EQ(RingVertices(), 0);
  Key(velmora::Key::Tab);
  EXPECT_TRUE(EventSystem::focusVisible());
  EXPECT_EQ(RingVertices(), 16) << "four bars around the selected button";
  // The ring follows the selection and sits around it.
  Key(velmora::Key::DownArrow);
  UiDrawList list;
  canvas->Build(list, 1920, 1080);
  const uint32_t ring = PackColor(EventSystem::focusStyle().color);
  Vec2 mn(1e9f), mx(-1e9f);
  for (const auto& v : list.vertices)
    if (v.rgba == ring) mn = glm::min(mn, Vec2(v.x, v.y)), mx = glm::max(mx, Vec2(v.x, v.y));
  Vec2 corners[4];
  EventSystem::selected()->GetBehaviour<RectTransform>()->GetScreenCorners(corners);
  EXPECT_LT(mn.x, corners[0].x);
  EXPECT_GT(mx.x, corners[2].x);
  EXPECT_LT(mn.y, corners[1].y);
  EXPECT_GT(mx.y, corners[0].y);
  // A click selects with the pointer: no ring.
  sim->Click(*canvas->sceneObject()->Find("Lone"));
  Frames(3);
  EXPECT_EQ(Selected(), "Lone");
  EXPECT_FALSE(EventSystem::focusVisible());
  EXPECT_EQ(RingVertices(), 0);
  // A list item scrolled out of its view shows no ring.
  Key(velmora::Key::Tab);
  Key(velmora::Key::Tab);
  ASSERT_EQ(Selected(), "Item0");
  auto* scroll = canvas->sceneObject()->Find("List")->GetBehaviour<ScrollRect>();
  scroll->SetNormalizedPosition(Vec2(0.f, 0.f));
  EXPECT_EQ(RingVertices(), 0);
}

TEST_F(NavigationTest, APadFollowsTheSameModel) {
  Pad(GamepadButton::RightShoulder);
  EXPECT_EQ(Selected(), "Menu0");
  Pad(GamepadButton::DPadDown);
  EXPECT_EQ(Selected(), "Menu1");
  Pad(GamepadButton::RightShoulder);
  EXPECT_EQ(Selected(), "Item0");
  Pad(GamepadButton::LeftShoulder);
  EXPECT_EQ(Selected(), "Menu1");
  EXPECT_TRUE(EventSystem::focusVisible());
  Pad(GamepadButton::A);
  EXPECT_EQ(clicks, std::vector<std::string>{"Menu1"});
  // With nothing selected, a direction picks the first element.
  EventSystem::SetSelected(nullptr);
  Pad(GamepadButton::DPadRight);
  EXPECT_EQ(Selected(), "Menu0");
}

}  // namespace
}  // namespace velmora::test
