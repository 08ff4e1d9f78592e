#pragma once
// The sound of one agent in the street: a looping engine or footsteps whose volume falls with
// the distance to the player, a cap on how many footsteps play at once so a crowd does not
// roar, and a horn when a car has been blocked for a while.
#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class AudioSource;
class Pedestrian;

class StreetSounds : public Behaviour {
 public:
  enum class Kind { Footsteps, Engine };
  Kind kind = Kind::Engine;
  /// The looping voice (engine or steps), on this object.
  Ref<AudioSource> loopSource;
  AudioClipPtr hornClip;
  float maxVolume = 0.5f;
  /// Silent from this distance on.
  float audibleRange = 45.f;
  /// Footstep loops allowed at once over the whole city.
  int maxFootsteps = 4;
  /// A blocked car sounds its horn after this long, then again every hornRepeat seconds.
  float hornDelay = 4.f;
  float hornRepeat = 7.f;

  void Start() override;
  void OnDisable() override;
  /// every frame: distance volume (every few frames), horn when blocked.
  void Update() override;

  /// Volume at a distance: full at 0, silent at audibleRange, falling with the square.
  static float Attenuation(float distance, float range);
  static int footstepsPlaying() { return footstepsPlaying_; }
  int hornsSounded() const { return horns_; }

 private:
  void SetAudible(bool on, float volume);
  Ref<Pedestrian> agent_;
  float check_ = 0.f;
  float nextHorn_ = 0.f;
  bool counted_ = false;
  int horns_ = 0;
  static int footstepsPlaying_;
};

}  // namespace velmora
