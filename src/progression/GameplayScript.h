#pragma once
// The controller of a running game scene: the scene's links other parts need, the fare of a
// ride, cash and experience payments after a delay, the one end of a level, the HUD and city
// service switches, the saved pose of the driven object and the move to the next city after
// every fourth ride.
#include "platform/object/Behaviour.h"
#include "platform/routine/Routine.h"

namespace velmora {

class AudioListener;
class LevelsManager;
class PassengerData;
class PlayerHandler;

/// What a ride pays: coins and experience.
struct RideRewards {
  int coins = 0;
  int exp = 0;
};

class GameplayScript : public Behaviour {
 public:
  // Designer-set links of the scene.
  Ref<PlayerHandler> selectedPlayerHandler;
  int ridesCompleted = 0;
  Ref<AudioListener> camListner;
  Ref<LevelsManager> levelsManager;
  Ref<SceneObject> pedestrianSpawner;
  /// The minimap's object.
  Ref<SceneObject> map;
  Ref<SceneObject> pedestrianSystem;
  Ref<SceneObject> trafficSystem;
  Ref<SceneObject> pooledGameobject;
  Ref<SceneObject> sideMissionGameobject;
  Ref<SceneObject> passengerSystem;
  /// The direction arrow's object.
  Ref<SceneObject> arrowHandler;

  /// creation: registers as the scene's gameplay controller.
  void Awake() override;
  /// start: time scale 1, the next in-game track, and any experience an earlier scene still
  /// owed the player.
  void Start() override;

  /// The fare of a ride: base values, distance in hundreds of units, player level index and
  /// vehicle index. Single precision throughout; halves round to the even neighbour.
  static RideRewards ComputeRideRewards(int reward, int exp, float distance, int level, int vehicle);
  /// Fills _data's finalReward and finalExp from the profile's level and vehicle.
  void SetRideRewards(PassengerData& _data, float _desDistance);

  /// Timed routines: after _wait seconds of scaled time, the cash (experience) popup.
  Routine AddCash(int _val, float _wait);
  /// The payment is also held on the game manager, so a scene change before the wait ends
  /// hands it to the next scene's controller instead of losing it.
  Routine AddExp(int _val, float _wait);

  void LevelCompleteHandling();
  void LevelFailHandling();
  bool levelEnded() const { return levelComplete || levelFail; }
  bool isLevelComplete() const { return levelComplete; }
  bool isLevelFailed() const { return levelFail; }

  void EnableHud();
  void DisableHud();
  void CityServicesStatus(bool _val);
  void SideMissionsStatus(bool _val);
  void SetSpawnerParentnPos(SceneObject* _obj);
  void SaveCarPosition();
  void MoveToNextSceneHandling();
  void VibrateEffect();

 private:
  bool levelFail = false;
  bool levelComplete = false;
};

}  // namespace velmora
