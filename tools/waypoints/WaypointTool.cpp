/*
 * Edits closed loops of points by building them as waypoint objects in a world, letting
 * PedestrianSystemManager run the operation and reading the positions back. EditLayoutLoop finds a
 * loop by id in the JSON, checks its points, hands them to EditWaypointLoop and stores the result
 * in their place. The objects EditWaypointLoop builds hang from one temporary root, which it
 * destroys before returning.
 */
#include "WaypointTool.h"

#include <memory>

#include "city/PedestrianSystemManager.h"
#include "city/Waypoint.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/scene/Resources.h"

namespace velmora::tools {

// An unknown name leaves op as it was.
bool ParseWaypointOp(const std::string& name, WaypointOp& op) {
  if (name == "add") op = WaypointOp::Add;
  else if (name == "remove-last") op = WaypointOp::RemoveLast;
  else if (name == "reverse") op = WaypointOp::Reverse;
  else if (name == "rebuild") op = WaypointOp::Rebuild;
  else return false;
  return true;
}

std::vector<Vec3> EditWaypointLoop(World& world, const std::vector<Vec3>& points, const WaypointEdit& edit) {
  SceneObject* root = world.CreateObject("WaypointTool");
  auto* manager = root->AddBehaviour<PedestrianSystemManager>();
  manager->SetEnabled(false);  // authoring only: no spawning
  manager->waypoint = std::make_shared<Template>("Waypoint", [](SceneObject& o) { o.AddBehaviour<Waypoint>(); });
  for (size_t i = 0; i < points.size(); ++i) {
    SceneObject* o = manager->waypoint->Instantiate(points[i], math::Identity(), root);
    o->name = std::to_string(i + 1);
  }
  // Has to come before the linking, which walks the manager's waypointObjects.
  manager->GetWaypoints();
  for (size_t i = 0; i < manager->waypointObjects.size(); ++i) {
    Waypoint* w = manager->waypointObjects[i]->GetBehaviour<Waypoint>();
    w->manager = manager;
    // The modulo closes the ring: of four waypoints, the last has (3 + 1) % 4 = 0 as its next. A
    // single one points to itself, and an empty list never gets here.
    w->nextWaypoint = manager->waypointObjects[(i + 1) % manager->waypointObjects.size()]->GetBehaviour<Waypoint>();
  }
  switch (edit.op) {
    case WaypointOp::Add:
      if (SceneObject* made = manager->AddWaypoint(); made && edit.hasAt) made->SetPosition(edit.at);
      break;
    case WaypointOp::RemoveLast: manager->RemoveLastWaypoint(); break;
    case WaypointOp::Reverse:
      // The operation takes no arguments, so its count and offset must be set on the manager
      // before the call.
      manager->reverseLineWaypointsVal = edit.reverseCount;
      manager->reverseWaypointsOffset = edit.offset;
      manager->AddReverseLineOfWaypoints();
      break;
    case WaypointOp::Rebuild: manager->GetWaypoints(); break;
  }
  std::vector<Vec3> out;
  // Positions are copied out before the root goes; an entry whose object no longer exists yields
  // null and is skipped.
  for (const auto& w : manager->waypointObjects)
    if (SceneObject* o = w.Get()) out.push_back(o->position());
  world.Destroy(root);
  return out;
}

bool EditLayoutLoop(World& world, nlohmann::json& layout, bool lanes, int id, const WaypointEdit& edit,
                    std::string& error) {
  const char* key = lanes ? "laneLoops" : "sidewalkLoops";
  if (!layout.is_object() || !layout.contains(key) || !layout[key].is_array()) {
    error = std::string("no ") + key + " in the layout";
    return false;
  }
  for (auto& loop : layout[key]) {
    // The type is tested before get<int>, which throws on a value of the wrong kind. Malformed
    // entries are passed over, and the first loop with the id is the one edited.
    if (!loop.is_object() || !loop.contains("id") || !loop["id"].is_number_integer() || loop["id"].get<int>() != id)
      continue;
    std::vector<Vec3> points;
    if (!loop.contains("points") || !loop["points"].is_array()) {
      error = std::string(key) + " " + std::to_string(id) + ": no points";
      return false;
    }
    // Every point is checked before the edit runs, so a bad one returns false with the layout
    // unchanged.
    for (const auto& p : loop["points"]) {
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) {
        error = std::string(key) + " " + std::to_string(id) + ": a point is not [x, y, z]";
        return false;
      }
      points.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
    }
    const std::vector<Vec3> edited = EditWaypointLoop(world, points, edit);
    nlohmann::json out = nlohmann::json::array();
    for (const Vec3& v : edited) out.push_back({v.x, v.y, v.z});
    // Only this key is replaced; the loop's id and other fields stay.
    loop["points"] = std::move(out);
    return true;
  }
  error = std::string("no loop ") + std::to_string(id) + " in " + key;
  return false;
}

}  // namespace velmora::tools
