/*
 * Places agents on the nodes of a waypoint chain and keeps each enabled node listed in its scene's
 * index. Both placing methods take the same path: refuse if a tagged collider is near, obtain an
 * agent, turn it toward the next node, give it its target and raise the manager's count. IsSeen is
 * a separate query that neither of them calls, so a caller that wants agents to appear out of view
 * has to ask it first.
 */
#include "city/Waypoint.h"

#include "city/Pedestrian.h"
#include "city/PedestrianSystemManager.h"
#include "city/WaypointIndex.h"
#include "platform/object/Scene.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/scene/Resources.h"

namespace velmora {

namespace {
uint64_t g_waypointSerial = 0;
}  // namespace

const WaypointRules Waypoint::kNoRules;

// The counter is raised before it is read, so the first waypoint gets serial 1 and no live node
// has 0.
Waypoint::Waypoint() : serial_(++g_waypointSerial) {}

WaypointRules& Waypoint::EditRules() {
  // From the first call on, rules() returns this object instead of the shared kNoRules, even if no
  // field is then changed.
  if (!rules_) rules_ = std::make_unique<WaypointRules>();
  return *rules_;
}

Waypoint::~Waypoint() {
  // Covers a node destroyed while still listed. After OnDisable, index_ is already null, because
  // Remove clears it.
  if (index_) index_->Remove(*this);
}

void Waypoint::OnEnable() {
  if (Scene* s = sceneObject()->scene()) s->Extension<WaypointIndex>().Add(*this);
}

void Waypoint::OnDisable() {
  if (index_) index_->Remove(*this);
}

SceneObject* Waypoint::GetNextWaypoint() const {
  Waypoint* next = nextWaypoint.Get();
  return next ? next->sceneObject() : nullptr;
}

bool Waypoint::IsSeen() const {
  const Vec3 p = sceneObject()->position() + Vec3(0.f, agentSize * 0.5f, 0.f);
  const Bounds b{p - Vec3(agentSize * 0.5f), p + Vec3(agentSize * 0.5f)};
  for (Camera* cam : Camera::enabledCameras()) {
    // The cameras move after the placements of a frame: a box a little wider than the agent
    // keeps one frame of the camera's swing from bringing it into view.
    const float guard = 0.5f + 0.05f * math::Distance(cam->sceneObject()->position(), p);
    // At 30 units from the camera the guard is 0.5 + 1.5 = 2, so a box 2 wide is tested as 6 wide.
    if (!cam->Sees({b.min - Vec3(guard), b.max + Vec3(guard)})) continue;
    if (!occluders.value) return true;
    // In the frustum: seen unless the buildings hide every corner of the agent's box.
    const Vec3 eye = cam->sceneObject()->position();
    const float h = agentSize * 0.5f;
    // Two opposite top corners, the two lower ones on the other diagonal, and the centre. With
    // agentSize 2 the lower points lie 0.2 above the node's position.
    for (const Vec3& corner : {p + Vec3(h, h, h), p + Vec3(-h, h, -h), p + Vec3(h, -h * 0.8f, -h),
                               p + Vec3(-h, -h * 0.8f, h), p}) {
      const Vec3 to = corner - eye;
      const float d = math::Magnitude(to);
      // One unblocked ray is enough to count as seen. An eye almost on the point has no usable
      // direction to cast along and counts as seen too.
      if (d < 1e-3f || !Physics::Raycast(eye, to, d, occluders, QueryTriggerInteraction::Ignore))
        return true;
    }
  }
  return false;
}

bool Waypoint::CheckIfOtherPediExist() const {
  for (Collider* c :
       Physics::OverlapSphere(sceneObject()->position(), clearRadius, LayerMask::Everything(),
                              QueryTriggerInteraction::Collide)) {
    const std::string& tag = c->sceneObject()->tag;
    if (tag == "Pedestrian" || tag == "Traffic" || tag == "Player") return true;
  }
  return false;
}

namespace {
void PlaceOn(SceneObject& agentObj, const Waypoint& w) {
  SceneObject* self = w.sceneObject();
  agentObj.SetPositionAndRotation(self->position(), self->rotation());
  if (SceneObject* next = w.GetNextWaypoint()) {
    // Flattened so the agent turns without tilting on a slope. If the next node is straight above
    // or below, the agent keeps this node's rotation.
    Vec3 to = next->position() - self->position();
    to.y = 0.f;
    if (math::Magnitude(to) > 1e-4f) agentObj.LookAt(agentObj.position() + to);
  }
}
}  // namespace

SceneObject* Waypoint::InitPooled_Pedestrian() {
  PedestrianSystemManager* m = manager.Get();
  if (!m || CheckIfOtherPediExist()) return nullptr;
  SceneObject* agentObj = m->Get_PooledPedestrian();
  if (!agentObj) return nullptr;
  PlaceOn(*agentObj, *this);
  agentObj->SetAsLastSibling();
  if (Pedestrian* agent = agentObj->GetBehaviour<Pedestrian>()) {
    agent->target = nextWaypoint;
    agent->manager = manager;
  }
  // Activated only now, so anything that runs on enabling finds the position, target and manager
  // already set.
  agentObj->SetActive(true);
  ++m->curPedestiansSpawned;
  return agentObj;
}

SceneObject* Waypoint::Instatiate_Pedestrian() {
  PedestrianSystemManager* m = manager.Get();
  // Unlike the pooled path, this one creates a new object, so the manager's CanSpawnPedi is asked
  // before anything is made.
  if (!m || !m->CanSpawnPedi() || CheckIfOtherPediExist()) return nullptr;
  TemplateRef t = m->Get_Pedestrian();
  if (!t) return nullptr;
  SceneObject* agentObj = t->Instantiate(sceneObject()->position(), sceneObject()->rotation());
  if (!agentObj) return nullptr;
  PlaceOn(*agentObj, *this);
  if (Pedestrian* agent = agentObj->GetBehaviour<Pedestrian>()) {
    agent->target = nextWaypoint;
    // The template's own manager link may be empty: this node's manager is the one it counts in.
    if (!agent->manager) agent->manager = manager;
  }
  ++m->curPedestiansSpawned;
  return agentObj;
}

}  // namespace velmora
