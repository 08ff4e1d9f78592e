// Clipping masks and the scroll view: what a mask clips and batches, that clipped pieces take
// no hits, and scrolling by drag, wheel, code and keyboard navigation within the ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/input/Input.h"

namespace velmora::test {
namespace {

// Checks clipping and scrolling from both ends: the draw list a canvas builds, and what simulated
// input does to the objects behind it. The mask tests build a list directly and compare the clip
// rect on its commands with the mask's screen rect. The scroll tests feed drags, wheel turns and
// keys through sim, run Frames so that they are handled, then measure how far the content has
// moved against its viewport. The last test joins the two, following label glyphs into the clipped
// view. Canvas y points up while pixels and clip rects count y from the top.
bool SameClip(const UiClipRect& a, const UiClipRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

UiDrawList BuildList(Canvas* canvas) {
  // The fixed 1920x1080 size keeps one canvas unit equal to one pixel, which the pixel rects
  // expected below rely on.
  UiDrawList list;
  canvas->Build(list, 1920, 1080);
  return list;
}

// The command drawing vertex v.
const UiDrawCommand* CommandOf(const UiDrawList& list, uint32_t v) {
  // Commands hold ranges of the index array, so the search goes through the indices to find the
  // vertex. The result points into the list, which must outlive it; a vertex that no command uses
  // gives nullptr.
  for (const auto& c : list.commands)
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i)
      if (list.indices[i] == v) return &c;
  return nullptr;
}

class MaskTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = ui::CreateCanvas("Canvas");
  }
  // A masked rect (canvas units; at 1920x1080 one unit is one pixel, y up).
  RectTransform* Mask(SceneObject* parent, const char* name, Vec2 pos, Vec2 size) {
    RectTransform* rt = ui::CreateRect(parent, name, {Vec2(0.5f), pos, size});
    // The mask sits on the rect itself and has no graphic, so it clips its children without adding
    // vertices to the list.
    rt->sceneObject()->AddBehaviour<RectMask>();
    return rt;
  }
  Canvas* canvas = nullptr;
};

TEST_F(MaskTest, ChildPartlyOutsideIsClippedToTheMasksScreenRect) {
  RectTransform* mask = Mask(canvas->sceneObject(), "Mask", Vec2(0.f), Vec2(400.f, 200.f));
  // Sticks out 100 units to the right.
  Image* child = ui::CreateImage(mask->sceneObject(), "Child", {Vec2(0.5f), Vec2(100.f, 0.f), Vec2(400.f, 100.f)});
  Image* outside = ui::CreateImage(canvas->sceneObject(), "Outside", {Vec2(0.f), Vec2(100.f), Vec2(50.f)});
  (void)child;
  (void)outside;
  const UiDrawList list = BuildList(canvas);
  // The 400x200 mask is centred at (960, 540), so its left edge is 960 - 200 = 760 and its top 540
  // - 100 = 440.
  const UiClipRect expected{760, 440, 400, 200};
  EXPECT_TRUE(SameClip(mask->GetBehaviour<RectMask>()->ScreenRect(), expected));
  // Four vertices for each image in draw order: 0 to 3 are the child's, 4 to 7 the outside one's.
  // The lookups below depend on that order.
  ASSERT_EQ(list.vertices.size(), 8u);
  // The child's vertices reach x 1260, past the mask; its command carries the mask's rect.
  float maxX = 0.f;
  for (uint32_t v = 0; v < 4; ++v) maxX = std::max(maxX, list.vertices[v].x);
  // The child's centre is at 1060 and half its width is 200. Clipping leaves the geometry whole
  // and is carried by the command alone.
  EXPECT_FLOAT_EQ(maxX, 1260.f);
  const UiDrawCommand* childCmd = CommandOf(list, 0);
  ASSERT_NE(childCmd, nullptr);
  EXPECT_TRUE(SameClip(childCmd->clip, expected));
  const UiDrawCommand* outsideCmd = CommandOf(list, 4);
  ASSERT_NE(outsideCmd, nullptr);
  EXPECT_EQ(outsideCmd->clip.w, 0) << "graphics outside any mask stay unclipped";
}

TEST_F(MaskTest, CommandsSplitOnlyWhereTheClipChanges) {
  SceneObject* c = canvas->sceneObject();
  ui::CreateImage(c, "A", {Vec2(0.5f), Vec2(-600.f, 0.f), Vec2(50.f)});
  RectTransform* mask = Mask(c, "Mask", Vec2(0.f), Vec2(400.f));
  for (int i = 0; i < 3; ++i) ui::CreateImage(mask->sceneObject(), "In" + std::to_string(i), {Vec2(0.5f), Vec2(float(i) * 60.f, 0.f), Vec2(50.f)});
  RectTransform* mask2 = Mask(c, "Mask2", Vec2(500.f, 0.f), Vec2(300.f));
  ui::CreateImage(mask2->sceneObject(), "In2", {Vec2(0.5f), Vec2(0.f), Vec2(50.f)});
  ui::CreateImage(c, "B", {Vec2(0.5f), Vec2(600.f, 300.f), Vec2(50.f)});
  ui::CreateImage(c, "C", {Vec2(0.5f), Vec2(600.f, -300.f), Vec2(50.f)});
  const UiDrawList list = BuildList(canvas);
  // A | the three in Mask | In2 in Mask2 | B and C.
  ASSERT_EQ(list.commands.size(), 4u);
  EXPECT_EQ(list.commands[0].clip.w, 0);
  // Six indices an image: 3 x 6 = 18 here, and 2 x 6 = 12 for B and C in the last command.
  EXPECT_EQ(list.commands[1].indexCount, 18u);
  EXPECT_TRUE(SameClip(list.commands[1].clip, mask->GetBehaviour<RectMask>()->ScreenRect()));
  EXPECT_TRUE(SameClip(list.commands[2].clip, mask2->GetBehaviour<RectMask>()->ScreenRect()));
  EXPECT_EQ(list.commands[3].clip.w, 0);
  EXPECT_EQ(list.commands[3].indexCount, 12u);
}

// Each row puts an inner mask in a fixed outer one. In the first, the inner spans x 960 to 1360
// and the outer 760 to 1160, leaving 960 to 1160, which is 200 wide; the inner's height of 100
// lies wholly inside the outer's.
TEST_F(MaskTest, NestedMasksIntersectAndDisjointOnesHideAndBlockHits) {
  struct Case {
    const char* what;
    Vec2 innerPos, innerSize;
    bool visible;
    UiClipRect clip;
  } cases[] = {
      // Outer: 400x400 at the centre, pixels (760, 340)..(1160, 740).
      {"overlapping right half", Vec2(200.f, 0.f), Vec2(400.f, 100.f), true, UiClipRect{960, 490, 200, 100}},
      {"inside the outer", Vec2(0.f), Vec2(100.f), true, UiClipRect{910, 490, 100, 100}},
      {"outside the outer", Vec2(500.f, 0.f), Vec2(100.f), false, UiClipRect{}},
      {"no area", Vec2(0.f), Vec2(0.f, 100.f), false, UiClipRect{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* outer = Mask(canvas->sceneObject(), "Outer", Vec2(0.f), Vec2(400.f));
    RectTransform* inner = Mask(outer->sceneObject(), "Inner", c.innerPos, c.innerSize);
    // A big child under both: only the shared area shows and takes the pointer.
    Button* b = ui::CreateButton(inner->sceneObject(), "Child", {Vec2(0.5f), Vec2(0.f), Vec2(2000.f)}, "");
    int clicks = 0;
    b->onClick += [&] { ++clicks; };
    const UiDrawList list = BuildList(canvas);
    // A clip of width 0 means unclipped, so an empty intersection cannot be told from the
    // commands. A hidden child is recognised by its absence from the canvas's graphics, which are
    // read after the build.
    const auto& gs = canvas->graphics();
    const bool drawn = std::find(gs.begin(), gs.end(), b->targetGraphic) != gs.end();
    EXPECT_EQ(drawn, c.visible);
    if (c.visible) {
      bool found = false;
      for (const auto& cmd : list.commands) found |= SameClip(cmd.clip, c.clip);
      EXPECT_TRUE(found) << "no command clipped to the intersection";
      // The middle of the shared area, for example (1060, 540) in the first row.
      sim->Click(Vec2(float(c.clip.x + c.clip.w / 2), float(c.clip.y + c.clip.h / 2)));
      Frames(3);
      EXPECT_EQ(clicks, 1) << "inside the shared area";
    }
    // Inside the outer mask but outside the shared area (or anywhere, when hidden).
    sim->Click(Vec2(780.f, 360.f));
    Frames(3);
    // The child reaches 1000 units each way from the inner mask's centre, so it covers this pixel
    // in every row and only the masks can keep the click away. The count still includes the click
    // made above when the child is visible.
    EXPECT_EQ(clicks, c.visible ? 1 : 0) << "a hit outside the masks reached the child";
    // Removes this row's masks so that the next starts on an empty canvas, and does so while the
    // local counter that the button's callback refers to is still alive.
    world().Destroy(outer->sceneObject());
    Frames(1);
  }
}

// A vertical list of 15 buttons 100 units apart in a 400x600 scroll view at the centre.
// Viewport (6 units inset): pixels x 766..1154, y 246..834; content 1500 tall, 912 hidden.
class ScrollTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = ui::CreateCanvas("Canvas");
    scroll = ui::CreateScrollView(canvas->sceneObject(), "Levels", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 600.f)},
                                  Vec2(388.f, 1500.f));
    scroll->horizontal = false;
    // Level 1 is centred 50 below the content's top, at pixel y 296 while unscrolled. Callbacks
    // record the zero-based index, so Level 6 shows up as 5.
    for (int i = 0; i < 15; ++i) {
      Button* b = ui::CreateButton(scroll->content->sceneObject(), "Level " + std::to_string(i + 1),
                                   {Vec2(0.5f, 1.f), Vec2(0.f, -50.f - 100.f * float(i)), Vec2(360.f, 90.f)},
                                   "Level " + std::to_string(i + 1));
      b->onClick += [this, i] { clicked.push_back(i); };
      buttons.push_back(b);
    }
    scroll->onValueChanged += [this](Vec2 p) { changes.push_back(p); };
    Frames(1);
  }
  // Content top minus viewport top, in canvas units (0 at the start, 912 at the end).
  float Scrolled() {
    // Code can move the content without a frame running, so the layout is brought up to date
    // before the corners are read. Corner 1 is a top corner, and scrolling down the list lifts the
    // content, which makes the difference grow.
    canvas->Layout();
    Vec2 c[4], v[4];
    scroll->content->GetCanvasCorners(c);
    scroll->viewport->GetCanvasCorners(v);
    return c[1].y - v[1].y;
  }
  Canvas* canvas = nullptr;
  ScrollRect* scroll = nullptr;
  std::vector<Button*> buttons;
  std::vector<int> clicked;
  std::vector<Vec2> changes;
};

TEST_F(ScrollTest, BuilderMasksTheViewportAndStartsAtTheTop) {
  ASSERT_NE(scroll->viewport, nullptr);
  auto* mask = scroll->viewport->GetBehaviour<RectMask>();
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(SameClip(mask->ScreenRect(), UiClipRect{766, 246, 388, 588}));
  EXPECT_FLOAT_EQ(Scrolled(), 0.f);
  // Normalized y counts from the bottom: 1 is the top of the list and 0 its end.
  EXPECT_NEAR(scroll->normalizedPosition().y, 1.f, 1e-4f);
}

TEST_F(ScrollTest, ClippedPartOfAButtonTakesNoHits) {
  // Level 6 spans pixels y 751..841, the viewport ends at 834; Level 7 is wholly below it.
  struct Case {
    Vec2 pixel;
    std::vector<int> clicks;
  } cases[] = {{Vec2(960.f, 800.f), {5}}, {Vec2(960.f, 838.f), {}}, {Vec2(960.f, 896.f), {}}};
  for (const auto& c : cases) {
    // Level 6 is centred at 246 + 550 = 796. A click at 838 is inside its rect but 4 pixels below
    // the viewport, so nothing may be recorded.
    clicked.clear();
    sim->Click(c.pixel);
    Frames(3);
    EXPECT_EQ(clicked, c.clicks) << c.pixel.y;
  }
}

TEST_F(ScrollTest, DragScrollsAndClampsAtBothEnds) {
  // Up by 400 pixels in 4 steps: the first step only crosses the threshold.
  sim->Drag(0, Vec2(960.f, 700.f), Vec2(960.f, 300.f), 4);
  Frames(7);
  // Steps are 100 pixels each and the first is spent on the threshold, so three of them scroll.
  // That leaves the normalized position at 1 - 300 / 912, about 0.67.
  EXPECT_NEAR(Scrolled(), 300.f, 0.01f);
  EXPECT_TRUE(clicked.empty());
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(changes.back().y, 1.f - 300.f / 912.f, 1e-4f);
  // Each drag moves 500 pixels in steps of 125, of which 375 scroll. Three add 1125 to the 300
  // already there, well past the limit of 912; the same three in reverse are enough to overshoot
  // the start.
  for (int i = 0; i < 3; ++i) {
    sim->Drag(0, Vec2(960.f, 800.f), Vec2(960.f, 300.f), 4);
    Frames(7);
  }
  EXPECT_NEAR(Scrolled(), 912.f, 0.01f) << "past the end";
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.f, 1e-4f);
  // The last button is now in view and clickable.
  clicked.clear();
  ASSERT_TRUE(sim->Click(*buttons[14]->sceneObject()));
  Frames(3);
  EXPECT_EQ(clicked, std::vector<int>{14});
  for (int i = 0; i < 3; ++i) {
    sim->Drag(0, Vec2(960.f, 300.f), Vec2(960.f, 800.f), 4);
    Frames(7);
  }
  EXPECT_NEAR(Scrolled(), 0.f, 0.01f) << "past the start";
  EXPECT_NEAR(scroll->normalizedPosition().y, 1.f, 1e-4f);
}

TEST_F(ScrollTest, HorizontalDragDoesNotMoveAVerticalList) {
  const Vec2 before = scroll->content->anchoredPosition;
  sim->Drag(0, Vec2(900.f, 500.f), Vec2(1100.f, 500.f), 4);
  Frames(7);
  EXPECT_EQ(scroll->content->anchoredPosition, before);
  EXPECT_TRUE(clicked.empty()) << "a drag is not a click even when nothing scrolls";
}

TEST_F(ScrollTest, DragStartedOnAButtonScrollsInsteadOfClickingWhileATapClicks) {
  struct Case {
    const char* what;
    float move;  // pixels up while held
    bool click;
  } cases[] = {{"tap", 0.f, true}, {"wobble under the threshold", 6.f, true}, {"drag", 200.f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the top for each row, since a drag leaves the list scrolled and Level 2 would no
    // longer be under the point pressed below.
    scroll->SetNormalizedPosition(Vec2(0.f, 1.f));
    clicked.clear();
    const Vec2 p(960.f, 296.f + 100.f);  // Level 2's centre
    sim->MouseDown(p);
    Frames(2);
    EXPECT_TRUE(buttons[1]->isPressed());
    // Moving in two halves gives the drag one step to cross the threshold and another to scroll.
    // The wobble goes 3 and then 6 pixels, and stays a click.
    sim->MoveMouse(p - Vec2(0.f, c.move * 0.5f));
    Frames(1);
    sim->MoveMouse(p - Vec2(0.f, c.move));
    Frames(1);
    // Asked while the button is still held down, so it is the drag and not the release that ends
    // the press.
    EXPECT_EQ(buttons[1]->isPressed(), c.click) << "a scroll cancels the press";
    sim->MouseUp(p - Vec2(0.f, c.move));
    Frames(2);
    EXPECT_EQ(clicked.size(), c.click ? 1u : 0u);
    EXPECT_EQ(Scrolled() > 1.f, !c.click);
  }
}

TEST_F(ScrollTest, SliderInTheContentKeepsItsDrag) {
  // Over Level 1, so a scroll would also take the pointer were the slider not keeping it.
  Slider* slider = ui::CreateSlider(scroll->content->sceneObject(), "Slider",
                                    {Vec2(0.5f, 1.f), Vec2(0.f, -50.f), Vec2(300.f, 60.f)}, 0.5f);
  Frames(1);
  // The slider spans x 810 to 1110, so ending at 760 is past its left end and gives 0. The path
  // also climbs 100 pixels, which would scroll the list from its start if the scroll view took the
  // drag.
  sim->Drag(0, Vec2(960.f, 296.f), Vec2(760.f, 196.f), 4);
  Frames(7);
  EXPECT_EQ(slider->value(), 0.f);
  EXPECT_NEAR(Scrolled(), 0.f, 0.01f);
}

TEST_F(ScrollTest, WheelScrollsOnlyOverTheViewport) {
  sim->MoveMouse(Vec2(960.f, 500.f));
  sim->Scroll(-3.f);  // towards the player: down the list
  Frames(2);
  // Taken from the view's own sensitivity, so the expected distances follow that setting instead
  // of a fixed number.
  const float perNotch = 0.1f * scroll->scrollSensitivity;
  EXPECT_NEAR(Scrolled(), 3.f * perNotch, 0.01f);
  sim->MoveMouse(Vec2(100.f, 500.f));
  sim->Scroll(-3.f);
  Frames(2);
  EXPECT_NEAR(Scrolled(), 3.f * perNotch, 0.01f) << "the wheel away from the view";
  sim->MoveMouse(Vec2(960.f, 500.f));
  // Far more notches up than the three scrolled down, so only clamping can leave the list at
  // exactly 0.
  sim->Scroll(20.f);
  Frames(2);
  EXPECT_NEAR(Scrolled(), 0.f, 0.01f) << "clamped at the start";
}

TEST_F(ScrollTest, NormalizedPositionRoundTripsAndClamps) {
  // The offset is the part above the view: 0.25 gives 0.75 x 912 = 684. The last row must end at
  // 1, because the checks after the loop start from there.
  struct Case {
    float set, get;
  } cases[] = {{0.25f, 0.25f}, {0.f, 0.f}, {1.f, 1.f}, {0.6f, 0.6f}, {-1.f, 0.f}, {3.f, 1.f}};
  for (const auto& c : cases) {
    scroll->SetNormalizedPosition(Vec2(0.f, c.set));
    EXPECT_NEAR(scroll->normalizedPosition().y, c.get, 1e-4f) << c.set;
    EXPECT_NEAR(Scrolled(), (1.f - c.get) * 912.f, 0.05f) << c.set;
  }
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(changes.back().y, 1.f, 1e-4f);
  const size_t n = changes.size();
  // NaN has to be ignored completely: it neither moves the content nor raises an event.
  scroll->SetNormalizedPosition(Vec2(0.f, std::nanf("")));
  scroll->SetNormalizedPosition(Vec2(0.f, 1.f));  // already there
  EXPECT_EQ(changes.size(), n) << "no change, no event";
  EXPECT_NEAR(scroll->normalizedPosition().y, 1.f, 1e-4f);
}

TEST_F(ScrollTest, KeyboardSelectionScrollsIntoView) {
  // Tab enters the list, arrows walk it.
  sim->Tap(Key::Tab);
  Frames(3);
  ASSERT_EQ(EventSystem::selected(), buttons[0]);
  // Nine steps reach index 9, whose centre is 950 below the content's top and whose bottom is 995.
  // The view scrolls only as far as needed to show it: 995 less the viewport's 588 is 407.
  for (int i = 0; i < 9; ++i) {
    sim->Tap(Key::DownArrow);
    Frames(3);
  }
  ASSERT_EQ(EventSystem::selected(), buttons[9]);
  // Level 10 (bottom 995 below the content's top) sits at the bottom edge of the view.
  EXPECT_NEAR(Scrolled(), 995.f - 588.f, 0.01f);
  for (int i = 0; i < 9; ++i) {
    sim->Tap(Key::UpArrow);
    Frames(3);
  }
  ASSERT_EQ(EventSystem::selected(), buttons[0]);
  // Level 1 begins 5 units below the content's top, so bringing it just into view stops at 5 and
  // not at 0.
  EXPECT_NEAR(Scrolled(), 5.f, 0.01f) << "Level 1's top at the view's top";
}

TEST_F(ScrollTest, ContentThatShrinksIsPulledBackInside) {
  // Starting at the far end, 912 down, makes each smaller height leave the list scrolled too far:
  // at 1000 the limit is 412, and at 300 there is nothing left to scroll.
  scroll->SetNormalizedPosition(Vec2(0.f, 0.f));
  scroll->content->sizeDelta.y = 1000.f;
  Frames(2);
  EXPECT_NEAR(Scrolled(), 1000.f - 588.f, 0.01f);
  scroll->content->sizeDelta.y = 300.f;  // fits now, and was scrolled out of sight
  Frames(2);
  EXPECT_NEAR(Scrolled(), 0.f, 0.01f);
  sim->Drag(0, Vec2(960.f, 500.f), Vec2(960.f, 300.f), 4);
  Frames(7);
  EXPECT_NEAR(Scrolled(), 0.f, 0.01f) << "content that fits does not scroll";
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Adds no SetUp of its own, as the test builds a separate canvas for each direction.
class ScrolledLabelsTest : public UiFixture {};

TEST_F(ScrolledLabelsTest, ItemLabelsMoveWithTheListAndStayInsideTheirButtons) {
  // Vertical and horizontal lists, scrolled by code, by a drag and back again.
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    Canvas* canvas = ui::CreateCanvas(vertical ? "V" : "H");
    // The long side fits 15 items, 100 apart vertically or 200 apart horizontally. The short side
    // is the view less 6 units of inset at each edge, as in 400 - 12 = 388.
    const Vec2 content = vertical ? Vec2(388.f, 1500.f) : Vec2(3000.f, 98.f);
    ScrollRect* scroll = ui::CreateScrollView(canvas->sceneObject(), "List", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, vertical ? 600.f : 110.f)},
                                              content);
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    std::vector<Text*> labels;
    for (int i = 0; i < 15; ++i) {
      const ui::Place place = vertical ? ui::Place{Vec2(0.5f, 1.f), Vec2(0.f, -50.f - 100.f * float(i)), Vec2(360.f, 90.f)}
                                       : ui::Place{Vec2(0.f, 0.5f), Vec2(110.f + 200.f * float(i), 0.f), Vec2(190.f, 80.f)};
      Button* b = ui::CreateButton(scroll->content->sceneObject(), "Item " + std::to_string(i), place,
                                   "Item " + std::to_string(i));
      labels.push_back(b->sceneObject()->Find("Label")->GetBehaviour<Text>());
    }
    // Run after each way of moving the list. A failed ASSERT in here leaves only the lambda, so
    // the later stages still run, and the trace tells which stage failed.
    auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      canvas->Layout();
      for (Text* t : labels) {
        // Glyph boxes and the rect share the label's local space, so this comparison does not
        // depend on the scroll offset; 4 units of slack are allowed at each edge.
        const UiRect& r = t->rectTransform()->rect();
        for (const auto& g : t->glyphs()) {
          ASSERT_GE(g.min.x, r.min.x - 4.f) << t->text;
          ASSERT_LE(g.max.x, r.max().x + 4.f) << t->text;
          ASSERT_GE(g.min.y, r.min.y - 4.f) << t->text;
          ASSERT_LE(g.max.y, r.max().y + 4.f) << t->text;
        }
      }
      // And the labels of the items in view are drawn inside the viewport.
      const UiClipRect view = scroll->viewport->GetBehaviour<RectMask>()->ScreenRect();
      int inside = 0;
      for (Text* t : labels) {
        // A label without glyphs has no first one to take below.
        if (t->glyphs().empty()) continue;
        RectTransform* rt = t->rectTransform();
        const auto& g = t->glyphs().front();
        const glm::vec3 c = rt->localToCanvas() * glm::vec3((g.min + g.max) * 0.5f, 1.f);
        // Takes the first glyph's centre from local to canvas space, scales it to pixels and flips
        // y. At scale 1, canvas y 784 becomes 1080 - 784 = 296.
        inside += ui_clip::Contains(view, c.x * rt->canvasScale(), rt->screenHeight() - c.y * rt->canvasScale());
      }
      // One label in view is enough, since most of the 15 items are outside the viewport at any
      // one time.
      EXPECT_GT(inside, 0);
    };
    check("at the start");
    scroll->SetNormalizedPosition(Vec2(0.5f));
    check("scrolled half way by code");
    const Vec2 mid(960.f, 540.f);
    // Moving down or right pulls the content back towards its start, which leaves room only
    // because the list was put half way first.
    sim->Drag(0, mid, vertical ? mid + Vec2(0.f, 200.f) : mid + Vec2(150.f, 0.f), 4);
    Frames(7);
    check("dragged back");
    // The far end is 0 for y, counted from the bottom, but 1 for x.
    scroll->SetNormalizedPosition(Vec2(vertical ? 0.f : 1.f, vertical ? 0.f : 1.f));
    check("at the far end");
    // Both canvases put their list at the screen's centre, so the first is switched off before the
    // second pass drags at the same point.
    canvas->sceneObject()->SetActive(false);
  }
}

}  // namespace
}  // namespace velmora::test
