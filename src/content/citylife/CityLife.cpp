#include "content/citylife/CityLife.h"
#include "platform/object/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <queue>
#include <string>

#include "city/Pedestrian.h"
#include "city/PedestrianSpawnerNew.h"
#include "city/PedestrianSystemManager.h"
#include "city/StreetSounds.h"
#include "city/TrafficSignals.h"
#include "city/Waypoint.h"
#include "content/agents/Agents.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/models/GameLayers.h"
#include "content/models/HumanModel.h"
#include "platform/animation/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/object/Layers.h"
#include "platform/object/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "world/Health.h"
#include "world/RagdollScript.h"

namespace velmora::content {
namespace {

constexpr int kRate = 22050;

AudioClipPtr Synth(const char* name, float seconds, float (*wave)(float t)) {
  std::vector<float> s(size_t(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = wave(float(i) / kRate);
  return AudioClip::FromSamples(name, std::move(s), 1, kRate);
}

float Noise(float t) {
  uint32_t x = uint32_t(t * kRate) * 2654435761u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return float(x & 0xFFFF) / 32768.f - 1.f;
}

// Two soft heel strikes per half second: a walking pace.
float Steps(float t) {
  const float ph = std::fmod(t, 0.5f);
  const float env = std::exp(-ph * 40.f);
  return 0.5f * env * (0.6f * Noise(t) + 0.4f * std::sin(2.f * 3.14159f * 90.f * t));
}
// A low idle: firing pulses at 32 Hz over a 64 Hz hum; one second loops seamlessly.
float Engine(float t) {
  const float w = 2.f * 3.14159f;
  return 0.35f * std::sin(w * 64.f * t) + 0.2f * std::sin(w * 32.f * t) +
         0.08f * std::sin(w * 128.f * t) + 0.05f * Noise(t);
}
// Two-tone car horn.
float Horn(float t) {
  const float w = 2.f * 3.14159f;
  const float env = std::min(1.f, t * 40.f) * std::min(1.f, (0.45f - t) * 30.f);
  const float v = std::sin(w * 420.f * t) + std::sin(w * 505.f * t);
  return 0.3f * env * (v > 0.f ? 1.f : -1.f) * 0.7f + 0.1f * env * v;
}
// A dull thud.
float Thud(float t) {
  return 0.8f * std::exp(-t * 14.f) *
         (std::sin(2.f * 3.14159f * (70.f - 30.f * t) * t) + 0.3f * Noise(t));
}

struct StreetClips {
  AudioClipPtr steps, engine, horn, hit;
};
const StreetClips& Clips() {
  static const StreetClips clips{
      Synth("streetSteps", 1.f, Steps), Synth("trafficEngine", 1.f, Engine),
      Synth("trafficHorn", 0.45f, Horn), Synth("pedestrianHit", 0.6f, Thud)};
  return clips;
}

void BuildHealthBar(SceneObject& root) {
  auto* back = root.AddBehaviour<SpriteRenderer>();
  back->color = Vec4(0.1f, 0.1f, 0.1f, 0.8f);
  back->size = {0.9f, 0.14f};
  SceneObject* fill = root.CreateChild("Fill");
  fill->SetLocalPosition({-0.43f, 0.f, -0.01f});
  auto* f = fill->AddBehaviour<SpriteRenderer>();
  f->color = Vec4(0.85f, 0.15f, 0.12f, 1.f);
  f->size = {0.86f, 0.1f};
  f->pivot = {0.f, 0.5f};
}

// The person's own parts, flattened under the root, each a body with its box; the joints
// come with the first frame, once the bodies are in the world.
void BuildRagdoll(SceneObject& root, int look) {
  SceneObject* figure = root.CreateChild("Figure");
  BuildHuman(*figure, PedestrianLook(look));
  if (auto* a = figure->GetBehaviour<Animator>()) a->SetEnabled(false);
  auto* body = figure->GetBehaviour<RagdollBody>();
  if (!body) return;
  std::vector<RigidBody*> bodies;
  for (const RagdollPart& part : body->parts) {
    SceneObject* bone = part.bone.Get();
    if (!bone) {
      bodies.push_back(nullptr);
      continue;
    }
    bone->SetParent(&root, true);
    auto* rb = bone->AddBehaviour<RigidBody>();
    rb->SetMass(std::max(part.mass, 1.f));
    rb->SetAngularDrag(0.6f);
    rb->SetDrag(0.1f);
    auto* box = bone->AddBehaviour<BoxCollider>();
    box->SetCenter(part.boxCenter);
    box->SetSize(glm::max(part.boxSize, Vec3(0.08f)));
    bodies.push_back(rb);
  }
  auto* joints = root.AddBehaviour<RagdollJoints>();
  for (size_t i = 0; i < body->parts.size(); ++i) {
    const int parent = body->parts[i].parent;
    if (parent < 0 || !bodies[i] || !bodies[size_t(parent)]) continue;
    joints->links.push_back(
        {bodies[size_t(parent)], bodies[i], std::max(body->parts[i].swingLimit, 10.f)});
  }
  root.AddBehaviour<RagdollSettle>();
}

void AddSounds(SceneObject& agentObj, StreetSounds::Kind kind) {
  auto* src = agentObj.AddBehaviour<AudioSource>();
  src->loop = true;
  src->clip = kind == StreetSounds::Kind::Engine ? Clips().engine : Clips().steps;
  auto* sounds = agentObj.AddBehaviour<StreetSounds>();
  sounds->kind = kind;
  sounds->loopSource = src;
  if (kind == StreetSounds::Kind::Engine) {
    sounds->hornClip = Clips().horn;
    sounds->maxVolume = 0.35f;
    sounds->audibleRange = 55.f;
  } else {
    sounds->maxVolume = 0.3f;
    sounds->audibleRange = 20.f;
  }
}

void RayPoints(Pedestrian& agent) {
  for (auto& c : agent.sceneObject()->children())
    if (c->name == "RaycastPoint") agent.raycastPoints.emplace_back(c.get());
}

SceneObject* FindRoot(Scene& scene, const char* name) {
  for (auto& r : scene.roots())
    if (r->name == name) return r.get();
  return nullptr;
}

}  // namespace

std::string RagdollTemplatePath(int look) {
  return "Prefabs/Ragdolls/" + std::to_string(look);
}

void DefineCityLifeLayers() {
  DefineGameLayers();
  Layers::Define(kPedestrianWaypointLayer, "PedestrianWaypoint");
  Layers::Define(kTrafficWaypointLayer, "TrafficWaypoint");
  Layers::Define(kWaypointSensorLayer, "WaypointSensor");
  for (int l = 0; l < 32; ++l) {
    Physics::IgnoreLayerCollision(kPedestrianWaypointLayer, l);
    Physics::IgnoreLayerCollision(kTrafficWaypointLayer, l);
    Physics::IgnoreLayerCollision(kWaypointSensorLayer, l);
  }
  // Waypoints have no collider (the scene's WaypointIndex finds them); a trigger spawner's
  // volume notices the waypoint layers its layer meets, and the agents leaving it.
  for (int l : {kPedestrianWaypointLayer, kTrafficWaypointLayer, kPedestrianLayer, kTrafficLayer})
    Physics::IgnoreLayerCollision(kWaypointSensorLayer, l, false);
  // Placed agents never push one another; rays and overlaps still see them.
  Physics::IgnoreLayerCollision(kPedestrianLayer, kPedestrianLayer);
  Physics::IgnoreLayerCollision(kPedestrianLayer, kTrafficLayer);
  Physics::IgnoreLayerCollision(kTrafficLayer, kTrafficLayer);
  // They are placed by code, not held up by the ground: no contact pairs with the streets
  // and buildings either (thousands of them every step otherwise).
  Physics::IgnoreLayerCollision(kPedestrianLayer, Layers::Default);
  Physics::IgnoreLayerCollision(kTrafficLayer, Layers::Default);
}

void RegisterCityLifeTemplates() {
  RegisterAgents();
  DefineCityLifeLayers();
  if (!Resources::HasTemplate(kHealthBarPath))
    Resources::RegisterTemplate(kHealthBarPath, BuildHealthBar);
  for (int i = 0; i < kPedestrianLookCount; ++i)
    if (!Resources::HasTemplate(RagdollTemplatePath(i)))
      Resources::RegisterTemplate(RagdollTemplatePath(i),
                                  [i](SceneObject& root) { BuildRagdoll(root, i); });
}

SceneObject* MakePedestrianAgent(SceneObject* pool, int look, const CityLifeDef& def) {
  RegisterCityLifeTemplates();
  TemplateRef t = Resources::LoadTemplate(PedestrianTemplatePath(look % kPedestrianLookCount));
  if (!t) return nullptr;
  SceneObject* o = t->Instantiate(pool);
  if (!o) return nullptr;
  o->SetActive(false);
  auto* agent = o->AddBehaviour<Pedestrian>();
  agent->movementType = Pedestrian::MovementType::SLOW;
  agent->slowSpeed = def.walkSpeed;
  agent->fastSpeed = def.walkSpeed * 2.f;
  agent->rotationSpeed = 4.f;
  agent->raycastMask = LayerMask::Of({kPlayerLayer});
  agent->raycastLength = 6.f;
  RayPoints(*agent);
  auto* health = o->AddBehaviour<Health>();
  health->ragdoll = Resources::LoadTemplate(RagdollTemplatePath(look % kPedestrianLookCount));
  health->healthBarTemplate = Resources::LoadTemplate(kHealthBarPath);
  health->barPos = {0.f, 2.15f, 0.f};
  health->hitSound = Clips().hit;
  health->onDead.Add(agent, &Pedestrian::DisablePedestrian);
  AddSounds(*o, StreetSounds::Kind::Footsteps);
  return o;
}

SceneObject* MakeTrafficAgent(SceneObject* pool, int model, const CityLifeDef& def) {
  RegisterCityLifeTemplates();
  TemplateRef t = Resources::LoadTemplate(TrafficTemplatePath(model % kTrafficModelCount));
  if (!t) return nullptr;
  SceneObject* o = t->Instantiate(pool);
  if (!o) return nullptr;
  o->SetActive(false);
  auto* agent = o->AddBehaviour<Pedestrian>();
  agent->movementType = Pedestrian::MovementType::FAST;
  agent->fastSpeed = def.driveSpeed;
  agent->slowSpeed = def.driveSpeed * 0.5f;
  agent->rotationSpeed = 3.f;
  agent->raycastMask = LayerMask::Of({kPlayerLayer, kPedestrianLayer, kTrafficLayer});
  agent->raycastLength = 7.f;
  RayPoints(*agent);
  // The corner rays pass either side of a person straight ahead: one more down the middle.
  if (!agent->raycastPoints.empty()) {
    SceneObject* mid = o->CreateChild("RaycastPoint");
    mid->SetLocalPosition({0.f, agent->raycastPoints.front()->localPosition().y,
                           agent->raycastPoints.front()->localPosition().z});
    agent->raycastPoints.insert(agent->raycastPoints.begin(), Ref<SceneObject>(mid));
  }
  AddSounds(*o, StreetSounds::Kind::Engine);
  return o;
}

std::vector<Vec3> Junctions(const city::CityLayout& layout) {
  std::vector<int> degree(layout.nodes.size(), 0);
  for (const auto& e : layout.edges) {
    if (e.from >= 0 && size_t(e.from) < degree.size()) ++degree[size_t(e.from)];
    if (e.to >= 0 && size_t(e.to) < degree.size()) ++degree[size_t(e.to)];
  }
  std::vector<Vec3> out;
  for (size_t i = 0; i < layout.nodes.size(); ++i)
    if (degree[i] >= 3) out.push_back(layout.nodes[i].position);
  return out;
}

std::vector<std::vector<Vec3>> PavementLoops(const city::CityLayout& layout, float out) {
  // How far a point stands inside the nearest road, kerb to kerb (> 0: on the road).
  auto onRoad = [&](const Vec3& p) {
    float worst = -1e9f;
    for (size_t i = 0; i < layout.edges.size(); ++i) {
      const Vec3 a = layout.EdgePoint(int(i), 0.f), b = layout.EdgePoint(int(i), 1.f);
      const Vec3 ab{b.x - a.x, 0.f, b.z - a.z};
      const float len2 = glm::dot(ab, ab);
      const float t = len2 > 0.f ? math::Clamp01(((p.x - a.x) * ab.x + (p.z - a.z) * ab.z) / len2) : 0.f;
      const float d = std::hypot(p.x - (a.x + ab.x * t), p.z - (a.z + ab.z * t));
      worst = std::max(worst, layout.edges[i].width * 0.5f - d);
    }
    return worst;
  };
  auto walked = [&](const std::vector<Vec3>& loop) {
    for (const auto& authored : layout.sidewalkLoops)
      for (const Vec3& q : authored.points)
        for (const Vec3& p : loop)
          if (std::hypot(p.x - q.x, p.z - q.z) < 2.f) return true;
    return false;
  };
  std::vector<std::vector<Vec3>> loops;
  for (const city::Block& block : layout.blocks) {
    const auto& o = block.outline;
    if (o.size() < 3) continue;
    Vec2 c{0.f};
    for (const Vec2& v : o) c += v;
    c /= float(o.size());
    std::vector<Vec3> loop;
    for (size_t i = 0; i < o.size(); ++i) {
      // Each corner pushed out along both of its sides' outward normals.
      const Vec2 prev = o[(i + o.size() - 1) % o.size()], v = o[i], next = o[(i + 1) % o.size()];
      auto outward = [&](Vec2 a, Vec2 b) {
        Vec2 n = glm::normalize(Vec2(b.y - a.y, a.x - b.x));
        return glm::dot(n, (a + b) * 0.5f - c) < 0.f ? -n : n;
      };
      const Vec2 n1 = outward(prev, v), n2 = outward(v, next);
      const Vec2 p = v + (n1 + n2) * (out / std::max(1.f + glm::dot(n1, n2), 0.2f));
      loop.push_back({p.x, layout.kerbHeight, p.y});
    }
    bool paved = true;
    for (size_t i = 0; i < loop.size() && paved; ++i) {
      const Vec3 mid = (loop[i] + loop[(i + 1) % loop.size()]) * 0.5f;
      paved = onRoad(loop[i]) < -0.3f && onRoad(mid) < -0.3f;
    }
    if (paved && !walked(loop)) loops.push_back(std::move(loop));
  }
  return loops;
}

LaneCover::LaneCover(const city::CityLayout& l) : layout(l) {
  int n = 0;
  for (const auto& e : layout.edges) {
    first.push_back(n);
    n += e.lanesForward + e.lanesBackward;
  }
  covered.assign(size_t(n), 0);
}

int LaneCover::Lane(int edge, bool forward, int lane) const {
  const auto& e = layout.edges[size_t(edge)];
  return first[size_t(edge)] + (forward ? lane : e.lanesForward + lane);
}

int LaneCover::LaneOf(const Vec3& a, const Vec3& b) const {
  Vec3 d{b.x - a.x, 0.f, b.z - a.z};
  const float len = std::hypot(d.x, d.z);
  if (len < 1.f) return -1;
  d /= len;
  const Vec3 m = (a + b) * 0.5f;
  for (size_t i = 0; i < layout.edges.size(); ++i) {
    const auto& e = layout.edges[i];
    const Vec3 p0 = layout.EdgePoint(int(i), 0.f), p1 = layout.EdgePoint(int(i), 1.f);
    const float length = std::hypot(p1.x - p0.x, p1.z - p0.z);
    const Vec3 dir = layout.EdgeDirection(int(i));
    const float s = (m.x - p0.x) * dir.x + (m.z - p0.z) * dir.z;
    // The middle of a link through a junction lies at the node: that is no lane's.
    if (s < 3.f || s > length - 3.f) continue;
    const float along = glm::dot(d, dir);
    if (std::fabs(along) < 0.95f) continue;
    const bool forward = along > 0.f;
    const float side = (m.x - p0.x) * dir.z - (m.z - p0.z) * dir.x;  // right of from -> to
    const int lanes = forward ? e.lanesForward : e.lanesBackward;
    for (int k = 0; k < lanes; ++k)
      if (std::fabs(e.LaneOffset(forward, k) - side) < e.LaneWidth() * 0.5f)
        return Lane(int(i), forward, k);
  }
  return -1;
}

void LaneCover::Add(const std::vector<Vec3>& chain) {
  for (size_t i = 0; i < chain.size(); ++i) {
    const int lane = LaneOf(chain[i], chain[(i + 1) % chain.size()]);
    if (lane >= 0) covered[size_t(lane)] = 1;
  }
}

int LaneCover::CoveredCount() const {
  int n = 0;
  for (char c : covered) n += c;
  return n;
}

std::vector<std::vector<Vec3>> DerivedLaneLoops(const city::CityLayout& layout, float spacing,
                                                std::vector<std::vector<LaneJoin>>* joins) {
  if (joins) joins->clear();
  LaneCover cover(layout);
  for (const auto& loop : layout.laneLoops) cover.Add(loop.points);
  const auto& edges = layout.edges;
  const size_t nodeCount = layout.nodes.size();
  for (const auto& e : edges)
    if (e.from < 0 || e.to < 0 || size_t(e.from) >= nodeCount || size_t(e.to) >= nodeCount) {
      Log::Error("City life: road ", e.id, " names a missing node; no lane loops derived");
      return {};
    }
  std::vector<std::vector<int>> edgesAt(nodeCount);
  for (size_t i = 0; i < edges.size(); ++i) {
    edgesAt[size_t(edges[i].from)].push_back(int(i));
    edgesAt[size_t(edges[i].to)].push_back(int(i));
  }
  // Arcs: 2 * edge for from -> to, 2 * edge + 1 for to -> from.
  auto forward = [](int arc) { return arc % 2 == 0; };
  auto edgeOf = [](int arc) { return arc / 2; };
  auto lanesOf = [&](int arc) {
    const auto& e = edges[size_t(edgeOf(arc))];
    return forward(arc) ? e.lanesForward : e.lanesBackward;
  };
  auto startOf = [&](int arc) {
    const auto& e = edges[size_t(edgeOf(arc))];
    return forward(arc) ? e.from : e.to;
  };
  auto endOf = [&](int arc) {
    const auto& e = edges[size_t(edgeOf(arc))];
    return forward(arc) ? e.to : e.from;
  };
  auto lengthOf = [&](int arc) {
    const Vec3 a = layout.EdgePoint(edgeOf(arc), 0.f), b = layout.EdgePoint(edgeOf(arc), 1.f);
    return std::hypot(b.x - a.x, b.z - a.z);
  };
  auto uncovered = [&](int arc) {
    for (int k = 0; k < lanesOf(arc); ++k)
      if (!cover.covered[size_t(cover.Lane(edgeOf(arc), forward(arc), k))]) return true;
    return false;
  };
  // The arcs a car may take on from the end of this one: any other road, a U-turn only at a
  // dead end.
  auto next = [&](int arc, std::vector<int>& out) {
    out.clear();
    const int v = endOf(arc);
    for (int ei : edgesAt[size_t(v)]) {
      if (ei == edgeOf(arc)) continue;
      const int a = edges[size_t(ei)].from == v ? 2 * ei : 2 * ei + 1;
      if (lanesOf(a) > 0) out.push_back(a);
    }
    if (out.empty() && lanesOf(arc ^ 1) > 0) out.push_back(arc ^ 1);
  };
  // Where a lane starts and ends: short of the junction by half the widest crossing road and
  // a metre, where the authored loops stop too.
  auto inset = [&](int node, int edge) {
    float r = 0.f;
    for (int ei : edgesAt[size_t(node)])
      if (ei != edge) r = std::max(r, edges[size_t(ei)].width * 0.5f + 1.f);
    return r;
  };
  auto lanePoint = [&](int edge, float t, bool fwd, int lane) {
    const Vec3 dir = layout.EdgeDirection(edge);
    const float off = edges[size_t(edge)].LaneOffset(fwd, lane);
    return layout.EdgePoint(edge, t) + Vec3(dir.z, 0.f, -dir.x) * off;
  };

  auto heading = [&](int arc) { return layout.EdgeDirection(edgeOf(arc)) * (forward(arc) ? 1.f : -1.f); };
  auto leftTurn = [&](int from, int to) {
    const Vec3 d0 = heading(from), d1 = heading(to);
    return d0.z * d1.x - d0.x * d1.z < -0.3f;
  };
  // A left turn at a junction crosses the oncoming stream that has the same green: two of them
  // meeting in the middle hold each other up for good. The derived loops keep right where
  // the roads allow.
  auto turnCost = [&](int from, int to) {
    return edgesAt[size_t(endOf(from))].size() >= 3 && leftTurn(from, to) ? 5000.f : 0.f;
  };

  std::vector<std::vector<Vec3>> loops;
  const int arcCount = int(edges.size()) * 2;
  std::vector<float> dist(static_cast<size_t>(arcCount));
  std::vector<int> via(static_cast<size_t>(arcCount));
  std::vector<int> succ;
  for (int start = 0; start < arcCount; ++start) {
    for (int lane0 = 0; lane0 < lanesOf(start); ++lane0) {
      if (cover.covered[size_t(cover.Lane(edgeOf(start), forward(start), lane0))]) continue;
      // Shortest way back to the start of this lane; left-out lanes cost less, so the walk
      // home covers more of them.
      std::fill(dist.begin(), dist.end(), 1e30f);
      std::fill(via.begin(), via.end(), -1);
      using Item = std::pair<float, int>;
      std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
      dist[size_t(start)] = 0.f;
      open.push({0.f, start});
      int last = -1;
      float closed = 1e30f;
      while (!open.empty()) {
        const auto [d, arc] = open.top();
        open.pop();
        if (d >= closed) break;
        if (d > dist[size_t(arc)]) continue;
        next(arc, succ);
        for (int a : succ) {
          if (a == start) {
            if (arc != start && d + turnCost(arc, a) < closed) closed = d + turnCost(arc, a), last = arc;
            continue;
          }
          const float nd = d + lengthOf(a) * (uncovered(a) ? 0.3f : 1.f) + turnCost(arc, a);
          if (nd < dist[size_t(a)]) {
            dist[size_t(a)] = nd;
            via[size_t(a)] = arc;
            open.push({nd, a});
          }
        }
      }
      if (last < 0) {
        Log::Warning("City life: no way back to the start of lane ", lane0, " of road ",
                     edges[size_t(edgeOf(start))].id, "; no car drives it");
        cover.covered[size_t(cover.Lane(edgeOf(start), forward(start), lane0))] = 1;
        continue;
      }
      std::vector<int> walk;
      for (int a = last; a != start; a = via[size_t(a)]) walk.push_back(a);
      walk.push_back(start);
      std::reverse(walk.begin(), walk.end());

      // Which way the walk turns at the end of its i-th road: -1 left, 1 right, 0 on ahead.
      auto turnAt = [&](size_t i) {
        const Vec3 d0 = heading(walk[i]), d1 = heading(walk[(i + 1) % walk.size()]);
        const float c = d0.z * d1.x - d0.x * d1.z;
        return c < -0.3f ? -1 : c > 0.3f ? 1 : 0;
      };
      std::vector<Vec3> points;
      std::vector<LaneJoin> changes;
      int lastLane = -1;
      for (size_t i = 0; i < walk.size(); ++i) {
        const int arc = walk[i], edge = edgeOf(arc);
        const bool fwd = forward(arc);
        const int lanes = lanesOf(arc);
        auto covered = [&](int k) -> char& { return cover.covered[size_t(cover.Lane(edge, fwd, k))]; };
        // A turn is taken from the lane on its side into the lane on its side, as drivers
        // do: a right turn from an inner lane would swing the car across the oncoming lanes.
        auto side = [&](int turn) { return turn < 0 ? 0 : lanes - 1; };
        const int turnIn = turnAt((i + walk.size() - 1) % walk.size()), turnOut = turnAt(i);
        int middle = i == 0 ? lane0 : -1;
        const int near = turnIn != 0 ? side(turnIn) : turnOut != 0 ? side(turnOut) : lanes - 1;
        for (int k = 0; k < lanes && middle < 0; ++k)
          for (int k2 : {near - k, near + k})
            if (middle < 0 && k2 >= 0 && k2 < lanes && !covered(k2)) middle = k2;
        const float length = std::max(lengthOf(arc), 1e-3f);
        float u0 = inset(startOf(arc), edge) / length, u1 = 1.f - inset(endOf(arc), edge) / length;
        if (u0 > u1) u0 = u1 = 0.5f;
        const float span = u1 - u0;
        // A short road (a bridge ramp) has room for one lane change at most.
        const bool roomy = span * length >= 60.f;
        const int ahead = lastLane >= 0 ? std::min(lastLane, lanes - 1) : lanes - 1;
        int entry = turnIn != 0 ? side(turnIn) : middle >= 0 ? middle : ahead;
        if (i == 0 && !roomy) entry = lane0;
        if (middle < 0 || !roomy) middle = entry;
        const int exit = turnOut != 0 ? side(turnOut) : middle;
        lastLane = exit;

        // Stations along the road: the entry lane, the lane this walk is for in the middle,
        // the exit lane, changing lanes gently between them (a car slanting across a lane
        // stops for whatever its rays find there).
        std::vector<std::pair<float, int>> stations{{u0, entry}};
        const float gap = std::min(20.f, span * length / 3.f) / length;
        // Changes well clear of the stop lines, so the node before a junction is its entry.
        const bool both = middle != entry && exit != middle;
        if (middle != entry) {
          const float c = u0 + span * (both ? 1.f / 3.f : 0.5f);
          stations.push_back({c - gap * 0.5f, entry});
          stations.push_back({c + gap * 0.5f, middle});
        }
        if (exit != middle) {
          const float c = u0 + span * (both ? 2.f / 3.f : 0.5f);
          stations.push_back({c - gap * 0.5f, middle});
          stations.push_back({c + gap * 0.5f, exit});
        }
        stations.push_back({u1, exit});
        auto at = [&](float u, int lane) { return lanePoint(edge, fwd ? u : 1.f - u, fwd, lane); };
        points.push_back(at(stations[0].first, stations[0].second));
        if (!(span > 0.f)) continue;
        for (size_t k = 1; k < stations.size(); ++k) {
          const auto [ua, la] = stations[k - 1];
          const auto [ub, lb] = stations[k];
          if (la == lb) {
            covered(la) = 1;
            const int pieces = spacing > 0.f ? int(std::ceil((ub - ua) * length / spacing)) : 1;
            for (int p = 1; p < pieces; ++p) {
              const float u = ua + (ub - ua) * (float(p) / float(pieces));
              // None just short of the stop line: the node before a junction is its entry.
              if (k + 1 == stations.size() && (u1 - u) * length < 8.f) continue;
              points.push_back(at(u, la));
            }
          } else {
            // The lane joined, the way it runs, through the slant's end.
            Vec3 along = at(ub, lb) - at(ua, lb);
            along.y = 0.f;
            const float l = std::hypot(along.x, along.z);
            changes.push_back(
                {points.size() - 1, points.size(), at(ub, lb), l > 1e-3f ? along / l : Vec3(0.f)});
            if (spacing > 0.f) {
              // A lane change gets nodes along its slant too: a car queued on it still
              // reaches one every few car lengths.
              const Vec3 a = at(ua, la), b = at(ub, lb);
              const int pieces = int(std::ceil(std::hypot(b.x - a.x, b.z - a.z) / spacing));
              for (int p = 1; p < pieces; ++p)
                points.push_back(a + (b - a) * (float(p) / float(pieces)));
            }
            changes.back().last = points.size();
          }
          points.push_back(at(ub, lb));
        }
      }
      loops.push_back(std::move(points));
      if (joins) joins->push_back(std::move(changes));
    }
  }
  return loops;
}

namespace {
// Reach of a node on a lane change's slant: a car bound for it is changing lanes wherever it is.
constexpr float kOnTheSlant = 1e6f;
}  // namespace

void MarkLaneJoins(PedestrianSystemManager& traffic, size_t firstNode,
                   const std::vector<LaneJoin>& joins) {
  for (const LaneJoin& j : joins)
    for (size_t i = j.first; i <= j.last; ++i) {
      const size_t n = firstNode + i;
      Waypoint* w = n < traffic.waypointObjects.size() && traffic.waypointObjects[n].Get()
                        ? traffic.waypointObjects[n]->GetBehaviour<Waypoint>()
                        : nullptr;
      if (!w) continue;
      WaypointRules& rules = w->EditRules();
      rules.laneJoinAt = j.at;
      rules.laneJoinDirection = j.direction;
      // Before the slant it holds only in the last metres of its own lane; on the slant,
      // anywhere.
      rules.laneJoinWithin = i == j.first ? w->radius + 3.f : kOnTheSlant;
    }
}

void MarkLanesJoined(PedestrianSystemManager& traffic) {
  std::vector<Waypoint*> nodes;
  for (auto& o : traffic.waypointObjects)
    if (Waypoint* w = o.Get() ? o->GetBehaviour<Waypoint>() : nullptr) nodes.push_back(w);
  int marked = 0;
  for (const Waypoint* start : nodes) {
    const WaypointRules& r = start->rules();
    if (!(r.laneJoinWithin > 0.f) || r.laneJoinWithin >= kOnTheSlant) continue;
    const Vec3 d = r.laneJoinDirection, s = start->sceneObject()->position();
    const float length = (r.laneJoinAt.x - s.x) * d.x + (r.laneJoinAt.z - s.z) * d.z;
    for (Waypoint* w : nodes) {
      const Waypoint* next = w->nextWaypoint.Get();
      if (!next || w->letsIn) continue;
      const Vec3 p = w->sceneObject()->position(), to = next->sceneObject()->position() - p;
      const float l = std::hypot(to.x, to.z);
      if (!(l > 1e-3f) || (to.x * d.x + to.z * d.z) / l < 0.9f) continue;
      const float along = (p.x - s.x) * d.x + (p.z - s.z) * d.z;
      const float beside = (p.x - r.laneJoinAt.x) * d.z - (p.z - r.laneJoinAt.z) * d.x;
      // A car heading here may be a node's spacing short of it: from two car lengths and a
      // node before the change to a node past its end.
      if (std::fabs(beside) < 1.f && along > -20.f && along < length + 12.f) {
        w->letsIn = true;
        ++marked;
      }
    }
  }
  Log::Info("City life: ", marked, " traffic waypoints let changing cars in");
}

void BuildWaypointChain(PedestrianSystemManager& manager, const std::vector<Vec3>& points,
                        bool traffic, const std::vector<Vec3>& junctions, float spacing) {
  if (points.size() < 2) return;
  // The junction a stretch runs inside of (both ends within its box), or -1.
  auto junctionOf = [&](const Vec3& p, const Vec3& n) {
    for (size_t j = 0; j < junctions.size(); ++j) {
      const Vec3& c = junctions[j];
      if (std::hypot(p.x - c.x, p.z - c.z) <= 13.f && std::hypot(n.x - c.x, n.z - c.z) <= 13.f)
        return int(j);
    }
    return -1;
  };
  struct Node {
    Vec3 at;
    int junction = -1;  // a junction entry: the junction it leads into
  };
  std::vector<int> within(points.size(), -1);
  if (traffic)
    for (size_t i = 0; i < points.size(); ++i)
      within[i] = junctionOf(points[i], points[(i + 1) % points.size()]);
  std::vector<Node> nodes;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    const Vec3& n = points[(i + 1) % points.size()];
    const int junction = within[i];
    // Only the entry holds for the signal: a node inside the junction (a stretch into the
    // same junction led to it) is one a car that went in on green must clear.
    const bool entry = junction >= 0 && within[(i + points.size() - 1) % points.size()] != junction;
    nodes.push_back({p, entry ? junction : -1});
    const float length = std::hypot(n.x - p.x, n.z - p.z);
    if (!(spacing > 0.f) || junction >= 0 || length <= spacing) continue;
    const int pieces = int(std::ceil(length / spacing));
    for (int k = 1; k < pieces; ++k) nodes.push_back({p + (n - p) * (float(k) / float(pieces))});
  }

  SceneObject* parent = manager.sceneObject();
  const size_t first = manager.waypointObjects.size();
  std::vector<Waypoint*> made;
  static const Tag kWaypointTag = "Waypoint";  // looked up once, not once a node
  for (size_t i = 0; i < nodes.size(); ++i) {
    SceneObject* o = parent->CreateChild(std::to_string(first + i + 1));
    o->tag = kWaypointTag;
    o->layer = traffic ? kTrafficWaypointLayer : kPedestrianWaypointLayer;
    o->SetPosition(nodes[i].at);
    const Vec3 to = nodes[(i + 1) % nodes.size()].at - nodes[i].at;
    if (std::hypot(to.x, to.z) > 1e-3f) o->SetRotation(math::LookRotation({to.x, 0.f, to.z}));
    auto* w = o->AddBehaviour<Waypoint>();
    w->manager = &manager;
    w->radius = traffic ? 3.f : 1.2f;
    w->agentSize = traffic ? 5.f : 2.f;
    w->occluders = LayerMask::Of({Layers::Default});
    if (nodes[i].junction >= 0) {
      const Vec3& c = junctions[size_t(nodes[i].junction)];
      w->signalGroup = TrafficSignals::GroupOf(c.x - nodes[i].at.x, c.z - nodes[i].at.z);
      w->signalOffset = TrafficSignals::OffsetOf(nodes[i].junction);
    }
    made.push_back(w);
    manager.waypointObjects.emplace_back(o);
  }
  for (size_t i = 0; i < made.size(); ++i) made[i]->nextWaypoint = made[(i + 1) % made.size()];
}

void AddGiveWays(PedestrianSystemManager& traffic, const city::CityLayout& layout) {
  std::vector<Waypoint*> nodes;
  for (auto& o : traffic.waypointObjects)
    if (Waypoint* w = o.Get() ? o->GetBehaviour<Waypoint>() : nullptr) nodes.push_back(w);
  std::map<const Waypoint*, const Waypoint*> prevOf;
  for (Waypoint* w : nodes)
    if (const Waypoint* n = w->nextWaypoint.Get()) prevOf[n] = w;
  auto pos = [](const Waypoint* w) { return w->sceneObject()->position(); };
  auto flat = [](Vec3 v) {
    v.y = 0.f;
    const float l = std::hypot(v.x, v.z);
    return l > 1e-4f ? v / l : Vec3(0.f);
  };
  const size_t nodeCount = layout.nodes.size();
  std::vector<std::vector<const city::RoadEdge*>> roadsAt(nodeCount);
  for (const auto& e : layout.edges)
    if (e.from >= 0 && e.to >= 0 && size_t(e.from) < nodeCount && size_t(e.to) < nodeCount) {
      roadsAt[size_t(e.from)].push_back(&e);
      roadsAt[size_t(e.to)].push_back(&e);
    }
  int lefts = 0;
  for (Waypoint* w : nodes) {
    const auto before = prevOf.find(w);
    const Waypoint* next = w->nextWaypoint.Get();
    if (w->signalGroup < 0 || before == prevOf.end() || !next) continue;
    const Vec3 p = pos(w), in = flat(p - pos(before->second)), out = flat(pos(next) - p);
    if (in.z * out.x - in.x * out.z > -0.3f) continue;  // not a left turn
    // The junction entered, and the road across it that the oncoming cars come down.
    size_t node = nodeCount;
    for (size_t i = 0; i < nodeCount && node == nodeCount; ++i)
      if (roadsAt[i].size() >= 3 &&
          std::hypot(p.x - layout.nodes[i].position.x, p.z - layout.nodes[i].position.z) < 16.f)
        node = i;
    if (node == nodeCount) continue;
    const Vec3 c = layout.nodes[node].position;
    const city::RoadEdge* across = nullptr;
    float straightest = 0.8f;
    for (const city::RoadEdge* e : roadsAt[node]) {
      const Vec3 far = layout.nodes[size_t(size_t(e->from) == node ? e->to : e->from)].position;
      const float along = glm::dot(flat(far - c), in);
      if (along > straightest) straightest = along, across = e;
    }
    if (!across) continue;
    // Its lanes toward the junction, where the oncoming cars come down (none: a one-way).
    const bool inbound = size_t(across->to) == node;
    const int lanes = inbound ? across->lanesForward : across->lanesBackward;
    if (lanes <= 0) continue;
    const Vec3 dir = layout.EdgeDirection(int(across - layout.edges.data()));
    const Vec3 right{dir.z, 0.f, -dir.x}, leftOf{-in.z, 0.f, in.x};
    float lo = 1e9f, hi = -1e9f;
    for (int k = 0; k < lanes; ++k) {
      const float side = glm::dot(right, leftOf) * across->LaneOffset(inbound, k);
      lo = std::min(lo, side);
      hi = std::max(hi, side);
    }
    // From this side's stop line to a car's length before the far one.
    const Vec3 middle = c + leftOf * ((lo + hi) * 0.5f);
    const float near = glm::dot(p - c, in);  // negative
    WaypointRules& rules = w->EditRules();
    rules.giveWayFrom = middle + in * near;
    rules.giveWayTo = middle + in * (-near + 20.f);
    rules.giveWayRadius = (hi - lo) * 0.5f + across->LaneWidth() * 0.5f;
    ++lefts;
  }
  Log::Info("City life: traffic gives way at ", lefts, " left turns");
}

LoopDriver::LoopDriver(std::vector<Vec3> points) : route(std::move(points)) {
  if (!route.empty()) at = route[0];
}

void LoopDriver::Advance(float metres) {
  while (metres > 0.f && route.size() > 1) {
    const Vec3 next = Ahead();
    const float d = math::Distance(at, next);
    if (d <= metres) {
      at = next;
      metres -= d;
      leg = (leg + 1) % route.size();
    } else {
      at += (next - at) * (metres / d);
      metres = 0.f;
    }
  }
}

void AddCityLifeSteps(SceneBuild& build, const CityLifeDef& def) {
  struct State {
    Ref<PedestrianSystemManager> pedestrians, traffic;
    int pedsMade = 0, carsMade = 0;
    bool logged = false;
  };
  auto state = std::make_shared<State>();
  build.Step([state, def](Scene& scene) {
    RegisterCityLifeTemplates();
    SceneObject* pedSys = FindRoot(scene, "PedestrianSystem");
    SceneObject* trafficSys = FindRoot(scene, "TrafficSystem");
    SceneObject* pooled = FindRoot(scene, "PooledObjects");
    SceneObject* spawnerObj = FindRoot(scene, "PedestrianSpawner");
    auto layout = SharedCityLayout();
    if (!pedSys || !trafficSys || !pooled || !spawnerObj || !layout) {
      Log::Error("City life: the scene has no PedestrianSystem, TrafficSystem, PooledObjects, "
                 "PedestrianSpawner or layout; the streets stay empty");
      return;
    }
    auto* pedSpawner = spawnerObj->AddBehaviour<PedestrianSpawnerNew>();
    pedSpawner->range = def.pedestrianRange;
    pedSpawner->mask = LayerMask::Of({kPedestrianWaypointLayer});
    auto* carSpawner = spawnerObj->AddBehaviour<PedestrianSpawnerNew>();
    carSpawner->range = def.trafficRange;
    carSpawner->mask = LayerMask::Of({kTrafficWaypointLayer});
    // Never placed in view, near or far: the player does not see anyone appear.
    pedSpawner->inCameraFarSpawnRange = carSpawner->inCameraFarSpawnRange = 1e9f;
    pedSpawner->placementsPerAttempt = carSpawner->placementsPerAttempt = def.placementsPerAttempt;

    SceneObject* pedPool = pooled->CreateChild("PooledPedestrians");
    SceneObject* carPool = pooled->CreateChild("PooledTraffic");
    auto* peds = pedSys->AddBehaviour<PedestrianSystemManager>();
    peds->spawner = pedSpawner;
    peds->pooledPediParent = pedPool;
    peds->timeDelay = 3.f;
    // The streets are full in the first frame shown, and departures do not hold arrivals back.
    peds->startSpawnDelay = 0.f;
    peds->releaseRearmsSpawn = false;
    auto* cars = trafficSys->AddBehaviour<PedestrianSystemManager>();
    cars->spawner = carSpawner;
    cars->pooledPediParent = carPool;
    cars->timeDelay = 3.f;
    cars->startSpawnDelay = 0.f;
    cars->releaseRearmsSpawn = false;
    for (const auto& loop : layout->sidewalkLoops)
      BuildWaypointChain(*peds, loop.points, false, {}, def.pedestrianNodeSpacing);
    // Every pavement is walked, not only the authored loops'.
    for (const auto& loop : PavementLoops(*layout))
      BuildWaypointChain(*peds, loop, false, {}, def.pedestrianNodeSpacing);
    const std::vector<Vec3> junctions = Junctions(*layout);
    for (const auto& loop : layout->laneLoops)
      BuildWaypointChain(*cars, loop.points, true, junctions, def.trafficNodeSpacing);
    // The authored loops drive only some lanes: loops of our own over the rest, when on.
    if (def.deriveLaneLoops) {
      using Clock = std::chrono::steady_clock;
      auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
      };
      const auto began = Clock::now();
      std::vector<std::vector<LaneJoin>> joins;
      const auto derived = DerivedLaneLoops(*layout, def.trafficNodeSpacing, &joins);
      const auto found = Clock::now();
      const size_t authoredNodes = cars->waypointObjects.size();
      for (size_t i = 0; i < derived.size(); ++i) {
        const size_t first = cars->waypointObjects.size();
        BuildWaypointChain(*cars, derived[i], true, junctions);
        MarkLaneJoins(*cars, first, joins[i]);
      }
      MarkLanesJoined(*cars);
      Log::Info("City life: ", derived.size(), " lane loops derived in ", ms(began, found),
                " ms, their ", cars->waypointObjects.size() - authoredNodes,
                " traffic waypoints made in ", ms(found, Clock::now()), " ms");
    }
    AddGiveWays(*cars, *layout);
    state->pedestrians = peds;
    state->traffic = cars;
  });
  const int steps =
      (def.pedestrians + def.traffic + def.agentsPerStep - 1) / std::max(def.agentsPerStep, 1);
  for (int s = 0; s < steps; ++s) {
    build.Step([state, def](Scene&) {
      PedestrianSystemManager* peds = state->pedestrians.Get();
      PedestrianSystemManager* cars = state->traffic.Get();
      if (!peds || !cars) return;
      for (int n = 0; n < def.agentsPerStep; ++n) {
        if (state->pedsMade < def.pedestrians) {
          MakePedestrianAgent(peds->pooledPediParent.Get(), state->pedsMade++, def);
        } else if (state->carsMade < def.traffic) {
          MakeTrafficAgent(cars->pooledPediParent.Get(), state->carsMade++, def);
        }
      }
      if (state->pedsMade == def.pedestrians && state->carsMade == def.traffic && !state->logged) {
        state->logged = true;
        Log::Info("City life: ", state->pedsMade, " people and ", state->carsMade,
                  " cars pooled, on ", peds->waypointObjects.size(), " and ",
                  cars->waypointObjects.size(), " waypoints");
      }
    });
  }
}

}  // namespace velmora::content
