#pragma once
// Plays every sound of the game: one source for overlapping one-shot effects, one for the
// looping music, the effect clips by role, and the in-game tracks in a rotation remembered in
// the profile. Lives on the persistent service object, so music carries across scene loads.
#include <vector>

#include "core/Toolbox.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Object.h"

namespace velmora {

class SoundManager : public PersistentService {
 public:
  // Designer-set: the two sources and the clips.
  Ref<AudioSource> audioo;
  Ref<AudioSource> bgMusicSource;
  AudioClipPtr menuBG;
  std::vector<AudioClipPtr> gameBG;

  AudioClipPtr buttonPress, pressBack, menuEnd, objChange, success, fail, starPop, showRideMsg,
      acceptRide, acceptSideMission, sideMissionComplete, purchase, msgPopup, getCoins, getExp,
      powerUp, checkpoint, male_letsGo, female_letsGo, meterTick, rideStarLost;

  void BindToRegistry() override { Toolbox::BindPersistent(this); }
  /// start: the profile is loaded; applies its volumes.
  void Start() override;

  /// Effects volume and the global output volume = profile gameAudio.
  void UpdateAudioStatus();
  /// Music volume = profile gameMusic.
  void UpdateMusicStatus();
  /// Plays the clip once on the effects source, over whatever plays; an absent clip is silent.
  void PlaySound(const AudioClipPtr& _clip);
  /// The music source plays the clip from its beginning, looping.
  void PlayBGSound(const AudioClipPtr& _clip);
  /// The next in-game track; advances the rotation in the profile.
  AudioClipPtr GetGameBG();
  void Stop_BGSound();
  void Stop_PlayingSound();
  /// Both sources held and the global volume at 0, so sounds started meanwhile are silent.
  void Pause_All();
  void UnPause_All();
  void Pause_Sound();

  /// Every effect clip with its role name, in the order of the roles (demo, tests).
  std::vector<std::pair<const char*, AudioClipPtr*>> EffectClips();
};

}  // namespace velmora
