#pragma once
// The game scene's camera rigs, one per kind of player object: the character's orbit camera
// and the vehicle's chase camera. SetCamera switches to the rig of the player type now driven:
// every rig off, the chosen one given the player object and switched on, and onCameraChanged
// raised with it (the pedestrian spawner follows the active camera from there).
//
// A rig is a root object (moved by the kit's ThirdPersonCamera or ChaseCamera) whose child
// carries the Camera and a CameraShake, so a shake never fights the rig's own movement.
#include <vector>

#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"

namespace velmora {

class CarController;
class ChaseCamera;
class CameraShake;

struct CameraItem {
  PlayerType playerType = PlayerType::Character;
  /// The rig's root.
  Ref<SceneObject> cameraObject;
};

class CameraManager : public Behaviour {
 public:
  /// One entry per player type (designer-set; the first of a type wins).
  std::vector<CameraItem> cameras;
  /// The entry GetCamera found last.
  CameraItem lastPlayerCam;
  /// The object the player drives now; SetCamera(type, player) sets it.
  Ref<SceneObject> player;
  /// A crash of the driven car shakes the camera: seconds and radius at full strength.
  float crashShakeDuration = 0.35f;
  float crashShakeAmount = 0.25f;

  /// Raised with the newly active rig's root after every switch. Subscribe on creation (the
  /// first switch can come from any start hook).
  Event<SceneObject*> onCameraChanged;

  /// creation: registers as the registry's camera manager.
  void Awake() override;
  void OnDestroy() override;
  /// every frame: keeps the orbit input's finger and button state current, so a touch that
  /// lands while no orbit camera is reading is still judged on its first frame.
  void Update() override;

  /// Switches to the rig of playerType for the object in `player`.
  void SetCamera(PlayerType playerType);
  /// The same, for this player object.
  void SetCamera(PlayerType playerType, SceneObject* playerObject);
  /// The first entry of that type (remembered in lastPlayerCam), or nullptr.
  const CameraItem* GetCamera(PlayerType playerType);
  void DisableLastCamera();
  void EnableLastCamera();
  /// Raises onCameraChanged with the activated rig.
  void OnCameraSetCallings(SceneObject* _obj);

  /// The active rig's root (nullptr when none is active).
  SceneObject* activeCamera() const;
  /// The active rig's shake, if it has one.
  CameraShake* activeShake() const;
  /// Shakes the active camera.
  void Shake(float duration, float amount);
  /// The vehicle rig's next view (chase, far chase, bumper); the HUD's camera button calls it.
  void CycleVehicleView();

 private:
  void FollowCrashes(SceneObject* playerObject);
  void OnPlayerCrash(float strength);
  Ref<CarController> crashSource_;
};

}  // namespace velmora
