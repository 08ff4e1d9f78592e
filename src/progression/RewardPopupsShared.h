/*
 * Small null-tolerant shortcuts to the profile, sounds, texts and current player, plus the
 * arithmetic for payments. When a manager or link is absent the helpers do nothing or return null,
 * so callers need to test only the pointers they receive.
 */
#pragma once
// Helpers the reward popups share (not part of their interface).
#include <algorithm>
#include <climits>
#include <string>

#include "core/Constants.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/ui/Text.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora::reward_popups {

inline Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

inline void Play(AudioClipPtr SoundManager::*clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->*clip);
}

inline void SetText(const Ref<Text>& t, const std::string& s) {
  if (Text* l = t.Get()) l->text = s;
}

inline PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

inline constexpr int kLastLevel = int(Constants::playerLevelsTotal.size()) - 1;

// The sum is formed in 64 bits and then clamped, so INT_MAX plus 1 stays INT_MAX instead of
// overflowing.
inline int SaturatingAdd(int a, int b) {
  const long long s = (long long)a + b;
  return int(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

}  // namespace velmora::reward_popups
