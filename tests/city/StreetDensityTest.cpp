// Streets that are peopled when the player first sees them and stay so at speed: the fill
// runs before the first frame is drawn, later placements keep out of view, and a taxi racing
// through the city still has people and cars around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "content/citylife/CityLife.h"
#include "content/models/GameLayers.h"
#include "content/scenes/RideDebugKeys.h"
#include "city/InView.h"
#include "flow/FlowFixture.h"
#include "support/TestRuntime.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/object/World.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Resources.h"

namespace velmora {
namespace {

int ActiveWithin(const PedestrianSystemManager& m, const Vec3& at, float range) {
  int n = 0;
  for (auto& c : m.pooledPediParent->children())
    if (c->activeSelf() && std::hypot(c->position().x - at.x, c->position().z - at.z) < range) ++n;
  return n;
}

using test::InView;

TEST(PavementLoopsTest, EveryBlockIsWalkedOnItsPavementAndNoneTwice) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  const auto loops = content::PavementLoops(*layout);
  EXPECT_GE(loops.size() + layout->sidewalkLoops.size(), layout->blocks.size() * 3 / 4);
  for (const auto& loop : loops) {
    ASSERT_GE(loop.size(), 3u);
    for (const Vec3& p : loop) {
      EXPECT_FLOAT_EQ(p.y, layout->kerbHeight);
      for (size_t e = 0; e < layout->edges.size(); ++e) {
        const Vec3 a = layout->EdgePoint(int(e), 0.f), b = layout->EdgePoint(int(e), 1.f);
        const Vec3 ab = b - a;
        const float t = math::Clamp01(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f));
        const Vec3 q = a + ab * t;
        EXPECT_GT(std::hypot(p.x - q.x, p.z - q.z), layout->edges[e].width * 0.5f)
            << "a pavement point on road " << e;
      }
      for (const auto& authored : layout->sidewalkLoops)
        for (const Vec3& q : authored.points)
          EXPECT_GT(std::hypot(p.x - q.x, p.z - q.z), 2.f) << "a block walked twice";
    }
  }
}

// A system switched on while the scene is already being shown fills out of view only.
class LateFillTest : public test::RuntimeFixture {};

TEST_F(LateFillTest, ASystemStartedAfterTheFirstFrameFillsOnlyWhatTheCameraDoesNotSee) {
  content::DefineCityLifeLayers();
  SceneObject* camObj = world().CreateObject("Camera");
  camObj->tag = "MainCamera";
  camObj->AddBehaviour<Camera>();
  // Looking east down a street of nodes every 20 m, with as many nodes behind it.
  camObj->SetPositionAndRotation({0.f, 3.f, 0.f}, math::LookRotation({1.f, 0.f, 0.f}));
  Frames(10);
  SceneObject* spawnerObj = world().CreateObject("Spawner");
  auto* spawner = spawnerObj->AddBehaviour<PedestrianSpawnerNew>();
  spawner->mask = LayerMask::Of({content::kTrafficWaypointLayer});
  spawner->range = 200.f;
  spawner->inCameraFarSpawnRange = 1e9f;
  SceneObject* sysObj = world().CreateObject("System");
  sysObj->SetActive(false);
  auto* manager = sysObj->AddBehaviour<PedestrianSystemManager>();
  manager->spawner = spawner;
  manager->startSpawnDelay = 0.f;
  manager->timeDelay = 1000.f;
  manager->pooledPediParent = world().CreateObject("Pool");
  std::vector<Vec3> line;
  for (int i = -5; i <= 5; ++i) line.push_back({20.f * float(i), 0.f, 0.f});
  content::BuildWaypointChain(*manager, line, true);
  for (int i = 0; i < 8; ++i) content::MakeTrafficAgent(manager->pooledPediParent.Get(), i);
  sysObj->SetActive(true);
  Frames(2);
  EXPECT_GE(manager->curPedestiansSpawned, 3) << "the nodes behind the camera";
  for (auto& c : manager->pooledPediParent->children())
    if (c->activeSelf()) EXPECT_LT(c->position().x, 0.f) << c->name << " placed in view";
}

class StreetDensityTest : public test::FlowFixture {
 protected:
  void EnterCity() {
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
    GameplayScript* game = Toolbox::GameplayScript();
    ASSERT_NE(game, nullptr);
    peds = game->pedestrianSystem->GetBehaviour<PedestrianSystemManager>();
    cars = game->trafficSystem->GetBehaviour<PedestrianSystemManager>();
    ASSERT_NE(peds, nullptr);
    ASSERT_NE(cars, nullptr);
  }
  PedestrianSystemManager* peds = nullptr;
  PedestrianSystemManager* cars = nullptr;
};

TEST_F(StreetDensityTest, TheStreetsAreFullInTheFirstFrameShown) {
  EnterCity();
  // The frame after the scene came in runs the start hooks: the taxi, the camera and the fill.
  Frames(1);
  ASSERT_NE(Player(), nullptr);
  const Vec3 taxi = Player()->sceneObject()->position();
  // Wherever the taxi was set down: every pavement is walked, but not every lane has traffic.
  EXPECT_GE(peds->curPedestiansSpawned, 20) << "people in the first frame";
  EXPECT_GE(cars->curPedestiansSpawned, 5) << "cars in the first frame";
  EXPECT_GE(ActiveWithin(*peds, taxi, 40.f), 10) << "people near the taxi";
  EXPECT_GT(peds->countdown(), 0.f);
}

TEST_F(StreetDensityTest, ACutToTheBusiestCrossingBringsItsPeopleAndTrafficAtOnce) {
  EnterCity();
  Frames(2);
  auto* keys = FindObjectOfType<content::RideDebugKeys>();
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(keys->ToBusyCrossing());
  const Vec3 at = peds->spawner->sceneObject()->position();
  // Before any frame at the new place: the ones left behind are back in their pools, and
  // the new place is peopled.
  for (PedestrianSystemManager* m : {peds, cars}) {
    int out = 0;
    for (auto& c : m->pooledPediParent->children())
      if (c->activeSelf()) {
        ++out;
        EXPECT_LT(math::Distance(c->position(), at), 75.f) << c->name << " left behind";
      }
    EXPECT_EQ(out, m->curPedestiansSpawned);
  }
  EXPECT_GE(ActiveWithin(*peds, at, 60.f), 12);
  EXPECT_GE(ActiveWithin(*cars, at, 70.f), 8);
  EXPECT_LT(math::Distance(Player()->sceneObject()->position(), at), 15.f)
      << "the camera and the spawner on it came along";
  Frames(60);
  EXPECT_GE(ActiveWithin(*peds, at, 75.f), 12);
}

// F9 is how a ragdoll is caught on screen: the taxi must reach the walker it picked.
TEST_F(StreetDensityTest, F9RollsTheTaxiIntoAWalkerWithNothingInTheWay) {
  EnterCity();
  Frames(2);
  auto* keys = FindObjectOfType<content::RideDebugKeys>();
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(keys->ToBusyCrossing());
  Frames(30);
  const int injured = prefs().analytic_PeopleInjured;
  ASSERT_TRUE(keys->BehindAWalker());
  EXPECT_TRUE(RunUntil([&] { return prefs().analytic_PeopleInjured > injured; }, 2.f))
      << "the taxi never reached the walker";
}

TEST_F(StreetDensityTest, AtAHundredKmHTheStreetsStayPeopledAndNothingAppearsInView) {
  EnterCity();
  Frames(2);
  auto layout = content::SharedCityLayout();
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(Player(), nullptr);
  SceneObject* taxi = Player()->sceneObject();
  if (auto* rb = taxi->GetBehaviour<RigidBody>()) rb->SetIsKinematic(true);
  // A long lane loop through the city (not a single block) that runs past sidewalks for most
  // of its length: some blocks have no pavements, and nobody walks there.
  auto pavedShare = [&](const std::vector<Vec3>& route) {
    int paved = 0;
    for (const Vec3& p : route) {
      bool near = false;
      for (const auto& walk : layout->sidewalkLoops)
        for (const Vec3& q : walk.points) near = near || std::hypot(p.x - q.x, p.z - q.z) < 40.f;
      paved += near;
    }
    return float(paved) / float(route.size()) + float(route.size()) * 1e-4f;
  };
  const auto& loops = layout->laneLoops;
  const auto best = std::max_element(loops.begin(), loops.end(), [&](auto& a, auto& b) {
    const float ka = a.points.size() >= 40 ? pavedShare(a.points) : 0.f;
    const float kb = b.points.size() >= 40 ? pavedShare(b.points) : 0.f;
    return ka < kb;
  });

  content::LoopDriver autopilot(best->points);
  const float speed = 100.f / 3.6f;

  std::map<const SceneObject*, bool> wasActive;
  for (PedestrianSystemManager* m : {peds, cars})
    for (auto& c : m->pooledPediParent->children()) wasActive[c.get()] = c->activeSelf();
  int placedInView = 0, placements = 0, samples = 0;
  double people = 0.0, traffic = 0.0;
  float noCars = 0.f, longestNoCars = 0.f;
  for (int frame = 0; frame < int(60.f / frameTime); ++frame) {
    autopilot.Advance(speed * frameTime);
    taxi->SetPositionAndRotation(autopilot.at + Vec3(0.f, 0.05f, 0.f),
                                 math::LookRotation(autopilot.Ahead() - autopilot.at));
    Frames(1);
    for (PedestrianSystemManager* m : {peds, cars})
      for (auto& c : m->pooledPediParent->children()) {
        const bool on = c->activeSelf();
        if (on && !wasActive[c.get()]) {
          ++placements;
          placedInView += InView(c->position());
        }
        wasActive[c.get()] = on;
      }
    // From the first attempts on the move on (the taxi was put on the loop from its spawn).
    if (frame * frameTime < 4.f) continue;
    const Vec3 at = taxi->position();
    const int carsNear = ActiveWithin(*cars, at, 75.f);
    people += ActiveWithin(*peds, at, 75.f);
    traffic += carsNear;
    ++samples;
    noCars = carsNear > 0 ? 0.f : noCars + frameTime;
    longestNoCars = std::max(longestNoCars, noCars);
  }
  EXPECT_EQ(placedInView, 0) << "of " << placements << " placements";
  // One placement per 3 s kept about a fifth of a person and half a car around the taxi,
  // with stretches of ten seconds and more without a single car.
  EXPECT_GE(people / samples, 2.0) << "people within 75 m, on average";
  EXPECT_GE(traffic / samples, 2.0) << "cars within 75 m, on average";
  EXPECT_LT(longestNoCars, 3.5f) << "seconds without a car within 75 m";
}

}  // namespace
}  // namespace velmora
