#pragma once
// The experience popup: counts the bar up, raises the level when it fills, stores experience
// and level and opens the level-up popup.
#include <string>

#include "platform/object/Behaviour.h"
#include "progression/RewardPopups.h"

namespace velmora {

class Image;
class Text;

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

}  // namespace velmora
