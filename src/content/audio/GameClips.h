#pragma once
// Hands the synthesised clips to the sound manager of its object. Synthesis runs on worker
// threads once per process (the music takes about a second of CPU), so start-up does not wait;
// each clip reaches the sound manager on the main thread as soon as it is ready.
#include "platform/object/Behaviour.h"

namespace velmora::content {

class GameClips : public Behaviour {
 public:
  /// creation: starts (or reuses) the synthesis.
  void Awake() override;
  /// every frame: gives finished clips to the sound manager.
  void Update() override;
  /// Blocks until every clip has been handed over (demos, tests).
  void WaitForAll();
  bool complete() const { return complete_; }

 private:
  void HandOver(bool wait);
  bool complete_ = false;
};

}  // namespace velmora::content
