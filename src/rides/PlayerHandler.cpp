#include "rides/PlayerHandler.h"

#include "core/Toolbox.h"
#include "cameras/CameraManager.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/physics/RigidBody.h"
#include "rides/HUDListner.h"

namespace velmora {

void PlayerHandler::Awake() {
  car_ = GetBehaviour<CarController>();
  character_ = GetBehaviour<ThirdPersonCharacter>();
  body_ = GetBehaviour<RigidBody>();
}

CarController* PlayerHandler::car() const { return car_.Get(); }
ThirdPersonCharacter* PlayerHandler::character() const { return character_.Get(); }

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
    rb->SetVelocity(Vec3(0.f));
    rb->SetAngularVelocity(Vec3(0.f));
  }
  sceneObject()->SetPositionAndRotation(_point->position(), _point->rotation());
  if (CarController* c = car_.Get()) c->DirectResetCar();
}

}  // namespace velmora
