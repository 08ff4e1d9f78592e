#pragma once

namespace velmora::content {

/// "Menus/Popup-Cash", "Menus/Popup-Exp" and "Menus/Popup-LevelUp".
void RegisterRewardPopups();

}  // namespace velmora::content
