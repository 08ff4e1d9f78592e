#pragma once
// The game's shared enumerations; their values index tables and name resource folders.
namespace velmora {

/// Indexes the profile's mode table and names resource folders.
enum class Mode : int { CITY_ROAM = 0, LEVELS = 1 };
/// Kind of player object to spawn and preview.
enum class PlayerType : int { Character = 0, Vehicle = 1 };
/// The value is the city scene's build index.
enum class CitySceneType : int { Day = 2, Night = 3, Autumn = 4, Snow = 5 };

}  // namespace velmora
