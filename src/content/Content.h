#pragma once
// Registers the game's authored content: scenes by build index, templates by resource path.
namespace velmora::content {
void RegisterAll();
}
