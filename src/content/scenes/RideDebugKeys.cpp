#include "content/scenes/RideDebugKeys.h"

#include <cmath>
#include <limits>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "core/Toolbox.h"
#include "platform/input/Input.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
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
