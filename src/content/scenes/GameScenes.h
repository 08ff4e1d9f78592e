#pragma once
// The game's scenes after the bootstrap: the plain menu (build index 1) and the four city
// scenes (2 to 5, one per CitySceneType).
namespace velmora::content {

void RegisterGameScenes();

}  // namespace velmora::content
