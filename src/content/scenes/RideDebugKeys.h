#pragma once
// Debugging keys of a city scene, beside F3/F4: F6 sets the taxi down at the kerb beside the
// nearest waiting passenger (the stop offers the ride), F7 at the destination of the ride now
// running (the stop completes it), F8 on the approach to the busiest crossing (the junction
// with the most pavement round it) with the streets filled round it at once, F9 on the
// pavement 5 m behind the nearest person walking, facing their back. They make a
// whole ride, and the city's life, quick to look at and to capture.
#include "platform/object/Behaviour.h"

namespace velmora::content {

class RideDebugKeys : public Behaviour {
 public:
  /// every frame: the keys.
  void Update() override;
  /// The taxi beside the nearest waiting passenger; false when there is none.
  bool ToNearestPassenger();
  /// The taxi at the running ride's destination; false when no ride runs.
  bool ToDestination();
  /// The taxi 28 m before the busiest crossing, at the kerb and facing it; the camera cut
  /// there and the people and traffic filled round it before the frame is drawn.
  bool ToBusyCrossing();
  /// The taxi 5 m behind the nearest person walking, facing the same way (one press of the
  /// gas runs them down: a look at the hit, the ragdoll and the health bar).
  bool BehindAWalker();
};

}  // namespace velmora::content
