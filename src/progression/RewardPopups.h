#pragma once
// The cash, experience and level-up popups: each counts a change of the player's cash or
// experience on screen and is what stores it in the profile. They survive scene loads, so a
// payment started just before a scene change finishes in the next scene.
//
// Overlapping popups do not lose value: each stores its own difference on top of the profile's
// value at the moment it finishes, not on top of the value it read when it opened. At the
// highest level there is no next level: experience keeps adding up with the bar full. Counting
// waits while a full-screen ad covers the screen, so the player sees it.
#include <string>

#include "platform/object/Behaviour.h"

namespace velmora {

class Text;
class Image;

/// The experience rule of one gain: at most one level per gain; the excess stays in the new
/// level; the highest level keeps what it gains.
struct ExpGain {
  int finalExp = 0;
  int finalLvl = 0;
  bool incLevel = false;
};
ExpGain ApplyExpGain(int exp, int lvl, int diff);
/// Experience needed to pass level index lvl (the last level's for the highest).
int LevelRequirement(int lvl);
bool IsHighestLevel(int lvl);

class CashPopupListner : public Behaviour {
 public:
  Ref<Text> diffTxt;
  Ref<Text> cashTxt;
  int oldTempVal = 0;
  int oldVal = 0;
  int diffVal = 0;
  int finalVal = 0;
  bool isAdd = true;
  float startDelay = 1.5f;
  float endAfterTime = 1.f;
  float tempTime = 0.f;
  int animVal = 0;
  bool startNumAnim = false;

  /// creation: takes its values from the game manager as "SetValues".
  void Awake() override;
  /// start: kept across scene loads, the popup sound, counting after startDelay.
  void Start() override;
  /// every frame while counting: the display steps toward the final value.
  void Update() override;
  void SetValues(int _oldVal, int _diff, bool _add);
  void UpdateCashValues();
  /// Quitting before the count ends still stores the coins.
  void OnApplicationQuit() override;

 private:
  Routine CountAfterDelay();
  void Finish();
  bool stored_ = false;
};

class ExpPopupListner : public Behaviour {
 public:
  Ref<Text> diffTxt;
  Ref<Text> expTxt;
  Ref<Text> playerLvl;
  Ref<Image> fill;
  int oldExpTempVal = 0;
  int oldLvlTempVal = 0;
  int oldVal = 0;
  int oldLvl = 0;
  int diffVal = 0;
  int finalExpVal = 0;
  int finalLvlVal = 0;
  bool incLevel = false;
  bool incLevelPopupShown = false;
  float startDelay = 1.5f;
  float endAfterTime = 1.f;
  float tempTime = 0.f;
  int animVal = 0;
  bool startNumAnim = false;
  float fillVal = 0.f;

  void Awake() override;
  void Start() override;
  void Update() override;
  void SetValues(int _oldExp, int _oldLvl, int _diff);
  void UpdateCashValues();
  /// Quitting before the count ends still stores the experience.
  void OnApplicationQuit() override;

 private:
  Routine CountAfterDelay();
  void Show(int exp, int lvl);
  void Finish();
  bool stored_ = false;
};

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

/// Refreshes the menu screen's cash and level texts when the menu scene is open.
void RefreshMenuCashTexts();

}  // namespace velmora
