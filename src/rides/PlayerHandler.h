#pragma once
// The player object the player controls: a vehicle or a character. Control can be handed to
// it or taken away, it can be placed at a point, and taking control tells the HUD and the
// camera what is driven now. The ride handling of the taxi grows on this behaviour.
#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class CarController;
class ThirdPersonCharacter;
class RigidBody;

class PlayerHandler : public Behaviour {
 public:
  /// Designer-set: what kind of player object this is.
  PlayerType playerType = PlayerType::Vehicle;

  /// creation: finds its car or character and body on its own object.
  void Awake() override;

  /// The HUD shows this object's controls and the camera of its kind follows it.
  void OnPlayerControlHandling();
  /// false: a character stops walking and its body turns kinematic; a vehicle's body turns
  /// kinematic (it stays where it is). true: the object moves and takes input again.
  void SetControlStatus(bool _val);
  bool hasControl() const { return control_; }
  /// Velocities cleared, then the pose of _point.
  void SetPosition(SceneObject* _point);

  CarController* car() const;
  ThirdPersonCharacter* character() const;

 private:
  Ref<CarController> car_;
  Ref<ThirdPersonCharacter> character_;
  Ref<RigidBody> body_;
  bool control_ = true;
};

}  // namespace velmora
