#pragma once
// Operations that authored events of levels and game scenes call (UI callbacks, animation
// events, event triggers): load a scene, play a sound, spawn objects, end a level, set an
// objective, hide the HUD for a cut-scene, and switch the player between walking and driving.
// Every operation reaches the services through the registry.
#include <string>
#include <vector>

#include "core/GameTypes.h"
#include "platform/audio/AudioClip.h"
#include "platform/object/Behaviour.h"
#include "platform/scene/Resources.h"

namespace velmora {

class Animator;
class LevelHandler;

class CommonMethods : public Behaviour {
 public:
  /// Designer-set: InstantiateRandomObjectFromList picks one of these.
  std::vector<TemplateRef> randomObjectToInstantiate;

  void PlaySound(const AudioClipPtr& _clip);
  void LoadSceneWithoutLoading(int _index);
  void LoadSceneWithLoading(int _index);
  /// Straight to the scene-loader kit: the profile is not saved first.
  void LoadSceneWithLoadingNew(int _index);
  void DestroyAfterDelay(float _time);
  void EnableAnimator(Animator* _anim);
  void SetTimeScale(float _val);
  SceneObject* InstantiateObject(const TemplateRef& _obj);
  SceneObject* InstantiateRandomObjectFromList();
  SceneObject* InstantiateObjectFromResources(const std::string& _path);
  void Blackout();
  void LevelComplete();
  void SetLevelObjective(int _index);
  void SetHUDStatus(bool _val);
  void DisableHUDForTime(float _val);
  void CinematicModeHandling(SceneObject* _cineObj);
  void GameplayModeHandling();
  void ShowTutorial();
  void DisableLastSelectedControl();
  void EnableLastSelectedControl();
  void LevelStartHandling();
  void SetCharacterPosition(SceneObject* _point);
  void DisableCharacter();
  void SetControl_Character();
  void SetControl_Vehicle();
  /// Walk: control, camera and HUD go to the level's character (spawned on first use), placed
  /// at _point when one is given.
  void EnableCharacterMode(SceneObject* _point);
  /// Drive: the same for the level's vehicle, which is not moved.
  void EnableVehicleMode();

 private:
  void EnableHUD();
  void Instantiate_Character();
  void Instantiate_Vehicle();
  /// The per-mode character or vehicle, stored as the level's.
  void InstantiateModePlayer(PlayerType type);
  LevelHandler* CurrentLevel() const;
  void SwitchCamera(PlayerType playerType);
};

}  // namespace velmora
