// The city soak: the Day scene played headless at 60 frames per simulated second, the taxi on
// an autopilot loop round the city's ring road, for the given simulated minutes. Every
// simulated minute it prints the resident memory, the agents out and placed so far, and the
// longest any car has stood blocked or gone without reaching its next waypoint; it fails
// (exit 1) on a broken pool, a car stuck over 20 s or memory that grew over 5 %. With
// "crossing" the taxi stands instead on the corner pavement of the busiest junction (the one
// where the most lanes meet, nearest the middle), so the cars watched are those crossing it.
//   citylife_soak [minutes=30] [seed=1] [ring|crossing]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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
    std::printf("soak: the taxi stands at %.1f, %.1f by the busiest junction\n", corner.x, corner.z);
  }

  const size_t pedPool = peds->pooledPediParent->children().size();
  const size_t carPool = cars->pooledPediParent->children().size();
  std::map<const SceneObject*, bool> was;
  long placements = 0;
  TrafficWatch watch;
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
    if ((f + 1) % 3600 == 0) {
      const double rss = RssMb();
      if ((f + 1) / 3600 == 2) rssStart = rss;  // after the first minutes' warm-up
      if ((f + 1) / 3600 >= 2) rssMax = std::max(rssMax, rss);
      std::printf(
          "min %3ld  rss %.1f MB  out %d+%d  placed %ld  worst blocked %.1f s  no progress %.1f s  "
          "pools %s\n",
          (f + 1) / 3600, rss, peds->curPedestiansSpawned, cars->curPedestiansSpawned, placements,
          watch.worstBlocked(), watch.worstNoProgress(), ok ? "ok" : "BROKEN");
      std::fflush(stdout);
    }
  }
  const double growth = rssStart > 0.0 ? (rssMax - rssStart) / rssStart * 100.0 : 0.0;
  std::printf(
      "soak: %.0f simulated minutes, %ld placements, worst blocked %.1f s, worst no progress %.1f "
      "s, "
      "RSS %.1f -> max %.1f MB (%+.1f %%), pools %s\n",
      minutes, placements, watch.worstBlocked(), watch.worstNoProgress(), rssStart, rssMax, growth,
      ok ? "held" : "BROKEN");
  runtime.NotifyQuit();
  return ok && watch.worstBlocked() < 20.f && watch.worstNoProgress() < 20.f && growth < 5.0 ? 0 : 1;
}
