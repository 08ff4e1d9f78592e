/*
 * Shows how a level ended and leads on from there. Start plays the matching sound, takes control
 * from the player and, after a win, reports it and unlocks the next level in the profile. The two
 * buttons, also reached by keys, load the menu or a level scene, and leaving_ lets just the first
 * accepted press through.
 */
#include "menus/PlainLevelResult.h"

#include "core/DB.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "flow/SoundManager.h"
#include "menus/MenuSounds.h"
#include "platform/input/Input.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {

void PlainLevelResult::Start() {
  GameManager* gm = Toolbox::GameManager();
  DB* db = Toolbox::DB();
  if (!gm || !db) return;
  Prefs& p = db->prefs;
  if (SoundManager* s = Toolbox::Soundmanager()) s->PlaySound(complete ? s->success : s->fail);
  // The level is over: the player's car or walker stays where it is behind the screen.
  if (GameplayScript* game = Toolbox::GameplayScript())
    if (PlayerHandler* player = game->selectedPlayerHandler.Get()) player->SetControlStatus(false);
  if (!complete) return;
  gm->Analytics_Progression_Complete(p.LastSelectedLevel());
  const int mode = int(p.LastSelectedMode());
  if (mode < int(p.GameMode().size())) {
    auto& unlocked = p.GameMode()[size_t(mode)].LevelUnlocked();
    // Winning level 4 sets entry 5. After the last level the index falls outside the list and
    // nothing is written.
    const size_t next = size_t(p.LastSelectedLevel() + 1);
    if (next < unlocked.size()) unlocked[next] = true;
  }
}

void PlainLevelResult::Update() {
  if (Input::GetKeyDown(Key::Return)) OnPress_Continue();
  else if (Input::GetKeyDown(Key::Escape)) OnPress_Home();
}

void PlainLevelResult::OnPress_Home() {
  GameManager* gm = Toolbox::GameManager();
  if (leaving_ || !gm) return;
  leaving_ = true;
  PlayButtonSound();
  gm->LoadScene(scenes::kMenu.index, true, 0.f);
}

void PlainLevelResult::OnPress_Continue() {
  GameManager* gm = Toolbox::GameManager();
  DB* db = Toolbox::DB();
  if (leaving_ || !gm || !db) return;
  Prefs& p = db->prefs;
  if (complete) {
    const int next = p.LastSelectedLevel() + 1;
    // Checked before anything is stored, so winning the last level leaves the selection unchanged.
    // leaving_ must still be false here, or OnPress_Home would refuse.
    if (!Resources::Exists(LevelDataPath(p.LastSelectedMode(), next))) {
      OnPress_Home();
      return;
    }
    p.SetLastSelectedLevel(next);
  }
  leaving_ = true;
  PlayButtonSound();
  // After a loss the selected level hasn't moved, so this loads the same one again.
  gm->LoadScene(gm->GetLevelSceneIndex(p.LastSelectedLevel()), true, 0.f);
}

}  // namespace velmora
