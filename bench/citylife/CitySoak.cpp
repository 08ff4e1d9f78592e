// The city soak: the Day scene played headless at 60 frames per simulated second, the taxi on
// an autopilot loop round the city's ring road, for the given simulated minutes. Every
// simulated minute it prints the resident memory, the agents out and placed so far, and the
// longest any car has stood blocked or gone without reaching its next waypoint; it fails
// (exit 1) on a broken pool, a car stuck over 20 s or memory that grew over 5 %. With
// "crossing" the taxi stands instead on the corner pavement of the busiest junction (the one
// where the most lanes meet, nearest the middle), so the cars watched are those crossing it.
// It also counts the times two cars drove into one another (one centre inside the other car
// body). With "explain" it says, for each car that went 19 s without reaching a waypoint,
// what holds it up (the car its rays find, and what holds that one up, and so on), and where
// cars met.
//   citylife_soak [minutes=30] [seed=1] [ring|crossing] [explain]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "city/Pedestrian.h"
#include "city/PedestrianSystemManager.h"
#include "city/TrafficWatch.h"
#include "city/Waypoint.h"
#include "content/Content.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/citylife/CityLife.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "progression/GameplayScript.h"
#include "rides/PlayerHandler.h"

using namespace velmora;

namespace {
double RssMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}
// What holds a car up: its state and what each of its rays hits, followed through the cars hit.
void Explain(const Pedestrian* a, int depth = 0) {
  const Vec3 p = a->sceneObject()->position();
  const Vec3 f = a->sceneObject()->forward();
  const Waypoint* t = a->target.Get();
  std::printf("%*s%p at %.1f,%.1f heading %.2f,%.2f move %d held %d blocked %.1f target %s",
              depth * 2, "", (const void*)a, p.x, p.z, f.x, f.z, int(a->movementType),
              int(a->heldBySignal()), a->blockedTime(), t ? t->sceneObject()->name.c_str() : "-");
  if (t) {
    const Vec3 tp = t->sceneObject()->position();
    std::printf(" (%.1f,%.1f grp %d)", tp.x, tp.z, t->signalGroup);
  }
  std::printf("\n");
  if (t && t->rules().giveWayRadius > 0.f) {
    const WaypointRules& r = t->rules();
    std::printf("%*s gives way to %.1f,%.1f -> %.1f,%.1f within %.1f:", depth * 2, "",
                r.giveWayFrom.x, r.giveWayFrom.z, r.giveWayTo.x, r.giveWayTo.z, r.giveWayRadius);
    for (const auto& c : a->manager->pooledPediParent->children()) {
      if (!c->activeSelf() || c.get() == a->sceneObject()) continue;
      const Vec3 q = c->position();
      const Vec3 ab = r.giveWayTo - r.giveWayFrom;
      const float u = math::Clamp01(glm::dot(q - r.giveWayFrom, ab) / glm::dot(ab, ab));
      const Vec3 n = r.giveWayFrom + ab * u;
      if (std::hypot(q.x - n.x, q.z - n.z) <= r.giveWayRadius)
        std::printf(" %.1f,%.1f move %d", q.x, q.z,
                    int(c->GetBehaviour<Pedestrian>()->movementType));
    }
    std::printf("\n");
  }
  if (depth > 4) return;
  for (const Ref<SceneObject>& r : a->raycastPoints) {
    RaycastHit hit;
    if (!Physics::Raycast(r->position(), r->forward(), hit, a->raycastLength, a->raycastMask,
                          QueryTriggerInteraction::Collide))
      continue;
    SceneObject* o = hit.sceneObject();
    while (o && !o->GetBehaviour<Pedestrian>() && o->parent()) o = o->parent();
    std::printf("%*s ray from %.1f,%.1f hits %s (%s layer %d at %.1f,%.1f) of %p at %.1f m\n",
                depth * 2, "", r->position().x, r->position().z, hit.sceneObject()->name.c_str(),
                hit.sceneObject()->tag.c_str(), hit.sceneObject()->layer, hit.point.x, hit.point.z,
                o ? (const void*)o->GetBehaviour<Pedestrian>() : nullptr, hit.distance);
    if (o && o != a->sceneObject())
      if (auto* b = o->GetBehaviour<Pedestrian>();
          b && b->defaultMovement() == Pedestrian::MovementType::FAST)
        Explain(b, depth + 1);
    break;
  }
}
}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  const bool atCrossing = argc > 3 && std::string(argv[3]) == "crossing";
  const auto dir =
      std::filesystem::temp_directory_path() / ("velmora-soak-" + std::to_string(seed));
  std::filesystem::create_directories(dir);
  Application::Init({dir.string(), true});
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  Settings::Load(VELMORA_RESOURCE_DIR, dir.string());
  Random::InitState(seed);
  RuntimeOptions o;
  o.headless = true;
  o.seed = seed;
  o.seedSet = true;
  Runtime runtime(o);
  content::RegisterAll();
  runtime.Boot(0);
  if (GameManager* gm = Toolbox::GameManager()) gm->startScene = 2;
  const float dt = 1.f / 60.f;
  for (int i = 0; i < 600; ++i) {
    runtime.Frame(dt);
    Scene* s = runtime.scenes().GetActiveScene();
    GameplayScript* g = Toolbox::GameplayScript();
    if (s && s->buildIndex() == 2 && g && g->selectedPlayerHandler) break;
  }
  GameplayScript* game = Toolbox::GameplayScript();
  if (!game || !game->selectedPlayerHandler) {
    std::fprintf(stderr, "soak: the city scene did not start\n");
    return 1;
  }
  auto* peds = game->pedestrianSystem->GetBehaviour<PedestrianSystemManager>();
  auto* cars = game->trafficSystem->GetBehaviour<PedestrianSystemManager>();
  SceneObject* taxi = game->selectedPlayerHandler->sceneObject();
  if (auto* rb = taxi->GetBehaviour<RigidBody>()) rb->SetIsKinematic(true);
  auto layout = content::SharedCityLayout();
  // The longest lane loop: the ring road.
  const city::WaypointLoop* ring = &layout->laneLoops[0];
  for (const auto& l : layout->laneLoops)
    if (l.points.size() > ring->points.size()) ring = &l;
  const std::vector<Vec3>& route = ring->points;
  content::LoopDriver autopilot(route);
  Vec3 corner{0.f};
  if (atCrossing) {
    float best = -1e9f;
    for (const auto& n : layout->nodes) {
      int lanes = 0;
      float widest = 0.f;
      for (const auto& e : layout->edges)
        if (e.from == n.id || e.to == n.id) lanes += e.Lanes(), widest = std::max(widest, e.width);
      const float score = float(lanes) * 1000.f - std::hypot(n.position.x, n.position.z);
      if (score <= best) continue;
      best = score;
      // Diagonally off the node, past the widest road's kerb: on the corner pavement.
      const float off = widest * 0.5f + 1.5f;
      corner = n.position + Vec3(off, layout->kerbHeight, off);
    }
    std::printf("soak: the taxi stands at %.1f, %.1f by the busiest junction\n", corner.x,
                corner.z);
  }

  const size_t pedPool = peds->pooledPediParent->children().size();
  const size_t carPool = cars->pooledPediParent->children().size();
  std::map<const SceneObject*, bool> was;
  long placements = 0;
  TrafficWatch watch;
  long overlaps = 0;
  std::vector<const SceneObject*> out;
  std::map<std::pair<const SceneObject*, const SceneObject*>, bool> touching;
  const bool explain = argc > 4 && std::string(argv[4]) == "explain";
  std::map<const Pedestrian*, const Waypoint*> explained;
  std::map<const Pedestrian*, std::pair<const Waypoint*, float>> lastTarget;
  double rssStart = 0.0, rssMax = 0.0;
  bool ok = true;
  const long frames = long(minutes * 60.0 * 60.0);
  for (long f = 0; f < frames; ++f) {
    if (atCrossing) {
      taxi->SetPositionAndRotation(corner, Quat(1.f, 0.f, 0.f, 0.f));
    } else {
      autopilot.Advance(14.f * dt);
      taxi->SetPositionAndRotation(autopilot.at + Vec3(0.f, 0.05f, 0.f),
                                   math::LookRotation(autopilot.Ahead() - autopilot.at));
    }
    runtime.Frame(dt);

    for (auto* m : {peds, cars}) {
      int active = 0;
      bool seenActive = false;
      for (auto& c : m->pooledPediParent->children()) {
        const bool on = c->activeSelf();
        if (seenActive && !on) ok = false;
        seenActive = seenActive || on;
        active += on;
        if (on && !was[c.get()]) ++placements;
        was[c.get()] = on;
      }
      if (active != m->curPedestiansSpawned) ok = false;
    }
    if (peds->pooledPediParent->children().size() != pedPool ||
        cars->pooledPediParent->children().size() != carPool)
      ok = false;
    watch.Sample(*cars, dt);
    {
      // Cars driving into one another.
      out.clear();
      for (auto& c : cars->pooledPediParent->children())
        if (c->activeSelf()) out.push_back(c.get());
      for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = i + 1; j < out.size(); ++j) {
          // One inside the other's body: less than a car width beside it and a car's half
          // length before or behind it.
          const Vec3 d = out[j]->position() - out[i]->position();
          const Vec3 ahead = out[i]->forward();
          const float along = d.x * ahead.x + d.z * ahead.z;
          const float beside = d.x * ahead.z - d.z * ahead.x;
          const bool close = std::fabs(beside) < 1.8f && std::fabs(along) < 3.f;
          auto key = std::make_pair(out[i], out[j]);
          if (close && !touching[key]) {
            ++overlaps;
            if (explain)
              std::printf("t %.1f: cars meet at %.1f,%.1f headings %.2f,%.2f and %.2f,%.2f\n",
                          float(f) * dt, out[i]->position().x, out[i]->position().z,
                          out[i]->forward().x, out[i]->forward().z, out[j]->forward().x,
                          out[j]->forward().z);
            if (explain)
              for (const SceneObject* o : {out[i], out[j]})
                Explain(o->GetBehaviour<Pedestrian>(), 2);
          }
          touching[key] = close;
        }
    }
    if (explain)
      for (auto& c : cars->pooledPediParent->children()) {
        auto* a = c->GetBehaviour<Pedestrian>();
        auto& [target, since] = lastTarget[a];
        if (!c->activeSelf() || target != a->target.Get()) {
          target = c->activeSelf() ? a->target.Get() : nullptr;
          since = 0.f;
          continue;
        }
        since += dt;
        if (since < 19.f || std::exchange(explained[a], target) == target) continue;
        std::printf("t %.1f: no progress for %.1f s\n", float(f) * dt, since);
        Explain(a);
      }
    if ((f + 1) % 3600 == 0) {
      const double rss = RssMb();
      if ((f + 1) / 3600 == 2) rssStart = rss;  // after the first minutes' warm-up
      if ((f + 1) / 3600 >= 2) rssMax = std::max(rssMax, rss);
      std::printf(
          "min %3ld  rss %.1f MB  out %d+%d  placed %ld  worst blocked %.1f s  no progress %.1f s  "
          "cars met %ld  pools %s\n",
          (f + 1) / 3600, rss, peds->curPedestiansSpawned, cars->curPedestiansSpawned, placements,
          watch.worstBlocked(), watch.worstNoProgress(), overlaps, ok ? "ok" : "BROKEN");
      std::fflush(stdout);
    }
  }
  const double growth = rssStart > 0.0 ? (rssMax - rssStart) / rssStart * 100.0 : 0.0;
  std::printf(
      "soak: %.0f simulated minutes, %ld placements, worst blocked %.1f s, worst no progress %.1f "
      "s, cars met %ld times, RSS %.1f -> max %.1f MB (%+.1f %%), pools %s\n",
      minutes, placements, watch.worstBlocked(), watch.worstNoProgress(), overlaps, rssStart,
      rssMax, growth, ok ? "held" : "BROKEN");
  runtime.NotifyQuit();
  return ok && watch.worstBlocked() < 20.f && watch.worstNoProgress() < 20.f && growth < 5.0 ? 0
                                                                                             : 1;
}
