#pragma once
// The level templates "Prefabs/Levels/<mode>/<n>": short missions in the city.
namespace velmora::content {
void RegisterLevels();
}
