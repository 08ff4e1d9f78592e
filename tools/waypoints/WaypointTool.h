#pragma once
// The waypoint authoring operations over the layout's closed loops, outside the game: a loop is
// built as the chain a PedestrianSystemManager holds, the manager's own operation runs on it,
// and the chain's points are the loop's new points.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/object/Math.h"

namespace velmora {
class World;
}

namespace velmora::tools {

enum class WaypointOp { Add, RemoveLast, Reverse, Rebuild };

struct WaypointEdit {
  WaypointOp op = WaypointOp::Rebuild;
  int reverseCount = 0;   // Reverse: how many of the last waypoints to run back along
  Vec3 offset{0.f};       // Reverse: where the way back lies from the way there
  bool hasAt = false;     // Add: the new waypoint goes here instead of onto the last one
  Vec3 at{0.f};
};

/// The op's name on the command line ("add", "remove-last", "reverse", "rebuild"); false if unknown.
bool ParseWaypointOp(const std::string& name, WaypointOp& op);

/// Runs the edit on a chain of the points in world's active scene; the chain's points after it.
std::vector<Vec3> EditWaypointLoop(World& world, const std::vector<Vec3>& points, const WaypointEdit& edit);

/// Edits the loop with this id in a layout's "laneLoops" (lanes) or "sidewalkLoops"; every other
/// part of the layout stays as it was. False with a reason when there is no such loop.
bool EditLayoutLoop(World& world, nlohmann::json& layout, bool lanes, int id, const WaypointEdit& edit,
                    std::string& error);

}  // namespace velmora::tools
