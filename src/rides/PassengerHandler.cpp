/*
 * Carries one passenger from waiting at a pickup point, through boarding and the seat, to walking
 * away and being destroyed. The boarding_, seated_ and leaving_ flags hold that stage; while all
 * three are false the passenger counts as waiting, which controls the map icon and the wave.
 * PlayerHandler drives the steps: it asks for a destination, accepts, then reports the ride's end.
 * The two walks run as routines spread over frames.
 */
#include "rides/PassengerHandler.h"

#include <cmath>

#include "core/Constants.h"
#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/input/Input.h"
#include "platform/kits/minimap/MapMarker.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/time/Time.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerSystemManager.h"
#include "rides/PlayerHandler.h"

namespace velmora {

float PassengerData::TimeStarShare() const {
  // The enum may hold any integer read from a file, so the range is checked first; HARD gives (2 +
  // 1) * 0.1 = 0.3.
  const int d = static_cast<int>(difficulty);
  return d >= 0 && d <= 2 ? float(d + 1) * 0.1f : 0.1f;
}

void PassengerHandler::Awake() {
  RegisterMessage("DisablePassenger", [this] { DisablePassenger(); });
  RegisterMessage("GetDestination", [this] { GetDestination(); });
}

void PassengerHandler::SetIsMale(bool _val) {
  isMale = _val;
  SetName();
}

void PassengerHandler::SetName() {
  // An empty list keeps the current myData. Each call draws again, so repeating SetIsMale can
  // change both fare and name.
  if (!dataList.empty()) myData = dataList[size_t(Random::Range(0, int(dataList.size())))];
  if (isMale)
    myName = Constants::maleNames[size_t(Random::Range(0, int(Constants::maleNames.size())))];
  else
    myName = Constants::femaleNames[size_t(Random::Range(0, int(Constants::femaleNames.size())))];
}

void PassengerHandler::GetDestination() {
  if (!myData) return;
  const Vec3 here = sceneObject()->position();
  // Starting at 0 means a candidate must lie farther than 0 away; without one the previous
  // destination stays. Candidates at 4, 9 and 7 leave the one at 9.
  float best = 0.f;
  for (Collider* c : Physics::OverlapSphere(here, float(myData->maxDestinationDistance), mask,
                                            QueryTriggerInteraction::Collide)) {
    const float d = math::Distance(here, c->sceneObject()->position());
    if (d > best) {
      best = d;
      destination = c->sceneObject();
      destinationDistance = d;
    }
  }
}

float PassengerHandler::GetDestinationDistance(float _distRange) const {
  const Vec3 here = sceneObject()->position();
  float best = 0.f;
  for (Collider* c : Physics::OverlapSphere(here, _distRange, mask, QueryTriggerInteraction::Collide))
    best = std::max(best, math::Distance(here, c->sceneObject()->position()));
  return best;
}

void PassengerHandler::UpdateAnimator(int _state) {
  moveState = _state;
  if (Animator* a = anim.Get()) a->SetInteger("MoveState", _state);
}

// This animator takes 1 for walking, whereas anim reads 1 as Seated and 2 as Walking, so the two
// values must not be mixed up.
void PassengerHandler::SetWalking(bool _val) {
  if (Animator* a = lookAnim.Get())
    if (a->HasParameter("MoveState")) a->SetInteger("MoveState", _val ? 1 : 0);
}

void PassengerHandler::DisablePassenger() { sceneObject()->SetActive(false); }

void PassengerHandler::OnEnable() {
  if (MapMarker* m = mapMarker.Get()) m->SetIconVisible(!boarding_ && !seated_ && !leaving_);
}

void PassengerHandler::OnDisable() {
  if (MapMarker* m = mapMarker.Get()) m->SetIconVisible(false);
}

void PassengerHandler::Update() {
  if (Input::GetKeyDown(Key::I)) GetDestination();
  if (boarding_ || seated_ || leaving_) return;
  // A wave at the taxi coming by, so a player sees who is looking for a ride.
  bool near = false;
  if (GameplayScript* game = Toolbox::GameplayScript())
    if (PlayerHandler* player = game->selectedPlayerHandler.Get())
      near = player->playerType == PlayerType::Vehicle &&
             math::Distance(player->sceneObject()->position(), sceneObject()->position()) < hailDistance;
  if (near != hailing_) {
    hailing_ = near;
    if (Animator* a = anim.Get())
      if (a->HasParameter("Hail")) a->SetBool("Hail", near);
  }
}

void PassengerHandler::RidePickupAcceptHandling(SceneObject* sitPoint) {
  // Found through the parents, so this must run before the passenger is detached below.
  manager = sceneObject()->GetBehaviourInParent<PassengerSystemManager>(true);
  if (!manager) {
    Log::Error("PassengerHandler: '", sceneObject()->name, "' has no ride manager above it; it cannot be picked up");
    return;
  }
  SceneObject* startPoint = sceneObject()->parent();
  if (MapMarker* m = mapMarker.Get()) m->SetIconVisible(false);
  if (BoxCollider* c = myCollider.Get()) c->SetEnabled(false);
  // Off the pickup point at once: the point is the ride manager's to fill again.
  sceneObject()->SetParent(nullptr, true);
  boarding_ = true;
  if (SceneObject* t = taxiEffect.Get()) t->SetActive(false);
  // By now this passenger is no longer a child of the point, so the manager's hiding pass does not
  // reach them.
  manager->OnRoad_RideAcceptHandling(startPoint, destination.Get());
  if (SoundManager* sound = Toolbox::Soundmanager())
    sound->PlaySound(isMale ? sound->male_letsGo : sound->female_letsGo);
  if (sitPoint) {
    seat_ = sitPoint;
    UpdateAnimator(int(PassengerMove::Walking));
    SetWalking(true);
    StartRoutine(WalkToSeat(sitPoint));
  }
}

// With right at (1, 0, 0) and the passenger 3 units to the left, the dot product is -3, side
// flips, and the door lies 1.4 left of the seat at the passenger's own height.
Vec3 PassengerHandler::DoorPoint(SceneObject& sitPoint, const Vec3& from) const {
  SceneObject* vehicle = sitPoint.root();
  const Vec3 centre = vehicle->position();
  Vec3 side = vehicle->right();
  side.y = 0.f;
  // The door on the side the passenger stands.
  if (glm::dot(from - centre, side) < 0.f) side = -side;
  Vec3 door = sitPoint.position() + side * 1.4f;
  door.y = from.y;
  return door;
}

void PassengerHandler::FaceTowards(const Vec3& target) {
  Vec3 d = target - sceneObject()->position();
  d.y = 0.f;
  // atan2(x, z) gives a yaw of 0 along +Z and 90 along +X; a target straight above keeps the old
  // rotation.
  if (math::Magnitude(d) > 1e-3f)
    sceneObject()->SetRotation(math::Euler(0.f, glm::degrees(std::atan2(d.x, d.z)), 0.f));
}

Routine PassengerHandler::WalkToSeat(Ref<SceneObject> sitPoint) {
  const Vec3 start = sceneObject()->position();
  if (!sitPoint) co_return;
  const Vec3 door = DoorPoint(*sitPoint, start);
  const float length = math::Distance(start, door);
  // With the defaults, 6.6 units at 2.2 per second would take 3 s and is cut to 2 s; the 0.1 floor
  // avoids dividing by a zero speed.
  const float duration = std::min(maxWalkTime, length / std::max(0.1f, walkSpeed));
  FaceTowards(door);
  for (float t = 0.f; t < duration;) {
    co_await NextFrame();
    // The seat can disappear between frames, so the reference is tested again after the wait.
    if (!sitPoint) co_return;
    t += Time::deltaTime();
    sceneObject()->SetPosition(math::Lerp(start, door, std::min(1.f, t / duration)));
  }
  if (!sitPoint) co_return;
  sceneObject()->SetPositionAndRotation(sitPoint->position(), sitPoint->rotation());
  sceneObject()->SetParent(sitPoint.Get(), true);
  sceneObject()->SetLocalScale(seatScale_);
  boarding_ = false;
  seated_ = true;
  SetWalking(false);
  UpdateAnimator(int(PassengerMove::Seated));
}

void PassengerHandler::SetSeatScale(const Vec3& scale) {
  // PlayerHandler calls this at ride start, when the passenger may still be walking, so the value
  // is kept for WalkToSeat to apply.
  seatScale_ = scale;
  if (seated_) sceneObject()->SetLocalScale(scale);
}

void PassengerHandler::RideCompleteHandling() {
  if (PassengerSystemManager* m = manager.Get()) m->OnRoad_RideCompleteHandling();
  LeaveRide();
}

void PassengerHandler::RideFailHandling() {
  if (PassengerSystemManager* m = manager.Get()) m->OnRoad_RideFailHandling();
  LeaveRide();
}

// Out of the taxi on the kerb's side and off on foot; gone once out of the way.
void PassengerHandler::LeaveRide() {
  // Ends a walk to the seat still under way, which would otherwise go on to seat the passenger
  // after the ride.
  StopAllRoutines();
  if (leaving_) return;
  leaving_ = true;
  SceneObject* seat = seat_.Get();
  const Vec3 towards = destination ? destination->position() : sceneObject()->position();
  Vec3 out = seat ? DoorPoint(*seat, towards) : sceneObject()->position();
  sceneObject()->SetParent(nullptr, true);
  // Detached first, so that a local scale of 1 is also the world scale.
  sceneObject()->SetLocalScale(Vec3(1.f));
  // DoorPoint took its height from the destination, so the vehicle's height replaces it.
  if (seat) out.y = seat->root()->position().y;
  sceneObject()->SetPosition(out);
  boarding_ = seated_ = false;
  if (!sceneObject()->activeInHierarchy()) {
    Destroy(sceneObject());
    return;
  }
  UpdateAnimator(int(PassengerMove::Walking));
  SetWalking(true);
  StartRoutine(WalkOff());
}

Routine PassengerHandler::WalkOff() {
  const Vec3 start = sceneObject()->position();
  Vec3 away = sceneObject()->position() - (seat_ ? seat_->position() : start);
  away.y = 0.f;
  // With no seat, or when standing exactly at it, there is no direction to take, so +Z is used.
  if (math::Magnitude(away) < 1e-3f) away = Vec3(0.f, 0.f, 1.f);
  away = math::Normalized(away);
  const Vec3 end = start + away * leaveDistance;
  FaceTowards(end);
  const float duration = leaveDistance / std::max(0.1f, walkSpeed);
  for (float t = 0.f; t < duration;) {
    co_await NextFrame();
    t += Time::deltaTime();
    sceneObject()->SetPosition(math::Lerp(start, end, std::min(1.f, t / duration)));
  }
  Destroy(sceneObject());
}

}  // namespace velmora
