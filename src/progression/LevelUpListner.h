#pragma once
// The level-up popup: the new level and its bonus; closing it pays the bonus through a cash
// popup.
#include <string>

#include "platform/object/Behaviour.h"
#include "progression/RewardPopups.h"

namespace velmora {

class Text;

class LevelUpListner : public Behaviour {
 public:
  Ref<Text> lvlTxt;
  Ref<Text> rewardTxt;
  Ref<SceneObject> closeBtn;
  int reward = 0;

  void Awake() override;
  /// start: kept across scene loads, the vehicle held, the fanfare.
  void Start() override;
  void Update() override;
  void UpdateMsg(int _lvl, int _reward);
  /// Pays the bonus through a cash popup and closes.
  void OnPress_Close();

 private:
  Routine ShowCloseLater();
  bool closed_ = false;
};

}  // namespace velmora
