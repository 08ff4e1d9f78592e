/*
 * Operations that need a service look it up at each call and skip their work without it, so an
 * event can fire in a scene that lacks a HUD, a camera manager or a level. Spawning goes through
 * one helper that places the copy at this object's position. The longest path is the change
 * between walking and driving: it takes control from the selected player, spawns the level's
 * character or vehicle if there is none, makes it the selected player and hands it control and
 * camera. These steps share the gameplay script's selected player and the level handler's two
 * slots, so their order matters.
 */
#include "flow/CommonMethods.h"

#include "cameras/CameraManager.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "flow/LevelHandler.h"
#include "flow/LevelsManager.h"
#include "flow/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/kits/character/ThirdPersonCamera.h"
#include "platform/kits/sceneloader/SceneLoader.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"
#include "progression/GameplayScript.h"
#include "rides/HUDListner.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

// The copy gets the identity rotation, so the spawner's own rotation does not carry over; an empty
// template gives null.
SceneObject* SpawnHere(const TemplateRef& t, const Vec3& at) {
  return t ? t->Instantiate(at, math::Identity()) : nullptr;
}

}  // namespace

void CommonMethods::PlaySound(const AudioClipPtr& _clip) {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(_clip);
}

void CommonMethods::LoadSceneWithoutLoading(int _index) {
  if (GameManager* gm = Toolbox::GameManager()) gm->LoadScene(_index, false, 0.f);
}

void CommonMethods::LoadSceneWithLoading(int _index) {
  if (GameManager* gm = Toolbox::GameManager()) gm->LoadScene(_index, true, 0.f);
}

void CommonMethods::LoadSceneWithLoadingNew(int _index) {
  if (SceneLoader* loader = SceneLoader::Instance()) loader->LoadSceneAt(_index);
}

void CommonMethods::DestroyAfterDelay(float _time) { Destroy(sceneObject(), _time); }

void CommonMethods::EnableAnimator(Animator* _anim) {
  if (_anim) _anim->SetEnabled(true);
}

void CommonMethods::SetTimeScale(float _val) { Time::SetTimeScale(_val); }

SceneObject* CommonMethods::InstantiateObject(const TemplateRef& _obj) {
  return SpawnHere(_obj, sceneObject()->position());
}

SceneObject* CommonMethods::InstantiateRandomObjectFromList() {
  // Tested first because an empty list has no valid index to draw. The draw itself relies on an
  // exclusive upper bound: three entries give 0 to 2.
  if (randomObjectToInstantiate.empty()) return nullptr;
  const int i = Random::Range(0, int(randomObjectToInstantiate.size()));
  return SpawnHere(randomObjectToInstantiate[size_t(i)], sceneObject()->position());
}

SceneObject* CommonMethods::InstantiateObjectFromResources(const std::string& _path) {
  return SpawnHere(Resources::LoadTemplate(_path), sceneObject()->position());
}

void CommonMethods::Blackout() {
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_Blackout();
}

void CommonMethods::LevelComplete() {
  if (GameplayScript* game = Toolbox::GameplayScript()) game->LevelCompleteHandling();
}

// The index counts from 0: a level with three objectives takes 0 to 2, and 3 is logged as an
// error. A missing level or HUD ends the call without a log.
void CommonMethods::SetLevelObjective(int _index) {
  GameplayScript* game = Toolbox::GameplayScript();
  LevelsManager* levels = game ? game->levelsManager.Get() : nullptr;
  HUDListner* hud = Toolbox::HUDListner();
  if (!levels || !levels->CurLevelData() || !hud) return;
  const auto& objectives = levels->CurLevelData()->GetObjectives();
  if (_index < 0 || _index >= int(objectives.size())) {
    Log::Error("CommonMethods: the level has no objective ", _index, " (", objectives.size(), " authored)");
    return;
  }
  hud->SetObjective(objectives[size_t(_index)]);
}

void CommonMethods::SetHUDStatus(bool _val) {
  HUDListner* hud = Toolbox::HUDListner();
  if (!hud) return;
  if (_val)
    hud->EnableHUD();
  else
    hud->DisableHUD();
}

void CommonMethods::EnableHUD() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->EnableHUD();
}

void CommonMethods::DisableHUDForTime(float _val) {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->DisableHUD();
  // The timer is set even when there is no HUD now. EnableHUD looks the HUD up again when it
  // fires, so one that appeared in between is shown.
  Invoke("EnableHUD", _val, [this] { EnableHUD(); });
}

void CommonMethods::CinematicModeHandling(SceneObject* _cineObj) {
  SetHUDStatus(false);
  if (_cineObj) _cineObj->SetActive(true);
}

// Undoes only the HUD half of CinematicModeHandling; the object activated there is not switched
// off here.
void CommonMethods::GameplayModeHandling() { SetHUDStatus(true); }

void CommonMethods::ShowTutorial() {
  Prefs* p = Profile();
  if (!p || p->TutorialShowed()) return;
  if (HUDListner* hud = Toolbox::HUDListner()) hud->ShowTutorialHandling();
}

void CommonMethods::DisableLastSelectedControl() {
  SetHUDStatus(false);
  if (CameraManager* cameras = Toolbox::CameraManager()) cameras->DisableLastCamera();
}

void CommonMethods::EnableLastSelectedControl() {
  SetHUDStatus(true);
  if (CameraManager* cameras = Toolbox::CameraManager()) cameras->EnableLastCamera();
}

void CommonMethods::LevelStartHandling() {
  GameplayScript* game = Toolbox::GameplayScript();
  if (!game) return;
  if (SceneObject* o = game->pedestrianSystem.Get()) o->SetActive(true);
  if (SceneObject* o = game->trafficSystem.Get()) o->SetActive(true);
}

// Moves whichever player is selected, so while driving it is the vehicle that is placed.
void CommonMethods::SetCharacterPosition(SceneObject* _point) {
  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = game ? game->selectedPlayerHandler.Get() : nullptr;
  if (!player || !_point) return;
  player->sceneObject()->SetPosition(_point->position());
  player->sceneObject()->SetRotation(_point->rotation());
}

void CommonMethods::DisableCharacter() {
  LevelHandler* level = CurrentLevel();
  if (level && level->characterObj) level->characterObj->sceneObject()->SetActive(false);
}

void CommonMethods::SetControl_Character() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->SetControlType(PlayerType::Character);
}

void CommonMethods::SetControl_Vehicle() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->SetControlType(PlayerType::Vehicle);
}

// Walks from the gameplay script to the levels manager to the level handler; a gap at any link
// gives null, which callers must check.
LevelHandler* CommonMethods::CurrentLevel() const {
  GameplayScript* game = Toolbox::GameplayScript();
  LevelsManager* levels = game ? game->levelsManager.Get() : nullptr;
  return levels ? levels->curLevelHandler.Get() : nullptr;
}

void CommonMethods::Instantiate_Character() { InstantiateModePlayer(PlayerType::Character); }
void CommonMethods::Instantiate_Vehicle() { InstantiateModePlayer(PlayerType::Vehicle); }

// The template path is built from the profile's last selected mode and the player type. A missing
// template, or a prefab without a PlayerHandler, stores null in the level's slot and replaces what
// was there, so call it only for an empty slot.
void CommonMethods::InstantiateModePlayer(PlayerType type) {
  Prefs* p = Profile();
  LevelHandler* level = CurrentLevel();
  if (!p || !level) return;
  const std::string path = std::string("Prefabs/Players/") + ModeName(p->LastSelectedMode()) + "/" +
                           PlayerTypeName(type);
  TemplateRef t = Resources::LoadTemplate(path);
  SceneObject* o = t ? t->Instantiate() : nullptr;
  PlayerHandler* handler = o ? o->GetBehaviour<PlayerHandler>() : nullptr;
  (type == PlayerType::Character ? level->characterObj : level->vehicleObj) = handler;
}

void CommonMethods::SwitchCamera(PlayerType playerType) {
  GameplayScript* game = Toolbox::GameplayScript();
  PlayerHandler* player = game ? game->selectedPlayerHandler.Get() : nullptr;
  CameraManager* cameras = Toolbox::CameraManager();
  if (!cameras) return;
  // SetCamera must run before activeCamera is read, so that the rig searched for an orbit camera
  // is the new one. The target comes from selectedPlayerHandler, which callers update first.
  cameras->SetCamera(playerType, player ? player->sceneObject() : nullptr);
  // Out of the car, the orbit camera starts behind the walker, looking where they look.
  SceneObject* rig = cameras->activeCamera();
  ThirdPersonCamera* orbit = rig ? rig->GetBehaviourInChildren<ThirdPersonCamera>() : nullptr;
  if (orbit && player && playerType == PlayerType::Character) {
    orbit->yaw = player->sceneObject()->eulerAngles().y;
    orbit->Snap();
  }
}

void CommonMethods::EnableCharacterMode(SceneObject* _point) {
  GameplayScript* game = Toolbox::GameplayScript();
  LevelHandler* level = CurrentLevel();
  if (!game || !level) {
    Log::Error("CommonMethods: switching to the character needs a level");
    return;
  }
  Blackout();
  SetControl_Character();
  // Control has to be taken from the old player while selectedPlayerHandler still points to it;
  // the reference is overwritten just below.
  if (PlayerHandler* current = game->selectedPlayerHandler.Get()) current->SetControlStatus(false);
  if (!level->characterObj) Instantiate_Character();
  game->selectedPlayerHandler = level->characterObj;
  PlayerHandler* character = level->characterObj.Get();
  if (!character) return;
  // Placing comes before SwitchCamera, which copies the character's yaw to the orbit camera; a
  // later turn would leave the camera with the old heading.
  if (_point) character->SetPosition(_point);
  character->SetControlStatus(true);
  SwitchCamera(PlayerType::Character);
}

void CommonMethods::EnableVehicleMode() {
  GameplayScript* game = Toolbox::GameplayScript();
  LevelHandler* level = CurrentLevel();
  if (!game || !level) {
    Log::Error("CommonMethods: switching to the vehicle needs a level");
    return;
  }
  Blackout();
  SetControl_Vehicle();
  if (PlayerHandler* current = game->selectedPlayerHandler.Get()) current->SetControlStatus(false);
  // A vehicle already in the level's slot is reused where it stands.
  if (!level->vehicleObj) Instantiate_Vehicle();
  game->selectedPlayerHandler = level->vehicleObj;
  PlayerHandler* vehicle = level->vehicleObj.Get();
  if (!vehicle) return;
  SwitchCamera(PlayerType::Vehicle);
  vehicle->SetControlStatus(true);
}

}  // namespace velmora
