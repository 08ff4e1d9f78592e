#pragma once
// The plain level result screen until the full result screens arrive: says how the level
// ended and offers home, and the next level or another try.
#include "platform/object/Behaviour.h"

namespace velmora {

class PlainLevelResult : public Behaviour {
 public:
  /// Designer-set: the complete screen (true) or the fail screen.
  bool complete = true;

  /// start: the level's analytics event; the next level opens after a win.
  void Start() override;
  /// every frame: Return goes on (next or retry), Escape goes home.
  void Update() override;

  void OnPress_Home();
  /// After a win the next level (home after the last one); after a loss the same level again.
  void OnPress_Continue();

 private:
  bool leaving_ = false;
};

}  // namespace velmora
