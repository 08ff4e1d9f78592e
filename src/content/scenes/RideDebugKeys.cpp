#include "content/scenes/RideDebugKeys.h"

#include <cmath>
#include <limits>
#include <vector>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "core/Toolbox.h"
#include "platform/input/Input.h"
#include "city/Pedestrian.h"
#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/kits/vehicle/ChaseCamera.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerHandler.h"
#include "rides/PlayerHandler.h"

namespace velmora::content {
namespace {

PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

// The point of an edge's centre line nearest p.
Vec3 NearestOnEdge(const city::CityLayout& layout, int edge, const Vec3& p) {
  const Vec3 a = layout.EdgePoint(edge, 0.f), b = layout.EdgePoint(edge, 1.f);
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? math::Clamp01(glm::dot(p - a, ab) / len2) : 0.f;
  return layout.EdgePoint(edge, t);
}

void SetDown(PlayerHandler& player, const city::CityLayout& layout, int edge, const Vec3& near) {
  const Vec3 dir = layout.EdgeDirection(edge);
  const float heading = std::atan2(dir.x, dir.z) * 180.f / math::kPi;
  player.sceneObject()->SetPositionAndRotation(NearestOnEdge(layout, edge, near) + Vec3(0.f, 0.05f, 0.f),
                                               math::Euler(0.f, heading, 0.f));
  if (CarController* car = player.car()) car->DirectResetCar();
}

}  // namespace

void RideDebugKeys::Update() {
  if (Input::GetKeyDown(Key::F6) && !ToNearestPassenger()) Log::Info("F6: no passenger waiting");
  if (Input::GetKeyDown(Key::F7) && !ToDestination()) Log::Info("F7: no ride running");
  if (Input::GetKeyDown(Key::F8) && !ToBusyCrossing()) Log::Info("F8: no crossing to go to");
  if (Input::GetKeyDown(Key::F9) && !BehindAWalker()) Log::Info("F9: nobody walking near");
}

bool RideDebugKeys::BehindAWalker() {
  PlayerHandler* player = Player();
  GameplayScript* game = Toolbox::GameplayScript();
  SceneObject* sys = game ? game->pedestrianSystem.Get() : nullptr;
  auto* people = sys ? sys->GetBehaviour<PedestrianSystemManager>() : nullptr;
  if (!player || player->rideStarted || !people || !people->pooledPediParent) return false;
  const Vec3 at = player->sceneObject()->position();
  // A walker by a waiting passenger is no good: the taxi stopping there offers a ride
  // and the popup hides the person it ran down.
  std::vector<Vec3> waiting;
  for (PassengerHandler* p : CurrentWorld().FindObjectsOfType<PassengerHandler>())
    waiting.push_back(p->sceneObject()->position());
  constexpr float kClearOfPassengers = 20.f;
  auto byAPassenger = [&](const Vec3& w) {
    for (const Vec3& p : waiting)
      if (math::Distance(p, w) < kClearOfPassengers) return true;
    return false;
  };
  // Where the walker is going, not where the figure happens to face (it turns on the spot
  // at a kerb); a walker close to its next point is about to turn.
  constexpr float kStraightAhead = 2.5f;
  auto headingOf = [](const SceneObject& w, const Pedestrian& agent) {
    const Waypoint* next = agent.target.Get();
    if (!next) return Vec3(0.f);
    Vec3 to = next->sceneObject()->position() - w.position();
    to.y = 0.f;
    return math::Magnitude(to) < kStraightAhead ? Vec3(0.f) : math::Normalized(to);
  };
  // A clear run past the walker too: one waiting at a kerb steps aside, and a lamp or a
  // light's pole just beyond would stop the taxi short of anyone.
  constexpr float kBehind = 5.f, kClearRun = 14.f;
  SceneObject* taxi = player->sceneObject();
  auto ignored = [taxi](const SceneObject* o) {
    return !o || o->IsChildOf(taxi) || o->GetBehaviourInParent<Pedestrian>(true);
  };
  auto clearBehind = [&](const SceneObject& w, const Vec3& ahead) {
    const Vec3 side = math::Normalized(glm::cross(Vec3(0.f, 1.f, 0.f), ahead)) * 0.9f;
    for (float s : {-1.f, -0.66f, -0.33f, 0.f, 0.33f, 0.66f, 1.f})
      for (float y : {0.6f, 1.1f}) {
        const Vec3 from = w.position() - ahead * kBehind + side * s + Vec3(0.f, y, 0.f);
        for (const RaycastHit& hit :
             Physics::RaycastAll(from, ahead, kClearRun, Physics::DefaultRaycastLayers(), QueryTriggerInteraction::Ignore))
          if (!ignored(hit.sceneObject())) return false;
      }
    return true;
  };
  SceneObject* walker = nullptr;
  Vec3 ahead{0.f};
  float best = std::numeric_limits<float>::max();
  for (auto& c : people->pooledPediParent->children()) {
    auto* agent = c->activeSelf() ? c->GetBehaviour<Pedestrian>() : nullptr;
    if (!agent || agent->movementType == Pedestrian::MovementType::IDLE) continue;
    const float d = math::Distance(c->position(), at);
    if (d >= best || agent->blockedTime() > 0.f || byAPassenger(c->position())) continue;
    const Vec3 dir = headingOf(*c, *agent);
    if (dir == Vec3(0.f) || !clearBehind(*c, dir)) continue;
    best = d, walker = c.get(), ahead = dir;
  }
  if (!walker) return false;
  // Rolling at a jogger's pace, so the taxi catches the walker within a second.
  constexpr float kRollIn = 6.f;
  if (CarController* car = player->car()) {
    car->PlaceAt(walker->position() - ahead * kBehind, ahead);
    if (auto* body = taxi->GetBehaviour<RigidBody>()) body->SetVelocity(ahead * kRollIn);
  }
  for (ChaseCamera* cam : CurrentWorld().FindObjectsOfType<ChaseCamera>()) cam->Snap();
  Log::Info("F9: the taxi behind ", walker->name);
  return true;
}

bool RideDebugKeys::ToBusyCrossing() {
  PlayerHandler* player = Player();
  auto layout = SharedCityLayout();
  GameplayScript* game = Toolbox::GameplayScript();
  if (!player || !layout || !game || player->rideStarted) return false;
  std::vector<int> degree(layout->nodes.size(), 0);
  for (const auto& e : layout->edges) {
    if (e.from >= 0 && size_t(e.from) < degree.size()) ++degree[size_t(e.from)];
    if (e.to >= 0 && size_t(e.to) < degree.size()) ++degree[size_t(e.to)];
  }
  // The busiest approach: pavement round the junction, and a lane of traffic running into
  // it along the road the taxi comes in on (not every lane of the city carries traffic).
  int bestNode = -1;
  float bestScore = -1.f;
  Vec3 bestAt{0.f}, bestAlong{0.f};
  for (size_t n = 0; n < layout->nodes.size(); ++n) {
    if (degree[n] < 3) continue;
    const Vec3 c = layout->nodes[n].position;
    int paved = 0;
    for (const auto& walk : layout->sidewalkLoops)
      for (const Vec3& p : walk.points) paved += std::hypot(p.x - c.x, p.z - c.z) < 60.f;
    for (size_t i = 0; i < layout->edges.size(); ++i) {
      const auto& e = layout->edges[i];
      if (e.from != int(n) && e.to != int(n)) continue;
      const Vec3 a = layout->EdgePoint(int(i), 0.f), b = layout->EdgePoint(int(i), 1.f);
      if (math::Distance(a, b) < 40.f) continue;
      const Vec3 along = layout->EdgeDirection(int(i)) * (e.to == int(n) ? 1.f : -1.f);
      const Vec3 right(along.z, 0.f, -along.x);
      // A lane loop stretch heading in along this road, 5 to 40 m before the junction.
      bool inbound = false;
      float laneSide = 0.f;
      for (const auto& lane : layout->laneLoops)
        for (size_t k = 0; k < lane.points.size() && !inbound; ++k) {
          const Vec3 p = lane.points[k], q = lane.points[(k + 1) % lane.points.size()];
          const Vec3 d = q - p;
          const float len = std::hypot(d.x, d.z);
          if (len < 1e-3f || (d.x * along.x + d.z * along.z) / len < 0.95f) continue;
          const Vec3 rel = (p + q) * 0.5f - c;
          const float back = -(rel.x * along.x + rel.z * along.z), side = rel.x * right.x + rel.z * right.z;
          if (back > 5.f && back < 40.f + len * 0.5f && side > 0.f && side < e.width * 0.5f)
            inbound = true, laneSide = side;
        }
      // A lane beside the one that carries the traffic (kerbside when there is room), so the
      // cars drive past and queue at the lights ahead; the kerb when no lane has room.
      const float kerb = e.width * 0.5f - 1.3f;
      float side = kerb;
      bool room = false;
      if (inbound) {
        for (float s : {laneSide + 3.4f, laneSide - 3.4f})
          if (!room && s <= kerb && s >= 1.2f) side = s, room = true;
      }
      const float score = float(paved) + (room ? 1000.f : 0.f);
      if (score <= bestScore) continue;
      bestScore = score;
      bestNode = int(n);
      bestAlong = along;
      bestAt = c - along * 28.f + right * side;
    }
  }
  if (bestNode < 0) return false;
  const Vec3 node = layout->nodes[size_t(bestNode)].position;
  const Vec3 along = bestAlong, at = bestAt;
  player->sceneObject()->SetPositionAndRotation(
      at + Vec3(0.f, 0.05f, 0.f),
      math::Euler(0.f, std::atan2(along.x, along.z) * 180.f / math::kPi, 0.f));
  if (CarController* car = player->car()) car->DirectResetCar();
  // A cut, not a drive: the camera is there at once, and so are the people around it.
  for (ChaseCamera* cam : CurrentWorld().FindObjectsOfType<ChaseCamera>()) cam->Snap();
  for (SceneObject* sys : {game->pedestrianSystem.Get(), game->trafficSystem.Get()})
    if (auto* m = sys ? sys->GetBehaviour<PedestrianSystemManager>() : nullptr) m->FillAfterCut();
  Log::Info("F8: the taxi before the crossing at ", node.x, ", ", node.z);
  return true;
}

bool RideDebugKeys::ToNearestPassenger() {
  PlayerHandler* player = Player();
  auto layout = SharedCityLayout();
  if (!player || !layout || player->rideStarted || !player->car()) return false;
  const Vec3 at = player->sceneObject()->position();
  PassengerHandler* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (PassengerHandler* p : CurrentWorld().FindObjectsOfType<PassengerHandler>()) {
    const float d = math::Distance(p->sceneObject()->position(), at);
    if (d < bestD) bestD = d, best = p;
  }
  if (!best) return false;
  const city::PickupPoint* pick = nullptr;
  float pickD = std::numeric_limits<float>::max();
  for (const city::PickupPoint& q : layout->pickups) {
    const float d = math::Distance(q.position, best->sceneObject()->position());
    if (d < pickD) pickD = d, pick = &q;
  }
  if (!pick) return false;
  SetDown(*player, *layout, pick->edge, pick->position);
  return true;
}

bool RideDebugKeys::ToDestination() {
  PlayerHandler* player = Player();
  auto layout = SharedCityLayout();
  PassengerHandler* passenger = player ? player->passenger.Get() : nullptr;
  SceneObject* destination = passenger ? passenger->destination.Get() : nullptr;
  if (!layout || !player->rideStarted || !destination) return false;
  const city::Destination* spot = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const city::Destination& d : layout->destinations) {
    const float dist = math::Distance(d.position, destination->position());
    if (dist < best) best = dist, spot = &d;
  }
  if (!spot) return false;
  SetDown(*player, *layout, spot->edge, spot->position);
  return true;
}

}  // namespace velmora::content
