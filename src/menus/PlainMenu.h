#pragma once
// The plain menu scene until the full menus arrive: PLAY starts free roam in the next city of
// the rotation (from the last saved pose, when there is one), LEVELS starts the first level. Buttons take mouse and touch; Return plays and
// L opens the levels.
#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class PlainMenu : public Behaviour {
 public:
  /// start: the menu's analytics event.
  void Start() override;
  /// every frame: the keys.
  void Update() override;

  void OnPress_Play();
  void OnPress_Levels();

 private:
  /// Once only: the button sound and the chosen mode; false when already leaving.
  bool Leave(Mode mode);
  bool leaving_ = false;
};

}  // namespace velmora
