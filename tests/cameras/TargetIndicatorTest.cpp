// The destination marker on the screen and the arrow above the taxi.
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/CameraManager.h"
#include "cameras/TargetIndicator.h"
#include "core/Toolbox.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/UiBuilder.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

// Checks where a destination marker lands on screen and how the arrow above the taxi follows its
// target. The placement function is first tested alone, against a table of projected points and
// camera-space offsets. The fixture then supplies a camera and canvas for tests that move objects,
// step frames and read the result back from the icon, arrow and minimap. Frames must run between a
// move and its check, because the components catch up as frames pass.
TEST(PlaceIndicatorTest, InViewOffScreenAndBehind) {
  constexpr float W = 1280.f, H = 720.f, B = 60.f;
  struct Case {
    const char* name;
    Vec3 viewport;
    Vec3 local;  // camera axes: x right, y up, z forward
    bool out;
    Vec2 at;
    float angle;  // only checked off screen
  };
  // In front of the camera the position is the projected point clamped to the border: 1.6 * 1280 =
  // 2048 becomes 1220. Behind it, the camera-space offset sets the direction from the centre
  // instead: (-10, 10) climbs 300 pixels to y = 660 and so also goes 300 left, to x = 340.
  const Case cases[] = {
      {"centre", {0.5f, 0.5f, 20.f}, {0.f, 0.f, 20.f}, false, {640.f, 360.f}, 0.f},
      {"on the left border", {0.f, 0.5f, 20.f}, {-11.f, 0.f, 20.f}, false, {B, 360.f}, 0.f},
      {"on the top border", {0.5f, 1.f, 20.f}, {0.f, 6.f, 20.f}, false, {640.f, H - B}, 0.f},
      {"off to the right", {1.6f, 0.5f, 20.f}, {30.f, 0.f, 20.f}, true, {W - B, 360.f}, 0.f},
      {"off above", {0.5f, 1.4f, 20.f}, {0.f, 15.f, 20.f}, true, {640.f, H - B}, 90.f},
      {"off to the left", {-0.3f, 0.5f, 20.f}, {-20.f, 0.f, 20.f}, true, {B, 360.f}, 180.f},
      {"off below left", {-0.5f, -0.5f, 20.f}, {-20.f, -20.f, 20.f}, true, {B, B}, -135.f},
      // Behind the lens the projection lands inside the view, mirrored: still off screen.
      {"straight behind", {0.5f, 0.5f, -20.f}, {0.f, 0.f, -20.f}, true, {640.f, B}, -90.f},
      {"behind, to the right", {0.2f, 0.5f, -20.f}, {10.f, 0.f, -20.f}, true, {W - B, 360.f}, 0.f},
      {"behind, left and up", {0.8f, 0.3f, -20.f}, {-10.f, 10.f, -20.f}, true, {640.f - 300.f, H - B}, 135.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IndicatorPlacement p = PlaceIndicator(c.viewport, c.local, W, H, B);
    EXPECT_EQ(p.outOfScreen, c.out);
    EXPECT_NEAR(p.position.x, c.at.x, 0.5f);
    EXPECT_NEAR(p.position.y, c.at.y, 0.5f);
    if (c.out) {
      // Compares modulo a full turn, so 180 and -180 count as the same heading.
      EXPECT_NEAR(std::remainder(p.angle - c.angle, 360.f), 0.f, 0.5f);
    }
    EXPECT_GE(p.position.x, B - 0.01f);
    EXPECT_LE(p.position.x, W - B + 0.01f);
    EXPECT_GE(p.position.y, B - 0.01f);
    EXPECT_LE(p.position.y, H - B + 0.01f);
  }
}

// Gives each test a 1280 x 720 screen and a camera at height 2, so targets placed at y = 2 are
// level with the lens.
class NavigationAidsTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    Screen::SetSize(1280, 720);
    SceneObject* camObj = world().CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    cam = camObj->AddBehaviour<Camera>();
    camObj->SetPosition(Vec3(0.f, 2.f, 0.f));  // looking along +Z
    canvas = ui::CreateCanvas("HUD", 10);
  }
  void TearDown() override {
    RuntimeFixture::TearDown();
    // The screen size is set through a static call, so it is reset here rather than left to the
    // next test.
    Screen::Reset();
  }
  Camera* cam = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(NavigationAidsTest, TheMarkerFollowsTheTargetAndHoldsToTheEdge) {
  SceneObject* target = world().CreateObject("Destination");
  target->SetPosition(Vec3(0.f, 2.f, 50.f));
  auto* ind = target->AddBehaviour<TargetIndicator>();
  ind->m_edgeBuffer = 60.f;
  Frames(2);
  ASSERT_NE(ind->icon(), nullptr);
  EXPECT_EQ(ind->icon()->sceneObject()->name, "Destination: OTI icon");
  EXPECT_FALSE(ind->outOfScreen());
  EXPECT_TRUE(ind->iconShown());
  // Icon positions are in canvas units; multiplying by the scale factor gives pixels, so a target
  // dead ahead reads 1280 / 2 = 640.
  const float scale = canvas->scaleFactor();
  EXPECT_NEAR(ind->icon()->anchoredPosition.x * scale, 640.f, 1.f);

  target->SetPosition(Vec3(0.f, 2.f, -50.f));  // behind the camera
  Frames(1);
  EXPECT_TRUE(ind->outOfScreen());
  EXPECT_TRUE(ind->iconShown());
  EXPECT_NEAR(ind->icon()->anchoredPosition.y * scale, 60.f, 1.f);

  // 200 to the right against 50 forward is about 76 degrees off the view axis; an angle of 0
  // points right.
  target->SetPosition(Vec3(200.f, 2.f, 50.f));  // far to the right
  Frames(1);
  EXPECT_NEAR(ind->icon()->anchoredPosition.x * scale, 1280.f - 60.f, 1.f);
  EXPECT_NEAR(std::remainder(ind->icon()->rotation, 360.f), 0.f, 0.5f);

  SceneObject* icon = ind->icon()->sceneObject();
  // The Ref tests false once the icon is destroyed, which the raw pointer could not show.
  Ref<SceneObject> iconRef = icon;
  Destroy(target);
  Frames(2);
  EXPECT_FALSE(iconRef) << "the icon goes with its target";
}

TEST_F(NavigationAidsTest, TheArrowFacesTheGoalDrawsTheRouteAndSwitchesOffWithoutOne) {
  // Two roads in an L: (0,0) -> (0,200) -> (200,200).
  auto graph = std::make_shared<nav::RoadGraph>();
  const int a = graph->AddNode(Vec3(0.f, 0.f, 0.f)), b = graph->AddNode(Vec3(0.f, 0.f, 200.f)),
            c = graph->AddNode(Vec3(200.f, 0.f, 200.f));
  graph->AddEdge({a, b});
  graph->AddEdge({b, c});
  SceneObject* managerObj = world().CreateObject("CameraManager");
  auto* cameras = managerObj->AddBehaviour<CameraManager>();
  SceneObject* taxi = world().CreateObject("Taxi");
  taxi->SetPosition(Vec3(0.f, 0.f, 10.f));
  // The arrow is handed no taxi directly; the taxi is named only on the camera manager.
  cameras->player = taxi;
  auto* map = ui::CreateRect(canvas->sceneObject(), "Minimap", {})->sceneObject()->AddBehaviour<Minimap>();
  SceneObject* arrowObj = world().CreateObject("DirectionArrow");
  auto* arrow = arrowObj->AddBehaviour<ArrowPointerHandler>();
  arrow->roadGraph = graph;
  arrow->minimap = map;
  // Starts inactive, so the later check proves that setting a target switches it on.
  arrowObj->SetActive(false);

  SceneObject* goal = world().CreateObject("Goal");
  goal->SetPosition(Vec3(150.f, 0.f, 200.f));
  arrow->SetTarget(goal);
  Frames(1);
  EXPECT_TRUE(arrowObj->activeSelf());
  EXPECT_NEAR(arrowObj->position().y, arrow->height, 1e-3f);
  // Goal minus taxi is (150, 0, 200 - 10). The arrow points straight at the goal, not along the
  // first road: facing +Z would give a dot product of only about 0.79.
  const Vec3 toGoal = glm::normalize(Vec3(150.f, 0.f, 190.f));
  EXPECT_GT(glm::dot(arrowObj->forward(), toGoal), 0.999f);
  ASSERT_GE(map->route().size(), 3u) << "the route turns at the corner";
  EXPECT_NEAR(map->route().back().x, 150.f, 0.5f);

  ASSERT_NE(goal->GetBehaviour<TargetIndicator>(), nullptr) << "the goal is marked on screen";
  Frames(1);
  EXPECT_NE(goal->GetBehaviour<TargetIndicator>()->icon(), nullptr);

  // Driven off the route: a new one from where the taxi is.
  taxi->SetPosition(Vec3(100.f, 0.f, 100.f));
  Frames(1);
  EXPECT_TRUE(arrow->route().active());
  EXPECT_LT(glm::length(map->route().front() - Vec3(0.f, 0.f, 100.f)), 110.f);

  // A new goal takes the marker with it.
  SceneObject* other = world().CreateObject("Other");
  other->SetPosition(Vec3(0.f, 0.f, 150.f));
  arrow->SetTarget(other);
  Frames(1);
  EXPECT_EQ(goal->GetBehaviour<TargetIndicator>(), nullptr);
  EXPECT_NE(other->GetBehaviour<TargetIndicator>(), nullptr);
  // Back to the first goal, so that the object destroyed next is the current target.
  arrow->SetTarget(goal);
  Frames(1);

  // The destination gone: the arrow switches off and the route is cleared.
  Destroy(goal);
  Frames(2);
  EXPECT_FALSE(arrowObj->activeSelf());
  EXPECT_TRUE(map->route().empty());
  // Even a null target activates the arrow at once; the missing target is only noticed when the
  // next frame runs.
  arrow->SetTarget(nullptr);
  EXPECT_TRUE(arrowObj->activeSelf());
  Frames(1);
  EXPECT_FALSE(arrowObj->activeSelf()) << "one frame on, then off";
}

}  // namespace
}  // namespace velmora::test
