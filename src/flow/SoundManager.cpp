/*
 * Drives two audio sources, one for effects and one for looping music, at volumes taken from the
 * profile. Start applies both volumes, and the Update methods can be called again whenever the
 * profile values change. Pausing holds both sources and also mutes the global output, and
 * unpausing restores that output from the effects source's volume. Each call checks that its
 * source is present and otherwise leaves it alone.
 */
#include "flow/SoundManager.h"

#include <algorithm>

#include "core/DB.h"
#include "platform/audio/AudioListener.h"

namespace velmora {

namespace {
Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}
}  // namespace

void SoundManager::Start() {
  UpdateMusicStatus();
  UpdateAudioStatus();
}

void SoundManager::UpdateAudioStatus() {
  Prefs* p = Profile();
  if (!p || !audioo) return;
  // The profile value is clamped, so 1.4 plays as 1. It also sets the global output, so a
  // gameAudio of 0 silences the music too.
  audioo->volume = std::clamp(p->gameAudio, 0.f, 1.f);
  AudioListener::SetVolume(audioo->volume);
}

void SoundManager::UpdateMusicStatus() {
  Prefs* p = Profile();
  if (!p || !bgMusicSource) return;
  bgMusicSource->volume = std::clamp(p->gameMusic, 0.f, 1.f);
}

void SoundManager::PlaySound(const AudioClipPtr& _clip) {
  if (!_clip || !audioo) return;
  audioo->PlayOneShot(_clip);
}

// A null clip is a valid request: it empties the source and stops the music.
void SoundManager::PlayBGSound(const AudioClipPtr& _clip) {
  if (!bgMusicSource) return;
  bgMusicSource->clip = _clip;
  bgMusicSource->loop = true;
  if (_clip)
    bgMusicSource->Play();
  else
    bgMusicSource->Stop();
}

// Hands out a track without playing it. With three tracks, a stored 2 returns the last one and
// stores 0; a stored 7 returns the first and stores 1.
AudioClipPtr SoundManager::GetGameBG() {
  Prefs* p = Profile();
  if (!p || gameBG.empty()) return nullptr;
  int i = p->lastPlayedBGAudio;
  // A stored position past the end (a shorter track list) or below 0 restarts the rotation.
  if (i < 0 || i >= int(gameBG.size())) i = 0;
  p->lastPlayedBGAudio = i + 1 >= int(gameBG.size()) ? 0 : i + 1;
  return gameBG[size_t(i)];
}

void SoundManager::Stop_BGSound() {
  if (bgMusicSource) bgMusicSource->Stop();
}

void SoundManager::Stop_PlayingSound() {
  if (audioo) audioo->Stop();
}

void SoundManager::Pause_All() {
  if (audioo) audioo->Pause();
  if (bgMusicSource) bgMusicSource->Pause();
  AudioListener::SetVolume(0.f);
}

void SoundManager::UnPause_All() {
  if (audioo) audioo->UnPause();
  if (bgMusicSource) bgMusicSource->UnPause();
  // Pause_All changed the global output but not the source's own volume, so the level to return to
  // is still there.
  AudioListener::SetVolume(audioo ? audioo->volume : 1.f);
}

void SoundManager::Pause_Sound() {
  if (audioo) audioo->Pause();
}

// The pointers lead to this object's own fields: assigning through one replaces the clip in use,
// and they are valid as long as the service lives.
std::vector<std::pair<const char*, AudioClipPtr*>> SoundManager::EffectClips() {
  return {{"buttonPress", &buttonPress},
          {"pressBack", &pressBack},
          {"menuEnd", &menuEnd},
          {"objChange", &objChange},
          {"success", &success},
          {"fail", &fail},
          {"starPop", &starPop},
          {"showRideMsg", &showRideMsg},
          {"acceptRide", &acceptRide},
          {"acceptSideMission", &acceptSideMission},
          {"sideMissionComplete", &sideMissionComplete},
          {"purchase", &purchase},
          {"msgPopup", &msgPopup},
          {"getCoins", &getCoins},
          {"getExp", &getExp},
          {"powerUp", &powerUp},
          {"checkpoint", &checkpoint},
          {"male_letsGo", &male_letsGo},
          {"female_letsGo", &female_letsGo},
          {"meterTick", &meterTick},
          {"rideStarLost", &rideStarLost}};
}

}  // namespace velmora
