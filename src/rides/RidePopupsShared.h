#pragma once
// Helpers the ride popups share (not part of their interface).
#include <algorithm>

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/input/Input.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerData.h"
#include "rides/PlayerHandler.h"

namespace velmora::ride_popups {

// The reward kind the double button asks for (the ads manager's DOUBLEREWARD).
inline constexpr int kDoubleReward = 1;

inline PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

inline Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

inline void SetLabel(const std::vector<Ref<Text>>& labels, size_t i, const std::string& s) {
  if (i < labels.size())
    if (Text* t = labels[i].Get()) t->text = s;
}

inline void Play(AudioClipPtr SoundManager::*clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->*clip);
}

inline bool ConfirmPressed() { return Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter); }

}  // namespace velmora::ride_popups
