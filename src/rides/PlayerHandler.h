#pragma once
// The player object the player controls: a vehicle or a character. Control can be handed to
// it or taken away, it can be placed at a point, and taking control tells the HUD and the
// camera what is driven now. The taxi's rides live here: a stop beside a passenger offers a
// ride, the ride runs against the clock and collisions, and a stop at the destination ends it.
#include <memory>
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/object/Math.h"
#include "platform/routine/Routine.h"

namespace velmora {

class Animator;
class CarController;
class ThirdPersonCharacter;
class RigidBody;
class PassengerHandler;
class PassengerData;
struct Collision;

/// A named link for authored events.
struct References {
  std::string name;
  Ref<SceneObject> obj;
};

class PlayerHandler : public Behaviour {
 public:
  /// A stop is a speed below this (km/h).
  static constexpr float kStopSpeed = 5.f;
  /// Passengers and mission markers are looked for this far around a stop.
  static constexpr float kSearchRadius = 10.f;
  /// A stop nearer than this to the destination ends the ride.
  static constexpr float kArrivalDistance = 15.f;

  // --- designer-set ---
  /// What kind of player object this is.
  PlayerType playerType = PlayerType::Vehicle;
  std::vector<References> playerReferences;
  LayerMask onStopCheckPassengerMask = LayerMask::Nothing();
  LayerMask onStopMakerMask = LayerMask::Nothing();
  /// The seat inside the vehicle and the seated passenger's scale.
  Ref<SceneObject> passengerSitPoint;
  Vec3 passengerSitScale{1.f};

  // --- ride state ---
  /// The passenger last offered or now seated; kept after a refused offer.
  Ref<PassengerHandler> passenger;
  int collisionInRide = 0;
  /// For a second after a counted collision further hits are ignored.
  bool isHit = false;
  /// The seated passenger's fare, set by the pickup popup on accept.
  std::shared_ptr<PassengerData> inCarPassengerData;
  Ref<SceneObject> destinationEffectObj;
  bool rideStarted = false;

  /// creation: finds its car or character, body and animator on its own object.
  void Awake() override;

  /// The HUD shows this object's controls and the camera of its kind follows it.
  void OnPlayerControlHandling();
  /// false: a character stops walking and its body turns kinematic; a vehicle's body turns
  /// kinematic (it stays where it is). true: the object moves and takes input again.
  void SetControlStatus(bool _val);
  bool hasControl() const { return control_; }
  /// Velocities cleared, then the pose of _point.
  void SetPosition(SceneObject* _point);
  void SetPosition(const Vec3& _pos, const Quat& _rot);
  void SetAnimatorTrigger(const std::string& _str);
  /// true freezes the vehicle where it stands; false lets it go.
  void HardBrakeStatus(bool _val);

  // --- rides ---
  /// The vehicle has just stopped: offers a ride (and a side mission) nearby, or ends the
  /// running ride when the destination is close.
  void OnStopHandling();
  void OnRoad_PassengerAcceptHandling(float _rideDistance);
  void OnRoad_PassengerRejectHandling();
  /// A collision during a ride: a pedestrian costs a star, any other two hits one star.
  void RideCollisionPaneltyHandling(const Collision& collision);
  void RideStartHandling(float _rideDistance);
  void RideCompleteHandling();
  void RideFailHandling();
  void FindNearestPassenger();
  void FindNearMarkerHandling();
  void NearPassengerHandling(PassengerHandler* _handler);
  void ResetHitDetection() { isHit = false; }

  /// Pedestrians are hurt and checkpoints collected on contact, ride or not.
  void OnTriggerEnter(Collider& other) override;

  CarController* car() const;
  ThirdPersonCharacter* character() const;
  RigidBody* body() const;

 private:
  void EndRide(bool completed);
  Routine ReleaseWhenSeated();

  Ref<CarController> car_;
  Ref<ThirdPersonCharacter> character_;
  Ref<RigidBody> body_;
  Ref<Animator> anim_;
  bool control_ = true;
};

}  // namespace velmora
