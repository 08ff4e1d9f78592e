#pragma once
// The level templates "Prefabs/Levels/<mode>/<n>": short missions on the city's streets, wired
// from event triggers to the scene event operations.
namespace velmora::content {
void RegisterLevels();
}
