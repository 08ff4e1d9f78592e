/*
 * Animates an experience gain and then stores it in the profile. SetValues computes the result up
 * front, Start waits out the delay, and Update moves only the displayed numbers until Finish
 * writes experience and level and opens the level-up popup if one was gained. Finish can be
 * reached from Update or from quitting, and stored_ lets the gain be applied only once.
 */
#include "progression/ExpPopupListner.h"
#include "progression/RewardPopupsShared.h"

#include <algorithm>
#include <climits>
#include <tuple>
#include <utility>

#include "core/Constants.h"
#include "core/DB.h"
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

// --- experience

void ExpPopupListner::Awake() {
  // Kept from the moment it is made: a scene that ends on the next frame (a city left behind
  // a loading screen) must not take what it pays.
  DontDestroyOnLoad(sceneObject());
  RegisterMessage("SetValues", [this](const std::any& a) {
    // The order is old experience, old level, gain. A payload of another type is ignored.
    if (const auto* v = std::any_cast<std::tuple<int, int, int>>(&a))
      SetValues(std::get<0>(*v), std::get<1>(*v), std::get<2>(*v));
  });
}

void ExpPopupListner::Show(int exp, int lvl) {
  const int need = LevelRequirement(lvl);
  SetText(expTxt, std::to_string(exp) + "/" + std::to_string(need));
  // Levels are stored from zero and shown from one, so level 3 reads as 4.
  SetText(playerLvl, std::to_string(lvl + 1));
  fillVal = std::clamp(float(exp) / float(need), 0.f, 1.f);
  if (Image* f = fill.Get()) f->SetFillAmount(fillVal);
}

void ExpPopupListner::SetValues(int _oldExp, int _oldLvl, int _diff) {
  _oldLvl = std::clamp(_oldLvl, 0, kLastLevel);
  oldExpTempVal = oldVal = _oldExp;
  oldLvlTempVal = oldLvl = _oldLvl;
  diffVal = _diff;
  Show(_oldExp, _oldLvl);
  SetText(diffTxt, "+ " + std::to_string(_diff));
  const ExpGain g = ApplyExpGain(_oldExp, _oldLvl, _diff);
  finalExpVal = g.finalExp;
  finalLvlVal = g.finalLvl;
  incLevel = g.incLevel;
  // Whole-number step per frame: a gain of 300 moves by 5, while one below 60 gives 0. The number
  // then stands still until the timer in Update runs out and Finish shows the result.
  animVal = _diff / 60;
}

void ExpPopupListner::Start() {
  tempTime = endAfterTime;
  Play(&SoundManager::msgPopup);
  StartRoutine(CountAfterDelay());
}

Routine ExpPopupListner::CountAfterDelay() {
  co_await WaitUntil([] { return !MobileAds::FullScreenShowing(); });
  co_await Wait(startDelay);
  Play(&SoundManager::getExp);
  startNumAnim = true;
}

void ExpPopupListner::Update() {
  if (!startNumAnim) return;
  oldExpTempVal = SaturatingAdd(oldExpTempVal, animVal);
  const int need = LevelRequirement(oldLvlTempVal);
  // When a level is gained, the count aims for the old level's requirement, because finalExpVal
  // belongs to the new level and can be lower than the number on display.
  if (incLevel) {
    if (oldExpTempVal >= need) {
      oldExpTempVal = finalExpVal;
      // Lets the timer below run out in this same frame, so reaching the target finishes at once.
      tempTime = 0.f;
    }
  } else if (oldExpTempVal >= finalExpVal) {
    oldExpTempVal = finalExpVal;
    tempTime = 0.f;
  }
  if (incLevel && oldLvlTempVal != finalLvlVal && oldExpTempVal >= need) {
    oldExpTempVal = 0;
    oldLvlTempVal = finalLvlVal;
  }
  Show(oldExpTempVal, oldLvlTempVal);
  tempTime -= Time::deltaTime();
  if (tempTime > 0.f) return;
  Finish();
}

void ExpPopupListner::OnApplicationQuit() {
  if (stored_) return;
  Finish();
  // Experience is a plain field: written now, whichever quit hook saved first.
  if (DB* db = Toolbox::DB()) db->Save_Binary_Prefs();
}

void ExpPopupListner::Finish() {
  if (stored_) return;
  stored_ = true;
  startNumAnim = false;
  Prefs* p = Profile();
  // The result from SetValues holds only if the profile still has the values it began with. Begun
  // at 100 with a gain of 30, and the profile now at 140, the gain goes on top of 140 instead of
  // writing back 130.
  if (p && (p->Experience() != oldVal || p->PlayerLevel() != oldLvl)) {
    // Another popup stored while this one counted: gain on top of what it stored.
    const ExpGain g = ApplyExpGain(p->Experience(), p->PlayerLevel(), diffVal);
    finalExpVal = g.finalExp;
    finalLvlVal = g.finalLvl;
    incLevel = g.incLevel;
  }
  oldLvlTempVal = finalLvlVal;
  oldExpTempVal = finalExpVal;
  if (p) {
    p->SetExperience(finalExpVal);
    p->SetPlayerLevel(finalLvlVal);
  }
  if (incLevel)
    if (GameManager* gm = Toolbox::GameManager()) {
      gm->Analytics_Progression_PowerUp(finalLvlVal);
      // The zero-based new level indexes the reward table directly, so ApplyExpGain has to return
      // a level that the table covers.
      gm->InstantiatePopup_LevelUp(finalLvlVal,
                                   Constants::playerLevelUpCoinReward[size_t(finalLvlVal)]);
    }
  Show(finalExpVal, finalLvlVal);
  // The final numbers stay up for a second; with startNumAnim off, Update does nothing meanwhile.
  Destroy(sceneObject(), 1.f);
  UpdateCashValues();
}

void ExpPopupListner::UpdateCashValues() { RefreshMenuCashTexts(); }

}  // namespace velmora
