// Hit testing and pointer events: the topmost target wins, non-interactable buttons swallow
// presses, fingers act independently.
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace velmora::test {
namespace {

// Checks which button gets a pointer event and when a press counts as a click. SetUp lays two
// overlapping buttons on a canvas and counts their clicks; the tests then feed simulated mouse,
// touch or key input through sim, run Frames so that it is handled, and read the counters or the
// pressed state. Pixels count from the top left with y down, so the canvas centre is (960, 540):
// Bottom spans x 760 to 1160 and Top x 910 to 1310.
class PointerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = ui::CreateCanvas("Canvas");
    // Two overlapping buttons: "Top" is created later, so it is drawn over "Bottom".
    bottom = ui::CreateButton(canvas->sceneObject(), "Bottom", {Vec2(0.5f), Vec2(0.f), Vec2(400.f, 200.f)}, "Bottom");
    top = ui::CreateButton(canvas->sceneObject(), "Top", {Vec2(0.5f), Vec2(150.f, 0.f), Vec2(400.f, 200.f)}, "Top");
    bottom->onClick += [this] { ++bottomClicks; };
    top->onClick += [this] { ++topClicks; };
    Frames(1);
  }
  Canvas* canvas = nullptr;
  Button *bottom = nullptr, *top = nullptr;
  int bottomClicks = 0, topClicks = 0;
};

TEST_F(PointerTest, TopmostTargetUnderThePointerWins) {
  struct Case {
    Vec2 pixel;
    int bottom, top;
  } cases[] = {
      {Vec2(960.f - 150.f, 540.f), 1, 0},  // only the bottom button
      {Vec2(960.f + 100.f, 540.f), 0, 1},  // overlap: the one drawn on top
      {Vec2(960.f + 300.f, 540.f), 0, 1},  // only the top button
      {Vec2(100.f, 100.f), 0, 0},          // nothing
  };
  for (const auto& c : cases) {
    // Both counters restart, so each row expects the result of its own click and not a running
    // total.
    bottomClicks = topClicks = 0;
    sim->Click(c.pixel);
    Frames(3);
    EXPECT_EQ(bottomClicks, c.bottom) << c.pixel.x;
    EXPECT_EQ(topClicks, c.top) << c.pixel.x;
  }
}

TEST_F(PointerTest, NonInteractableButtonSwallowsThePressAndShowsDisabledTint) {
  top->SetInteractable(false);
  sim->Click(Vec2(960.f + 100.f, 540.f));  // over both
  Frames(3);
  EXPECT_EQ(topClicks, 0);
  EXPECT_EQ(bottomClicks, 0) << "the press must not fall through to the button below";
  EXPECT_EQ(top->targetGraphic->tint(), top->disabledColor);
  // After the click the pointer still rests on Top, so it has to move off as well before the
  // normal tint can be expected.
  top->SetInteractable(true);
  sim->MoveMouse(Vec2(10.f, 10.f));  // no longer hovered
  Frames(2);
  EXPECT_EQ(top->targetGraphic->tint(), top->normalColor);
}

// The press lands at x 810, on Bottom but left of Top's edge at 910; the release is over neither.
// The up event must still arrive, or the button would stay pressed. Only the click depends on
// where the release happens.
TEST_F(PointerTest, ReleaseOutsideIsNotAClickButStillReleases) {
  int downs = 0, ups = 0;
  bottom->onPointerDown += [&] { ++downs; };
  bottom->onPointerUp += [&] { ++ups; };
  sim->MouseDown(Vec2(960.f - 150.f, 540.f));
  Frames(1);
  EXPECT_TRUE(bottom->isPressed());
  sim->MouseUp(Vec2(50.f, 50.f));
  Frames(1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(bottomClicks, 0);
  EXPECT_FALSE(bottom->isPressed());
}

TEST_F(PointerTest, TwoFingersHoldTwoButtonsAtOnce) {
  // A thumb on a pedal and one on a steering button both count.
  auto* pedal = ui::CreateButton(canvas->sceneObject(), "Pedal", {Vec2(1.f, 0.f), Vec2(-200.f, 200.f), Vec2(200.f)}, "Gas");
  // Anchored to opposite bottom corners, the two squares are centred at pixels (1720, 880) and
  // (200, 880), clear of each other and of the buttons from SetUp.
  auto* steer = ui::CreateButton(canvas->sceneObject(), "Left", {Vec2(0.f, 0.f), Vec2(200.f, 200.f), Vec2(200.f)}, "<");
  Frames(1);
  ASSERT_TRUE(sim->TouchDown(0, *pedal->sceneObject()));
  ASSERT_TRUE(sim->TouchDown(1, *steer->sceneObject()));
  Frames(1);
  EXPECT_TRUE(pedal->isPressed());
  EXPECT_TRUE(steer->isPressed());
  sim->TouchUp(1);
  Frames(1);
  EXPECT_TRUE(pedal->isPressed()) << "lifting one finger leaves the other pressed";
  EXPECT_FALSE(steer->isPressed());
  sim->TouchUp(0);
  Frames(1);
  EXPECT_FALSE(pedal->isPressed());
}

TEST_F(PointerTest, HeldButtonReleasesWhenItsObjectIsDeactivated) {
  int ups = 0;
  bottom->onPointerUp += [&] { ++ups; };
  sim->TouchDown(0, Vec2(960.f - 150.f, 540.f));
  Frames(1);
  ASSERT_TRUE(bottom->isPressed());
  bottom->sceneObject()->SetActive(false);
  // Checked before another frame runs: deactivating has to raise the up event at once. The later
  // TouchUp must then add neither a second up nor a click.
  EXPECT_EQ(ups, 1);
  sim->TouchUp(0);
  Frames(1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(bottomClicks, 0);
}

TEST_F(PointerTest, ClickByObjectAndHigherSortOrderCanvasWins) {
  auto* lone = ui::CreateButton(canvas->sceneObject(), "Lone", {Vec2(0.f, 1.f), Vec2(200.f, -100.f), Vec2(300.f, 120.f)}, "Lone");
  lone->onClick += [this] { ++bottomClicks; };
  ASSERT_TRUE(sim->Click(*lone->sceneObject()));
  Frames(3);
  EXPECT_EQ(bottomClicks, 1);
  // A full-screen blocker on a higher canvas, created before one of a lower order.
  Canvas* overlay = ui::CreateCanvas("Overlay", 10);
  auto* blocker = ui::CreateImage(overlay->sceneObject(), "Blocker", {}, nullptr, Vec4(0, 0, 0, 0.5f));
  blocker->rectTransform()->Stretch();
  Frames(1);
  // The overlay's order of 10 puts its stretched image in front, so the count stays at 1. With
  // raycastTarget off the image is passed over and the same click gets through.
  sim->Click(*lone->sceneObject());
  Frames(3);
  EXPECT_EQ(bottomClicks, 1);
  blocker->raycastTarget = false;
  sim->Click(*lone->sceneObject());
  Frames(3);
  EXPECT_EQ(bottomClicks, 2);
}

TEST_F(PointerTest, KeyboardTabSelectsAndReturnClicks) {
  sim->Tap(Key::Tab);
  Frames(3);
  ASSERT_NE(EventSystem::selected(), nullptr);
  Selectable* first = EventSystem::selected();
  sim->Tap(Key::Return);
  Frames(3);
  EXPECT_EQ(bottomClicks + topClicks, 1);
  // Being drawn on top matters to the pointer, not to the keyboard: Tab starts at Bottom although
  // Top covers part of it.
  EXPECT_EQ(first, bottom);
}

}  // namespace
}  // namespace velmora::test
