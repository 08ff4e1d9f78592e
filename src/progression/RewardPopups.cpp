#include "progression/RewardPopups.h"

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
namespace {

Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

void Play(AudioClipPtr SoundManager::*clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->*clip);
}

void SetText(const Ref<Text>& t, const std::string& s) {
  if (Text* l = t.Get()) l->text = s;
}

PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

constexpr int kLastLevel = int(Constants::playerLevelsTotal.size()) - 1;

int SaturatingAdd(int a, int b) {
  const long long s = (long long)a + b;
  return int(std::clamp<long long>(s, INT_MIN, INT_MAX));
}

}  // namespace

bool IsHighestLevel(int lvl) { return lvl >= kLastLevel; }

int LevelRequirement(int lvl) { return Constants::playerLevelsTotal[size_t(std::clamp(lvl, 0, kLastLevel))]; }

ExpGain ApplyExpGain(int exp, int lvl, int diff) {
  ExpGain g;
  g.finalLvl = std::clamp(lvl, 0, kLastLevel);
  g.finalExp = SaturatingAdd(exp, diff);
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
  if (!active || active->buildIndex() != 1) return;
  // The first menu screen present: the main menu, else the level or the vehicle selection.
  for (const char* screen : {"MainMenu", "LevelSelection", "PlayerObjSelection"})
    if (SceneObject* o = CurrentWorld().Find(screen)) {
      o->SendMessage("UpdateTxt", std::any{});
      return;
    }
}

// --- cash

void CashPopupListner::Awake() {
  RegisterMessage("SetValues", [this](const std::any& a) {
    if (const auto* v = std::any_cast<std::tuple<int, int, bool>>(&a))
      SetValues(std::get<0>(*v), std::get<1>(*v), std::get<2>(*v));
  });
}

void CashPopupListner::SetValues(int _oldVal, int _diff, bool _add) {
  isAdd = _add;
  oldTempVal = oldVal = _oldVal;
  diffVal = _diff;
  SetText(cashTxt, std::to_string(_oldVal));
  SetText(diffTxt, (_add ? "+ " : "- ") + std::to_string(_diff));
  finalVal = _add ? SaturatingAdd(_oldVal, _diff) : SaturatingAdd(_oldVal, -_diff);
  animVal = (finalVal - _oldVal) / 60;
}

void CashPopupListner::Start() {
  DontDestroyOnLoad(sceneObject());
  Play(&SoundManager::msgPopup);
  tempTime = endAfterTime;
  StartRoutine(CountAfterDelay());
}

Routine CashPopupListner::CountAfterDelay() {
  // Counted where the player can see it: not under a full-screen ad, and a moment after one.
  co_await WaitUntil([] { return !MobileAds::FullScreenShowing(); });
  co_await Wait(startDelay);
  Play(&SoundManager::getCoins);
  startNumAnim = true;
}

void CashPopupListner::Update() {
  if (!startNumAnim) return;
  oldTempVal += animVal;
  if (isAdd ? oldTempVal >= finalVal : oldTempVal <= finalVal) {
    oldTempVal = finalVal;
    tempTime = 0.f;
  }
  SetText(cashTxt, std::to_string(oldTempVal));
  tempTime -= Time::deltaTime();
  if (tempTime > 0.f) return;
  Finish();
}

void CashPopupListner::OnApplicationQuit() {
  if (!stored_) Finish();
}

void CashPopupListner::Finish() {
  if (stored_) return;
  stored_ = true;
  startNumAnim = false;
  Prefs* p = Profile();
  // On top of the cash as it is now: another popup may have stored meanwhile.
  const int now = p ? p->Cash() : oldVal;
  oldVal = isAdd ? SaturatingAdd(now, diffVal) : SaturatingAdd(now, -diffVal);
  if (p) p->SetCash(oldVal);  // saves
  SetText(cashTxt, std::to_string(oldVal));
  Destroy(sceneObject(), 1.f);
  UpdateCashValues();
}

void CashPopupListner::UpdateCashValues() { RefreshMenuCashTexts(); }

// --- experience

void ExpPopupListner::Awake() {
  RegisterMessage("SetValues", [this](const std::any& a) {
    if (const auto* v = std::any_cast<std::tuple<int, int, int>>(&a))
      SetValues(std::get<0>(*v), std::get<1>(*v), std::get<2>(*v));
  });
}

void ExpPopupListner::Show(int exp, int lvl) {
  const int need = LevelRequirement(lvl);
  SetText(expTxt, std::to_string(exp) + "/" + std::to_string(need));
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
  animVal = _diff / 60;
}

void ExpPopupListner::Start() {
  DontDestroyOnLoad(sceneObject());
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
  if (incLevel) {
    if (oldExpTempVal >= need) {
      oldExpTempVal = finalExpVal;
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
      gm->InstantiatePopup_LevelUp(finalLvlVal,
                                   Constants::playerLevelUpCoinReward[size_t(finalLvlVal)]);
    }
  Show(finalExpVal, finalLvlVal);
  Destroy(sceneObject(), 1.f);
  UpdateCashValues();
}

void ExpPopupListner::UpdateCashValues() { RefreshMenuCashTexts(); }

// --- level up

void LevelUpListner::Awake() {
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (const auto* v = std::any_cast<std::pair<int, int>>(&a)) UpdateMsg(v->first, v->second);
  });
}

void LevelUpListner::UpdateMsg(int _lvl, int _reward) {
  SetText(lvlTxt, std::to_string(_lvl + 1));
  SetText(rewardTxt, std::to_string(_reward));
  reward = _reward;
  StartRoutine(ShowCloseLater());
}

Routine LevelUpListner::ShowCloseLater() {
  co_await Wait(2.f);
  if (SceneObject* b = closeBtn.Get()) b->SetActive(true);
}

void LevelUpListner::Start() {
  DontDestroyOnLoad(sceneObject());
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(true);
  Play(&SoundManager::powerUp);
}

void LevelUpListner::Update() {
  SceneObject* b = closeBtn.Get();
  if (b && b->activeSelf() && (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)))
    OnPress_Close();
}

void LevelUpListner::OnPress_Close() {
  if (closed_) return;
  closed_ = true;
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  Play(&SoundManager::pressBack);
  if (GameManager* gm = Toolbox::GameManager()) gm->InstantiatePopup_CashTransition(reward, true);
  Destroy(sceneObject());
}

}  // namespace velmora
