#pragma once
// A level's clock: counts down in scaled time from the moment the level starts, shows the
// time left after the objective on the HUD, and raises onTimeUp once when it runs out. It
// stops when the level has ended either way.
#include <string>

#include "platform/object/Behaviour.h"
#include "platform/object/Event.h"

namespace velmora {

class LevelCountdown : public Behaviour {
 public:
  /// Designer-set: seconds the player has.
  float seconds = 60.f;
  /// Designer-set: the level objective shown before the time.
  int objectiveIndex = 0;
  Event<> onTimeUp;

  float remaining() const { return remaining_; }
  bool running() const { return running_; }

  /// start: the clock runs.
  void Start() override;
  /// every frame: counts down and updates the HUD line once a second.
  void Update() override;

  /// "1:05" for 65 seconds (rounded up, so 0:00 shows only when the time is out).
  static std::string Format(float seconds);

 private:
  void Show();
  float remaining_ = 0.f;
  int shown_ = -1;
  bool running_ = false;
};

}  // namespace velmora
