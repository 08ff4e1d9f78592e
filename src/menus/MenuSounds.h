#pragma once
// The click every button of the screens makes.
#include "core/Toolbox.h"
#include "flow/SoundManager.h"

namespace velmora {

inline void PlayButtonSound() {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->buttonPress);
}

}  // namespace velmora
