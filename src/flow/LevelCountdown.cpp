/*
 * Runs the level clock: Start fills the remaining time from the designer's seconds, each Update
 * takes off the scaled frame time, and Show rewrites the HUD line when the rounded-up second
 * changes. The clock stops at zero, where it raises onTimeUp, or as soon as the gameplay script
 * reports the level ended.
 */
#include "flow/LevelCountdown.h"

#include <cmath>

#include "core/Toolbox.h"
#include "flow/LevelsManager.h"
#include "platform/time/Time.h"
#include "progression/GameplayScript.h"
#include "rides/HUDListner.h"

namespace velmora {

std::string LevelCountdown::Format(float seconds) {
  // Rounding up comes before the split: 59.2 becomes 60 and prints "1:00", while anything below
  // zero prints "0:00".
  const int s = std::max(0, int(std::ceil(seconds)));
  const int rest = s % 60;
  return std::to_string(s / 60) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

void LevelCountdown::Start() {
  remaining_ = seconds;
  running_ = true;
  Show();
}

void LevelCountdown::Show() {
  const int whole = int(std::ceil(std::max(remaining_, 0.f)));
  // The field starts at -1 and whole is at least 0, so the first call gets through.
  if (whole == shown_) return;
  shown_ = whole;
  HUDListner* hud = Toolbox::HUDListner();
  GameplayScript* game = Toolbox::GameplayScript();
  LevelsManager* levels = game ? game->levelsManager.Get() : nullptr;
  if (!hud || !levels || !levels->CurLevelData()) return;
  const auto& objectives = levels->CurLevelData()->GetObjectives();
  const std::string what = objectiveIndex >= 0 && objectiveIndex < int(objectives.size())
                               ? objectives[size_t(objectiveIndex)] + "   "
                               : std::string();
  hud->SetObjective(what + "<color=#FFFFFF>" + Format(remaining_) + "</color>");
}

void LevelCountdown::Update() {
  if (!running_) return;
  GameplayScript* game = Toolbox::GameplayScript();
  // Tested before the subtraction, so a level that has already ended can't run out of time as
  // well.
  if (game && game->levelEnded()) {
    running_ = false;
    return;
  }
  remaining_ -= Time::deltaTime();
  Show();
  if (remaining_ <= 0.f) {
    // Cleared before the event, so a listener that calls Start again keeps its new run.
    running_ = false;
    onTimeUp.Invoke();
  }
}

}  // namespace velmora
