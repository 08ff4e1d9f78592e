#pragma once
// Hands the game's clips to the sound manager of its object. The clips are synthesised at build
// time and built into the program (BakedClips.h), so they are all there at once: nothing runs in
// the background, start-up does not wait for them and exit has nothing to wait for.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"

namespace velmora::content {

class GameClips : public Behaviour {
 public:
  /// creation: gives every clip to the sound manager.
  void Awake() override;
  /// Kept for callers that wait for the clips; they are always complete after Awake.
  void WaitForAll();
  bool complete() const { return complete_; }

  /// The process's clips, by name ("buttonPress", "menuBG", "gameBG_0", ...), made once.
  static const std::vector<AudioClipPtr>& All();
  /// One of them by name; null for an unknown name.
  static AudioClipPtr Find(const std::string& name);

 private:
  void HandOver();
  bool complete_ = false;
};

}  // namespace velmora::content
