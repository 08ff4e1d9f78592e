// The ride loop in the composed city: stops, the passenger search, the clock and its stars,
// collision penalties, arrival and running out of time, and one whole ride that pays.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../flow/FlowFixture.h"
#include "content/scenes/CityPlaces.h"
#include "core/Constants.h"
#include "platform/sdk/ads/Ads.h"
#include "rides/RideCompleteListner.h"
#include "rides/RideFailListner.h"
#include "rides/RidePickupListner.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "rides/HUDListner.h"
#include "rides/PassengerHandler.h"
#include "rides/PassengerSystemManager.h"
#include "rides/VehicleRideHooks.h"

namespace velmora::test {
namespace {

// Plays rides in the loaded day city and checks the stages from stop to payout. A stop under 5
// km/h near a waiting passenger opens the offer popup; accepting it seats the passenger and starts
// the HUD clock; a stop near the destination completes the ride, and a clock that runs out fails
// it. The table tests skip the driving: QuietStreet empties the surroundings, PassengerBeside
// plants a passenger, and StopTest is fed speeds directly. The cases of one test share the taxi,
// the HUD and the popups, so Clear has to run between them.
class RideTest : public FlowFixture {
 protected:
  void SetUp() override {
    // No ad ever fills: how soon the SDK's wall-clock worker has an interstitial ready depends on
    // the machine, and a full-screen ad holds the counting popups back.
    AdsConfig noFill;
    // Set before the base set-up, so that no request made during it can be filled.
    noFill.fillRate = 0.0;
    MobileAds::Configure(noFill);
    FlowFixture::SetUp();
    // A fatal assertion returns from the helper alone; the wrapper makes it stop the set-up as
    // well.
    ASSERT_NO_FATAL_FAILURE(PlayIntoTheDayCity());
    Frames(3);
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Hooks(), nullptr);
    ASSERT_NE(Manager(), nullptr);
  }

  VehicleRideHooks* Hooks() { return Player()->GetBehaviour<VehicleRideHooks>(); }
  HUDListner* Hud() { return Toolbox::HUDListner(); }
  PassengerSystemManager* Manager() {
    // Looked up through the gameplay controller on each call; the result is null while there is no
    // passenger system.
    SceneObject* system = Toolbox::GameplayScript()->passengerSystem.Get();
    return system ? system->GetBehaviour<PassengerSystemManager>() : nullptr;
  }
  template <class T>
  int Count() {
    return int(world().FindObjectsOfType<T>().size());
  }

  /// The car at rest on a street with nobody waiting near it.
  void QuietStreet() {
    // No traffic or people either: a passing car would nudge the taxi off its rest.
    if (SceneObject* pools = Toolbox::GameplayScript()->pooledGameobject.Get()) pools->SetActive(false);
    PlaceCar(OnRoad(3, 30.f));
    CarController* car = Player()->car();
    // Four wheels on the ground and a speed under 0.5 mean the car has settled; before that its
    // own movement could mix with the speeds a test feeds in.
    ASSERT_TRUE(RunUntil([car] { return car->groundedWheels() == 4 && car->speed() < 0.5f; }, 3.f));
    // Puts the kerbside passengers away, so that the one a test plants is the one within reach.
    Manager()->OnRoadPassengerStatus(false);
    Frames(1);
  }

  /// A passenger of our own beside the car: the near face of their collider `gap` units from
  /// the car's origin, level with it.
  PassengerHandler* PassengerBeside(float gap, DifficultyType difficulty = DifficultyType::EASY) {
    SceneObject* car = Player()->sceneObject();
    // The name matters: Clear finds the point by it and destroys it together with the passenger
    // under it.
    SceneObject* point = Manager()->sceneObject()->CreateChild("TestPoint");
    // The point is the passenger's centre, and the 0.4 reaches from there to the collider's near
    // face: a gap of 9.9 puts the centre 10.3 from the car.
    point->SetPositionAndRotation(car->position() + car->right() * (gap + 0.4f), car->rotation());
    SceneObject* o = Resources::LoadTemplate("Prefabs/Passenger")->Instantiate(point);
    auto* p = o->GetBehaviour<PassengerHandler>();
    auto data = std::make_shared<PassengerData>();
    data->maxDestinationDistance = 600;
    data->difficulty = difficulty;
    data->reward = 40;
    p->myData = data;
    Frames(1);
    return p;
  }

  /// The taxi moves off and stops again, as its controller would report it.
  void StopBeside() {
    // The fast reading ends the previous stop. Without it the second reading would still belong to
    // that stop and bring no offer.
    Hooks()->StopTest(20.f);
    Hooks()->StopTest(4.9f);
  }

  /// An offered ride accepted on the popup; the passenger gets in.
  void AcceptOffer() {
    ASSERT_EQ(Count<RidePickupListner>(), 1);
    ClickOn("Ride-Pickup", "Panel/Accept");
    ASSERT_TRUE(Player()->rideStarted);
    PassengerHandler* p = Player()->passenger.Get();
    ASSERT_NE(p, nullptr);
    // Boarding takes game time, and the taxi is held until it is over.
    ASSERT_TRUE(RunUntil([p] { return p->seated(); }, 5.f));
    Frames(1);
    EXPECT_FALSE(Player()->body()->isKinematic()) << "the taxi goes once the passenger is in";
  }

  /// A ride of our own passenger, accepted with a distance of our choosing.
  void StartRide(float km, DifficultyType difficulty = DifficultyType::EASY) {
    QuietStreet();
    PassengerBeside(3.f, difficulty);
    StopBeside();
    ASSERT_EQ(Count<RidePickupListner>(), 1);
    SceneObject* popup = world().Find("Ride-Pickup");
    // Does the Accept button's work by hand, so that the test can choose the kilometres. The data
    // has to be taken while the popup still exists.
    Player()->inCarPassengerData = popup->GetBehaviour<RidePickupListner>()->data;
    Player()->OnRoad_PassengerAcceptHandling(km);
    Destroy(popup);
    PassengerHandler* p = Player()->passenger.Get();
    ASSERT_TRUE(RunUntil([p] { return p->seated(); }, 5.f));
  }

  /// Whatever a case left behind: popups gone, no ride, the taxi free and counted as stopped.
  void Clear() {
    // Ending the ride comes first, so that a popup it opens is swept up by the loops below.
    if (Player()->rideStarted) Player()->RideFailHandling();
    for (auto* p : world().FindObjectsOfType<RidePickupListner>()) Destroy(p->sceneObject());
    for (auto* p : world().FindObjectsOfType<RideCompleteListner>()) Destroy(p->sceneObject());
    for (auto* p : world().FindObjectsOfType<RideFailListner>()) Destroy(p->sceneObject());
    if (SceneObject* point = Manager()->sceneObject()->Find("TestPoint")) Destroy(point);
    // Marks the taxi as standing, so that a slow reading before the next case does not count as a
    // new stop and open an offer.
    Hooks()->carStopped = true;
    Player()->HardBrakeStatus(false);
    Frames(2);
  }
};

// 5 km/h is the line between moving and stopped, and exactly 5 changes neither state. In 20, 4.9,
// 5.1, 4.9 the 5.1 ends the first stop, so the second 4.9 opens another offer; with 5 in its place
// there is one stop and one offer. Distance is measured to the passenger's collider, which is why
// a gap of 9.9 counts and 10.1 does not.
TEST_F(RideTest, AStopOffersTheNearestPassengerWithinTenUnitsOncePerStop) {
  struct Case {
    const char* name;
    std::vector<float> speeds;  // km/h, one per physics step
    float gap;                  // units from the car to the passenger's collider
    int offers;
    bool respawnShown;
  };
  const Case cases[] = {
      {"stop at 4.9 km/h", {20.f, 4.9f}, 5.f, 1, true},
      {"5.1 km/h is no stop", {20.f, 5.1f}, 5.f, 0, false},
      {"exactly 5 changes nothing", {20.f, 5.f}, 5.f, 0, false},
      {"standing still is one stop", {20.f, 4.9f, 2.f, 0.f}, 5.f, 1, true},
      {"5 km/h does not end a stop", {20.f, 4.9f, 5.f, 4.9f}, 5.f, 1, true},
      {"moving off and stopping again", {20.f, 4.9f, 5.1f, 4.9f}, 5.f, 2, true},
      {"moving off hides the respawn button", {20.f, 4.9f, 12.f}, 5.f, 1, false},
      {"passenger 9.9 units away", {20.f, 4.9f}, 9.9f, 1, true},
      {"passenger 10.1 units away", {20.f, 4.9f}, 10.1f, 0, true},
  };
  QuietStreet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassengerBeside(c.gap);
    int offers = 0;
    for (float kmh : c.speeds) {
      Hooks()->StopTest(kmh);
      // Offers are left open, so the count after the last speed is the total for the case.
      offers = Count<RidePickupListner>();
    }
    EXPECT_EQ(offers, c.offers);
    // The respawn button follows the stop and not the offer: it also shows with the passenger 10.1
    // units away, where no offer opens.
    EXPECT_EQ(Hud()->respawnBtn->activeSelf(), c.respawnShown);
    if (c.offers > 0) {
      EXPECT_TRUE(Player()->body()->isKinematic()) << "the taxi waits while the offer is open";
      EXPECT_NE(Player()->passenger.Get(), nullptr);
    }
    Clear();
  }
}

// Far away a waiting passenger is one standing figure of its look (one draw for all who wear
// it); near, or once reused, the animated parts again.
TEST_F(RideTest, AFarPassengerIsOneStandingFigureAndANearOneItsParts) {
  QuietStreet();
  PassengerHandler* p = PassengerBeside(3.f);
  SceneObject* figure = p->sceneObject()->Find("Figure");
  ASSERT_NE(figure, nullptr);
  SceneObject* standing = figure->Find("Standing");
  ASSERT_NE(standing, nullptr);
  MeshRenderer* whole = standing->GetBehaviour<MeshRenderer>();
  std::vector<MeshRenderer*> parts;
  size_t partTriangles = 0;
  // The standing figure's own renderer sits among the children too, so it is left out of the
  // parts.
  for (MeshRenderer* r : figure->GetBehavioursInChildren<MeshRenderer>())
    if (r != whole) {
      parts.push_back(r);
      partTriangles += r->mesh->triangleCount();
    }
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(whole->mesh->triangleCount(), partTriangles) << "every part is in the standing figure";
  // Both checks demand that the other form is off, so a figure drawn twice, or half switched,
  // passes neither.
  auto drawsParts = [&] {
    for (MeshRenderer* r : parts)
      if (!r->enabled()) return false;
    return !whole->enabled();
  };
  auto drawsWhole = [&] {
    for (MeshRenderer* r : parts)
      if (r->enabled()) return false;
    return whole->enabled();
  };
  EXPECT_TRUE(drawsParts());

  SceneObject* point = p->sceneObject()->parent();
  const Vec3 near = point->position();
  // Moving the point takes the passenger along as its child; 150 units is far enough for the
  // single figure.
  point->SetPosition(near + Player()->sceneObject()->forward() * 150.f);
  Frames(1);
  EXPECT_TRUE(drawsWhole());
  // Switching off restores the parts at once, with no frame in between; after switching on again a
  // frame has to run before the single figure is back.
  p->sceneObject()->SetActive(false);
  EXPECT_TRUE(drawsParts()) << "a passenger put away comes back whole";
  p->sceneObject()->SetActive(true);
  Frames(1);
  EXPECT_TRUE(drawsWhole());
  point->SetPosition(near);
  Frames(1);
  EXPECT_TRUE(drawsParts());
  Clear();
}

TEST_F(RideTest, DecliningLeavesThePassengerWaitingWithTheSameDestination) {
  QuietStreet();
  PassengerHandler* p = PassengerBeside(3.f);
  StopBeside();
  ASSERT_EQ(Count<RidePickupListner>(), 1);
  SceneObject* first = p->destination.Get();
  ASSERT_NE(first, nullptr);
  ClickOn("Ride-Pickup", "Panel/Decline");
  EXPECT_EQ(Count<RidePickupListner>(), 0);
  EXPECT_FALSE(Player()->body()->isKinematic());
  EXPECT_FALSE(Player()->rideStarted);
  EXPECT_TRUE(p->sceneObject()->activeInHierarchy());
  // StopBeside begins with 20 km/h, so this is a new stop and the same passenger can be offered
  // again.
  StopBeside();
  EXPECT_EQ(Count<RidePickupListner>(), 1);
  EXPECT_EQ(p->destination.Get(), first);
}

// The clock starts at 30 s plus 4 s a kilometre, and the time star goes when 10, 20 or 30 % of
// that is left for easy, medium and hard. For 8.5 km on medium that is 34 + 30 = 64 s, with the
// star lost at 12.8 s.
TEST_F(RideTest, TheRideClockIsFourSecondsAKilometrePlusThirtyAndTheTimeStarGoesByDifficulty) {
  struct Case {
    float km;
    DifficultyType difficulty;
    float time, lostStarTime;
  };
  const Case cases[] = {
      {0.f, DifficultyType::EASY, 30.f, 3.f},
      {8.5f, DifficultyType::MEDIUM, 64.f, 12.8f},
      {3.5f, DifficultyType::HARD, 44.f, 13.2f},
      {12.f, DifficultyType::EASY, 78.f, 7.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.km);
    StartRide(c.km, c.difficulty);
    EXPECT_TRUE(Hud()->rideTimeGameobject->activeSelf());
    EXPECT_NEAR(Hud()->rideTimeLeft(), c.time, 2.5f) << "the clock has run while the passenger got in";
    EXPECT_NEAR(Hud()->lostStarTime, c.lostStarTime, 1e-3f);
    // 2 is the HUD's full count; a ride that loses nothing reaches the complete popup with 3.
    EXPECT_EQ(Hud()->totalStars, 2);
    Clear();
  }
}

TEST_F(RideTest, TheTimeStarIsLostWhenTheClockPassesTheDifficultysShare) {
  for (DifficultyType d : {DifficultyType::EASY, DifficultyType::MEDIUM, DifficultyType::HARD}) {
    SCOPED_TRACE(int(d));
    StartRide(0.f, d);
    // Gives 3, 6 and 9 s on the 30 s clock. It relies on the enum counting up from EASY as 0.
    const float threshold = 30.f * 0.1f * float(int(d) + 1);
    // Stops less than two frames above the threshold, so the three frames run after the first
    // check are enough to cross it.
    ASSERT_TRUE(RunUntil([&] { return Hud()->rideTimeLeft() < threshold + 2.f * frameTime; }, 30.f));
    EXPECT_EQ(Hud()->totalStars, 2) << "still every star just above the threshold";
    Frames(3);
    EXPECT_LT(Hud()->rideTimeLeft(), threshold);
    EXPECT_EQ(Hud()->totalStars, 1);
    ASSERT_TRUE(RunUntil([&] { return Hud()->rideTimeLeft() < threshold - 1.f; }, 2.f));
    EXPECT_EQ(Hud()->totalStars, 1) << "the time star goes once";
    Clear();
  }
}

// A pedestrian takes a whole star and a wall half of one, so the first wall leaves 2 and the
// second makes it 1. A hit within a second of the last counted one is ignored and does not restart
// the wait: with walls at 0, 0.5 and 1.1 s the middle one is dropped and the last still counts. In
// the last case the third wall's half stays pending, and the pedestrian takes the count to 0.
TEST_F(RideTest, CollisionsCostStarsWithASecondsCoolDown) {
  struct Hit {
    const char* tag;
    float after;  // seconds since the previous hit
    int starsAfter;
  };
  struct Case {
    const char* name;
    std::vector<Hit> hits;
  };
  const Case cases[] = {
      {"a pedestrian costs a star at once", {{"Pedestrian", 0.f, 1}}},
      {"a wall within the cool-down of a pedestrian is ignored", {{"Pedestrian", 0.f, 1}, {"Untagged", 0.5f, 1}}},
      {"two walls a second apart cost one star", {{"Untagged", 0.f, 2}, {"Untagged", 1.2f, 1}}},
      {"a second wall within the cool-down costs nothing", {{"Untagged", 0.f, 2}, {"Untagged", 0.5f, 2}, {"Untagged", 0.6f, 1}}},
      {"a third wall leaves its weight for later",
       {{"Untagged", 0.f, 2}, {"Untagged", 1.2f, 1}, {"Untagged", 1.2f, 1}, {"Pedestrian", 1.2f, 0}}},
  };
  SceneObject* other = world().CreateObject("Obstacle");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartRide(5.f);
    ASSERT_EQ(Hud()->totalStars, 2);
    for (const Hit& h : c.hits) {
      // Rounded, because truncating a quotient just under a whole number would lose a frame.
      Frames(int(std::round(h.after / frameTime)));
      other->tag = h.tag;
      Collision hit;
      hit.sceneObject = other;
      // One blank contact, so that code reading the first contact finds an entry.
      hit.contacts.push_back({});
      Hooks()->ForwardCollision(hit);
      EXPECT_EQ(Hud()->totalStars, h.starsAfter) << h.tag << " after " << h.after << " s";
    }
    EXPECT_TRUE(Player()->rideStarted) << "collisions never end a ride";
    // Outlasts the cool-down, so that the first hit of the next case is not swallowed by this
    // one's last.
    Frames(int(1.2f / frameTime));
    Clear();
  }
  // Outside a ride nothing is counted.
  Collision hit;
  hit.sceneObject = other;
  Hooks()->ForwardCollision(hit);
  EXPECT_EQ(Player()->collisionInRide, 0);
}

// Distance and stop are needed together: passing at 14.9 units without stopping does not end the
// ride, nor does a stop at 15.1.
TEST_F(RideTest, AStopWithinFifteenUnitsOfTheDestinationCompletesTheRide) {
  struct Case {
    float gap;
    bool stops;
    bool completes;
  };
  const Case cases[] = {{14.9f, true, true}, {15.1f, true, false}, {14.9f, false, false}, {15.1f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gap << (c.stops ? " stopped" : " moving"));
    StartRide(4.f);
    SceneObject* destination = Player()->passenger->destination.Get();
    ASSERT_NE(destination, nullptr);
    SceneObject* car = Player()->sceneObject();
    Vec3 away = car->position() - destination->position();
    // Height is dropped before normalising, so the car is set exactly the gap away from the
    // destination, measured along the ground.
    away.y = 0.f;
    car->SetPosition(destination->position() + math::Normalized(away) * c.gap);
    // A reading over 5 ends the stop that began the ride; otherwise the 4.9 would not count as a
    // new one.
    Hooks()->StopTest(30.f);
    if (c.stops) Hooks()->StopTest(4.9f);
    EXPECT_EQ(!Player()->rideStarted, c.completes);
    EXPECT_EQ(Count<RideCompleteListner>(), c.completes ? 1 : 0);
    if (c.completes) {
      EXPECT_TRUE(Player()->body()->isKinematic());
      EXPECT_FALSE(Hud()->rideTimeGameobject->activeSelf());
      EXPECT_EQ(Player()->passenger.Get(), nullptr);
      EXPECT_EQ(Player()->destinationEffectObj.Get(), nullptr);
    }
    Clear();
  }
}

TEST_F(RideTest, TimeRunningOutFailsTheRideAndPaysNothing) {
  const int cash = prefs().Cash(), exp = prefs().Experience();
  // No distance gives the shortest clock, 30 s, which the 31 s limit below just covers.
  StartRide(0.f);
  ASSERT_NE(Player()->destinationEffectObj.Get(), nullptr);
  EXPECT_EQ(Manager()->WaitingCount(), 0) << "nobody else waits during a ride";
  ASSERT_TRUE(RunUntil([&] { return Count<RideFailListner>() == 1; }, 31.f));
  EXPECT_FALSE(Player()->rideStarted);
  EXPECT_TRUE(Player()->body()->isKinematic());
  EXPECT_EQ(Count<RideCompleteListner>(), 0);
  EXPECT_EQ(Player()->destinationEffectObj.Get(), nullptr);
  ClickOn("Ride-Fail", "Panel/Close");
  EXPECT_FALSE(Player()->body()->isKinematic());
  EXPECT_GT(Manager()->WaitingCount(), 0) << "the kerbs fill again";
  // Leaves time for a late payment to show before the totals are compared.
  Frames(int(5.f / frameTime));
  EXPECT_EQ(prefs().Cash(), cash);
  EXPECT_EQ(prefs().Experience(), exp);
  const auto events = AnalyticsEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), "progression fail Ride_0"), events.end());
}

// The destination is the farthest of the layout's destinations within the fare's range,
// and a range that holds none keeps the one chosen before.
TEST_F(RideTest, APassengerGoesToTheFarthestDestinationWithinTheFaresRange) {
  auto layout = content::SharedCityLayout();
  PassengerHandler* p = Manager()->sceneObject()->GetChild(0)->GetChild(0)->GetBehaviour<PassengerHandler>();
  ASSERT_NE(p, nullptr);
  const Vec3 here = p->sceneObject()->position();
  // Works out the expected answer straight from the layout, apart from the code under test:
  // strictly inside the range, the farthest wins, and null if there is none.
  auto farthestWithin = [&](float range) {
    const city::Destination* best = nullptr;
    float bestDistance = 0.f;
    for (const city::Destination& d : layout->destinations) {
      const float dist = math::Distance(here, d.position);
      if (dist < range && dist > bestDistance) {
        bestDistance = dist;
        best = &d;
      }
    }
    return best;
  };
  // The search reaches a spot's collider, a few units round its point: no spot that close to
  // the edge of a range, so which side it falls on is plain.
  auto clearRange = [&](int range) {
    // A spot within 4 units of the range pushes it out by 9, which leaves that spot more than 5
    // units inside. The step may land near another spot, so the pass repeats until none is close.
    // With a spot at 498, a range of 500 becomes 509.
    for (bool moved = true; moved;) {
      moved = false;
      for (const city::Destination& d : layout->destinations)
        if (std::fabs(math::Distance(here, d.position) - float(range)) < 4.f) {
          range += 9;
          moved = true;
        }
    }
    return range;
  };
  auto data = std::make_shared<PassengerData>();
  p->myData = data;
  for (int wanted : {250, 500, 900, 1200}) {
    const int range = clearRange(wanted);
    SCOPED_TRACE(range);
    data->maxDestinationDistance = range;
    p->GetDestination();
    const city::Destination* expected = farthestWithin(float(range));
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(p->destination.Get(), nullptr);
    EXPECT_NEAR(math::Distance(p->destination->position(), expected->position), 0.f, 0.01f);
    EXPECT_NEAR(p->destinationDistance, math::Distance(here, expected->position), 0.01f);
    EXPECT_NEAR(p->GetDestinationDistance(float(range)), p->destinationDistance, 0.01f);
  }
  SceneObject* kept = p->destination.Get();
  // Nothing lies within 1 unit, and the two calls answer that differently: GetDestination leaves
  // the old choice alone, while GetDestinationDistance returns 0.
  data->maxDestinationDistance = 1;
  p->GetDestination();
  EXPECT_EQ(p->destination.Get(), kept) << "nothing in range keeps the last destination";
  EXPECT_EQ(p->GetDestinationDistance(1.f), 0.f);
}

// Setting the gender draws the name from that gender's table and a fare kind from the list.
TEST_F(RideTest, TheGenderPicksTheNameTableAndAFareKind) {
  PassengerHandler* p = Manager()->sceneObject()->GetChild(0)->GetChild(0)->GetBehaviour<PassengerHandler>();
  ASSERT_NE(p, nullptr);
  ASSERT_GE(p->dataList.size(), 6u);
  // The second true checks the way back from the female names to the male ones. Each round draws
  // twenty times, since one lucky draw proves little.
  for (bool male : {true, false, true}) {
    for (int i = 0; i < 20; ++i) {
      p->SetIsMale(male);
      // The tables are copied into vectors so that both branches have one type; the const
      // reference keeps the temporary alive.
      const auto& names = male ? std::vector<std::string_view>(Constants::maleNames.begin(), Constants::maleNames.end())
                               : std::vector<std::string_view>(Constants::femaleNames.begin(), Constants::femaleNames.end());
      EXPECT_NE(std::find(names.begin(), names.end(), p->myName), names.end()) << p->myName;
      EXPECT_NE(std::find(p->dataList.begin(), p->dataList.end(), p->myData), p->dataList.end());
    }
  }
}

// A nearest point of an edge's centre line to p.
Vec3 NearestOnEdge(const city::CityLayout& layout, int edge, const Vec3& p) {
  const Vec3 a = layout.EdgePoint(edge, 0.f), b = layout.EdgePoint(edge, 1.f);
  const Vec3 ab = b - a;
  // Projects p onto the edge as a share of its length, clamped to the ends. On an edge of 100
  // units a point level with 30 gives 3000 / 10000 = 0.3, and one beyond the far end gives 1. The
  // edge must have some length, or this divides by zero.
  const float t = math::Clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
  return layout.EdgePoint(edge, t);
}

TEST_F(RideTest, AWholeRideFromTheKerbToTheDestinationPaysThroughTheGameplayController) {
  auto layout = content::SharedCityLayout();
  const city::PickupPoint& pick = layout->pickups[4];
  const Vec3 dir = layout->EdgeDirection(pick.edge);
  // Degrees from the z axis towards x: a street along +z gives 0 and one along +x gives 90.
  const float heading = std::atan2(dir.x, dir.z) * 180.f / math::kPi;
  const int cash = prefs().Cash(), exp = prefs().Experience();

  // Pull up at the kerb: the stop offers the ride.
  PlaceCar(NearestOnEdge(*layout, pick.edge, pick.position) + Vec3(0.f, 0.05f, 0.f), heading);
  ASSERT_TRUE(RunUntil([&] { return Count<RidePickupListner>() == 1; }, 3.f));
  PassengerHandler* p = Player()->passenger.Get();
  ASSERT_NE(p, nullptr);
  // Taken now, since the player's passenger pointer is cleared when the ride completes.
  SceneObject* destination = p->destination.Get();
  ASSERT_NE(destination, nullptr);
  AcceptOffer();
  EXPECT_EQ(Manager()->WaitingCount(), 0);
  EXPECT_FALSE(Toolbox::GameplayScript()->sideMissionGameobject->activeSelf());

  // Drive there (the scripted part) and stop at the kerb.
  const city::Destination* spot = nullptr;
  // The layout entry at the destination's position supplies the edge to pull up on, which the
  // scene object is not asked for.
  for (const city::Destination& d : layout->destinations)
    if (math::Distance(d.position, destination->position()) < 0.01f) spot = &d;
  ASSERT_NE(spot, nullptr);
  const Vec3 sdir = layout->EdgeDirection(spot->edge);
  PlaceCar(NearestOnEdge(*layout, spot->edge, spot->position) + Vec3(0.f, 0.05f, 0.f),
           std::atan2(sdir.x, sdir.z) * 180.f / math::kPi);
  ASSERT_TRUE(RunUntil([&] { return Count<RideCompleteListner>() == 1; }, 3.f));
  auto* complete = world().FindObjectOfType<RideCompleteListner>();
  ASSERT_NE(complete->passengerData, nullptr);
  EXPECT_EQ(complete->totalStars, 3);
  // Read before the first star pops, because the popup raises finalReward in this same object.
  const int offered = complete->passengerData->finalReward;
  // The stars pop one a second from 1.5 s; the buttons come with the last.
  ASSERT_TRUE(RunUntil([&] { return complete->buttonsShown(); }, 4.f));
  // Three kept stars: 5 % more three times over, each step truncated.
  int raised = offered;
  // A fare of 410 would go to 430, 451 and 473, adding 20, 21 and 22.
  for (int i = 0; i < 3; ++i) raised += int(float(raised) * 0.05f);
  EXPECT_EQ(complete->passengerData->finalReward, raised);
  const int fare = complete->passengerData->finalReward, gained = complete->passengerData->finalExp;
  EXPECT_GT(fare, 0);

  ClickOn("Ride-Complete", "Panel/Buttons/Collect");
  EXPECT_FALSE(Player()->body()->isKinematic());
  EXPECT_TRUE(Toolbox::GameplayScript()->sideMissionGameobject->activeSelf());
  EXPECT_EQ(Toolbox::GameplayScript()->ridesCompleted, 1);
  // The payment does not land at once, so the totals are awaited rather than read straight after
  // the click.
  ASSERT_TRUE(RunUntil([&] { return prefs().Cash() == cash + fare; }, 6.f));
  ASSERT_TRUE(RunUntil([&] { return prefs().Experience() == exp + gained; }, 8.f));
  const auto events = AnalyticsEvents();
  for (const char* e : {"progression start Ride_0", "design Ride-Started", "progression complete Ride_0",
                        "design Ride-Completed"})
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
}

}  // namespace
}  // namespace velmora::test
