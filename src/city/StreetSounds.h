#pragma once
// The sound of one agent in the street: a looping engine or footsteps whose volume falls with
// the distance to the player and that sits left or right as the source stands to the camera,
// a cap on how many footsteps play at once so a crowd does not roar, and a horn when a car
// has been blocked for a while.
#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"
#include "platform/object/Math.h"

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
  /// How far to one side a sound standing square to the camera's side goes (0 centred, 1
  /// that side only): never all the way, a car to the right is still heard with both ears.
  float panWidth = 0.7f;

  void Start() override;
  /// Placed in the street: heard at once.
  void OnEnable() override;
  void OnDisable() override;
  /// every frame: four times a second the distance volume, the side and the horn when blocked.
  void Update() override;

  /// Volume at a distance: full at 0, silent at audibleRange, falling with the square.
  static float Attenuation(float distance, float range);
  /// Pan of a source as heard from a listener looking along `forward`: -width (square to
  /// the left) .. width (square to the right), 0 ahead, behind or within a metre.
  static float Pan(const Vec3& listener, const Vec3& forward, const Vec3& source, float width);
  static int footstepsPlaying() { return footstepsPlaying_; }
  int hornsSounded() const { return horns_; }

 private:
  void SetAudible(bool on, float volume);
  Ref<Pedestrian> agent_;
  static constexpr float kCheckEvery = 0.25f;
  bool firstCheck_ = true;
  float nextHorn_ = 0.f;
  bool counted_ = false;
  int horns_ = 0;
  static int footstepsPlaying_;
};

}  // namespace velmora
