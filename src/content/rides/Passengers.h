#pragma once
// The rides' content: the passenger and destination-effect templates, the pickup points and
// destination candidates of a city scene, and the ride parts of a player vehicle.
namespace velmora {
class GameplayScript;
class Scene;
class SceneObject;
}  // namespace velmora

namespace velmora::content {

/// Layers the rides search: waiting passengers, ride destinations, side-mission markers.
inline constexpr int kPassengerLayer = 8;
inline constexpr int kDestinationLayer = 9;
inline constexpr int kSideMissionLayer = 10;

/// "Prefabs/Passenger", "Prefabs/DestinationEffect" and the ride layers' names.
void RegisterPassengers();
/// A passenger at every pickup point of the city layout and a destination candidate at each of
/// its destinations; the system becomes the controller's passengerSystem.
SceneObject* BuildPassengerSystem(Scene& scene, GameplayScript& game);
/// The seat, the stop and collision hooks and the search layers of a player vehicle.
void AddRideParts(SceneObject& vehicle);

}  // namespace velmora::content
