/*
 * Runs the scene-wide side of gameplay: ride rewards, the level's end, HUD and city services, and
 * the save before moving on. It registers itself with Toolbox and reaches the game manager, HUD
 * and profile through it, skipping a step whose partner is absent. Rewards are computed into the
 * passenger's data, while AddCash and AddExp open the popups that pay. Experience still waiting is
 * held by the game manager, so the Start of a later scene can pay what an ended one left.
 */
#include "progression/GameplayScript.h"

#include <algorithm>
#include <cmath>

#include "core/Constants.h"
#include "core/DB.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "flow/SoundManager.h"
#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/time/Time.h"
#include "rides/HUDListner.h"
#include "rides/PassengerData.h"
#include "rides/PlayerHandler.h"

namespace velmora {
namespace {

// Points into the database itself, so setters act on the live profile. Null without a database,
// which callers have to handle.
Prefs* Profile() {
  DB* db = Toolbox::DB();
  return db ? &db->prefs : nullptr;
}

// The nearest integer, halves to the even neighbour (the default floating-point rounding).
int RoundHalfEven(float v) { return int(std::nearbyint(v)); }

// The bounds come from the table's own size. A bad index is logged and moved to the nearest end:
// in a table of 10, 12 reads entry 9 and -1 reads entry 0.
template <size_t N>
int TableAt(const std::array<int, N>& table, int index, const char* name) {
  if (index < 0 || index >= int(N)) {
    Log::Error("GameplayScript: ", name, " index ", index, " is outside its table; using ",
               std::clamp(index, 0, int(N) - 1));
    index = std::clamp(index, 0, int(N) - 1);
  }
  return table[size_t(index)];
}

}  // namespace

void GameplayScript::Awake() { Toolbox::Set_GameplayScript(this); }

void GameplayScript::Start() {
  // The time scale is global, so a value left by an earlier scene would otherwise carry over into
  // this one.
  Time::SetTimeScale(1.f);
  if (SoundManager* sound = Toolbox::Soundmanager()) sound->PlayBGSound(sound->GetGameBG());
  if (GameManager* gm = Toolbox::GameManager()) {
    for (const GameManager::PendingExp& owed : gm->TakeOrphanedExp()) {
      // Only the rest of the original wait is served: due at 12 with the clock at 10.5 leaves 1.5,
      // and an overdue gain waits 0. Subtracting as doubles keeps precision when the clock is
      // large.
      const float left = float(std::max(0.0, owed.dueAt - double(Time::time())));
      Log::Info("GameplayScript: paying ", owed.value, " experience left from the last scene");
      // AddExp holds the gain again, so it is still covered if this scene also ends early.
      StartRoutine(AddExp(owed.value, left));
    }
  }
}

RideRewards GameplayScript::ComputeRideRewards(int reward, int exp, float distance, int level,
                                               int vehicle) {
  // Distance multiplies the coins but is only added to the experience. With reward 50, bonuses 10
  // and 5 and distance 2.5, coins are 65 * 2.5 = 162.5, rounded to 162; with exp 20 and bonuses 4
  // and 3, experience is 29.5, rounded to 30.
  const int coinSum = reward + TableAt(Constants::playerLevelsCoinReward, level, "player level") +
                      TableAt(Constants::playerVehicleCoinReward, vehicle, "vehicle");
  const float coins = float(coinSum) * distance;
  float xp = float(exp) + distance;
  xp = xp + float(TableAt(Constants::playerLevelExpReward, level, "player level"));
  xp = xp + float(TableAt(Constants::playerVehicleExpReward, vehicle, "vehicle"));
  return {RoundHalfEven(coins), RoundHalfEven(xp)};
}

void GameplayScript::SetRideRewards(PassengerData& _data, float _desDistance) {
  Prefs* p = Profile();
  const RideRewards r = ComputeRideRewards(_data.reward, _data.exp, _desDistance,
                                           p ? p->PlayerLevel() : 0,
                                           p ? p->LastSelectedPlayerObjVal() : 0);
  // Results go into separate fields and the base reward and exp stay untouched, so computing again
  // does not compound them.
  _data.finalReward = r.coins;
  _data.finalExp = r.exp;
}

Routine GameplayScript::AddCash(int _val, float _wait) {
  // Without a wait the popup comes at once, so a move to the next city asked for in the same
  // call cannot end this scene first.
  if (_wait > 0.f) co_await Wait(_wait);
  if (GameManager* gm = Toolbox::GameManager()) gm->InstantiatePopup_CashTransition(_val, true);
}

Routine GameplayScript::AddExp(int _val, float _wait) {
  GameManager* gm = Toolbox::GameManager();
  // Registered under this object's Id() before the wait, because a scene change can end this
  // routine and the gain would go with it.
  const uint64_t ticket = gm ? gm->HoldPendingExp(_val, _wait, Id()) : 0;
  co_await Wait(_wait);
  // Fetched again, since the manager may have gone during the wait.
  gm = Toolbox::GameManager();
  // No popup unless the ticket could be released, which keeps a gain that another scene has taken
  // over from being paid twice.
  if (!gm || !gm->ReleasePendingExp(ticket)) co_return;
  gm->InstantiatePopup_ExpTransition(_val);
}

void GameplayScript::LevelCompleteHandling() {
  // Completion and failure exclude each other: whichever comes first wins, and repeated calls open
  // no second screen.
  if (levelFail || levelComplete) return;
  levelComplete = true;
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_LevelComplete(1.f);
}

void GameplayScript::LevelFailHandling() {
  if (levelFail || levelComplete) return;
  levelFail = true;
  if (GameManager* gm = Toolbox::GameManager()) gm->Instantiate_LevelFail(1.f);
}

void GameplayScript::EnableHud() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->sceneObject()->SetActive(true);
}

void GameplayScript::DisableHud() {
  if (HUDListner* hud = Toolbox::HUDListner()) hud->sceneObject()->SetActive(false);
}

void GameplayScript::CityServicesStatus(bool _val) {
  if (SceneObject* o = pooledGameobject.Get()) o->SetActive(_val);
  if (SceneObject* o = passengerSystem.Get()) o->SetActive(_val);
}

void GameplayScript::SideMissionsStatus(bool _val) {
  if (SceneObject* o = sideMissionGameobject.Get()) o->SetActive(_val);
}

void GameplayScript::SetSpawnerParentnPos(SceneObject* _obj) {
  // Works on the registered instance's spawner, which need not belong to the object the call was
  // made on.
  GameplayScript* game = Toolbox::GameplayScript();
  if (!game || !_obj) return;
  if (SceneObject* spawner = game->pedestrianSpawner.Get()) {
    spawner->SetParent(_obj);
    // Moved after the change of parent, so the spawner ends up exactly at the new parent's
    // position.
    spawner->SetPosition(_obj->position());
  }
}

void GameplayScript::SaveCarPosition() {
  PlayerHandler* player = selectedPlayerHandler.Get();
  Prefs* p = Profile();
  // Without a player or a profile, the position saved earlier stays in place.
  if (!player || !p) return;
  const SceneObject* o = player->sceneObject();
  const Vec3 pos = o->position();
  const Vec3 euler = o->eulerAngles();
  p->SetVehicleSpawnPointPositionX(pos.x);
  p->SetVehicleSpawnPointPositionY(pos.y);
  p->SetVehicleSpawnPointPositionZ(pos.z);
  p->SetVehicleSpawnPointRotationX(euler.x);
  p->SetVehicleSpawnPointRotationY(euler.y);
  p->SetVehicleSpawnPointRotationZ(euler.z);
}

void GameplayScript::MoveToNextSceneHandling() {
  // Saved while the car still exists; the load below may take it away with the scene.
  SaveCarPosition();
  GameManager* gm = Toolbox::GameManager();
  if (!gm) return;
  // Set before the load is requested, so the flag is in place however soon the new scene starts.
  gm->startFromLastSavedPlayerPosition = true;
  gm->LoadScene(gm->GetGameScene(), true, 0.f);
}

void GameplayScript::VibrateEffect() {
  Prefs* p = Profile();
  if (p && p->GameVibration()) Application::Vibrate();
}

}  // namespace velmora
