/*
 * Keeps one pool of agents in circulation and maintains the waypoint chain they use. Start counts
 * the pool and schedules the first fill, Update runs that fill and then the timed attempts, and a
 * release lowers the spawned count so that attempts can go on. The roster is separate from that
 * count: agents join and leave it through Enlist and Unlist, and LateUpdate works through it. The
 * chain methods edit an ordered list whose last waypoint links back to the first.
 */
#include "city/PedestrianSystemManager.h"

#include <algorithm>
#include <string>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/Waypoint.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/time/Time.h"

namespace velmora {

void PedestrianSystemManager::Start() {
  time = timeDelay;
  SceneObject* pool = pooledPediParent.Get();
  // Counted once: children added to the pool later do not raise the limit Update compares against.
  totalPooledPedi = pool ? int(pool->children().size()) : 0;
  roster_.reserve(size_t(totalPooledPedi));
  sensing_.reserve(size_t(totalPooledPedi));
  if (!spawnAllAvailableInStart) return;
  if (startSpawnDelay > 0.f) {
    Invoke("StartSpawn", startSpawnDelay, [this] { StartSpawn(); });
    return;
  }
  // Started in the scene's first frame: nothing has been drawn yet, so the fill may use the
  // waypoints in view as well. Started later, it keeps out of view like every placement.
  fillDue_ = true;
  // In the first frame the time since load is about one frame's length, say 0.016 against 0.016,
  // and the small margin absorbs rounding. A manager started two seconds in gets false.
  fillInViewToo_ = Time::timeSinceLevelLoad() <= Time::deltaTime() + 1e-4f;
}

void PedestrianSystemManager::Update() {
  if (fillDue_) {
    // Here rather than in Start: every start hook of the frame has run, so the player and the
    // camera (and the spawner on it) stand where the first frame shows them.
    fillDue_ = false;
    if (PedestrianSpawnerNew* s = spawner.Get()) s->SpawnAllPedestrian(this, fillInViewToo_);
  }
  // With the whole pool out, the countdown stands still and resumes from where it was, unless a
  // release rearms it.
  if (curPedestiansSpawned >= totalPooledPedi) return;
  time -= Time::deltaTime();
  if (time > 0.f) return;
  if (spawnType == SpawnType::AUTO) {
    InstantiateAutoPedestrian();
  } else if (PedestrianSpawnerNew* s = spawner.Get()) {
    // Capped by the free members: 5 per attempt with 98 of 100 out asks for 2.
    if (s->placementsPerAttempt > 1)
      s->SpawnPedestrians(std::min(s->placementsPerAttempt, totalPooledPedi - curPedestiansSpawned));
    else
      s->SpawnPedestrian();
  }
  // Rearmed whether or not anything was placed, so a failed attempt also waits the full delay.
  time = timeDelay;
}

void PedestrianSystemManager::LateUpdate() {
  // Sensing may release agents, and Unlist reorders the roster, so both passes walk this copy. All
  // sensing finishes before the first animation, and the references are resolved again because an
  // agent may be gone by then.
  sensing_.assign(roster_.begin(), roster_.end());
  for (const Ref<Pedestrian>& ref : sensing_)
    if (Pedestrian* agent = ref.Get()) agent->Sense();
  for (const Ref<Pedestrian>& ref : sensing_)
    if (Pedestrian* agent = ref.Get()) agent->Animate();
}

void PedestrianSystemManager::OnEnable() {
  for (const Ref<Pedestrian>& ref : roster_)
    if (Pedestrian* agent = ref.Get()) agent->SensedByManager(true);
}

void PedestrianSystemManager::OnDisable() {
  for (const Ref<Pedestrian>& ref : roster_)
    if (Pedestrian* agent = ref.Get()) agent->SensedByManager(false);
}

void PedestrianSystemManager::Enlist(Pedestrian& agent) {
  if (agent.rosterOf_.Get() == this) return;
  // Must come before the new owner is written: Unlist checks the old owner and index, then clears
  // both.
  if (PedestrianSystemManager* other = agent.rosterOf_.Get()) other->Unlist(agent);
  agent.rosterOf_ = this;
  agent.rosterIndex_ = int(roster_.size());
  roster_.emplace_back(&agent);
  agent.SensedByManager(isActiveAndEnabled());
}

// Removes in constant time by moving the last entry into the gap. In a roster of 5, when index 1
// leaves, the agent at 4 moves to 1 and has its stored index updated. If the leaver is itself the
// last, it is moved onto itself, so its index has to be cleared after the move.
void PedestrianSystemManager::Unlist(Pedestrian& agent) {
  const int i = agent.rosterIndex_;
  if (agent.rosterOf_.Get() != this || i < 0 || size_t(i) >= roster_.size()) return;
  // The last one takes the leaver's place.
  roster_[size_t(i)] = roster_.back();
  if (Pedestrian* moved = roster_[size_t(i)].Get()) moved->rosterIndex_ = i;
  roster_.pop_back();
  agent.rosterOf_.Reset();
  agent.rosterIndex_ = -1;
  agent.SensedByManager(false);
}

int PedestrianSystemManager::FillAfterCut() {
  PedestrianSpawnerNew* s = spawner.Get();
  SceneObject* pool = pooledPediParent.Get();
  if (!s || !pool) return 0;
  const Vec3 at = s->sceneObject()->position();
  // Gathered first and released in a second loop, so the pool's children are not being walked
  // while releases may change them. The releases come before the fill so that it can use the freed
  // members.
  leaving_.clear();
  for (auto& c : pool->children())
    if (c->activeSelf())
      if (Pedestrian* agent = c->GetBehaviour<Pedestrian>())
        if (math::Distance(c->position(), at) >= agent->disableDistance()) leaving_.emplace_back(agent);
  for (const Ref<Pedestrian>& ref : leaving_)
    if (Pedestrian* agent = ref.Get()) agent->DisablePedestrian();
  leaving_.clear();
  return s->SpawnAllPedestrian(this, true);
}

void PedestrianSystemManager::OnAgentReleased() {
  // With a delay of 3 and 0.5 left, a release puts the countdown back to 3.
  if (releaseRearmsSpawn) time = timeDelay;
  --curPedestiansSpawned;
}

void PedestrianSystemManager::StartSpawn() {
  if (PedestrianSpawnerNew* s = spawner.Get()) s->SpawnAllPedestrian(this);
}

void PedestrianSystemManager::InstantiateAutoPedestrian() {
  if (waypointObjects.empty()) return;
  const int count = int(waypointObjects.size());
  const int index = count == 1 ? 0 : Random::Range(0, count - 1);
  if (SceneObject* o = waypointObjects[size_t(index)].Get())
    if (Waypoint* w = o->GetBehaviour<Waypoint>()) w->InitPooled_Pedestrian();
}

TemplateRef PedestrianSystemManager::Get_Pedestrian() const {
  if (pedestrians.empty()) return nullptr;
  return pedestrians[size_t(Random::Range(0, int(pedestrians.size())))];
}

// Looks at the front child alone, which relies on free members being kept first; an active front
// child counts as an exhausted pool even if a later one is free.
SceneObject* PedestrianSystemManager::Get_PooledPedestrian() const {
  SceneObject* pool = pooledPediParent.Get();
  if (!pool || pool->children().empty()) return nullptr;
  SceneObject* first = pool->children().front().get();
  return first->activeSelf() ? nullptr : first;
}

// Takes the children in their order under this object, and that order becomes the chain's: the
// back is where new waypoints attach, the front is where the loop closes.
void PedestrianSystemManager::GetWaypoints() {
  waypointObjects.clear();
  for (auto& child : sceneObject()->children()) waypointObjects.emplace_back(child.get());
}

// Keeps the loop closed while growing it: with A, B, C linked back to A, adding D gives C to D and
// D to A. Returns nullptr, with the chain unchanged, if either end is gone or no template is set.
SceneObject* PedestrianSystemManager::AppendWaypoint(const Vec3& position, const Quat& rotation) {
  SceneObject* last = waypointObjects.empty() ? nullptr : waypointObjects.back().Get();
  SceneObject* first = waypointObjects.empty() ? nullptr : waypointObjects.front().Get();
  if (!last || !first || !waypoint) return nullptr;
  SceneObject* made = waypoint->Instantiate(position, rotation, sceneObject());
  if (!made) return nullptr;
  made->name = std::to_string(waypointObjects.size() + 1);
  Waypoint* w = made->GetBehaviour<Waypoint>();
  if (!w) w = made->AddBehaviour<Waypoint>();
  w->nextWaypoint = first->GetBehaviour<Waypoint>();
  w->manager = this;
  if (Waypoint* old = last->GetBehaviour<Waypoint>()) old->nextWaypoint = w;
  waypointObjects.emplace_back(made);
  return made;
}

// The new waypoint starts exactly on top of the last one, with the same rotation.
SceneObject* PedestrianSystemManager::AddWaypoint() {
  SceneObject* last = waypointObjects.empty() ? nullptr : waypointObjects.back().Get();
  if (!last) return nullptr;
  return AppendWaypoint(last->position(), last->rotation());
}

void PedestrianSystemManager::RemoveLastWaypoint() {
  if (waypointObjects.size() <= 2) {
    Log::Error("Not allowed to destroy first two waypoints.");
    return;
  }
  if (SceneObject* last = waypointObjects.back().Get()) Destroy(last);
  waypointObjects.pop_back();
  SceneObject* first = waypointObjects.front().Get();
  // The new end still points at the removed waypoint, so it is linked to the first to close the
  // loop again.
  if (SceneObject* newLast = waypointObjects.back().Get())
    if (Waypoint* w = newLast->GetBehaviour<Waypoint>())
      w->nextWaypoint = first ? first->GetBehaviour<Waypoint>() : nullptr;
}

void PedestrianSystemManager::AddReverseLineOfWaypoints() {
  const int n = reverseLineWaypointsVal;
  if (n < 1 || n > int(waypointObjects.size())) return;
  // A copy, because each append grows the waypoint list, which can invalidate iterators into it.
  std::vector<Ref<SceneObject>> mirrored(waypointObjects.end() - n, waypointObjects.end());
  SceneObject* firstMade = nullptr;
  SceneObject* lastMade = nullptr;
  // Walked backwards so the copies lead the other way: with five waypoints and a count of 3, the
  // sources 5, 4, 3 become 6, 7, 8.
  for (auto it = mirrored.rbegin(); it != mirrored.rend(); ++it) {
    SceneObject* src = it->Get();
    if (!src) continue;
    SceneObject* made = AppendWaypoint(src->position() + reverseWaypointsOffset, src->rotation());
    if (!made) break;
    if (!firstMade) firstMade = made;
    lastMade = made;
  }
  // When a single copy was made it is both ends and gets both suffixes, as in 6_R_Start_R_End.
  if (firstMade) firstMade->name += "_R_Start";
  if (lastMade) lastMade->name += "_R_End";
}

}  // namespace velmora
