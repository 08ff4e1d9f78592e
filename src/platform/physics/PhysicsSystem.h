#pragma once
// Steps the physics world of every running scene in the fixed phase, then delivers the
// trigger and collision hooks the step produced.
#include "platform/runtime/Runtime.h"

namespace velmora {

class PhysicsSystem : public RuntimeSystem {
 public:
  void OnFixedStep(Runtime& runtime) override;
  /// Adds the system to the current runtime unless it already has one.
  static void EnsureInstalled();
};

}  // namespace velmora
