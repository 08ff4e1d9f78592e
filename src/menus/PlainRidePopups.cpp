/*
 * Runs the three popups of a ride: the offer, the completion and the fail notice. Each receives
 * its data by message, reports to analytics and plays a sound, and on closing hands the result to
 * the player and the gameplay script before destroying itself. The passenger data is shared by
 * pointer: accepting an offer gives it to the player, and the completion raises the pay inside it
 * before cashing it in. Each popup has a closed_ flag that lets one press through.
 */
#include "menus/PlainRidePopups.h"

#include <cstdio>

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "menus/MenuSounds.h"
#include "platform/input/Input.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "progression/GameplayScript.h"
#include "rides/PassengerData.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

PlayerHandler* Player() {
  GameplayScript* game = Toolbox::GameplayScript();
  return game ? game->selectedPlayerHandler.Get() : nullptr;
}

void SetLabel(const std::vector<Ref<Text>>& labels, size_t i, const std::string& s) {
  if (i < labels.size())
    if (Text* t = labels[i].Get()) t->text = s;
}

// Takes a pointer to a member, so the clip is looked up in the service at the moment of playing,
// and a missing service just means silence.
void PlayClip(AudioClipPtr SoundManager::*clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->*clip);
}

}  // namespace

// --- the offer

void PlainRidePickup::Awake() {
  // The pointer form of any_cast gives null on a type mismatch, so a message carrying anything but
  // exactly this type is ignored.
  RegisterMessage("UpdateMsg", [this](const std::any& a) {
    if (const auto* offer = std::any_cast<RideOffer>(&a)) UpdateMsg(*offer);
  });
  RegisterMessage("SetData", [this](const std::any& a) {
    if (const auto* d = std::any_cast<std::shared_ptr<PassengerData>>(&a)) data = *d;
  });
}

void PlainRidePickup::Start() { PlayClip(&SoundManager::showRideMsg); }

void PlainRidePickup::Update() {
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter))
    Press_Accept();
  else if (Input::GetKeyDown(Key::Escape) || Input::GetKeyDown(Key::Backspace))
    Press_Cancel();
}

void PlainRidePickup::UpdateMsg(const RideOffer& offer) {
  char buf[32];
  SetLabel(valuesTxts, 0, offer.name);
  SetLabel(valuesTxts, 1, "\"" + offer.description + "\"");
  std::snprintf(buf, sizeof buf, "%.1f KM", double(offer.distance));
  SetLabel(valuesTxts, 2, buf);
  // The weight is for show, drawn again at every offer.
  SetLabel(valuesTxts, 3, std::to_string(Random::Range(5, offer.luggage - 1)) + " KG");
  SetLabel(valuesTxts, 4, std::to_string(offer.reward));
  SetLabel(valuesTxts, 5, std::to_string(offer.exp));
  // Kept because Press_Accept passes the distance on to the player after the offer itself is gone.
  rideDistance_ = offer.distance;
}

void PlainRidePickup::Press_Accept() {
  // Destroy doesn't remove the popup until the end of the frame, so without this flag a click and
  // a key in the same frame could accept twice, or accept and cancel.
  if (closed_) return;
  closed_ = true;
  GameManager* gm = Toolbox::GameManager();
  if (DB* db = Toolbox::DB()) {
    Prefs& p = db->prefs;
    // Reports the current ride index without advancing it; the completion or fail popup reports
    // under the same number.
    if (gm) gm->Analytics_Progression_Start(p.analytic_RidesIndex);
    ++p.analytic_RidesStarted;
  }
  if (gm) gm->Analytics_Design("Ride-Started");
  PlayClip(&SoundManager::acceptRide);
  if (PlayerHandler* player = Player()) {
    player->OnRoad_PassengerAcceptHandling(rideDistance_);
    player->inCarPassengerData = data;
  }
  // Side missions are off for the length of the ride; closing the completion or the fail notice
  // turns them on again.
  if (GameplayScript* game = Toolbox::GameplayScript()) game->SideMissionsStatus(false);
  Destroy(sceneObject());
}

void PlainRidePickup::Press_Cancel() {
  if (closed_) return;
  closed_ = true;
  PlayClip(&SoundManager::pressBack);
  if (PlayerHandler* player = Player()) player->OnRoad_PassengerRejectHandling();
  Destroy(sceneObject());
}

// --- the completion

void PlainRideComplete::Awake() {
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

// Uses totalStars and passengerData, so SetStars and SetData have to arrive before this runs;
// without passenger data the labels keep what UpdateMsg last wrote.
void PlainRideComplete::Start() {
  GameManager* gm = Toolbox::GameManager();
  if (DB* db = Toolbox::DB()) {
    Prefs& p = db->prefs;
    if (gm) gm->Analytics_Progression_Complete(p.analytic_RidesIndex);
    // The index moves on here, after the report, and not on a fail, so a ride taken after a failed
    // one is reported under the same number.
    ++p.analytic_RidesIndex;
    ++p.analytic_RidesCompleted;
  }
  if (gm) gm->Analytics_Design("Ride-Completed");
  // Holds the car while the screen is up; Press_Complete releases it.
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(true);
  PlayClip(&SoundManager::success);
  // Each kept star raises the pay by 5 %, compounding, truncated.
  for (int i = 0; i < int(stars.size()); ++i)
    if (SceneObject* s = stars[size_t(i)].Get()) s->SetActive(i < totalStars);
  if (passengerData) {
    for (int i = 0; i < totalStars; ++i) {
      // A reward of 100 with three stars goes 105, 110, 115: the third step adds 5.5 cut to 5.
      // Amounts below 20 gain nothing, as 5 % of 19 is cut to 0.
      passengerData->finalReward += int(float(passengerData->finalReward) * 0.05f);
      passengerData->finalExp += int(float(passengerData->finalExp) * 0.05f);
    }
    // Replaces the figures on the labels with the raised ones, which are also the amounts
    // Press_Complete pays out.
    UpdateMsg({passengerData->finalReward, passengerData->finalExp});
  }
  if (totalStars > 0) PlayClip(&SoundManager::starPop);
}

void PlainRideComplete::Update() {
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)) Press_Complete();
}

void PlainRideComplete::UpdateMsg(const RideResult& result) {
  SetLabel(valuesTxts, 0, std::to_string(result.reward));
  SetLabel(valuesTxts, 1, std::to_string(result.exp));
}

void PlainRideComplete::Press_Complete() {
  if (closed_) return;
  closed_ = true;
  PlayButtonSound();
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  if (GameplayScript* game = Toolbox::GameplayScript()) {
    if (passengerData) {
      // Both routines are started on the gameplay script, not on this popup, which is destroyed a
      // few lines further down.
      game->StartRoutine(game->AddCash(passengerData->finalReward, 0.f));
      game->StartRoutine(game->AddExp(passengerData->finalExp, 3.f));
    }
    game->SideMissionsStatus(true);
    // The count goes up before the test, so the step from 3 to 4 is the first to move to the next
    // scene.
    if (++game->ridesCompleted > 3) game->MoveToNextSceneHandling();
  }
  Destroy(sceneObject());
}

// --- the fail notice

void PlainRideFail::Awake() {
  RegisterMessage("SetData", [this](const std::any& a) {
    if (const auto* d = std::any_cast<std::shared_ptr<PassengerData>>(&a)) passengerData = *d;
  });
}

void PlainRideFail::Start() {
  GameManager* gm = Toolbox::GameManager();
  if (DB* db = Toolbox::DB()) {
    Prefs& p = db->prefs;
    // The ride index stays as it is here; just the count of failed rides goes up.
    if (gm) gm->Analytics_Progression_Fail(p.analytic_RidesIndex);
    ++p.analytic_RidesFailed;
  }
  if (gm) gm->Analytics_Design("Ride-Failed");
  PlayClip(&SoundManager::fail);
}

void PlainRideFail::Update() {
  // There is a single way out of this notice, so Escape closes it just as Return does.
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) || Input::GetKeyDown(Key::Escape))
    Press_Close();
}

void PlainRideFail::Press_Close() {
  if (closed_) return;
  closed_ = true;
  PlayClip(&SoundManager::pressBack);
  if (GameplayScript* game = Toolbox::GameplayScript()) {
    game->CityServicesStatus(true);
    game->SideMissionsStatus(true);
  }
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  // Sets normal speed whatever the scale was before, so a game slowed or halted around the fail
  // runs on once the notice closes.
  Time::SetTimeScale(1.f);
  Destroy(sceneObject());
}

}  // namespace velmora
