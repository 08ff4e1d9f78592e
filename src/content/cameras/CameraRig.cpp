#include "content/cameras/CameraRig.h"

#include "cameras/CameraManager.h"
#include "cameras/CameraShake.h"
#include "cameras/OrbitInput.h"
#include "cameras/OrbitZoom.h"
#include "content/models/GameLayers.h"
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
  // The cameras keep out of walls, not out of the people and cars passing behind the player:
  // pulling in for each of them jerked the view (and showed streets the spawners had counted
  // as hidden).
  const LayerMask solid = ~LayerMask::Of({kPedestrianLayer, kTrafficLayer});
  SceneObject* character = scene.CreateObject("CharacterCamera");
  auto* orbit = character->AddBehaviour<ThirdPersonCamera>();
  orbit->collisionMask = solid;
  orbit->axes = OrbitInput::Axes();
  orbit->distance = def.characterDistance;
  character->AddBehaviour<OrbitZoom>();
  Lens(character, def);

  SceneObject* vehicle = scene.CreateObject("VehicleCamera");
  vehicle->AddBehaviour<ChaseCamera>()->collisionMask = solid;
  Lens(vehicle, def);

  SceneObject* managerObj = scene.CreateObject("CameraManager");
  auto* manager = managerObj->AddBehaviour<CameraManager>();
  manager->cameras = {{PlayerType::Character, character}, {PlayerType::Vehicle, vehicle}};
  character->SetActive(false);
  vehicle->SetActive(false);
  return manager;
}

}  // namespace velmora::content
