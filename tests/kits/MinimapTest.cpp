#include <gtest/gtest.h>

#include <cmath>

#include "platform/kits/minimap/MapMarker.h"
#include "platform/kits/minimap/Minimap.h"
#include "ui/UiFixture.h"

namespace velmora::test {
namespace {

// A 400 x 400 map (radius 200 canvas units) in the top-right corner of a 1920 x 1080 screen,
// showing 100 world units to the rim: 2 canvas units (= 2 pixels here) per world unit.
class MinimapTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    canvas = ui::CreateCanvas("Hud");
    MinimapDef def;
    def.size = 400.f;
    def.margin = 20.f;
    def.worldRadius = 100.f;
    map = CreateMinimap(canvas->sceneObject(), def);
    car = world().CreateObject("Car");
    car->SetPosition(Vec3(100.f, 0.f, 50.f));
    map->SetTarget(car);
    map->onMapClick.Add(map, [this](const Vec3& p) { clicks.push_back(p); });
    Frames(1);
  }
  void Face(float heading) { car->SetRotation(math::Euler(0.f, heading, 0.f)); }
  // The map's centre on screen: 20 px from the top and right edges, 200 px in.
  Vec2 ScreenCenter() const { return Vec2(1920.f - 20.f - 200.f, 20.f + 200.f); }

  Canvas* canvas = nullptr;
  Minimap* map = nullptr;
  SceneObject* car = nullptr;
  std::vector<Vec3> clicks;
};

TEST_F(MinimapTest, PlacesTheWorldAroundItsTarget) {
  struct Case {
    const char* name;
    Minimap::Shape shape;
    bool rotate;
    float heading;
    Vec3 world;
    bool clamp;
    bool visible, onRim;
    Vec2 at;
  };
  // The rim is 6 units and an icon 20 units: icons fit within 200 - 6 - 10 = 184 of the centre.
  const Case cases[] = {
      {"north-up: east is right", Minimap::Shape::Round, false, 90, {130, 0, 50}, true, true, false, {60, 0}},
      {"north-up: north is up", Minimap::Shape::Round, false, 90, {100, 5, 90}, true, true, false, {0, 80}},
      {"turning: ahead is up", Minimap::Shape::Round, true, 90, {130, 0, 50}, true, true, false, {0, 60}},
      {"turning: behind is down", Minimap::Shape::Round, true, 90, {70, 0, 50}, true, true, false, {0, -60}},
      {"turning: north is left when facing east", Minimap::Shape::Round, true, 90, {100, 0, 80}, true, true, false, {-60, 0}},
      {"turning while facing south-west", Minimap::Shape::Round, true, 225, {90, 0, 40}, true, true, false, {0, 28.2843f}},
      {"far away: waits on the rim", Minimap::Shape::Round, false, 0, {100, 0, -450}, true, true, true, {0, -184}},
      {"far away, diagonal: on the rim", Minimap::Shape::Round, false, 0, {400, 0, 350}, true, true, true, {130.108f, 130.108f}},
      {"far away without clamping: hidden", Minimap::Shape::Round, false, 0, {400, 0, 350}, false, false, false, {0, 0}},
      {"square map: diagonal reaches the corner", Minimap::Shape::Square, false, 0, {400, 0, 350}, true, true, true, {184, 184}},
      {"square map: corner fits inside", Minimap::Shape::Square, false, 0, {185, 0, 135}, true, true, false, {170, 170}},
      {"round map: the same point is outside", Minimap::Shape::Round, false, 0, {185, 0, 135}, true, true, true, {130.108f, 130.108f}},
  };
  for (const auto& c : cases) {
    map->shape = c.shape;
    map->rotateWithTarget = c.rotate;
    Face(c.heading);
    const auto p = map->Place(c.world, 20.f, c.clamp);
    EXPECT_EQ(p.visible, c.visible) << c.name;
    EXPECT_EQ(p.onRim, c.onRim) << c.name;
    if (c.visible) {
      EXPECT_NEAR(p.position.x, c.at.x, 0.01f) << c.name;
      EXPECT_NEAR(p.position.y, c.at.y, 0.01f) << c.name;
    }
    // North on the map is where a point due north of the target lands.
    const Vec2 north = map->WorldToMap(car->position() + Vec3(0, 0, 10));
    EXPECT_NEAR(glm::length(map->NorthDirection() - north / glm::length(north)), 0.f, 1e-4f) << c.name;
    // Back from the map to the world, in the ground plane.
    const Vec3 back = map->MapToWorld(map->WorldToMap(c.world));
    EXPECT_NEAR(back.x, c.world.x, 0.01f) << c.name;
    EXPECT_NEAR(back.z, c.world.z, 0.01f) << c.name;
  }
}

TEST_F(MinimapTest, ClickReportsTheWorldPointUnderThePointer) {
  map->rotateWithTarget = true;
  Face(90.f);
  Frames(1);
  // 50 px above the centre is 25 m ahead of a car facing east.
  sim->Click(ScreenCenter() + Vec2(0.f, -50.f));
  Frames(3);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_NEAR(clicks[0].x, 125.f, 0.1f);
  EXPECT_NEAR(clicks[0].z, 50.f, 0.1f);
  // The corner of the rect lies outside the round map: no click there.
  sim->Click(ScreenCenter() + Vec2(-190.f, -190.f));
  Frames(3);
  EXPECT_EQ(clicks.size(), 1u);
  map->shape = Minimap::Shape::Square;
  Frames(1);
  sim->Click(ScreenCenter() + Vec2(-190.f, -190.f));
  Frames(3);
  ASSERT_EQ(clicks.size(), 2u);
  // Up-left on a map turned to face east: ahead and to the north.
  EXPECT_NEAR(clicks[1].x, 100.f + 95.f, 0.1f);
  EXPECT_NEAR(clicks[1].z, 50.f + 95.f, 0.1f);
}

TEST_F(MinimapTest, NothingIsDrawnPastTheRim) {
  // A long road across the whole map, a wide river and a route that runs off it.
  map->SetLines({{{Vec2(-1000.f, 60.f), Vec2(1000.f, 40.f)}, 12.f, Vec4(1.f)},
                 {{Vec2(150.f, -1000.f), Vec2(150.f, 1000.f)}, 60.f, Vec4(0, 0, 1, 1)}});
  map->SetAreas({{{Vec2(-500, -500), Vec2(500, -500), Vec2(500, 0), Vec2(-500, 0)}, Vec4(0, 1, 0, 1)}});
  map->SetRoute({Vec3(100, 0, 50), Vec3(100, 0, 400), Vec3(900, 0, 400)});
  for (const bool rotate : {false, true}) {
    for (const auto shape : {Minimap::Shape::Round, Minimap::Shape::Square}) {
      map->rotateWithTarget = rotate;
      map->shape = shape;
      Face(30.f);
      UiDrawList list;
      canvas->Build(list, 1920, 1080);
      ASSERT_GT(list.vertices.size(), 30u);  // background, rim, areas, lines, route, arrow
      for (const auto& v : list.vertices) {
        const Vec2 d = Vec2(v.x, v.y) - ScreenCenter();
        const float reach = shape == Minimap::Shape::Round ? glm::length(d) : std::max(std::fabs(d.x), std::fabs(d.y));
        ASSERT_LE(reach, 200.5f) << (rotate ? "turning " : "north-up ") << (shape == Minimap::Shape::Round ? "round" : "square");
      }
    }
  }
}

TEST_F(MinimapTest, MarkersFollowTheirObjectsAndHideWithThem) {
  auto draw = [&] {
    UiDrawList list;
    canvas->Build(list, 1920, 1080);
    return list.vertices.size();
  };
  const size_t bare = draw();
  SceneObject* passenger = world().CreateObject("Passenger");
  passenger->SetPosition(Vec3(120.f, 0.f, 60.f));
  auto* marker = passenger->AddBehaviour<MapMarker>();
  Frames(1);
  const size_t withMarker = draw();
  EXPECT_GT(withMarker, bare);
  marker->SetIconVisible(false);
  EXPECT_EQ(draw(), bare);
  marker->SetIconVisible(true);
  passenger->SetActive(false);
  Frames(1);
  EXPECT_EQ(draw(), bare);
  passenger->SetActive(true);
  Frames(1);
  EXPECT_EQ(draw(), withMarker);
  world().Destroy(passenger);
  Frames(1);
  EXPECT_EQ(draw(), bare);
  EXPECT_TRUE(MapMarker::Active().empty());
}

TEST_F(MinimapTest, WithoutATargetTheMapStaysOnItsFixedCentreNorthUp) {
  world().Destroy(car);
  Frames(1);
  map->fixedCenter = Vec3(-50.f, 0.f, 10.f);
  map->rotateWithTarget = true;
  const auto p = map->Place(Vec3(-50.f, 0.f, 40.f), 10.f, true);
  EXPECT_NEAR(p.position.x, 0.f, 1e-4f);
  EXPECT_NEAR(p.position.y, 60.f, 1e-4f);
  UiDrawList list;
  canvas->Build(list, 1920, 1080);  // draws without its target's arrow
  EXPECT_FALSE(list.vertices.empty());
}

}  // namespace
}  // namespace velmora::test
