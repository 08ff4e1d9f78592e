#pragma once
// The ear of the scene (usually on the camera) and the global output volume that multiplies
// every source, music included.
#include "platform/object/Behaviour.h"

namespace velmora {

class AudioListener : public Behaviour {
 public:
  /// Global output volume, 0..1 (clamped); applies to every source at once.
  static void SetVolume(float volume);
  static float volume();
};

}  // namespace velmora
