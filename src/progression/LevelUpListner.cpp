/*
 * Shows the level-up popup and holds the player's vehicle by its hard brake until the popup is
 * closed. An "UpdateMsg" message brings the level index and the bonus, fills the texts and starts
 * the wait that reveals the close button. Closing, by the button or by Enter once that button is
 * active, releases the brake, hands the bonus to a cash popup and destroys this object.
 */
#include "progression/LevelUpListner.h"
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

// --- level up

void LevelUpListner::Awake() {
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (const auto* v = std::any_cast<std::pair<int, int>>(&a)) UpdateMsg(v->first, v->second);
  });
}

void LevelUpListner::UpdateMsg(int _lvl, int _reward) {
  // Levels are stored from zero, so index 4 is shown as 5.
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
  // A press of the button and an Enter key can both arrive, and only the first may pay the bonus.
  if (closed_) return;
  closed_ = true;
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  Play(&SoundManager::pressBack);
  if (GameManager* gm = Toolbox::GameManager()) gm->InstantiatePopup_CashTransition(reward, true);
  Destroy(sceneObject());
}

}  // namespace velmora
