/*
 * Drives the three popups of a ride: the offer, the completion and the fail notice. Each takes its
 * data through messages registered in Awake, polls the keyboard in Update, and ends in a press
 * method that sets closed_, informs the player handler and destroys the popup's own object. They
 * share the passenger record and the ride counters in the preferences: accepting counts a start,
 * completing advances the ride index, and failing leaves it alone. The helpers at the top look up
 * the managers on every call and do nothing, or return null, when one is absent.
 */
#include "rides/RidePopups.h"

#include <algorithm>
#include <cstdio>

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

namespace velmora {
namespace {

// The reward kind the double button asks for (the ads manager's DOUBLEREWARD).
constexpr int kDoubleReward = 1;

// Null when there is no gameplay script or no vehicle is selected, so callers test the result
// before use.
PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

// Points into the database object itself, so the counters raised through it change the stored
// preferences and not a copy.
Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

// An index past the end or an empty reference is skipped, so a popup laid out with fewer labels
// still works.
void SetLabel(const std::vector<Ref<Text>>& labels, size_t i, const std::string& s) {
  if (i < labels.size())
    if (Text* t = labels[i].Get()) t->text = s;
}

// Takes a pointer to member, so callers name a clip without holding the manager; the clip is read
// from it when the sound plays.
void Play(AudioClipPtr SoundManager::*clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->*clip);
}

bool ConfirmPressed() { return Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter); }

}  // namespace

// --- the offer

void RidePickupListner::Awake() {
  // A payload of another type makes any_cast return null, and the message is dropped without
  // touching the labels.
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (const auto* offer = std::any_cast<RideOffer>(&a)) UpdateMsg(*offer);
  });
  RegisterMessage("SetData", [this](const std::any& a) {
    if (const auto* d = std::any_cast<std::shared_ptr<PassengerData>>(&a)) data = *d;
  });
}

void RidePickupListner::Start() { Play(&SoundManager::showRideMsg); }

void RidePickupListner::Update() {
  if (typed_ < float(line_.size())) {
    // Uses unscaled time, so the line keeps typing whatever the time scale is. The minimum ends
    // the typing exactly at the line's length, which turns the outer test false.
    typed_ = std::min(float(line_.size()), typed_ + typeSpeed * Time::unscaledDeltaTime());
    // The count is in bytes. If it stops after the first byte of a three-byte character, the loop
    // below moves n from 1 to 3 so that no broken character is shown.
    size_t n = size_t(typed_);
    while (n < line_.size() && (static_cast<unsigned char>(line_[n]) & 0xC0) == 0x80) ++n;  // whole characters
    SetLabel(valuesTxts, 1, line_.substr(0, n));
  }
  if (ConfirmPressed())
    Press_Accept();
  else if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::Backspace))
    Press_Cancel();
}

void RidePickupListner::UpdateMsg(const RideOffer& offer) {
  char buf[32];
  SetLabel(valuesTxts, 0, offer.name);
  if (Text* t = initialTxt.Get()) t->text = offer.name.empty() ? "" : "<b>" + offer.name.substr(0, 1) + "</b>";
  // The quotation marks belong to the typed text; an empty description gets none, and then Update
  // has nothing to type.
  line_ = offer.description.empty() ? std::string() : "\"" + offer.description + "\"";
  // Restarting from zero lets a later offer type its own line from the beginning.
  typed_ = 0.f;
  SetLabel(valuesTxts, 1, "");
  std::snprintf(buf, sizeof buf, "%.1f KM", double(offer.distance));
  SetLabel(valuesTxts, 2, buf);
  // The weight is for show, drawn again at every offer.
  SetLabel(valuesTxts, 3, std::to_string(Random::Range(5, std::max(6, offer.luggage - 1))) + " KG");
  SetLabel(valuesTxts, 4, std::to_string(offer.reward));
  SetLabel(valuesTxts, 5, std::to_string(offer.exp));
  // Kept for Press_Accept, which passes it to the player handler.
  rideDistance_ = offer.distance;
}

void RidePickupListner::Press_Accept() {
  // Set by both answers, so a key and a button in the same frame cannot accept and decline the
  // same offer.
  if (closed_) return;
  closed_ = true;
  GameManager* gm = Toolbox::GameManager();
  if (Prefs* p = Profile()) {
    // The start is reported under the current index; a failed ride does not move it, so the next
    // attempt reports the same number.
    if (gm) gm->Analytics_Progression_Start(p->analytic_RidesIndex);
    ++p->analytic_RidesStarted;
  }
  if (gm) gm->Analytics_Design("Ride-Started");
  Play(&SoundManager::acceptRide);
  if (PlayerHandler* player = Player()) {
    player->OnRoad_PassengerAcceptHandling(rideDistance_);
    player->inCarPassengerData = data;
  }
  if (GameplayScript* game = Toolbox::GameplayScript()) game->SideMissionsStatus(false);
  Destroy(sceneObject());
}

void RidePickupListner::Press_Cancel() {
  if (closed_) return;
  closed_ = true;
  Play(&SoundManager::pressBack);
  if (PlayerHandler* player = Player()) player->OnRoad_PassengerRejectHandling();
  Destroy(sceneObject());
}

// --- the completion

void RideCompleteListner::Awake() {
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
  // A count of zero or less shows the buttons at once, because Update checks for the last star
  // only after popping one.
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
    // Reports under the index used at the start, then advances it for the next ride.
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
      // The overshoot of the frame is dropped rather than carried over, so two stars never pop in
      // one frame.
      time = starPopDelay;
      PopStar();
      --totalStars;
      // Must follow the decrement: on the last star totalStars goes from 1 to 0 and the buttons
      // appear in the same frame.
      AllStarsShowCheck();
    }
  }
  // The pop: a star lands big and settles in a quarter of a second.
  for (size_t i = 0; i < popAge_.size() && i < starAnim.size(); ++i) {
    popAge_[i] += Time::unscaledDeltaTime();
    // The clamp holds t at 1 after 0.25 s, which leaves a settled star at scale 1.
    const float t = std::min(1.f, popAge_[i] / 0.25f);
    if (SceneObject* s = starAnim[i].Get()) s->SetLocalScale(Vec3(1.6f - 0.6f * t));
  }
  // Waiting for the buttons keeps the key from collecting before the last star has raised the pay.
  if (buttonsShown() && ConfirmPressed()) Press_Complete();
}

void RideCompleteListner::PopStar() {
  if (starIndex < int(starAnim.size())) {
    if (SceneObject* s = starAnim[size_t(starIndex)].Get()) s->SetActive(true);
    // The effect lists may be shorter than the star list, so each one is checked on its own.
    if (size_t(starIndex) < starEffect1.size())
      if (SceneObject* e = starEffect1[size_t(starIndex)].Get()) e->SetActive(true);
    if (size_t(starIndex) < starEffect2.size())
      if (SceneObject* e = starEffect2[size_t(starIndex)].Get()) e->SetActive(true);
    popAge_.resize(size_t(starIndex) + 1, 0.f);
    ++starIndex;
  }
  Play(&SoundManager::starPop);
  // Reward and experience are raised separately: 200 and 30 become 210 and 31 after one star. The
  // new values go straight to the labels.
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
  // Both ways out test this flag, so the pay cannot be both collected and doubled.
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
    // Counts this ride first: at 3 completed rides it becomes 4 and the move starts, while 2
    // becomes 3 and does not.
    if (++game->ridesCompleted > 3) game->MoveToNextSceneHandling();
  }
  Prefs* p = Profile();
  // Start has already counted this ride, so the review menu takes the interstitial's place on
  // completed rides 3, 6, 9 and so on until the app is rated.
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
  if (Button* b = rewardBtn.Get(); b && !b->interactable()) return;
  closed_ = true;
  Play(&SoundManager::buttonPress);
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  // Without a passenger record the amounts fall back to zero.
  const int reward = passengerData ? passengerData->finalReward : 0;
  const int exp = passengerData ? passengerData->finalExp : 0;
  GameplayScript* game = Toolbox::GameplayScript();
  if (game && ++game->ridesCompleted > 3) game->MoveToNextSceneHandling();
  // The doubling happens here: 115 and 31 are passed on as 230 and 62. Nothing is paid directly by
  // this method.
  if (GameManager* gm = Toolbox::GameManager()) gm->Show_RAD(kDoubleReward, 2 * reward, 2 * exp);
  if (game) game->SideMissionsStatus(true);
  Destroy(sceneObject());
}

// --- the fail notice

void RideFailListner::Awake() {
  RegisterMessage("SetData", [this](const std::any& a) {
    if (const auto* d = std::any_cast<std::shared_ptr<PassengerData>>(&a)) passengerData = *d;
  });
}

void RideFailListner::Start() {
  GameManager* gm = Toolbox::GameManager();
  if (Prefs* p = Profile()) {
    if (gm) gm->Analytics_Progression_Fail(p->analytic_RidesIndex);
    ++p->analytic_RidesFailed;
  }
  if (gm) {
    gm->Analytics_Design("Ride-Failed");
    gm->Load_OAD();
  }
  Play(&SoundManager::fail);
}

void RideFailListner::Update() {
  if (ConfirmPressed() || Input::GetKeyDown(Key::Escape)) Press_Close();
}

void RideFailListner::Press_Close() {
  // Later calls return here, so the services are resumed and the ad asked for once.
  if (closed_) return;
  closed_ = true;
  if (GameManager* gm = Toolbox::GameManager()) gm->Show_OAD();
  Play(&SoundManager::pressBack);
  if (GameplayScript* game = Toolbox::GameplayScript()) {
    game->CityServicesStatus(true);
    game->SideMissionsStatus(true);
  }
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  // Restores normal speed even if nothing had changed it.
  Time::SetTimeScale(1.f);
  Destroy(sceneObject());
}

}  // namespace velmora
