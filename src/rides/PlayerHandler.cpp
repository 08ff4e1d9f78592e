/*
 * Runs one ride at a time for the object the player drives, and switches that object's control and
 * freezing. A stop outside a ride looks for a passenger, freezes the vehicle and opens an offer;
 * accepting starts the clock and releases the vehicle once the passenger sits. A later stop near
 * the destination, or a call to RideFailHandling, leads to EndRide. rideStarted decides which path
 * a stop takes, and freezing works through the body's kinematic flag, which SetControlStatus also
 * writes.
 */
#include "rides/PlayerHandler.h"

#include "cameras/CameraManager.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "progression/GameplayScript.h"
#include "rides/HUDListner.h"
#include "rides/PassengerHandler.h"

namespace velmora {

void PlayerHandler::Awake() {
  // Vehicles and characters share this class, so the pieces an object lacks stay empty and the
  // methods here test for them before use.
  car_ = GetBehaviour<CarController>();
  character_ = GetBehaviour<ThirdPersonCharacter>();
  body_ = GetBehaviour<RigidBody>();
  anim_ = GetBehaviour<Animator>();
  RegisterMessage("ResetHitDetection", [this] { ResetHitDetection(); });
}

CarController* PlayerHandler::car() const { return car_.Get(); }
ThirdPersonCharacter* PlayerHandler::character() const { return character_.Get(); }
RigidBody* PlayerHandler::body() const { return body_.Get(); }

void PlayerHandler::OnPlayerControlHandling() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->SetControlType(playerType);
  if (CameraManager* cameras = Toolbox::CameraManager())
    cameras->SetCamera(playerType, sceneObject());
}

void PlayerHandler::SetControlStatus(bool _val) {
  control_ = _val;
  if (RigidBody* rb = body_.Get()) rb->SetIsKinematic(!_val);
  if (CarController* c = car_.Get()) c->canControl = _val;
  if (ThirdPersonCharacter* ch = character_.Get()) ch->SetEnabled(_val);
}

void PlayerHandler::SetPosition(SceneObject* _point) {
  if (!_point) return;
  if (RigidBody* rb = body_.Get()) {
    // Momentum from before the move would otherwise carry on at the new place.
    rb->SetVelocity(Vec3(0.f));
    rb->SetAngularVelocity(Vec3(0.f));
  }
  sceneObject()->SetPositionAndRotation(_point->position(), _point->rotation());
  if (CarController* c = car_.Get()) c->DirectResetCar();
}

void PlayerHandler::SetPosition(const Vec3& _pos, const Quat& _rot) {
  RigidBody* rb = body_.Get();
  if (rb) {
    rb->SetVelocity(Vec3(0.f));
    rb->SetAngularVelocity(Vec3(0.f));
    // Kinematic during the move so that physics does not push the body; afterwards it is dynamic,
    // whatever it was before.
    rb->SetIsKinematic(true);
  }
  sceneObject()->SetPositionAndRotation(_pos, _rot);
  if (rb) rb->SetIsKinematic(false);
}

void PlayerHandler::SetAnimatorTrigger(const std::string& _str) {
  if (Animator* a = anim_.Get()) a->SetTrigger(_str);
}

void PlayerHandler::HardBrakeStatus(bool _val) {
  // Writes the same flag as SetControlStatus, so the last caller wins; control_ is left unchanged.
  if (RigidBody* rb = body_.Get()) rb->SetIsKinematic(_val);
}

void PlayerHandler::OnStopHandling() {
  // Offers are made only outside a ride, so a stop on the way does not replace the passenger on
  // board.
  if (!rideStarted) {
    if (HUDListner* hud = Toolbox::HUDListner()) hud->RespawnBtnStatus(true);
    FindNearestPassenger();
    FindNearMarkerHandling();
    return;
  }
  PassengerHandler* p = passenger.Get();
  if (p && p->destination &&
      math::Distance(sceneObject()->position(), p->destination->position()) < kArrivalDistance)
    RideCompleteHandling();
}

void PlayerHandler::FindNearestPassenger() {
  const Vec3 here = sceneObject()->position();
  Collider* nearest = nullptr;
  float best = 1000.f;
  for (Collider* c : Physics::OverlapSphere(here, kSearchRadius, onStopCheckPassengerMask,
                                            QueryTriggerInteraction::Collide)) {
    const float d = math::Distance(here, c->sceneObject()->position());
    if (d < best) {
      best = d;
      nearest = c;
    }
  }
  if (!nearest) return;
  // A nearer non-passenger on these layers hides a passenger farther away.
  if (PassengerHandler* h = nearest->sceneObject()->GetBehaviour<PassengerHandler>()) NearPassengerHandling(h);
}

void PlayerHandler::FindNearMarkerHandling() {
  for (Collider* c : Physics::OverlapSphere(sceneObject()->position(), kSearchRadius, onStopMakerMask,
                                            QueryTriggerInteraction::Collide)) {
    // The first match in query order gets the message and ends the search, so one stop opens at
    // most one dialogue.
    if (c->sceneObject()->CompareTag("SideMission")) {
      c->sceneObject()->SendMessage("ShowDialogue");
      return;
    }
  }
}

void PlayerHandler::NearPassengerHandling(PassengerHandler* _handler) {
  passenger = _handler;
  // Picked before the offer is opened, since the offer is handed this passenger; the vehicle is
  // then frozen while the player decides, and a refusal lets it go.
  _handler->GetDestination();
  HardBrakeStatus(true);
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_RidePickup(_handler);
}

void PlayerHandler::OnRoad_PassengerAcceptHandling(float _rideDistance) {
  PassengerHandler* p = passenger.Get();
  if (!p) return;
  p->RidePickupAcceptHandling(passengerSitPoint.Get());
  RideStartHandling(_rideDistance);
}

void PlayerHandler::OnRoad_PassengerRejectHandling() { HardBrakeStatus(false); }

void PlayerHandler::RideStartHandling(float _rideDistance) {
  rideStarted = true;
  collisionInRide = 0;
  PassengerHandler* p = passenger.Get();
  // The taxi waits for its passenger to get in.
  if (p && !p->seated() && sceneObject()->activeInHierarchy())
    StartRoutine(ReleaseWhenSeated());
  else
    HardBrakeStatus(false);
  // A distance of 10 gives 10 * 4 + 30 = 70, and a MEDIUM fare puts the star limit at 70 * 0.2 =
  // 14.
  const float time = _rideDistance * 4.f + 30.f;
  const float share = p && p->myData ? p->myData->TimeStarShare() : 0.1f;
  const float lostStarTime = time * share;
  if (HUDListner* hud = Toolbox::HUDListner()) hud->RideStartHandling(time, lostStarTime);
  if (p && p->destination && p->destinationEffect) {
    if (SceneObject* effect = p->destinationEffect->Instantiate(p->destination.Get())) {
      effect->SetLocalPosition(Vec3(0.f));
      // Kept so that EndRide can destroy it.
      destinationEffectObj = effect;
    }
  }
  if (p) p->SetSeatScale(passengerSitScale);
  if (GameplayScript* game = Toolbox::GameplayScript())
    if (SceneObject* arrow = game->arrowHandler.Get())
      arrow->SendMessage("SetTarget", p ? Ref<SceneObject>(p->destination) : Ref<SceneObject>());
}

Routine PlayerHandler::ReleaseWhenSeated() {
  // A copy of its own, because EndRide clears passenger while this may still be waiting.
  Ref<PassengerHandler> rider = passenger;
  co_await WaitUntil([rider] { return !rider || rider->seated(); });
  // A ride that ended meanwhile has frozen the vehicle in EndRide, and releasing it here would
  // undo that.
  if (rideStarted) HardBrakeStatus(false);
}

void PlayerHandler::RideCollisionPaneltyHandling(const Collision& collision) {
  if (isHit || !rideStarted) return;
  // One crash can report several contacts, so hits in the next second are dropped.
  isHit = true;
  Invoke("ResetHitDetection", 1.f);
  const bool pedestrian = collision.sceneObject && collision.sceneObject->CompareTag("Pedestrian");
  // One ordinary hit gives 1 and a second gives 2, which costs a star and restarts at 0. A
  // pedestrian after one ordinary hit gives 3, still a single star.
  collisionInRide += pedestrian ? 2 : 1;
  if (collisionInRide >= 2) {
    if (HUDListner* hud = Toolbox::HUDListner()) hud->LoseRideStarHandling();
    collisionInRide = 0;
  }
}

void PlayerHandler::RideCompleteHandling() { EndRide(true); }
void PlayerHandler::RideFailHandling() { EndRide(false); }

void PlayerHandler::EndRide(bool completed) {
  if (!rideStarted) return;
  // Cleared first, so a repeated or nested call returns above and the ride ends once.
  rideStarted = false;
  if (HUDListner* hud = Toolbox::HUDListner()) hud->RideEndHandling();
  HardBrakeStatus(true);
  if (PassengerHandler* p = passenger.Get()) {
    if (completed)
      p->RideCompleteHandling();
    else
      p->RideFailHandling();
  }
  // Dropped only after the passenger has been told, as the calls above need it.
  passenger = nullptr;
  if (SceneObject* effect = destinationEffectObj.Get()) Destroy(effect);
  destinationEffectObj = nullptr;
  GameplayScript* game = Toolbox::GameplayScript();
  if (game)
    if (SceneObject* arrow = game->arrowHandler.Get()) arrow->SendMessage("SetTarget", Ref<SceneObject>());
  if (GameManager* gm = Toolbox::GameManager()) {
    if (completed)
      gm->Instantiate_RideComplete(inCarPassengerData);
    else
      gm->Instantiate_RideFail(inCarPassengerData);
  }
  if (game) game->SaveCarPosition();
}

void PlayerHandler::OnTriggerEnter(Collider& other) {
  SceneObject* o = other.sceneObject();
  // Contact through a trigger leaves collisionInRide alone; hits that cost stars are counted in
  // RideCollisionPaneltyHandling.
  if (o->CompareTag("Pedestrian"))
    o->SendMessage("ApplyDamage", 100.f);
  else if (o->CompareTag("Checkpoint"))
    o->SendMessage("OnTriggerHandling");
}

}  // namespace velmora
