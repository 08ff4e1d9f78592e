#pragma once
// The rules the cash, experience and level-up popups share (CashPopupListner.h,
// ExpPopupListner.h, LevelUpListner.h). Each counting popup shows a change of the player's cash
// or experience and is what stores it in the profile; they survive scene loads, so a payment
// started just before a scene change finishes in the next scene.
//
// Overlapping popups do not lose value: each stores its own difference on top of the profile's
// value at the moment it finishes, not on top of the value it read when it opened. At the
// highest level there is no next level: experience keeps adding up with the bar full. Counting
// waits while a full-screen ad covers the screen, so the player sees it.
namespace velmora {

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

/// Refreshes the menu screen's cash and level texts when the menu scene is open.
void RefreshMenuCashTexts();

}  // namespace velmora
