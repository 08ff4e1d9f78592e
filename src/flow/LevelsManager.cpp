/*
 * Assembles the playable scene from the selections in the profile. In the level mode Start
 * instantiates the level template, loads its data and then spawns the player; in free roam it goes
 * straight to the spawn. The steps pass their results on through curLevelHandler, curLevelData,
 * the player type in the profile and the gameplay script's selectedPlayerHandler, so their order
 * matters. A missing profile or template ends the step concerned without a crash, and the later
 * steps check for what they need.
 */
#include "flow/LevelsManager.h"

#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/LevelHandler.h"
#include "flow/SoundManager.h"
#include "platform/kits/minimap/Minimap.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/World.h"
#include "platform/scene/Resources.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

void GmLog(const std::string& line) {
  if (GameManager* gm = Toolbox::GameManager()) gm->Log(line);
}

// Looks the template up first so that a wrong path is logged by name; callers must be ready for
// nullptr.
SceneObject* SpawnAt(const std::string& path, const Vec3& pos, const Quat& rot) {
  if (!Resources::HasTemplate(path)) {
    Log::Error("LevelsManager: no player template at \"", path, "\"; nobody to play with");
    return nullptr;
  }
  TemplateRef t = Resources::LoadTemplate(path);
  return t ? t->Instantiate(pos, rot) : nullptr;
}

}  // namespace

void LevelsManager::Start() {
  Prefs* p = Profile();
  if (!p) return;
  // Sets the default that free roam keeps. In the level mode LevelDataHandling replaces it with
  // the type from the level's data, so this has to come first.
  p->SetLastSelectedPlayerObjType(PlayerType::Vehicle);
  if (p->LastSelectedMode() == Mode::LEVELS) {
    if (GameManager* gm = Toolbox::GameManager()) gm->Analytics_Progression_Start(p->LastSelectedLevel());
    // The test selection is written into the profile itself, because the three steps below read
    // mode and level from there. It therefore stays selected after this scene.
    if (testMode) {
      p->SetLastSelectedMode(testModeNum);
      p->SetLastSelectedLevel(testLevelNum);
      if (sceneObject()->childCount() > 0) sceneObject()->GetChild(0)->SetActive(false);
    }
    // SpawnPlayer needs both earlier results: the spawn point from the level's handler and the
    // player type from the level's data.
    InstantiateLevel();
    LevelDataHandling();
    SpawnPlayer();
    if (SoundManager* sound = Toolbox::Soundmanager(); sound && curLevelData &&
                                                         !curLevelData->GetBgMusic().empty()) {
      // The level's own track, when it names one of the in-game tracks.
      for (const AudioClipPtr& clip : sound->gameBG)
        if (clip && clip->name() == curLevelData->GetBgMusic()) sound->PlayBGSound(clip);
    }
    GameplayStartHandling();
  } else if (p->LastSelectedMode() == Mode::CITY_ROAM) {
    SpawnPlayer();
    GameplayStartHandling();
  } else {
    Log::Error("LevelsManager: unknown mode ", int(p->LastSelectedMode()), "; nothing spawned");
  }
}

SceneObject* LevelsManager::PreparePlayer() {
  Prefs* p = Profile();
  if (!p) return nullptr;
  // The template Start will choose: the level's player type in the level mode, else the car.
  PlayerType type = PlayerType::Vehicle;
  const Mode mode = testMode ? testModeNum : p->LastSelectedMode();
  if (mode == Mode::LEVELS) {
    const int level = testMode ? testLevelNum : p->LastSelectedLevel();
    const std::string dataPath = LevelDataPath(mode, level);
    // Without a data file the type stays Vehicle, the same default Start sets.
    if (Resources::Exists(dataPath))
      if (auto data = Resources::Load<LevelData>(dataPath)) type = data->GetPlayerType();
  }
  const std::string path = PlayerTemplatePath(type, p->LastSelectedPlayerObjVal());
  if (!Resources::HasTemplate(path)) return nullptr;  // Start says so when it spawns
  TemplateRef t = Resources::LoadTemplate(path);
  if (!t) return nullptr;
  // Under an inactive holder no hook of it runs, even if the scene activates before the
  // holder is gone at the end of the frame.
  SceneObject* holder = sceneObject()->CreateChild("PreparedPlayer");
  holder->SetActive(false);
  SceneObject* warm = t->Instantiate(holder);
  // The holder lives until the end of the frame, so the instance returned below is still valid for
  // the caller, but must not be kept longer than that.
  Destroy(holder);
  return warm;
}

void LevelsManager::InstantiateLevel() {
  Prefs* p = Profile();
  if (!p) return;
  // Mode and level come from the profile, so any test override has to be stored there before this
  // runs.
  const std::string path = LevelTemplatePath(p->LastSelectedMode(), p->LastSelectedLevel());
  GmLog("Lvl path = " + path);
  if (!Resources::HasTemplate(path)) {
    Log::Error("LevelsManager: no level template at \"", path, "\"");
    return;
  }
  TemplateRef t = Resources::LoadTemplate(path);
  SceneObject* level = t ? t->Instantiate(sceneObject()) : nullptr;
  // A level without a handler stays in the scene, but SpawnPlayer then finds no spawn point and
  // stops.
  curLevelHandler = level ? level->GetBehaviour<LevelHandler>() : nullptr;
  if (level && !curLevelHandler) Log::Error("LevelsManager: \"", path, "\" has no LevelHandler");
}

void LevelsManager::LevelDataHandling() {
  Prefs* p = Profile();
  if (!p) return;
  const std::string path = LevelDataPath(p->LastSelectedMode(), p->LastSelectedLevel());
  GmLog("Level Data path = " + path);
  curLevelData = Resources::Load<LevelData>(path);
  // If the data can't be loaded, the player type already in the profile stays in force.
  if (curLevelData) p->SetLastSelectedPlayerObjType(curLevelData->GetPlayerType());
}

// Picks the template from the profile's player type and index, then a pose according to the mode,
// and registers the new player with the gameplay script. The minimap and HUD follow once a player
// exists. Control is handed over separately, in GameplayStartHandling.
void LevelsManager::SpawnPlayer() {
  Prefs* p = Profile();
  GameplayScript* game = Toolbox::GameplayScript();
  if (!p) return;
  const std::string path =
      PlayerTemplatePath(p->LastSelectedPlayerObjType(), p->LastSelectedPlayerObjVal());
  GmLog("Lvl path = " + path);
  SceneObject* player = nullptr;
  if (p->LastSelectedMode() == Mode::LEVELS) {
    LevelHandler* level = curLevelHandler.Get();
    SceneObject* at = level ? level->playerSpawnPoint.Get() : nullptr;
    // Covers a missing handler as well as an empty spawn point. Past this check level can't be
    // null, which the assignments below rely on.
    if (!at) {
      Log::Error("LevelsManager: the level has no player spawn point");
      return;
    }
    player = SpawnAt(path, at->position(), at->rotation());
    PlayerHandler* handler = player ? player->GetBehaviour<PlayerHandler>() : nullptr;
    if (game) game->selectedPlayerHandler = handler;
    // The handler is filed under the type that was spawned; the other reference on the level is
    // left as it was.
    if (p->LastSelectedPlayerObjType() == PlayerType::Vehicle)
      level->vehicleObj = handler;
    else
      level->characterObj = handler;
  } else {
    GameManager* gm = Toolbox::GameManager();
    // The request is good for one spawn: the flag is cleared even when the marker is missing, so a
    // later free roam start draws a random point again unless the flag is set anew.
    if (gm && gm->startFromLastSavedPlayerPosition) {
      LoadFreeRoamSpawnPointPosition();
      SceneObject* at = lastSavedSpawnPointFreeRoam.Get();
      gm->startFromLastSavedPlayerPosition = false;
      if (at) player = SpawnAt(path, at->position(), at->rotation());
      else Log::Error("LevelsManager: no saved-pose marker in this scene");
    } else if (!spawnPointFreeRoam.empty()) {
      // The result indexes the list directly, so this relies on Range leaving out its upper bound:
      // with 4 points the index must be 0 to 3. The empty list was ruled out by the branch
      // condition.
      const int i = Random::Range(0, int(spawnPointFreeRoam.size()));
      if (SceneObject* at = spawnPointFreeRoam[size_t(i)].Get())
        player = SpawnAt(path, at->position(), at->rotation());
    } else {
      Log::Error("LevelsManager: free roam has no spawn point in this scene");
    }
    // Written even when the spawn failed, so the script doesn't hold on to an earlier player's
    // handler.
    if (game) game->selectedPlayerHandler = player ? player->GetBehaviour<PlayerHandler>() : nullptr;
  }
  // With nobody to follow or control, the map and HUD are left as they are.
  if (!player) return;
  if (game) {
    if (SceneObject* map = game->map.Get()) {
      // The target is set before the map is switched on, so the minimap has its player by the time
      // it becomes active.
      if (Minimap* minimap = map->GetBehaviourInChildren<Minimap>(true)) minimap->SetTarget(player);
      map->SetActive(true);
    }
    game->EnableHud();
  }
}

void LevelsManager::GameplayStartHandling() {
  GameplayScript* game = Toolbox::GameplayScript();
  if (!game) return;
  if (PlayerHandler* player = game->selectedPlayerHandler.Get()) player->OnPlayerControlHandling();
}

// Moves the marker object itself to the saved pose, and SpawnPlayer then reads the pose back from
// it. The rotation is stored as three Euler angles and turned into a quaternion here.
void LevelsManager::LoadFreeRoamSpawnPointPosition() {
  Prefs* p = Profile();
  SceneObject* marker = lastSavedSpawnPointFreeRoam.Get();
  if (!p || !marker) return;
  marker->SetPosition({p->VehicleSpawnPointPositionX(), p->VehicleSpawnPointPositionY(),
                       p->VehicleSpawnPointPositionZ()});
  marker->SetRotation(math::Euler({p->VehicleSpawnPointRotationX(), p->VehicleSpawnPointRotationY(),
                                   p->VehicleSpawnPointRotationZ()}));
}

}  // namespace velmora
