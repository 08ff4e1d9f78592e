#pragma once
// A passenger waiting at a pickup point: their fare kind, first name, gender and lines, and the
// destination they pick by distance. Accepting the ride walks them to the taxi and seats them;
// at the end of the ride they get out and walk off, then they are gone.
#include <memory>
#include <string>
#include <vector>

#include "platform/object/Behaviour.h"
#include "platform/object/Layers.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Resources.h"
#include "rides/Descriptions.h"
#include "rides/PassengerData.h"

namespace velmora {

class Animator;
class BoxCollider;
class MapMarker;
class PassengerSystemManager;

/// Values of the animator's integer "MoveState".
enum class PassengerMove : int { Waiting = 0, Seated = 1, Walking = 2 };

class PassengerHandler : public Behaviour {
 public:
  // --- designer-set ---
  /// The fare kinds this passenger may take (SetName draws one).
  std::vector<std::shared_ptr<PassengerData>> dataList;
  std::shared_ptr<PassengerData> myData;
  std::string myName;
  Ref<PassengerSystemManager> manager;
  /// Chosen by GetDestination; kept after a refused offer.
  Ref<SceneObject> destination;
  Ref<BoxCollider> myCollider;
  Ref<Animator> anim;
  /// The figure's own gait animator, if its look has one: "MoveState" 1 while walking.
  Ref<Animator> lookAnim;
  /// Placed at the destination while the ride runs.
  TemplateRef destinationEffect;
  /// Shown above a waiting passenger.
  Ref<SceneObject> taxiEffect;
  Ref<MapMarker> mapMarker;
  float destinationDistance = 0.f;
  int moveState = 0;
  /// Layers whose colliders are destination candidates.
  LayerMask mask = LayerMask::Nothing();
  /// The passenger waves at a taxi nearer than this (bool "Hail" of the animator).
  float hailDistance = 30.f;
  /// Walking pace to and from the taxi (units per second).
  float walkSpeed = 2.2f;
  /// The walk to the taxi takes at most this long (a far kerb makes them hurry).
  float maxWalkTime = 2.f;
  /// How far they walk off after the ride before they are gone.
  float leaveDistance = 5.f;

  bool IsMale() const { return isMale; }
  /// Stores the gender, then SetName draws the fare kind and the first name.
  void SetIsMale(bool _val);
  const std::shared_ptr<Descriptions>& RideDesc() const { return rideDesc; }
  void SetRideDesc(std::shared_ptr<Descriptions> _desc) { rideDesc = std::move(_desc); }

  void SetName();
  /// The farthest destination candidate within myData's range; nothing changes when there is none.
  void GetDestination();
  /// The greatest distance to a destination candidate within _distRange, 0 when there is none.
  float GetDestinationDistance(float _distRange) const;
  void UpdateAnimator(int _state);
  void DisablePassenger();
  /// Accepted: walks to the vehicle and sits at sitPoint; the ride manager takes note.
  void RidePickupAcceptHandling(SceneObject* sitPoint);
  void RidePickupCancelHandling() {}
  void RideCompleteHandling();
  void RideFailHandling();

  /// In the seat (after the walk to the taxi).
  bool seated() const { return seated_; }
  /// Local scale in the seat; applied at once when already seated.
  void SetSeatScale(const Vec3& scale);

  /// creation: registers its messages for authored events.
  void Awake() override;
  /// activation: the minimap icon shows.
  void OnEnable() override;
  /// deactivation: the minimap icon hides.
  void OnDisable() override;
  /// every frame: waves at a taxi close by; I picks the destination again.
  void Update() override;

 private:
  Routine WalkToSeat(Ref<SceneObject> sitPoint);
  Routine WalkOff();
  void LeaveRide();
  /// Where one gets in or out: beside the seat, on the kerb's side of the vehicle.
  Vec3 DoorPoint(SceneObject& sitPoint, const Vec3& from) const;
  void FaceTowards(const Vec3& target);
  void SetWalking(bool _val);

  bool isMale = false;
  std::shared_ptr<Descriptions> rideDesc;
  bool seated_ = false;
  bool boarding_ = false;
  bool leaving_ = false;
  bool hailing_ = false;
  Vec3 seatScale_{1.f};
  Ref<SceneObject> seat_;
};

}  // namespace velmora
