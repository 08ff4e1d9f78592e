#include "menus/PlainMenu.h"

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/input/Input.h"

namespace velmora {
namespace {
void ButtonSound() {
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(s->buttonPress);
}
}  // namespace

void PlainMenu::Start() {
  if (GameManager* gm = Toolbox::GameManager()) gm->Analytics_Progression_Menu("MainMenu");
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlayBGSound(s->menuBG);
}

void PlainMenu::Update() {
  if (Input::GetKeyDown(Key::Return)) OnPress_Play();
  else if (Input::GetKeyDown(Key::L)) OnPress_Levels();
}

void PlainMenu::OnPress_Play() {
  GameManager* gm = Toolbox::GameManager();
  DB* db = Toolbox::DB();
  if (leaving_ || !gm || !db) return;
  leaving_ = true;
  ButtonSound();
  db->prefs.SetLastSelectedMode(Mode::CITY_ROAM);
  // Free roam goes on from where the player last drove, once there is such a place.
  const Prefs& p = db->prefs;
  if (p.VehicleSpawnPointPositionX() != 0.f || p.VehicleSpawnPointPositionY() != 0.f ||
      p.VehicleSpawnPointPositionZ() != 0.f)
    gm->startFromLastSavedPlayerPosition = true;
  gm->LoadScene(gm->GetGameScene(), true, 0.f);
}

void PlainMenu::OnPress_Levels() {
  GameManager* gm = Toolbox::GameManager();
  DB* db = Toolbox::DB();
  if (leaving_ || !gm || !db) return;
  leaving_ = true;
  ButtonSound();
  db->prefs.SetLastSelectedMode(Mode::LEVELS);
  db->prefs.SetLastSelectedLevel(0);
  gm->LoadScene(gm->GetLevelSceneIndex(0), true, 0.f);
}

}  // namespace velmora
