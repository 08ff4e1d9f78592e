/*
 * Keeps one camera rig active for the kind of object the player drives. SetCamera switches the
 * rigs off, finds the wanted one, gives it the player object, switches it on, snaps it into place
 * and then tells the listeners. The same switch moves the crash subscription to the new car, whose
 * crashes come back through OnPlayerCrash as a shake of the active rig.
 */
#include "cameras/CameraManager.h"

#include "cameras/CameraShake.h"
#include "cameras/OrbitInput.h"
#include "core/Toolbox.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/kits/vehicle/ChaseCamera.h"
#include "platform/object/Log.h"
#include "platform/object/SceneObject.h"

namespace velmora {

void CameraManager::Awake() { Toolbox::Set_CameraManager(this); }

void CameraManager::Update() { OrbitInput::Turn(); }

void CameraManager::OnDestroy() {
  // The car may outlive this manager and must not keep a handler that points to it.
  if (CarController* car = crashSource_.Get()) car->onCrash.Remove(this, &CameraManager::OnPlayerCrash);
}

// Copies the match into lastPlayerCam; a miss leaves the earlier entry there. The returned pointer
// reaches into cameras, so it is good only until that vector changes.
const CameraItem* CameraManager::GetCamera(PlayerType playerType) {
  for (const CameraItem& item : cameras)
    if (item.playerType == playerType) {
      lastPlayerCam = item;
      return &item;
    }
  return nullptr;
}

void CameraManager::SetCamera(PlayerType playerType, SceneObject* playerObject) {
  // Stored first, because the other overload reads the object from player.
  player = playerObject;
  SetCamera(playerType);
}

void CameraManager::SetCamera(PlayerType playerType) {
  // This happens before the lookup, so when no rig is found the error returns below leave them all
  // off.
  for (const CameraItem& item : cameras)
    if (SceneObject* o = item.cameraObject.Get()) o->SetActive(false);
  const CameraItem* camera = GetCamera(playerType);
  if (!camera) {
    Log::Error("CameraManager: no camera rig for player type ", int(playerType));
    return;
  }
  SceneObject* rig = camera->cameraObject.Get();
  if (!rig) {
    Log::Error("CameraManager: the camera rig for player type ", int(playerType), " is gone");
    return;
  }
  // May be null: the rig is then switched on without a target.
  SceneObject* p = player.Get();
  switch (camera->playerType) {
    case PlayerType::Character:
      // The rig was switched off above, so the search has to take in inactive objects.
      if (auto* orbit = rig->GetBehaviourInChildren<ThirdPersonCamera>(true)) {
        orbit->SetTarget(p);
        if (p)
          if (auto* character = p->GetBehaviour<ThirdPersonCharacter>())
            character->SetCamera(orbit, orbit->sceneObject());
      }
      break;
    case PlayerType::Vehicle:
      // The chase rig learns its car here; it follows by itself from then on.
      if (auto* chase = rig->GetBehaviourInChildren<ChaseCamera>(true)) chase->target = p;
      break;
    default:
      Log::Error("Invalid PlayerType specified in SetCamera");
      break;
  }
  // Any type other than Vehicle passes null, which drops the subscription to the previous car.
  FollowCrashes(camera->playerType == PlayerType::Vehicle ? p : nullptr);
  // Switched on before the snaps, whose searches leave out the true used above, and before the
  // event, so a listener that asks for activeCamera can find the new rig.
  rig->SetActive(true);
  // Placed at once: the first frame after a switch must not fly in from the old place.
  if (auto* orbit = rig->GetBehaviourInChildren<ThirdPersonCamera>()) orbit->Snap();
  if (auto* chase = rig->GetBehaviourInChildren<ChaseCamera>()) chase->Snap();
  OnCameraSetCallings(rig);
}

void CameraManager::OnCameraSetCallings(SceneObject* _obj) { onCameraChanged.Invoke(_obj); }

void CameraManager::DisableLastCamera() {
  if (SceneObject* o = lastPlayerCam.cameraObject.Get()) o->SetActive(false);
}

void CameraManager::EnableLastCamera() {
  if (SceneObject* o = lastPlayerCam.cameraObject.Get()) o->SetActive(true);
}

SceneObject* CameraManager::activeCamera() const {
  // Goes by the real state of the objects and not by lastPlayerCam, so it also follows
  // DisableLastCamera and EnableLastCamera.
  for (const CameraItem& item : cameras)
    if (SceneObject* o = item.cameraObject.Get())
      if (o->activeInHierarchy()) return o;
  return nullptr;
}

CameraShake* CameraManager::activeShake() const {
  SceneObject* rig = activeCamera();
  return rig ? rig->GetBehaviourInChildren<CameraShake>() : nullptr;
}

void CameraManager::Shake(float duration, float amount) {
  if (CameraShake* shake = activeShake()) shake->StartShake(duration, amount);
}

void CameraManager::CycleVehicleView() {
  for (const CameraItem& item : cameras)
    if (item.playerType == PlayerType::Vehicle)
      if (SceneObject* o = item.cameraObject.Get())
        if (auto* chase = o->GetBehaviourInChildren<ChaseCamera>(true)) {
          chase->CycleView();
          return;
        }
}

void CameraManager::FollowCrashes(SceneObject* playerObject) {
  CarController* car = playerObject ? playerObject->GetBehaviour<CarController>() : nullptr;
  // Switching to the same car again ends here, so the handler is not added twice.
  if (crashSource_.Get() == car) return;
  if (CarController* old = crashSource_.Get()) old->onCrash.Remove(this, &CameraManager::OnPlayerCrash);
  crashSource_ = car;
  if (car) car->onCrash.Add(this, &CameraManager::OnPlayerCrash);
}

void CameraManager::OnPlayerCrash(float strength) {
  strength = math::Clamp01(strength);
  if (strength <= 0.f) return;
  // Even a light crash shakes for over half the full time, while the radius scales directly. With
  // the defaults, strength 0.5 gives 0.35 * 0.75 = 0.2625 s and 0.25 * 0.5 = 0.125.
  Shake(crashShakeDuration * (0.5f + 0.5f * strength), crashShakeAmount * strength);
}

}  // namespace velmora
