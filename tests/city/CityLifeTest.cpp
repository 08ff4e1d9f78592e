// City life in a running city scene and on a bare street: pools that never lose or gain a
// member, placement out of sight and clear of others, cars that queue and go again, signals
// that keep junctions from locking, and release far from the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "city/InView.h"
#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/TrafficSignals.h"
#include "city/TrafficWatch.h"
#include "city/Waypoint.h"
#include "content/citylife/CityLife.h"
#include "content/models/GameLayers.h"
#include "content/rides/Passengers.h"
#include "flow/FlowFixture.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"

namespace velmora {
namespace {

using content::CityLifeDef;

float Flat(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

using test::InView;

/// What the pool looks like now, checked against the rules every frame.
struct PoolCheck {
  PedestrianSystemManager* manager;
  size_t size = 0;
  std::map<const SceneObject*, bool> wasActive;
};

class CityLifeSceneTest : public test::FlowFixture {};

TEST_F(CityLifeSceneTest, PoolsHoldForTenThousandFramesWhileTheTaxiDrivesALoop) {
  ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
  Frames(3);
  GameplayScript* game = Toolbox::GameplayScript();
  ASSERT_NE(game, nullptr);
  auto* peds = game->pedestrianSystem->GetBehaviour<PedestrianSystemManager>();
  auto* cars = game->trafficSystem->GetBehaviour<PedestrianSystemManager>();
  ASSERT_NE(peds, nullptr);
  ASSERT_NE(cars, nullptr);
  std::vector<PoolCheck> pools{{peds}, {cars}};
  for (PoolCheck& p : pools) p.size = p.manager->pooledPediParent->children().size();
  ASSERT_GE(pools[0].size, 40u);
  ASSERT_GE(pools[1].size, 20u);

  // The taxi on autopilot round the block loops of the city's west side, at 12 m/s.
  auto layout = content::SharedCityLayout();
  ASSERT_NE(Player(), nullptr);
  SceneObject* taxi = Player()->sceneObject();
  if (auto* rb = taxi->GetBehaviour<RigidBody>()) rb->SetIsKinematic(true);
  const std::vector<Vec3>& route = layout->laneLoops[0].points;
  content::LoopDriver autopilot(route);

  int placements = 0;
  TrafficWatch watch;
  // How far the agents out in the city went, all together: a street of statues fails.
  std::map<const SceneObject*, Vec3> lastSeen;
  float walked = 0.f, driven = 0.f;
  for (int frame = 0; frame < 10000; ++frame) {
    autopilot.Advance(12.f * frameTime);
    taxi->SetPositionAndRotation(autopilot.at + Vec3(0.f, 0.05f, 0.f),
                                 math::LookRotation(autopilot.Ahead() - autopilot.at));
    Frames(1);

    std::vector<const SceneObject*> active;
    for (PoolCheck& p : pools)
      for (auto& c : p.manager->pooledPediParent->children())
        if (c->activeSelf()) active.push_back(c.get());
    for (PoolCheck& p : pools) {
      const auto& kids = p.manager->pooledPediParent->children();
      ASSERT_EQ(kids.size(), p.size) << "frame " << frame;
      int activeCount = 0;
      bool seenActive = false;
      for (auto& c : kids) {
        const bool on = c->activeSelf();
        ASSERT_FALSE(seenActive && !on) << "a free member behind an active one, frame " << frame;
        seenActive = seenActive || on;
        activeCount += on;
        if (on && !p.wasActive[c.get()]) {
          ++placements;
          EXPECT_FALSE(InView(c->position())) << c->name << " appeared in view, frame " << frame;
          for (const SceneObject* other : active)
            if (other != c.get())
              EXPECT_GE(Flat(other->position(), c->position()), 5.f)
                  << c->name << " placed on " << other->name;
        }
        p.wasActive[c.get()] = on;
      }
      ASSERT_EQ(activeCount, p.manager->curPedestiansSpawned) << "frame " << frame;
    }
    for (PoolCheck& p : pools)
      for (auto& c : p.manager->pooledPediParent->children()) {
        auto it = lastSeen.find(c.get());
        if (c->activeSelf() && it != lastSeen.end())
          (p.manager == cars ? driven : walked) += Flat(it->second, c->position());
        if (c->activeSelf())
          lastSeen[c.get()] = c->position();
        else
          lastSeen.erase(c.get());
      }
    watch.Sample(*cars, frameTime);
  }
  EXPECT_GT(placements, 60);
  EXPECT_GT(walked, 300.f);
  EXPECT_GT(driven, 1000.f);
  EXPECT_LT(watch.worstBlocked(), 20.f);
  EXPECT_LT(watch.worstNoProgress(), 20.f) << "a car went 20 s without reaching its next waypoint";
}

/// A bare street: a straight chain east along z = 0, a spawner (the player's stand-in) at the
/// origin, and one pool per kind.
class StreetTest : public test::RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    content::DefineCityLifeLayers();
    SceneObject* ground = world().CreateObject("Ground");
    ground->AddBehaviour<BoxCollider>()->SetSize({400.f, 1.f, 400.f});
    ground->SetPosition({0.f, -0.5f, 0.f});
    SceneObject* spawnerObj = world().CreateObject("Spawner");
    spawner = spawnerObj->AddBehaviour<PedestrianSpawnerNew>();
    spawner->mask =
        LayerMask::Of({content::kTrafficWaypointLayer, content::kPedestrianWaypointLayer});
    manager = world().CreateObject("System")->AddBehaviour<PedestrianSystemManager>();
    manager->spawner = spawner;
    manager->spawnAllAvailableInStart = false;
    manager->timeDelay = 1000.f;
    manager->pooledPediParent = world().CreateObject("Pool");
    std::vector<Vec3> line;
    for (int i = 0; i < 8; ++i) line.push_back({20.f * float(i), 0.f, 0.f});
    content::BuildWaypointChain(*manager, line, true);
    Frames(1);
  }
  Waypoint* Node(int i) { return manager->waypointObjects[size_t(i)]->GetBehaviour<Waypoint>(); }
  /// A traffic car of the given model, pooled and placed at the first node.
  SceneObject* PlaceCar(int model) {
    content::MakeTrafficAgent(manager->pooledPediParent.Get(), model);
    return Node(0)->InitPooled_Pedestrian();
  }
  /// Two cars out, the first at the first node and the other at the third, a frame on.
  std::pair<SceneObject*, SceneObject*> PlaceTwoCars() {
    content::MakeTrafficAgent(manager->pooledPediParent.Get(), 1);
    SceneObject* first = PlaceCar(0);
    SceneObject* other = Node(2)->InitPooled_Pedestrian();
    Frames(1);
    return {first, other};
  }
  /// A stalled car: a traffic collider across the lane.
  SceneObject* StalledCar(const Vec3& at) {
    SceneObject* block = world().CreateObject("Stalled");
    block->layer = content::kTrafficLayer;
    block->tag = "Traffic";
    block->AddBehaviour<BoxCollider>()->SetSize({2.f, 1.5f, 4.f});
    block->SetPosition(at);
    return block;
  }
  /// A person standing still: what the cars' rays see of one.
  SceneObject* StandingPerson() {
    SceneObject* walker = world().CreateObject("Walker");
    walker->layer = content::kPedestrianLayer;
    walker->tag = "Pedestrian";
    auto* capsule = walker->AddBehaviour<CapsuleCollider>();
    capsule->SetIsTrigger(true);
    capsule->SetCenter({0.f, 0.9f, 0.f});
    return walker;
  }

  PedestrianSystemManager* manager = nullptr;
  PedestrianSpawnerNew* spawner = nullptr;
};

TEST_F(StreetTest, ABlockedCarStopsAndGoesOnWhenTheWayClears) {
  SceneObject* car = PlaceCar(1);
  ASSERT_NE(car, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  SceneObject* block = StalledCar({18.f, 0.75f, 0.f});
  Frames(120);
  EXPECT_EQ(agent->movementType, Pedestrian::MovementType::IDLE);
  const Vec3 held = car->position();
  EXPECT_LT(held.x, 18.f - 2.f - 2.f);
  Frames(60);
  EXPECT_FLOAT_EQ(car->position().x, held.x);
  EXPECT_GT(agent->blockedTime(), 0.9f);

  Destroy(block);
  Frames(10);
  EXPECT_EQ(agent->movementType, Pedestrian::MovementType::FAST);
  Frames(60);
  EXPECT_GT(car->position().x, held.x + 5.f);
  EXPECT_EQ(agent->blockedTime(), 0.f);
}

TEST_F(StreetTest, ACarStopsBeforeAPedestrianOnTheRoad) {
  SceneObject* car = PlaceCar(0);
  ASSERT_NE(car, nullptr);
  SceneObject* walker = StandingPerson();
  walker->SetPosition({25.f, 0.f, 0.f});
  Frames(240);
  EXPECT_EQ(car->GetBehaviour<Pedestrian>()->movementType, Pedestrian::MovementType::IDLE);
  EXPECT_LT(car->position().x, 25.f - 2.f);
}

// Looks ahead come further apart for the slow than for a car, and never so far apart that what
// steps into the rays is reached first: wherever a person stands, a car at full speed stops
// short of them.
TEST_F(StreetTest, ACarAtFullSpeedStopsShortOfAPersonWhereverTheyStand) {
  SceneObject* car = PlaceCar(0);
  ASSERT_NE(car, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  SceneObject* walker = StandingPerson();
  float from = 0.f;
  for (const float ahead : {11.3f, 14.f, 16.9f, 19.75f, 23.1f}) {
    // The person steps out ahead of wherever the car has got to.
    walker->SetPosition({from + ahead, 0.f, 0.f});
    Frames(240);
    EXPECT_EQ(agent->movementType, Pedestrian::MovementType::IDLE) << ahead;
    EXPECT_LT(car->position().x, from + ahead - 4.f) << ahead;
    walker->SetPosition({from + ahead, 0.f, 30.f});  // steps back off the road
    Frames(int(0.6f / frameTime));
    from = car->position().x;
    ASSERT_LT(from, 100.f);
  }
  EXPECT_LE(agent->ClearCheckDelay(), 0.25f * agent->raycastLength / agent->fastSpeed + 1e-4f);
}

TEST_F(StreetTest, AnAgentLeavesAtSeventyFiveUnitsFromThePlayer) {
  struct Case {
    float distance;
    bool stays;
  };
  for (const Case c :
       {Case{74.9f, true}, Case{75.f, false}, Case{120.f, false}, Case{10.f, true}}) {
    SceneObject* o = content::MakePedestrianAgent(manager->pooledPediParent.Get(), 0);
    auto* agent = o->GetBehaviour<Pedestrian>();
    agent->movementType = Pedestrian::MovementType::IDLE;  // stands where it was put
    agent->manager = manager;
    const int before = manager->curPedestiansSpawned;
    o->SetAsLastSibling();
    o->SetActive(true);
    ++manager->curPedestiansSpawned;
    o->SetPosition({0.f, 0.f, c.distance});
    Frames(int(2.2f / frameTime));
    EXPECT_EQ(o->activeSelf(), c.stays) << c.distance;
    EXPECT_EQ(manager->curPedestiansSpawned, before + (c.stays ? 1 : 0)) << c.distance;
    if (!c.stays) {
      EXPECT_EQ(o->GetSiblingIndex(), 0) << "released to the free end";
      EXPECT_FLOAT_EQ(manager->countdown(), manager->timeDelay) << "release re-arms the countdown";
    }
    if (o->activeSelf()) agent->DisablePedestrian();
  }
}

TEST_F(StreetTest, PlacementNeedsAClearUnseenWaypointAndAFreeMember) {
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 0);
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 1);
  SceneObject* first = Node(2)->InitPooled_Pedestrian();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetBehaviour<Pedestrian>()->target.Get(), Node(3)) << "heads for the next node";
  EXPECT_EQ(Node(2)->InitPooled_Pedestrian(), nullptr) << "occupied";
  EXPECT_NE(Node(5)->InitPooled_Pedestrian(), nullptr);
  EXPECT_EQ(Node(7)->InitPooled_Pedestrian(), nullptr) << "pool exhausted";
  EXPECT_EQ(manager->curPedestiansSpawned, 2);

  // A camera looking down the street: the spawner passes over every node it sees.
  for (auto& c : manager->pooledPediParent->children())
    c->GetBehaviour<Pedestrian>()->DisablePedestrian();
  SceneObject* camObj = world().CreateObject("Camera");
  camObj->AddBehaviour<Camera>();
  camObj->SetPositionAndRotation({-5.f, 3.f, 0.f}, math::LookRotation({1.f, 0.f, 0.f}));
  spawner->range = 200.f;
  spawner->inCameraFarSpawnRange = 1e9f;
  Frames(1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(spawner->SpawnPedestrian(), nullptr);
  EXPECT_EQ(spawner->SpawnAllPedestrian(manager), 0) << "the start-up fill keeps out of view too";
  // A building across the view hides the street behind it.
  for (int i = 0; i < 8; ++i) Node(i)->occluders = LayerMask::Of({Layers::Default});
  SceneObject* wall = world().CreateObject("Wall");
  wall->AddBehaviour<BoxCollider>()->SetSize({1.f, 30.f, 60.f});
  wall->SetPosition({50.f, 10.f, 0.f});
  Frames(1);
  SceneObject* behindWall = spawner->SpawnPedestrian();
  ASSERT_NE(behindWall, nullptr);
  EXPECT_GT(behindWall->position().x, 50.f);
  behindWall->GetBehaviour<Pedestrian>()->DisablePedestrian();
  Destroy(wall);
  camObj->SetRotation(math::LookRotation({-1.f, 0.f, 0.f}));
  Frames(1);
  EXPECT_NE(spawner->SpawnPedestrian(), nullptr);
}

TEST(TrafficSignalsTest, CrossingApproachesAreNeverGreenTogether) {
  for (float offset : {0.f, 5.3f, 17.f})
    for (float t = 0.f; t < 3.f * TrafficSignals::kCycle; t += 0.05f)
      EXPECT_FALSE(TrafficSignals::IsGreen(0, offset, t) && TrafficSignals::IsGreen(1, offset, t))
          << t;
  struct Case {
    float t;
    bool ns, ew;
  };
  const float g = TrafficSignals::kGreen, r = TrafficSignals::kAllRed;
  for (const Case c :
       {Case{0.f, true, false}, Case{g - 0.01f, true, false}, Case{g + 0.5f * r, false, false},
        Case{g + r + 0.01f, false, true}, Case{2.f * g + 1.5f * r, false, false},
        Case{TrafficSignals::kCycle + 1.f, true, false}}) {
    EXPECT_EQ(TrafficSignals::IsGreen(0, 0.f, c.t), c.ns) << c.t;
    EXPECT_EQ(TrafficSignals::IsGreen(1, 0.f, c.t), c.ew) << c.t;
  }
  EXPECT_EQ(TrafficSignals::GroupOf(0.f, 1.f), 0);
  EXPECT_EQ(TrafficSignals::GroupOf(-1.f, 0.2f), 1);
}

// Right of way between cars: one coming the other way keeps to its own lanes, and one across
// the way that stands waiting for a junction it has not entered stands behind its stop line;
// a car goes on past both. It stops for a car it follows and for one crossing in front of it.
TEST(TrafficSignalsTest, ACarGoesOnPastOncomingCarsAndCarsWaitingAcrossItsWay) {
  struct Case {
    Vec3 other;
    bool waits;
    bool passes;
  };
  const Vec3 east{1.f, 0.f, 0.f};
  for (const Case c : {Case{{-1.f, 0.f, 0.f}, false, true},      // oncoming
                       Case{{-0.98f, 0.f, 0.2f}, false, true},   // oncoming, on a lane change
                       Case{{1.f, 0.f, 0.f}, false, false},      // the car ahead in the lane
                       Case{{1.f, 0.f, 0.f}, true, false},       // ...waiting at the light
                       Case{{0.98f, 0.f, -0.18f}, true, false},  // ...changing lanes ahead
                       Case{{0.f, 0.f, 1.f}, false, false},      // crossing in front
                       Case{{0.f, 0.f, -1.f}, true, true},       // waiting on the cross road
                       Case{{0.5f, 0.f, 0.87f}, true, true},     // waiting, seen in a turn
                       Case{{0.f, 0.f, 0.f}, true, false}}) {    // no heading: stop
    EXPECT_EQ(TrafficSignals::PassesBy(east, c.other, c.waits), c.passes)
        << c.other.x << ", " << c.other.z << (c.waits ? " waiting" : " driving");
  }
}

// Two cars meeting nose to nose, lanes close enough that each one's rays find the other, go
// on past each other instead of standing for good.
TEST_F(StreetTest, CarsMeetingNoseToNoseGoOnPastEachOther) {
  std::vector<Vec3> west;
  for (int i = 0; i < 8; ++i) west.push_back({70.f - 10.f * float(i), 0.f, 1.2f});
  content::BuildWaypointChain(*manager, west, true);
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 1);
  SceneObject* eastbound = PlaceCar(0);
  SceneObject* westbound = Node(8)->InitPooled_Pedestrian();
  ASSERT_NE(eastbound, nullptr);
  ASSERT_NE(westbound, nullptr);
  Frames(int(7.f / frameTime));
  EXPECT_GT(eastbound->position().x, 45.f);
  EXPECT_LT(westbound->position().x, 25.f);
  EXPECT_EQ(eastbound->GetBehaviour<Pedestrian>()->blockedTime(), 0.f);
}

// Giving way: a car bound for a node that gives way (a left turn) waits while another car is
// on the stretch it gives way to (the oncoming lanes), coming or standing in the junction, but
// not for an oncoming car standing at its own stop line (which turns clear of it).
TEST_F(StreetTest, ACarGivesWayToCarsOnTheStretchItsNodeNames) {
  auto [car, other] = PlaceTwoCars();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(other, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  auto* them = other->GetBehaviour<Pedestrian>();
  Waypoint* at = Node(3);
  at->EditRules() = {
      .giveWayRadius = 2.f, .giveWayFrom = {50.f, 0.f, 3.f}, .giveWayTo = {110.f, 0.f, 3.f}};
  at->signalGroup = 0;
  struct Case {
    const char* what;
    Vec3 there;   // where the other car is
    bool drives;  // it drives, else it stands
    bool atItsStopLine;
    bool waits;
  };
  for (const Case c : {
           Case{"an oncoming car", {90.f, 0.f, 3.f}, true, false, true},
           Case{"one standing in the junction", {60.f, 0.f, 3.5f}, false, false, true},
           Case{"one waiting at its stop line", {100.f, 0.f, 3.f}, false, true, false},
           Case{"one driving beside the stretch", {80.f, 0.f, 6.f}, true, false, false},
           Case{"one past the stretch's end", {113.f, 0.f, 3.f}, true, false, false},
       }) {
    other->SetPosition(c.there);
    them->SetMovement(c.drives ? Pedestrian::MovementType::FAST : Pedestrian::MovementType::IDLE);
    Node(6)->signalGroup = c.atItsStopLine ? 1 : -1;
    them->target = Node(6);
    EXPECT_EQ(TrafficSignals::GivesWay(*agent, *at), c.waits) << c.what;
  }
  // Out of the pool, a car is on no stretch.
  them->SetMovement(Pedestrian::MovementType::FAST);
  other->SetPosition({80.f, 0.f, 3.f});
  them->DisablePedestrian();
  EXPECT_FALSE(TrafficSignals::GivesWay(*agent, *at));
}

TEST_F(StreetTest, ALeftTurnWaitsShortOfItsStopLineUntilTheOncomingWayIsClear) {
  // The oncoming car stands in the junction (blocked by a stalled car), on the stretch the
  // entry at x = 60 gives way to.
  std::vector<Vec3> west;
  for (int i = 0; i < 4; ++i) west.push_back({75.f - 10.f * float(i), 0.f, 3.f});
  content::BuildWaypointChain(*manager, west, true);
  Waypoint* entry = Node(3);
  entry->signalGroup = 0;  // green for the first seconds
  entry->EditRules() = {
      .giveWayRadius = 2.f, .giveWayFrom = {60.f, 0.f, 3.f}, .giveWayTo = {90.f, 0.f, 3.f}};
  SceneObject* stalled = StalledCar({64.f, 0.75f, 3.f});
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 1);
  SceneObject* car = PlaceCar(0);
  SceneObject* oncoming = Node(8)->InitPooled_Pedestrian();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(oncoming, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  ASSERT_TRUE(RunUntil([&] { return agent->heldBySignal(); }, 8.f));
  EXPECT_TRUE(TrafficSignals::IsGreen(0, 0.f, Time::time())) << "held for the oncoming car";
  const float heldAt = car->position().x;
  EXPECT_LT(heldAt, 60.f - entry->radius);
  Frames(30);
  EXPECT_FLOAT_EQ(car->position().x, heldAt);
  Destroy(stalled);  // the oncoming car drives on, off the stretch
  EXPECT_TRUE(RunUntil([&] { return agent->target.Get() == Node(4); }, 6.f)) << "turned";
}

// No blocking the box: a car goes into a junction only while no car stands in the first car
// lengths of its way out (past the node after the entry). On green it waits short of the stop
// line while one does, and goes once it has moved on.
TEST_F(StreetTest, ACarGoesIntoAJunctionOnlyWhenItsWayOutHasRoom) {
  auto [car, other] = PlaceTwoCars();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(other, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  auto* them = other->GetBehaviour<Pedestrian>();
  Waypoint* entry = Node(3);  // x = 60; the way out starts at Node(4), x = 80, heading east
  entry->signalGroup = 0;
  struct Case {
    const char* what;
    Vec3 there;
    bool stands;
    bool room;
  };
  for (const Case c : {Case{"one standing just past the way out", {82.f, 0.f, 0.f}, true, false},
                       Case{"one standing at the junction's edge", {79.f, 0.f, 0.f}, true, false},
                       Case{"one standing a few lengths on", {95.f, 0.f, 0.f}, true, true},
                       Case{"one standing in the next lane", {82.f, 0.f, 3.5f}, true, true},
                       Case{"one driving off", {82.f, 0.f, 0.f}, false, true}}) {
    other->SetPosition(c.there);
    them->SetMovement(c.stands ? Pedestrian::MovementType::IDLE : Pedestrian::MovementType::FAST);
    EXPECT_EQ(TrafficSignals::ExitHasRoom(*agent, *entry), c.room) << c.what;
  }

  // In play (nearer the player, who releases cars 75 m off): held on green while a car stands
  // past the way out.
  them->DisablePedestrian();
  entry->signalGroup = -1;
  entry = Node(2);  // x = 40, the way out at 60
  entry->signalGroup = 0;
  StalledCar({72.f, 0.75f, 0.f});
  SceneObject* standing = Node(3)->InitPooled_Pedestrian();
  ASSERT_NE(standing, nullptr);
  standing->SetPosition({62.f, 0.f, 0.f});
  ASSERT_TRUE(RunUntil([&] { return agent->heldBySignal(); }, 8.f));
  EXPECT_TRUE(TrafficSignals::IsGreen(0, 0.f, Time::time()));
  EXPECT_LT(car->position().x, 40.f - entry->radius) << "short of the stop line";
  Frames(30);
  EXPECT_TRUE(agent->heldBySignal());
  standing->GetBehaviour<Pedestrian>()->DisablePedestrian();
  EXPECT_TRUE(RunUntil([&] { return agent->target.Get() == Node(3); }, 3.f)) << "went in";
}

TEST_F(StreetTest, ACarWaitsAtARedJunctionEntryAndGoesOnGreen) {
  Waypoint* entry = Node(3);
  entry->signalGroup = 1;  // east-west: red for the first half of the cycle
  entry->signalOffset = 0.f;
  content::MakeTrafficAgent(manager->pooledPediParent.Get(), 0);
  SceneObject* car = Node(2)->InitPooled_Pedestrian();
  ASSERT_NE(car, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  ASSERT_TRUE(RunUntil([&] { return agent->heldBySignal(); }, 5.f));
  const float heldAt = car->position().x;
  EXPECT_LT(heldAt, 60.f);
  EXPECT_EQ(agent->blockedTime(), 0.f) << "a red light is not a blockage (no horn)";
  ASSERT_TRUE(RunUntil([&] { return !agent->heldBySignal(); }, TrafficSignals::kCycle));
  EXPECT_TRUE(TrafficSignals::IsGreen(1, 0.f, Time::time()));
  EXPECT_TRUE(RunUntil([&] { return agent->target.Get() == Node(4); }, 3.f))
      << "through the junction";
}

// Who goes first where a car changes lanes (into z = 3.5, heading east): the changing car
// holds for a car alongside in the lane it joins or standing just ahead (there or straight
// ahead of it), not for one driving off or coming up behind; a car in the joined lane lets a
// changing car just ahead of it in, and no other.
TEST_F(StreetTest, AtALaneChangeTheCarFurtherAlongGoesFirst) {
  auto [car, other] = PlaceTwoCars();
  ASSERT_NE(car, nullptr);
  ASSERT_NE(other, nullptr);
  auto* agent = car->GetBehaviour<Pedestrian>();
  auto* them = other->GetBehaviour<Pedestrian>();
  Waypoint* join = Node(1);
  join->EditRules() = {.laneJoinWithin = 1e6f,
                       .laneJoinAt = {20.f, 0.f, 3.5f},
                       .laneJoinDirection = {1.f, 0.f, 0.f}};
  const Quat east = math::LookRotation({1.f, 0.f, 0.f}),
             west = math::LookRotation({-1.f, 0.f, 0.f});
  car->SetPositionAndRotation({10.f, 0.f, 0.5f}, east);
  agent->target = join;
  struct Case {
    const char* what;
    Vec3 there;
    bool eastbound, drives, waits;
  };
  for (const Case c : {
           Case{"alongside in the lane it joins", {11.f, 0.f, 3.5f}, true, true, true},
           Case{"standing alongside, a little ahead", {11.f, 0.f, 3.5f}, true, false, true},
           Case{"standing alongside, a little behind", {9.f, 0.f, 3.5f}, true, false, false},
           Case{"a length ahead, driving off", {16.5f, 0.f, 3.5f}, true, true, false},
           Case{"a length ahead, standing", {16.5f, 0.f, 3.5f}, true, false, true},
           Case{"coming up behind", {6.f, 0.f, 3.5f}, true, true, false},
           Case{"far ahead, standing", {19.f, 0.f, 3.5f}, true, false, false},
           Case{"standing just ahead in the lane it leaves", {15.f, 0.f, 0.f}, true, false, true},
           Case{"driving off ahead in the lane it leaves", {15.f, 0.f, 0.f}, true, true, false},
           Case{"oncoming alongside", {11.f, 0.f, 3.5f}, false, true, false},
       }) {
    other->SetPositionAndRotation(c.there, c.eastbound ? east : west);
    them->SetMovement(c.drives ? Pedestrian::MovementType::FAST : Pedestrian::MovementType::IDLE);
    EXPECT_EQ(TrafficSignals::JoinWaits(*agent, *join), c.waits) << c.what;
  }
  // The other way round: the car in the joined lane and the one changing into it.
  them->SetMovement(Pedestrian::MovementType::FAST);
  struct Behind {
    const char* what;
    float x;      // the car in the lane, the changing one at 10
    float reach;  // how near its node the change begins
    bool letsIn;
  };
  for (const Behind c :
       {Behind{"just behind it", 7.f, 1e6f, true},
        Behind{"beside it, a little behind", 9.5f, 1e6f, true},
        Behind{"ahead of it", 12.f, 1e6f, false}, Behind{"two lengths behind", 3.f, 1e6f, false},
        Behind{"behind one not yet changing", 7.f, 3.f, false}}) {
    other->SetPositionAndRotation({c.x, 0.f, 3.5f}, east);
    join->EditRules().laneJoinWithin = c.reach;
    EXPECT_EQ(TrafficSignals::LetsIn(*them), c.letsIn) << c.what;
  }
}

// Two cars on neighbouring lanes, one or both changing lanes into the other's over x 40..60
// (a changing car's rays miss the car beside it): they never drive into each other, and
// neither holds for the other for good, however they come up to the change.
TEST_F(StreetTest, CarsChangingLanesIntoEachOthersLaneNeverMeetAndBothGoOn) {
  struct Car {
    float startX, fromZ, toZ;
  };
  struct Case {
    const char* what;
    Car a, b;
  };
  for (const Case c : {
           Case{"abreast, one changing", {0.f, 0.f, 0.f}, {0.f, 3.5f, 0.f}},
           Case{"the changing one a little ahead", {0.f, 0.f, 0.f}, {3.f, 3.5f, 0.f}},
           Case{"the changing one a little behind", {3.f, 0.f, 0.f}, {0.f, 3.5f, 0.f}},
           Case{"abreast, swapping lanes", {0.f, 0.f, 3.5f}, {0.f, 3.5f, 0.f}},
           Case{"swapping, one a little ahead", {1.f, 0.f, 3.5f}, {0.f, 3.5f, 0.f}},
       }) {
    SCOPED_TRACE(c.what);
    SceneObject* cars[2] = {};
    Waypoint *starts[2] = {}, *ends[2] = {};
    const Car* of[2] = {&c.a, &c.b};
    for (int k = 0; k < 2; ++k) content::MakeTrafficAgent(manager->pooledPediParent.Get(), k);
    for (int k = 0; k < 2; ++k) {
      const Car& car = *of[k];
      std::vector<Vec3> line{
          {car.startX, 0.f, car.fromZ}, {20.f, 0.f, car.fromZ}, {40.f, 0.f, car.fromZ}};
      for (float x = 60.f; x <= 140.f; x += 20.f) line.push_back({x, 0.f, car.toZ});
      const size_t first = manager->waypointObjects.size();
      content::BuildWaypointChain(*manager, line, true);
      if (car.toZ != car.fromZ)
        content::MarkLaneJoins(*manager, first, {{2, 3, {60.f, 0.f, car.toZ}, {1.f, 0.f, 0.f}}});
      starts[k] = manager->waypointObjects[first]->GetBehaviour<Waypoint>();
      starts[k]->clearRadius = 1.f;  // the other car starts beside it
      // Bound for x = 80: past the change, short of the 75 m at which cars leave.
      ends[k] = manager->waypointObjects[first + 4]->GetBehaviour<Waypoint>();
    }
    content::MarkLanesJoined(*manager);
    for (int k = 0; k < 2; ++k) {
      cars[k] = starts[k]->InitPooled_Pedestrian();
      ASSERT_NE(cars[k], nullptr);
    }
    bool met = false, through[2] = {false, false};
    for (int f = 0; f < int(20.f / frameTime) && !(through[0] && through[1]); ++f) {
      Frames(1);
      const Vec3 d = cars[1]->position() - cars[0]->position(), ahead = cars[0]->forward();
      const float along = d.x * ahead.x + d.z * ahead.z, beside = d.x * ahead.z - d.z * ahead.x;
      if (std::fabs(beside) < 1.8f && std::fabs(along) < 3.f && !met) {
        met = true;
        ADD_FAILURE() << "the cars met at x " << cars[0]->position().x << " and "
                      << cars[1]->position().x;
      }
      for (int k = 0; k < 2; ++k)
        through[k] = through[k] || cars[k]->GetBehaviour<Pedestrian>()->target.Get() == ends[k];
    }
    EXPECT_TRUE(through[0] && through[1]) << "a car still held at the lane change";
    for (SceneObject* car : cars) car->GetBehaviour<Pedestrian>()->DisablePedestrian();
    Frames(1);
  }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CityLifeLayersTest, EveryLayerTheGameNamesIsItsOwn) {
  // Rays and overlaps pick things by layer: two roles on one layer make agents stop for
  // kerb-side destinations, or pass through the taxi.
  const int layers[] = {content::kPlayerLayer,          content::kPedestrianLayer,
                        content::kTrafficLayer,         content::kPedestrianWaypointLayer,
                        content::kTrafficWaypointLayer, content::kPassengerLayer,
                        content::kDestinationLayer,     content::kSideMissionLayer};
  for (size_t i = 0; i < std::size(layers); ++i) {
    EXPECT_GT(layers[i], Layers::Default);
    for (size_t j = i + 1; j < std::size(layers); ++j)
      EXPECT_NE(layers[i], layers[j]) << i << " and " << j;
  }
}

}  // namespace
}  // namespace velmora
