// The trigger-volume spawner riding along a street of waypoints: the waypoints it reaches
// place agents and are listed while inside, and are dropped again once left behind.
#include <gtest/gtest.h>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawner.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "content/citylife/CityLife.h"
#include "content/models/GameLayers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "support/GameFixture.h"

namespace velmora {
namespace {

class TriggerSpawnerTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    content::DefineCityLifeLayers();
    manager = world().CreateObject("System")->AddBehaviour<PedestrianSystemManager>();
    manager->spawner = world().CreateObject("Fill")->AddBehaviour<PedestrianSpawnerNew>();
    manager->spawnAllAvailableInStart = false;
    manager->timeDelay = 1000.f;
    manager->pooledPediParent = world().CreateObject("Pool");
    std::vector<Vec3> street;
    for (int i = 0; i < 10; ++i) street.push_back({20.f * float(i), 0.f, 0.f});
    content::BuildWaypointChain(*manager, street, false);
    for (int i = 0; i < 10; ++i) content::MakePedestrianAgent(manager->pooledPediParent.Get(), i);

    SceneObject* volume = world().CreateObject("TriggerSpawner");
    volume->layer = content::kWaypointSensorLayer;
    volume->SetPosition({-100.f, 0.f, 0.f});
    auto* body = volume->AddBehaviour<RigidBody>();
    body->SetIsKinematic(true);
    auto* sphere = volume->AddBehaviour<SphereCollider>();
    sphere->SetRadius(15.f);
    sphere->SetIsTrigger(true);
    spawner = volume->AddBehaviour<PedestrianSpawner>();
    spawner->pediSystemManager = manager;
    spawner->destroyPediOnExit = false;
    Frames(2);
  }
  // The spawner and the systems' own fill ride together, as on the player in a city.
  void MoveTo(const Vec3& at) {
    spawner->sceneObject()->SetPosition(at);
    manager->spawner->sceneObject()->SetPosition(at);
    Frames(3);
  }
  int Listed() const {
    int n = 0;
    for (auto& w : spawner->inTriggerWaypoints) n += w ? 1 : 0;
    return n;
  }
  PedestrianSystemManager* manager = nullptr;
  PedestrianSpawner* spawner = nullptr;
};

TEST_F(TriggerSpawnerTest, WaypointsEnteringTheVolumePlaceAgentsAndLeaveTheListBehindIt) {
  EXPECT_EQ(Listed(), 0);
  // Over the first two nodes (x = 0 and 20, within 15 m of x = 10).
  MoveTo({10.f, 0.f, 0.f});
  EXPECT_EQ(Listed(), 2);
  EXPECT_EQ(manager->curPedestiansSpawned, 2) << "each waypoint entering places one";
  // On down the street: the first two fall out of the list, the next ones come in.
  MoveTo({130.f, 0.f, 0.f});
  EXPECT_EQ(Listed(), 2);
  for (auto& w : spawner->inTriggerWaypoints)
    if (w) EXPECT_GT(w->sceneObject()->position().x, 100.f);
  int ahead = 0;
  for (auto& c : manager->pooledPediParent->children())
    if (c->activeSelf() && c->position().x > 100.f) ++ahead;
  EXPECT_EQ(ahead, 2) << "the waypoints it reached placed theirs";
}

TEST_F(TriggerSpawnerTest, AnAgentLeavingTheVolumeIsReplacedASecondLaterOnAWaypointInside) {
  spawner->destroyPediOnExit = true;
  spawner->instantiatePediOnEnter = false;
  MoveTo({10.f, 0.f, 0.f});
  ASSERT_EQ(Listed(), 2);
  SceneObject* walker = spawner->inTriggerWaypoints[0]->InitPooled_Pedestrian();
  ASSERT_NE(walker, nullptr);
  Frames(2);
  walker->SetPosition({60.f, 0.f, 0.f});  // out of the volume
  Frames(3);
  EXPECT_EQ(manager->curPedestiansSpawned, 1) << "not at once";
  Frames(int(1.2f / frameTime));
  EXPECT_EQ(manager->curPedestiansSpawned, 2) << "a second later, on a waypoint inside";
}

}  // namespace
}  // namespace velmora
