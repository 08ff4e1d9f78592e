#pragma once
// The fade-to-black overlay: the screen goes black at once and clears again, so a switch
// between walking and driving (or a jump to another place) happens out of sight.
#include "platform/object/Behaviour.h"

namespace velmora {

class Image;

class BlackoutFade : public Behaviour {
 public:
  Ref<Image> shade;
  /// Real seconds black, then real seconds of clearing.
  float holdSeconds = 0.25f;
  float fadeSeconds = 0.5f;

  /// every frame: clears, then destroys its screen.
  void Update() override;

 private:
  float elapsed_ = 0.f;
};

}  // namespace velmora
