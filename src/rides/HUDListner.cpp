/*
 * Turns keys, gamepads and on-screen buttons into one set of static driving values, which the
 * driven car reads through HudCarInput. Each frame Update smooths the steering, gathers the input,
 * hooks up whichever car or walker is now driven, and then advances the ride clock. Steering takes
 * a separate path from the pedals: every source writes the shared target tempTurnVal_, and turnVal
 * follows it. The clock runs from RideStartHandling until time runs out, the ride ends or the HUD
 * is disabled, dimming stars on the way.
 */
#include "rides/HUDListner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cameras/CameraManager.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/CommonMethods.h"
#include "flow/LevelHandler.h"
#include "flow/LevelsManager.h"
#include "flow/SoundManager.h"
#include "platform/input/Input.h"
#include "platform/kits/character/ThirdPersonCharacter.h"
#include "platform/kits/navigation/RoadGraph.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/Text.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

std::string Seconds(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", double(t));
  return buf;
}

void ButtonSound() {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->buttonPress);
}

void Show(const Ref<SceneObject>& o, bool on) {
  if (SceneObject* p = o.Get()) p->SetActive(on);
}

// One input for every HUD: the car reads whichever HUD wrote the statics last.
const std::shared_ptr<HudCarInput>& SharedHudInput() {
  static const auto input = std::make_shared<HudCarInput>();
  return input;
}

// The character's jump flag is the HUD's static (never freed).
std::shared_ptr<bool> JumpFlag() { return std::shared_ptr<bool>(&HUDListner::jump, [](bool*) {}); }

}  // namespace

// Reads only statics, so it needs no HUD instance and can serve cars across HUDs.
CarInput HudCarInput::Read() {
  CarInput in;
  in.throttle = HUDListner::accelVal;
  in.brake = HUDListner::brakeVal;
  in.steer = HUDListner::turnVal;
  in.handbrake = HUDListner::handBrakeVal;
  return in;
}

void HUDListner::OnEnable() {
  Toolbox::Set_HudListner(this);
  ClearDrivingValues();
}

// The statics outlive this object, so without clearing them a car would go on reading the last
// throttle or steering.
void HUDListner::OnDisable() { ClearDrivingValues(); }

// Key values change only on press and release, so a key held through this call counts again only
// after a new press. The steering target is not touched here; Update zeroes it separately while
// the tutorial is up.
void HUDListner::ClearDrivingValues() {
  keys_ = touch_ = pad_ = Pedals{};
  padSteering_ = false;
  accelVal = brakeVal = handBrakeVal = turnVal = 0.f;
}

void HUDListner::Start() {
  startTime = false;
  Show(rideTimeGameobject, false);
  Show(respawnBtn, false);
  // A level opens on its own objective and calls for the tutorial itself where it wants it.
  const DB* db = Toolbox::DB();
  if (db && !db->prefs.TutorialShowed() && db->prefs.LastSelectedMode() == Mode::CITY_ROAM && tutorialGameobject)
    ShowTutorialHandling();
  else
    Show(tutorialGameobject, false);
}

void HUDListner::Update() {
  // 1. Steering smoothing: a tenth of the way left each frame.
  turnVal = tempTurnVal_ + 0.1f * (turnVal - tempTurnVal_);
  // From 0 toward a target of 1 the value goes 0.9, 0.99, 0.999; the snap ends the approach at
  // exactly the target once the gap is under 0.0001.
  if (std::fabs(turnVal - tempTurnVal_) < 1e-4f) turnVal = tempTurnVal_;
  // 2. Keys and pads, merged with the on-screen pedals; the tutorial holds the car.
  if (SceneObject* t = tutorialGameobject.Get(); t && t->activeInHierarchy()) {
    ClearDrivingValues();
    tempTurnVal_ = 0.f;
  } else {
    ReadKeys();
    ReadPad();
    Combine();
  }
  // Checked every frame because the driven object can change without the HUD being told.
  HookDrivenPlayer();
  // 3. The ride clock.
  RideTimeHandling();
}

void HUDListner::ReadKeys() {
  // The value holds between press and release. Both keys share it, so letting go of W clears the
  // throttle even while the up arrow is still down.
  auto edge = [](Key a, Key b, float& value, float on) {
    if (Input::GetKeyDown(a) || Input::GetKeyDown(b))
      value = on;
    else if (Input::GetKeyUp(a) || Input::GetKeyUp(b))
      value = 0.f;
  };
  edge(Key::W, Key::UpArrow, keys_.accel, 1.f);
  edge(Key::S, Key::DownArrow, keys_.brake, 1.f);
  edge(Key::Space, Key::Space, keys_.handbrake, 1.f);
  // Releasing either steering key clears the target, even with the other still held.
  for (auto [left, right] : {std::pair{Key::A, Key::D}, std::pair{Key::LeftArrow, Key::RightArrow}}) {
    if (Input::GetKeyDown(left))
      tempTurnVal_ = -1.f;
    else if (Input::GetKeyUp(left))
      tempTurnVal_ = 0.f;
    // Tested after the left key, so pressing both in the same frame steers right.
    if (Input::GetKeyDown(right))
      tempTurnVal_ = 1.f;
    else if (Input::GetKeyUp(right))
      tempTurnVal_ = 0.f;
  }
}

void HUDListner::ReadPad() {
  // Pad pedals are rebuilt from the current state each frame, so unlike the keys they need no
  // release event. With several pads the strongest trigger wins.
  pad_ = Pedals{};
  float stick = 0.f;
  for (int i = 0; i < Input::gamepadCount(); ++i) {
    pad_.accel = std::max(pad_.accel, Input::GetGamepadAxis(i, GamepadAxis::RightTrigger));
    pad_.brake = std::max(pad_.brake, Input::GetGamepadAxis(i, GamepadAxis::LeftTrigger));
    if (Input::GetGamepadButton(i, GamepadButton::A)) pad_.handbrake = 1.f;
    const float x = Input::GetGamepadAxis(i, GamepadAxis::LeftX);
    // Compares size but keeps the sign: sticks at 0.4 and -0.6 give -0.6.
    if (std::fabs(x) > std::fabs(stick)) stick = x;
    // The d-pad steers as the keys do.
    if (Input::GetGamepadButtonDown(i, GamepadButton::DPadLeft))
      tempTurnVal_ = -1.f;
    else if (Input::GetGamepadButtonUp(i, GamepadButton::DPadLeft))
      tempTurnVal_ = 0.f;
    if (Input::GetGamepadButtonDown(i, GamepadButton::DPadRight))
      tempTurnVal_ = 1.f;
    else if (Input::GetGamepadButtonUp(i, GamepadButton::DPadRight))
      tempTurnVal_ = 0.f;
    // With time stopped the button is ignored, so it cannot open a pause menu over a halted game.
    if (Input::GetGamepadButtonDown(i, GamepadButton::Start) && Time::timeScale() > 0.f) Press_Pause();
  }
  // The stick sets the target while it is pushed and lets go of it once when it returns.
  if (std::fabs(stick) > padDeadZone) {
    tempTurnVal_ = std::clamp(stick, -1.f, 1.f);
    padSteering_ = true;
  } else if (padSteering_) {
    // Done only on the frame the stick returns to centre. Zeroing the target on every centred
    // frame would wipe out steering from keys and on-screen buttons.
    tempTurnVal_ = 0.f;
    padSteering_ = false;
  }
}

// Called from Update and also straight from the pedal callbacks, so a touch reaches the statics
// without waiting for the next frame.
void HUDListner::Combine() {
  accelVal = std::max({keys_.accel, touch_.accel, pad_.accel});
  brakeVal = std::max({keys_.brake, touch_.brake, pad_.brake});
  handBrakeVal = std::max({keys_.handbrake, touch_.handbrake, pad_.handbrake});
}

CarController* HUDListner::DrivenCar() const {
  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = game ? game->selectedPlayerHandler.Get() : nullptr;
  return player ? player->car() : nullptr;
}

void HUDListner::HookDrivenPlayer() {
  // A walker jumps on the HUD's flag, whichever way control reached it.
  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = game ? game->selectedPlayerHandler.Get() : nullptr;
  if (ThirdPersonCharacter* ch = player ? player->character() : nullptr)
    if (!ch->jumpFlag || ch->jumpFlag.get() != &jump) ch->jumpFlag = JumpFlag();
  CarController* car = DrivenCar();
  // The same car is hooked only once; a different one gets the shared input and a new placement
  // callback.
  if (!car || car == hookedCar_.Get()) return;
  hookedCar_ = car;
  car->inputSource = SharedHudInput();
  // The callback stays with the car, so it holds a Ref and looks the HUD up on each call,
  // returning no placement when there is none.
  Ref<HUDListner> self = this;
  car->resetPlacement = [self](const Vec3& position, const Vec3& forward) -> std::optional<CarResetPose> {
    if (HUDListner* hud = self.Get()) return hud->LanePlacement(position, forward);
    return std::nullopt;
  };
}

// Snaps the position to the nearest lane, then tries spots ahead and behind until one is clear.
// Returns nullopt when there are no roads or no lane is found, which leaves the car without a lane
// pose.
std::optional<CarResetPose> HUDListner::LanePlacement(const Vec3& position, const Vec3& forward) const {
  if (!roadGraph || roadGraph->EdgeCount() == 0) return std::nullopt;
  const nav::LanePose lane = roadGraph->NearestLane(position, &forward);
  if (!lane.found) return std::nullopt;
  // Not into a car or a person standing on that lane: the nearest clear spot along it.
  const CarController* self = DrivenCar();
  // The sphere is centred one unit above the spot. Colliders without a rigid body do not block,
  // nor does the driven car's own body, which may already stand there.
  const auto clear = [this, self](const Vec3& at) {
    for (Collider* c :
         Physics::OverlapSphere(at + Vec3(0.f, 1.f, 0.f), respawnClearance, LayerMask::Everything(),
                                QueryTriggerInteraction::Ignore)) {
      const RigidBody* body = c->attachedRigidbody();
      if (body && !(self && body->sceneObject() == self->sceneObject())) return false;
    }
    return true;
  };
  constexpr float kStep = 6.f;
  // With a search of 30 the offsets are 0, +6, -6, +12, -12 and so on to -30, so the closest clear
  // spot wins and forward is preferred on a tie.
  for (float along = 0.f; along <= respawnSearch; along += kStep)
    for (float sign : {1.f, -1.f}) {
      // Zero has no second side; this avoids testing the same spot twice.
      if (along == 0.f && sign < 0.f) continue;
      // The offset is a straight line, which can leave the road on a bend, so each shifted point
      // is snapped to a lane again.
      const nav::LanePose moved =
          along == 0.f ? lane
                       : roadGraph->NearestLane(lane.position + lane.forward * (along * sign),
                                                &lane.forward);
      if (moved.found && clear(moved.position)) return CarResetPose{moved.position, moved.forward};
    }
  // With every spot taken the car still goes to the nearest lane, occupied or not.
  return CarResetPose{lane.position, lane.forward};
}

// --- UI callbacks

void HUDListner::OnPress_Forward() {
  touch_.accel = 1.f;
  Combine();
}
void HUDListner::OnRelease_Forward() {
  touch_.accel = 0.f;
  Combine();
}
void HUDListner::OnPress_Reverse() {
  touch_.brake = 1.f;
  Combine();
}
void HUDListner::OnRelease_Reverse() {
  touch_.brake = 0.f;
  Combine();
}
// The turn buttons set only the target, and Update moves turnVal there. One release callback
// serves both directions.
void HUDListner::OnPress_TurnLeft() { tempTurnVal_ = -1.f; }
void HUDListner::OnPress_TurnRight() { tempTurnVal_ = 1.f; }
void HUDListner::OnRelease_TurnRightOrLeft() { tempTurnVal_ = 0.f; }
void HUDListner::OnPress_HandBrake() {
  touch_.handbrake = 1.f;
  Combine();
}
void HUDListner::OnRelease_Handbrake() {
  touch_.handbrake = 0.f;
  Combine();
}

void HUDListner::OnPress_Respawn() {
  CarController* car = DrivenCar();
  if (!car) return;
  // A car taken over since the last Update gets its lane placement before the reset is asked for.
  HookDrivenPlayer();
  car->ResetCar();
}

void HUDListner::OnPress_Radio() {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlayBGSound(s->GetGameBG());
}

void HUDListner::Press_Camera() {
  ButtonSound();
  if (CameraManager* cameras = Toolbox::CameraManager()) cameras->CycleVehicleView();
}

void HUDListner::Press_Pause() {
  ButtonSound();
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_PauseMenu();
}

void HUDListner::Press_Settings() {
  ButtonSound();
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_SettingsMenu();
}

void HUDListner::Press_CloseTutorial() {
  // Stored in the profile so that Start does not open the tutorial again.
  if (DB* db = Toolbox::DB()) db->prefs.SetTutorialShowed(true);
  ButtonSound();
  Show(tutorialGameobject, false);
  Show(uiParent, true);
}

void HUDListner::Press_CarStopHandling() { CarStopBtnDeli.Invoke(); }

// Releasing the button does not clear the flag; DisableHUD does.
void HUDListner::OnPress_Jump() { jump = true; }

void HUDListner::Press_EnterVehicle() {
  ButtonSound();
  GameplayScript* game = Toolbox::GameplayScript();
  LevelsManager* levels = game ? game->levelsManager.Get() : nullptr;
  LevelHandler* level = levels ? levels->curLevelHandler.Get() : nullptr;
  CommonMethods* events = level ? level->GetBehaviour<CommonMethods>() : nullptr;
  if (events) events->EnableVehicleMode();
}

// --- ride timer

void HUDListner::RideStartHandling(float _time, float _lostStarTime) {
  Show(rideTimeGameobject, true);
  if (Text* t = rideTimeTxt.Get()) t->text = Seconds(_time);
  tempTime = _time;
  lostStarTime = _lostStarTime;
  lostTimeStar = false;
  for (const Ref<Image>& star : rideStars)
    if (Image* s = star.Get()) {
      s->sceneObject()->SetActive(true);
      s->color = Vec4(1.f);
    }
  startTime = true;
  // An index, not a count: three stars start at 2, and an empty list gives -1, so no star can be
  // lost.
  totalStars = int(rideStars.size()) - 1;
  // Starting from the rounded-up time keeps the first frame silent: a 30 second ride first ticks
  // when 29 seconds are left.
  lastTick_ = int(std::ceil(_time));
}

void HUDListner::RideTimeHandling() {
  if (!startTime) return;
  tempTime -= Time::deltaTime();
  if (Text* t = rideTimeTxt.Get()) t->text = Seconds(std::max(tempTime, 0.f));
  // The flag limits the time penalty to one star per ride. Collision penalties call
  // LoseRideStarHandling directly and leave the flag alone.
  if (!lostTimeStar && tempTime < lostStarTime) {
    LoseRideStarHandling();
    lostTimeStar = true;
  }
  // The meter ticks at every whole second while the fare runs.
  const int whole = int(std::ceil(std::max(0.f, tempTime)));
  // Going from 12.0 to 11.98 still rounds up to 12 and is silent; reaching 11.0 gives 11 and
  // ticks. A long frame that skips several seconds ticks once, and zero makes no sound.
  if (whole < lastTick_) {
    lastTick_ = whole;
    if (whole > 0)
      if (SoundManager* sound = Toolbox::Soundmanager()) sound->PlaySound(sound->meterTick);
  }
  if (tempTime <= 0.f) {
    if (Text* t = rideTimeTxt.Get()) t->text = Seconds(0.f);
    // Cleared before the player and the listeners are told, so a ride they start in response keeps
    // its running clock.
    startTime = false;
    GameplayScript* game = Toolbox::GameplayScript();
    if (PlayerHandler* player = game ? game->selectedPlayerHandler.Get() : nullptr) player->RideFailHandling();
    onRideTimeUp.Invoke();
  }
}

void HUDListner::LoseRideStarHandling() {
  if (totalStars < 0) return;
  // totalStars is public, so it is checked against the list before it is used as an index. With
  // three stars the first loss dims entry 2 and leaves totalStars at 1.
  if (totalStars < int(rideStars.size()))
    if (Image* s = rideStars[size_t(totalStars)].Get()) s->color = disableColor;
  --totalStars;
  if (SoundManager* sound = Toolbox::Soundmanager()) sound->PlaySound(sound->rideStarLost);
}

void HUDListner::RideEndHandling() {
  startTime = false;
  Show(rideTimeGameobject, false);
}

void HUDListner::RespawnBtnStatus(bool _val) { Show(respawnBtn, _val); }

// --- panels

void HUDListner::EnableHUD() { Show(uiParent, true); }

// EnableHUD only shows the panel again. A clock stopped here stays stopped until RideStartHandling
// or SetStartRideTime starts it.
void HUDListner::DisableHUD() {
  startTime = false;
  ClearDrivingValues();
  jump = false;
  heliStarf = heliAltitude = 0.f;
  Show(uiParent, false);
}

// Counts as hidden also when a parent of the panel is inactive.
bool HUDListner::controlsShown() const {
  SceneObject* p = uiParent.Get();
  return p && p->activeInHierarchy();
}

void HUDListner::SetObjective(const std::string& _val) {
  if (Text* t = objectiveTxt.Get()) t->text = _val;
  Show(objectivePanel, !_val.empty());
}

void HUDListner::SetControlType(PlayerType playerType) {
  controlType_ = playerType;
  for (size_t i = 0; i < controlTypeObj.size(); ++i) Show(controlTypeObj[i], int(i) == int(playerType));
  if (playerType == PlayerType::Character) {
    // A walker drops the pedals; the character jumps on the HUD's flag.
    touch_ = keys_ = Pedals{};
    // The pad's values need no reset here because ReadPad rebuilds them each frame. Combine then
    // publishes the cleared pedals at once.
    tempTurnVal_ = 0.f;
    Combine();
    HookDrivenPlayer();
    GameplayScript* game = Toolbox::GameplayScript();
    LevelsManager* levels = game ? game->levelsManager.Get() : nullptr;
    LevelHandler* level = levels ? levels->curLevelHandler.Get() : nullptr;
    Show(enterVehicleBtn, level != nullptr);
  }
}

void HUDListner::ShowTutorialHandling() {
  // Without a tutorial panel the controls must stay visible, since it is closing the tutorial that
  // brings them back.
  if (!tutorialGameobject) return;
  Show(uiParent, false);
  Show(tutorialGameobject, true);
  // Its button takes Return and the pad's A.
  for (Selectable* s : tutorialGameobject->GetBehavioursInChildren<Selectable>())
    if (s->focusable && s->IsInteractable()) {
      EventSystem::SetSelected(s);
      break;
    }
}

}  // namespace velmora
