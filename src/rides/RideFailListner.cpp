/*
 * Reports a lost ride and puts the city back to normal once the notice is dismissed. Start does
 * the reporting and asks for the ad, and Press_Close shows it, resumes the services and releases
 * the taxi.
 */
#include "rides/RideFailListner.h"

#include <algorithm>
#include <cstdio>

#include "rides/RidePopupsShared.h"

namespace velmora {

using namespace ride_popups;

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
  // A second close before the object is gone would ask for the ad again.
  if (closed_) return;
  closed_ = true;
  if (GameManager* gm = Toolbox::GameManager()) gm->Show_OAD();
  Play(&SoundManager::pressBack);
  if (GameplayScript* game = Toolbox::GameplayScript()) {
    game->CityServicesStatus(true);
    game->SideMissionsStatus(true);
  }
  if (PlayerHandler* player = Player()) player->HardBrakeStatus(false);
  // Sets normal speed outright, whatever time scale was in force before.
  Time::SetTimeScale(1.f);
  Destroy(sceneObject());
}

}  // namespace velmora
