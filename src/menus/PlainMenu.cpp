/*
 * Starts the menu music and turns a button or key press into a scene load. Both choices go through
 * Leave, which stores the mode in the profile before the scene is picked and loaded.
 */
#include "menus/PlainMenu.h"

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "menus/MenuSounds.h"
#include "platform/input/Input.h"

namespace velmora {
void PlainMenu::Start() {
  if (GameManager* gm = Toolbox::GameManager()) gm->Analytics_Progression_Menu("MainMenu");
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlayBGSound(s->menuBG);
}

void PlainMenu::Update() {
  if (Input::GetKeyDown(Key::Return)) OnPress_Play();
  else if (Input::GetKeyDown(Key::L)) OnPress_Levels();
}

bool PlainMenu::Leave(Mode mode) {
  DB* db = Toolbox::DB();
  // A true result also promises that the game manager and the DB exist, so the callers use them
  // unchecked. A refused press changes nothing.
  if (leaving_ || !Toolbox::GameManager() || !db) return false;
  leaving_ = true;
  PlayButtonSound();
  db->prefs.SetLastSelectedMode(mode);
  return true;
}

void PlainMenu::OnPress_Play() {
  if (!Leave(Mode::CITY_ROAM)) return;
  GameManager* gm = Toolbox::GameManager();
  // Free roam goes on from where the player last drove, once there is such a place.
  const Prefs& p = Toolbox::DB()->prefs;
  // A position of exactly zero on all three axes counts as no saved place; one non-zero coordinate
  // is enough to resume there.
  if (p.VehicleSpawnPointPositionX() != 0.f || p.VehicleSpawnPointPositionY() != 0.f ||
      p.VehicleSpawnPointPositionZ() != 0.f)
    gm->startFromLastSavedPlayerPosition = true;
  gm->LoadScene(gm->GetGameScene(), true, 0.f);
}

void PlainMenu::OnPress_Levels() {
  if (!Leave(Mode::LEVELS)) return;
  GameManager* gm = Toolbox::GameManager();
  Toolbox::DB()->prefs.SetLastSelectedLevel(0);
  gm->LoadScene(gm->GetLevelSceneIndex(0), true, 0.f);
}

}  // namespace velmora
