#pragma once
// --demo audio: every clip of the game, one per key, with the sound manager's own calls.
#include "platform/scene/SceneManager.h"

namespace velmora::demos {
void BuildAudioDemo(SceneBuild& build);
}
