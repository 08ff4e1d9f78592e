/*
 * Presents a ride offer and passes the player's answer on. UpdateMsg fills the labels and restarts
 * the typed line, which Update then reveals bit by bit while it watches the keys. Accepting gives
 * the player handler the distance and passenger record received earlier by message, so both
 * messages must arrive before the answer.
 */
#include "rides/RidePickupListner.h"

#include <algorithm>
#include <cstdio>

#include "rides/RidePopupsShared.h"

namespace velmora {

using namespace ride_popups;

// --- the offer

void RidePickupListner::Awake() {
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
    // At 45 a second and 60 frames a second this adds 0.75 per frame; the cap stops it at the end
    // of the line.
    typed_ = std::min(float(line_.size()), typed_ + typeSpeed * Time::unscaledDeltaTime());
    // typed_ counts bytes, so a cut can fall inside a UTF-8 character; skipping continuation bytes
    // turns a cut at 1 inside a two-byte letter into 2.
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
  line_ = offer.description.empty() ? std::string() : "\"" + offer.description + "\"";
  typed_ = 0.f;
  SetLabel(valuesTxts, 1, "");
  std::snprintf(buf, sizeof buf, "%.1f KM", double(offer.distance));
  SetLabel(valuesTxts, 2, buf);
  // The weight is for show, drawn again at every offer.
  SetLabel(valuesTxts, 3, std::to_string(Random::Range(5, std::max(6, offer.luggage - 1))) + " KG");
  SetLabel(valuesTxts, 4, std::to_string(offer.reward));
  SetLabel(valuesTxts, 5, std::to_string(offer.exp));
  rideDistance_ = offer.distance;
}

void RidePickupListner::Press_Accept() {
  // Accept and cancel share this flag, so an offer gets one answer.
  if (closed_) return;
  closed_ = true;
  GameManager* gm = Toolbox::GameManager();
  if (Prefs* p = Profile()) {
    // The index is read but not advanced here; the completion popup advances it.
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

}  // namespace velmora
