#pragma once
// The loading screen of the game manager's own loading path: keeps itself alive across the
// scene load and fills its bar from the game manager's load in progress.
#include "platform/object/Behaviour.h"

namespace velmora {

class Image;

class Loading : public Behaviour {
 public:
  Ref<Image> loadingBar;

  /// start: survives the scene load it covers.
  void Start() override;
  /// every frame: the bar shows the load's progress (0 to 1).
  void Update() override;
};

}  // namespace velmora
