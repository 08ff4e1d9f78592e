#pragma once
// The game scene's camera rig: a CameraManager with the character's orbit rig and the
// vehicle's chase rig, each a root that the kit's camera moves and a "Camera" child with the
// lens (tagged "MainCamera") and its CameraShake. Both rigs start switched off; the first
// SetCamera picks one.
#include "platform/object/Scene.h"

namespace velmora {
class CameraManager;
}

namespace velmora::content {

struct CameraRigDef {
  float fieldOfView = 60.f;
  float farClipPlane = 1000.f;
  /// Orbit distance of the walking character's camera.
  float characterDistance = 4.5f;
};

/// Builds "CameraManager", "CharacterCamera" and "VehicleCamera" as roots of scene.
CameraManager* BuildCameraRig(Scene& scene, const CameraRigDef& def = {});

}  // namespace velmora::content
