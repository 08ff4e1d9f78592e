#pragma once
// Builds the playable content of a game scene as it starts: in the level mode the chosen
// level's template, its data and the player at the level's spawn point; in free roam the chosen
// vehicle at a random spawn point of the city, or at the pose saved before the last scene
// change. Then it points the minimap at the player, shows the HUD and hands over control.
#include <memory>
#include <vector>

#include "core/GameTypes.h"
#include "flow/LevelData.h"
#include "platform/object/Behaviour.h"

namespace velmora {

class LevelHandler;

class LevelsManager : public Behaviour {
 public:
  // Designer-set.
  bool testMode = false;
  Mode testModeNum = Mode::LEVELS;
  int testLevelNum = 0;
  std::vector<Ref<SceneObject>> spawnPointFreeRoam;
  Ref<SceneObject> lastSavedSpawnPointFreeRoam;

  Ref<LevelHandler> curLevelHandler;

  /// start: the scene start (level or free roam).
  void Start() override;
  /// A build step of the scene, before it starts: one throwaway instance of the player
  /// template Start will spawn, made and destroyed unseen, so what the player is made of
  /// (meshes, engine sound) is ready and the scene's first frame only places a copy. Returns
  /// that instance (gone at the end of the frame), or nullptr.
  SceneObject* PreparePlayer();

  void InstantiateLevel();
  void LevelDataHandling();
  void SpawnPlayer();
  void GameplayStartHandling();
  void LoadFreeRoamSpawnPointPosition();

  const std::shared_ptr<LevelData>& CurLevelData() const { return curLevelData; }
  void SetCurLevelData(std::shared_ptr<LevelData> data) { curLevelData = std::move(data); }

 private:
  std::shared_ptr<LevelData> curLevelData;
};

}  // namespace velmora
