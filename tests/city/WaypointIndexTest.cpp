// The scene's index of waypoints answers the spawners' searches as an overlap sphere on the
// waypoint layers did: a waypoint is found while its volume reaches into the sphere, on the
// layers asked for, oldest first, and only while it is enabled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "city/Waypoint.h"
#include "city/WaypointIndex.h"
#include "platform/object/Scene.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

constexpr int kWalk = 14, kDrive = 15;

class WaypointIndexTest : public test::RuntimeFixture {
 protected:
  Waypoint* Make(const std::string& name, const Vec3& at, int layer, float radius = 1.f) {
    SceneObject* o = world().CreateObject(name);
    o->layer = layer;
    o->SetPosition(at);
    auto* w = o->AddBehaviour<Waypoint>();
    w->radius = radius;
    return w;
  }
  std::vector<std::string> Found(const Vec3& centre, float radius, LayerMask mask) {
    WaypointIndex::OverlapSphere(centre, radius, mask, found);
    std::vector<std::string> names;
    for (Waypoint* w : found) names.push_back(w->sceneObject()->name);
    return names;
  }
  std::vector<Waypoint*> found;
};

using Names = std::vector<std::string>;

TEST_F(WaypointIndexTest, ASearchFindsTheVolumesReachingIntoItOnItsLayersOldestFirst) {
  // Made far from near, across cell borders and on both sides of the origin, so neither the
  // grid's cell order nor distance can pass for creation order.
  Make("far", {70.f, 0.f, 0.f}, kWalk);
  Make("west", {-17.f, 0.f, -3.f}, kWalk);
  Make("lane", {2.f, 0.f, 2.f}, kDrive, 3.f);
  Make("near", {1.f, 0.f, 0.f}, kWalk);
  Make("rim", {10.5f, 0.f, 0.f}, kWalk, 1.f);  // centre outside a 10 sphere, volume inside
  Make("high", {0.f, 30.f, 0.f}, kWalk);
  Make("touch", {0.f, 0.f, -12.f}, kWalk, 2.f);  // exactly touching a 10 sphere

  const LayerMask walk = LayerMask::Of({kWalk}), both = LayerMask::Of({kWalk, kDrive});
  struct Case {
    const char* what;
    Vec3 centre;
    float radius;
    LayerMask mask;
    Names expected;
  };
  const Case cases[] = {
      {"one layer", {0.f, 0.f, 0.f}, 10.f, walk, {"near", "rim", "touch"}},
      {"two layers", {0.f, 0.f, 0.f}, 10.f, both, {"lane", "near", "rim", "touch"}},
      {"a layer with none", {0.f, 0.f, 0.f}, 10.f, LayerMask::Of({3}), {}},
      {"height counts", {0.f, 25.f, 0.f}, 4.5f, walk, {"high"}},
      {"across the origin", {-10.f, 0.f, 0.f}, 8.f, walk, {"west"}},
      {"wide", {0.f, 0.f, 0.f}, 80.f, both, {"far", "west", "lane", "near", "rim", "high", "touch"}},
      {"nothing near", {300.f, 0.f, 300.f}, 20.f, both, {}},
      {"zero radius inside a volume", {2.5f, 0.f, 2.5f}, 0.f, both, {"lane"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(c.centre, c.radius, c.mask), c.expected) << c.what;
}

TEST_F(WaypointIndexTest, OnlyEnabledWaypointsStandingWhereTheyAreNowAreFound) {
  const LayerMask walk = LayerMask::Of({kWalk});
  Waypoint* a = Make("a", {0.f, 0.f, 0.f}, kWalk);
  Waypoint* b = Make("b", {4.f, 0.f, 0.f}, kWalk);
  Waypoint* c = Make("c", {-4.f, 0.f, 0.f}, kWalk);
  // Moved by its builder before anything searched: found where it was put.
  c->sceneObject()->SetPosition({200.f, 0.f, 0.f});
  EXPECT_EQ(Found({0.f, 0.f, 0.f}, 6.f, walk), (Names{"a", "b"}));
  EXPECT_EQ(Found({200.f, 0.f, 0.f}, 2.f, walk), (Names{"c"}));

  b->SetEnabled(false);
  a->sceneObject()->SetActive(false);
  EXPECT_TRUE(Found({0.f, 0.f, 0.f}, 6.f, walk).empty()) << "disabled or inactive";
  a->sceneObject()->SetActive(true);
  b->SetEnabled(true);
  EXPECT_EQ(Found({0.f, 0.f, 0.f}, 6.f, walk), (Names{"a", "b"})) << "back, in their old order";

  // Moved (or put on another layer) after it was filed: a search over both places finds it at
  // the new one only.
  b->sceneObject()->SetPosition({30.f, 0.f, 0.f});
  EXPECT_EQ(Found({17.f, 0.f, 0.f}, 14.f, walk), (Names{"b"}));
  EXPECT_EQ(Found({0.f, 0.f, 0.f}, 6.f, walk), (Names{"a"}));
  EXPECT_EQ(Found({30.f, 0.f, 0.f}, 2.f, walk), (Names{"b"}));
  a->sceneObject()->layer = kDrive;
  EXPECT_TRUE(Found({0.f, 0.f, 0.f}, 6.f, walk).empty());
  EXPECT_EQ(Found({0.f, 0.f, 0.f}, 6.f, LayerMask::Of({kDrive})), (Names{"a"}));

  world().Destroy(c->sceneObject());
  Frames(1);
  EXPECT_TRUE(Found({200.f, 0.f, 0.f}, 2.f, walk).empty()) << "destroyed";
  WaypointIndex* index = WaypointIndex::Of(world().activeScene());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->size(), 2u);
}

TEST_F(WaypointIndexTest, LeavingACellKeepsTheOthersInIt) {
  // Five in one cell; each leaves in turn (the newest, the oldest, one between) and comes back.
  const LayerMask walk = LayerMask::Of({kWalk});
  std::vector<Waypoint*> w;
  for (int i = 0; i < 5; ++i)
    w.push_back(Make(std::to_string(i), {float(i) * 2.f, 0.f, 1.f}, kWalk));
  ASSERT_EQ(Found({4.f, 0.f, 1.f}, 8.f, walk), (Names{"0", "1", "2", "3", "4"}));
  struct Case {
    size_t leaves;
    Names rest;
  } cases[] = {{4, {"0", "1", "2", "3"}}, {0, {"1", "2", "3", "4"}}, {2, {"0", "1", "3", "4"}}};
  for (const Case& c : cases) {
    w[c.leaves]->SetEnabled(false);
    EXPECT_EQ(Found({4.f, 0.f, 1.f}, 8.f, walk), c.rest) << "without " << c.leaves;
    w[c.leaves]->SetEnabled(true);
    EXPECT_EQ(Found({4.f, 0.f, 1.f}, 8.f, walk), (Names{"0", "1", "2", "3", "4"}))
        << c.leaves << " back";
  }
  // Two gone at once, then one of them back and another moved away.
  w[1]->SetEnabled(false);
  w[3]->SetEnabled(false);
  EXPECT_EQ(Found({4.f, 0.f, 1.f}, 8.f, walk), (Names{"0", "2", "4"}));
  w[1]->SetEnabled(true);
  w[2]->sceneObject()->SetPosition({100.f, 0.f, 1.f});
  EXPECT_EQ(Found({4.f, 0.f, 1.f}, 8.f, walk), (Names{"0", "1", "4"}));
  EXPECT_EQ(Found({100.f, 0.f, 1.f}, 2.f, walk), (Names{"2"}));
}

}  // namespace
}  // namespace velmora
