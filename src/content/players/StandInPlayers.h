#pragma once
// Stand-in player objects until the real vehicles and characters arrive: a low-poly taxi and
// a walking figure per object index, registered under the player template paths.
namespace velmora::content {
void RegisterStandInPlayers();
}
