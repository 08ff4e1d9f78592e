#include "content/cameras/CameraRig.h"

#include "cameras/CameraManager.h"
#include "cameras/CameraShake.h"
#include "cameras/OrbitInput.h"
#include "cameras/OrbitZoom.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/vehicle/ChaseCamera.h"
#include "platform/render/Camera.h"

namespace velmora::content {
namespace {

SceneObject* Lens(SceneObject* rig, const CameraRigDef& def) {
  SceneObject* lens = rig->CreateChild("Camera");
  lens->tag = "MainCamera";
  auto* cam = lens->AddBehaviour<Camera>();
  cam->fieldOfView = def.fieldOfView;
  cam->farClipPlane = def.farClipPlane;
  lens->AddBehaviour<CameraShake>();
  return lens;
}

}  // namespace

CameraManager* BuildCameraRig(Scene& scene, const CameraRigDef& def) {
  SceneObject* character = scene.CreateObject("CharacterCamera");
  auto* orbit = character->AddBehaviour<ThirdPersonCamera>();
  orbit->axes = OrbitInput::Axes();
  orbit->distance = def.characterDistance;
  character->AddBehaviour<OrbitZoom>();
  Lens(character, def);

  SceneObject* vehicle = scene.CreateObject("VehicleCamera");
  vehicle->AddBehaviour<ChaseCamera>();
  Lens(vehicle, def);

  SceneObject* managerObj = scene.CreateObject("CameraManager");
  auto* manager = managerObj->AddBehaviour<CameraManager>();
  manager->cameras = {{PlayerType::Character, character}, {PlayerType::Vehicle, vehicle}};
  character->SetActive(false);
  vehicle->SetActive(false);
  return manager;
}

}  // namespace velmora::content
