#pragma once
// Holds a camera's shake for authored events to reach.
#include "cameras/CameraShake.h"

namespace velmora {

class CameraEventHandler : public Behaviour {
 public:
  Ref<CameraShake> shakeScript;
  /// start: logs that the reference is intended.
  void Start() override;
};

}  // namespace velmora
