#include "progression/CashPopupListner.h"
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

// --- cash

void CashPopupListner::Awake() {
  // Kept from the moment it is made: a scene that ends on the next frame (a city left behind
  // a loading screen) must not take what it pays.
  DontDestroyOnLoad(sceneObject());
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

}  // namespace velmora
