/*
 * Decides how a gain of experience turns into a level, and refreshes the menu after the profile
 * has changed. The level functions only calculate: ApplyExpGain returns the new values and leaves
 * storing them to its caller.
 */
#include "progression/RewardPopups.h"
#include "progression/RewardPopupsShared.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "core/Constants.h"
#include "core/DB.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/input/Input.h"
#include "platform/object/World.h"
#include "platform/scene/SceneManager.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {

using namespace reward_popups;

bool IsHighestLevel(int lvl) { return lvl >= kLastLevel; }

// Clamping keeps an index outside the table from reading past its ends.
int LevelRequirement(int lvl) { return Constants::playerLevelsTotal[size_t(std::clamp(lvl, 0, kLastLevel))]; }

ExpGain ApplyExpGain(int exp, int lvl, int diff) {
  ExpGain g;
  g.finalLvl = std::clamp(lvl, 0, kLastLevel);
  g.finalExp = SaturatingAdd(exp, diff);
  // With a requirement of 100, 80 experience plus a gain of 50 makes 130, which raises the level
  // by one and leaves 30. The check runs once, so a leftover above the next requirement waits for
  // a later gain.
  if (!IsHighestLevel(g.finalLvl) && g.finalExp >= LevelRequirement(g.finalLvl)) {
    g.incLevel = true;
    g.finalExp -= LevelRequirement(g.finalLvl);
    g.finalLvl += 1;
  }
  return g;
}

void RefreshMenuCashTexts() {
  SceneManager* scenes = SceneManager::Current();
  Scene* active = scenes ? scenes->GetActiveScene() : nullptr;
  if (!active || active->buildIndex() != scenes::kMenu.index) return;
  // The first menu screen present: the main menu, else the level or the vehicle selection.
  for (const char* screen : {"MainMenu", "LevelSelection", "PlayerObjSelection"})
    if (SceneObject* o = CurrentWorld().Find(screen)) {
      // Only the first screen found gets the message.
      o->SendMessage("UpdateTxt", std::any{});
      return;
    }
}

}  // namespace velmora
