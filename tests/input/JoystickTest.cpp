// The on-screen stick feeds the named axes while dragged and lets go on release.
#include <gtest/gtest.h>

#include "../ui/UiFixture.h"
#include "platform/input/OnScreenJoystick.h"

namespace velmora::test {
namespace {

class JoystickTest : public UiFixture {};

TEST_F(JoystickTest, DragFeedsAxesAndReleaseCentres) {
  Canvas* canvas = ui::CreateCanvas("Canvas");
  auto* stick = OnScreenJoystick::Create(canvas->sceneObject(), Vec2(0.f), Vec2(300.f, 300.f), 300.f);
  Frames(1);
  const Vec2 centre = *InputSimulator::ScreenPointOf(*stick->sceneObject());
  sim->TouchDown(0, centre);
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
  // Right and up (screen y is down): beyond the travel, so clamped to the unit circle.
  sim->TouchMove(0, centre + Vec2(500.f, -500.f));
  Frames(1);
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7071f, 1e-3f);
  EXPECT_NEAR(Input::GetAxis("Vertical"), 0.7071f, 1e-3f);
  EXPECT_GT(stick->handle->anchoredPosition.x, 0.f);
  sim->TouchUp(0);
  Frames(1);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0.f);
  EXPECT_EQ(stick->handle->anchoredPosition, Vec2(0.f));
  // Disabled while held: the axes do not stick.
  sim->TouchDown(1, centre + Vec2(-60.f, 0.f));
  Frames(1);
  EXPECT_LT(Input::GetAxis("Horizontal"), 0.f);
  stick->sceneObject()->SetActive(false);
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.f);
}

}  // namespace
}  // namespace velmora::test
