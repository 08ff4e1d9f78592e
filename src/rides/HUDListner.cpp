#include "rides/HUDListner.h"

#include <cmath>
#include <cstdio>

#include "core/Toolbox.h"
#include "flow/SoundManager.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/SceneObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {

void HUDListner::OnEnable() { Toolbox::Set_HudListner(this); }

void HUDListner::EnableHUD() {
  if (SceneObject* p = controlsPanel.Get()) p->SetActive(true);
}

void HUDListner::DisableHUD() {
  if (SceneObject* p = controlsPanel.Get()) p->SetActive(false);
}

bool HUDListner::controlsShown() const {
  SceneObject* p = controlsPanel.Get();
  return p && p->activeInHierarchy();
}

void HUDListner::SetObjective(const std::string& _txt) {
  if (Text* t = objectiveTxt.Get()) t->text = _txt;
  if (SceneObject* p = objectivePanel.Get()) p->SetActive(!_txt.empty());
}

void HUDListner::SetControlType(PlayerType _type) {
  controlType_ = _type;
  if (Text* t = controlsTxt.Get()) t->text = _type == PlayerType::Character ? characterControls : vehicleControls;
}

void HUDListner::ShowTime(float seconds) {
  if (Text* t = rideTimeTxt.Get()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(seconds));
    t->text = buf;
  }
}

void HUDListner::RideStartHandling(float _time, float _lostStarTime) {
  if (SceneObject* p = rideTimeGameobject.Get()) p->SetActive(true);
  ShowTime(_time);
  tempTime = _time;
  lostStarTime = _lostStarTime;
  lostTimeStar = false;
  for (const Ref<Image>& star : rideStars) {
    if (Image* img = star.Get()) {
      img->sceneObject()->SetActive(true);
      img->color = Vec4(1.f);
    }
  }
  startTime = true;
  totalStars = int(rideStars.size()) - 1;
  lastTick_ = int(std::ceil(_time));
}

void HUDListner::Update() {
  if (startTime) RideTimeHandling();
}

void HUDListner::RideTimeHandling() {
  tempTime -= Time::deltaTime();
  ShowTime(tempTime);
  if (!lostTimeStar && tempTime < lostStarTime) {
    LoseRideStarHandling();
    lostTimeStar = true;
  }
  // The meter ticks at every whole second while the fare runs.
  const int whole = int(std::ceil(std::max(0.f, tempTime)));
  if (whole < lastTick_) {
    lastTick_ = whole;
    if (whole > 0)
      if (SoundManager* sound = Toolbox::Soundmanager()) sound->PlaySound(sound->meterTick);
  }
  if (tempTime <= 0.f) {
    ShowTime(0.f);
    startTime = false;
    if (GameplayScript* game = Toolbox::GameplayScript())
      if (PlayerHandler* player = game->selectedPlayerHandler.Get()) player->RideFailHandling();
  }
}

void HUDListner::LoseRideStarHandling() {
  if (totalStars < 0) return;
  if (totalStars < int(rideStars.size()))
    if (Image* img = rideStars[size_t(totalStars)].Get()) img->color = disableColor;
  --totalStars;
  if (SoundManager* sound = Toolbox::Soundmanager()) sound->PlaySound(sound->rideStarLost);
}

void HUDListner::RideEndHandling() {
  startTime = false;
  if (SceneObject* p = rideTimeGameobject.Get()) p->SetActive(false);
}

void HUDListner::RespawnBtnStatus(bool _val) {
  if (SceneObject* b = respawnBtn.Get()) b->SetActive(_val);
}

void HUDListner::OnPress_Respawn() {
  if (GameplayScript* game = Toolbox::GameplayScript())
    if (PlayerHandler* player = game->selectedPlayerHandler.Get())
      if (CarController* car = player->car()) car->ResetCar();
}

}  // namespace velmora
