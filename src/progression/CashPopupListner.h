#pragma once
// The cash popup: counts the displayed cash from the old to the new value, then stores it.
#include <string>

#include "platform/object/Behaviour.h"
#include "progression/RewardPopups.h"

namespace velmora {

class Text;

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

}  // namespace velmora
