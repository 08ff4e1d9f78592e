/*
 * Counts the kept stars down and turns the fare into a payout. Messages bring in the star count,
 * the label values and the shared passenger record. Update pops the stars one at a time, and each
 * pop raises the pay inside that record, so the presses read the raised figures. When the count
 * reaches zero the buttons appear, and either press closes the popup, with closed_ letting one
 * press through.
 */
#include "rides/RideCompleteListner.h"

#include <algorithm>
#include <cstdio>

#include "rides/RidePopupsShared.h"

namespace velmora {

using namespace ride_popups;

// --- the completion

void RideCompleteListner::Awake() {
  // The pointer form of any_cast gives null on a type mismatch, so a payload that is not exactly
  // an int is ignored.
  RegisterMessage("SetStars", [this](const std::any& a) {
    if (const int* n = std::any_cast<int>(&a)) SetStars(*n);
  });
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (const auto* r = std::any_cast<RideResult>(&a)) UpdateMsg(*r);
  });
  RegisterMessage("SetData", [this](const std::any& a) {
    if (const auto* d = std::any_cast<std::shared_ptr<PassengerData>>(&a)) passengerData = *d;
  });
}

void RideCompleteListner::SetStars(int _val) {
  // Never more stars than slots to pop them in.
  totalStars = std::min(_val, int(starAnim.size()));
  // With no star to pop, Update never reaches AllStarsShowCheck, so the buttons have to be shown
  // here.
  if (totalStars <= 0)
    if (SceneObject* b = buttons.Get()) b->SetActive(true);
}

void RideCompleteListner::UpdateMsg(const RideResult& result) {
  SetLabel(valuesTxts, 0, std::to_string(result.reward));
  SetLabel(valuesTxts, 1, std::to_string(result.exp));
}

void RideCompleteListner::Start() {
  GameManager* gm = Toolbox::GameManager();
  if (Prefs* p = Profile()) {
    // The index is sent before it is advanced, so the completion carries the number the next ride
    // will not reuse.
    if (gm) gm->Analytics_Progression_Complete(p->analytic_RidesIndex);
    ++p->analytic_RidesIndex;
    ++p->analytic_RidesCompleted;
  }
  if (gm) gm->Analytics_Design("Ride-Completed");
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(true);
  if (gm) gm->Load_IAD();
  time = starPopDelayInStart;
  Play(&SoundManager::success);
  if (gm) gm->NoRewardedAdHandling(rewardBtn.Get());
}

void RideCompleteListner::Update() {
  if (totalStars > 0) {
    time -= Time::deltaTime();
    if (time <= 0.f) {
      // The wait is set afresh after each pop: three stars land about 1.5, 2.5 and 3.5 seconds
      // after Start.
      time = starPopDelay;
      PopStar();
      --totalStars;
      AllStarsShowCheck();
    }
  }
  // The pop: a star lands big and settles in a quarter of a second.
  for (size_t i = 0; i < popAge_.size() && i < starAnim.size(); ++i) {
    popAge_[i] += Time::unscaledDeltaTime();
    const float t = std::min(1.f, popAge_[i] / 0.25f);
    // The scale runs from 1.6 at age 0 through 1.3 at 0.125 s to 1.0 from 0.25 s on.
    if (SceneObject* s = starAnim[i].Get()) s->SetLocalScale(Vec3(1.6f - 0.6f * t));
  }
  if (buttonsShown() && ConfirmPressed()) Press_Complete();
}

void RideCompleteListner::PopStar() {
  if (starIndex < int(starAnim.size())) {
    if (SceneObject* s = starAnim[size_t(starIndex)].Get()) s->SetActive(true);
    if (size_t(starIndex) < starEffect1.size())
      if (SceneObject* e = starEffect1[size_t(starIndex)].Get()) e->SetActive(true);
    if (size_t(starIndex) < starEffect2.size())
      if (SceneObject* e = starEffect2[size_t(starIndex)].Get()) e->SetActive(true);
    // Adds an age of zero for this star, so Update animates just the stars that have popped.
    popAge_.resize(size_t(starIndex) + 1, 0.f);
    ++starIndex;
  }
  Play(&SoundManager::starPop);
  // Three stars take a reward of 100 to 105, 110 and then 115, since 5 % of 110 is cut from 5.5 to
  // 5.
  if (passengerData) {
    // 5 % more per star, compounding; the raise is truncated, so a fare under 20 keeps its value.
    passengerData->finalReward += int(float(passengerData->finalReward) * 0.05f);
    passengerData->finalExp += int(float(passengerData->finalExp) * 0.05f);
    UpdateMsg({passengerData->finalReward, passengerData->finalExp});
  }
}

void RideCompleteListner::AllStarsShowCheck() {
  if (totalStars <= 0)
    if (SceneObject* b = buttons.Get()) b->SetActive(true);
}

bool RideCompleteListner::buttonsShown() const {
  SceneObject* b = buttons.Get();
  return b && b->activeSelf();
}

void RideCompleteListner::Press_Complete() {
  if (closed_) return;
  closed_ = true;
  Play(&SoundManager::buttonPress);
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  GameManager* gm = Toolbox::GameManager();
  if (GameplayScript* game = Toolbox::GameplayScript()) {
    if (passengerData) {
      game->StartRoutine(game->AddCash(passengerData->finalReward, 0.f));
      game->StartRoutine(game->AddExp(passengerData->finalExp, 3.f));
    }
    game->SideMissionsStatus(true);
    // The count is raised before the test, so the fourth ride, 4 > 3, triggers the move.
    if (++game->ridesCompleted > 3) game->MoveToNextSceneHandling();
  }
  Prefs* p = Profile();
  const bool review = p && p->analytic_RidesCompleted % 3 == 0 && !p->AppRated();
  if (gm) {
    if (review)
      gm->Instantiate_ReviewMenu();
    else
      gm->Show_IAD();
  }
  Destroy(sceneObject());
}

void RideCompleteListner::Press_Reward() {
  if (closed_) return;
  // Returns before closed_ is set, so collecting still works while the reward button is disabled.
  if (Button* b = rewardBtn.Get(); b && !b->interactable()) return;
  closed_ = true;
  Play(&SoundManager::buttonPress);
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  const int reward = passengerData ? passengerData->finalReward : 0;
  const int exp = passengerData ? passengerData->finalExp : 0;
  GameplayScript* game = Toolbox::GameplayScript();
  if (game && ++game->ridesCompleted > 3) game->MoveToNextSceneHandling();
  if (GameManager* gm = Toolbox::GameManager()) gm->Show_RAD(kDoubleReward, 2 * reward, 2 * exp);
  if (game) game->SideMissionsStatus(true);
  Destroy(sceneObject());
}

}  // namespace velmora
