#pragma once
// Debugging keys of a city scene, beside F3/F4: F6 sets the taxi down at the kerb beside the
// nearest waiting passenger (the stop offers the ride), F7 at the destination of the ride now
// running (the stop completes it). They make a whole ride quick to look at and to capture.
#include "platform/object/Behaviour.h"

namespace velmora::content {

class RideDebugKeys : public Behaviour {
 public:
  /// every frame: the two keys.
  void Update() override;
  /// The taxi beside the nearest waiting passenger; false when there is none.
  bool ToNearestPassenger();
  /// The taxi at the running ride's destination; false when no ride runs.
  bool ToDestination();
};

}  // namespace velmora::content
