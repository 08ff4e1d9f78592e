// The city builder headless: chunks and colliders for the authored layout, the same streets in
// every variant, a build spread over frames, and a car that drives the city in any weather.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityLook.h"
#include "content/city/TrafficLamps.h"
#include "physics/PhysicsFixture.h"
#include "platform/kits/vehicle/CarController.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace velmora::content {
namespace {

using test::PhysicsFixture;

bool InsidePolygon(const std::vector<Vec2>& poly, const Vec2& p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2 &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

class CityBuilderTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    layout = SharedCityLayout();
    ASSERT_TRUE(layout) << "the authored layout loads";
  }
  SceneObject* Build(CitySceneType variant) {
    CityBuildDef def;
    def.variant = variant;
    return BuildCityNow(*scene, def, layout);
  }
  std::vector<SceneObject*> Chunks(SceneObject* city) const {
    std::vector<SceneObject*> out;
    for (auto& c : city->children())
      if (c->name.rfind("Chunk ", 0) == 0) out.push_back(c.get());
    return out;
  }
  /// Straight down onto whatever stands at (x, z); NaN when nothing is there.
  float GroundAt(float x, float z, float from = 60.f) {
    RaycastHit hit;
    if (!Physics::Raycast({x, from, z}, {0.f, -1.f, 0.f}, hit, 200.f)) return NAN;
    return hit.point.y;
  }
  /// A place on a lane of an edge (t from 0 at from to 1 at to) and the way it drives.
  void LanePlace(int edge, float t, bool forward, Vec3& pos, Vec3& dir) const {
    const auto& e = layout->edges[size_t(edge)];
    const Vec3 d = layout->EdgeDirection(edge);
    const Vec3 right(d.z, 0.f, -d.x);
    pos = layout->EdgePoint(edge, t) +
          right * nav::LaneOffset(e.lanesForward, e.lanesBackward, e.width, forward, 0);
    dir = forward ? d : -d;
  }
  CarController* Car(const Vec3& roadPoint, const Vec3& dir) {
    SceneObject* o = world().CreateObject("Car");
    o->SetPositionAndRotation(roadPoint + Vec3(0.f, 0.8f, 0.f), math::LookRotation(dir));
    auto* rb = o->AddBehaviour<RigidBody>();
    rb->SetMass(1200.f);
    rb->SetCenterOfMass(Vec3(0, -0.25f, 0));
    auto* box = o->AddBehaviour<BoxCollider>();
    box->SetSize(Vec3(1.8f, 0.6f, 4.2f));
    box->SetCenter(Vec3(0, 0.1f, 0));
    auto* car = o->AddBehaviour<CarController>();
    car->externalController = true;
    return car;
  }
  static float Heading(CarController* car) { return car->sceneObject()->eulerAngles().y; }

  std::shared_ptr<const city::CityLayout> layout;
};

TEST_F(CityBuilderTest, BuildsCulledChunksOfAFewMaterialsWithColliders) {
  SceneObject* city = Build(CitySceneType::Day);
  ASSERT_NE(city, nullptr);
  auto* look = city->GetBehaviour<CityLook>();
  ASSERT_NE(look, nullptr);
  const auto chunks = Chunks(city);
  ASSERT_GT(chunks.size(), 8u) << "a city of 1 km is cut into many chunks";
  for (SceneObject* chunk : chunks) {
    SCOPED_TRACE(chunk->name);
    int renderers = 0, colliders = 0;
    for (auto& part : chunk->children()) {
      if (auto* r = part->GetBehaviour<MeshRenderer>()) {
        ++renderers;
        ASSERT_TRUE(r->mesh);
        EXPECT_GT(r->mesh->triangleCount(), 0u);
        // One combined mesh per material: the look's own or the traffic lights' lenses, shared
        // across every chunk.
        bool shared = r->material == city->GetBehaviour<TrafficLamps>()->material;
        for (const auto& m : look->materials) shared = shared || m == r->material;
        EXPECT_TRUE(shared) << part->name;
        // Small enough to be culled on its own (a road or a quay may reach past the cell).
        const Vec3 size = r->bounds().size();
        EXPECT_LT(std::max(size.x, size.z), 420.f) << part->name;
      }
      colliders += part->GetBehaviour<MeshCollider>() != nullptr;
    }
    EXPECT_LE(renderers, kCitySurfaceCount + 1);
    EXPECT_GE(colliders, 1) << "every chunk with geometry has ground to stand on";
  }
}

TEST_F(CityBuilderTest, RoadsSidewalksBridgesBuildingsAndTheViaductCollide) {
  Build(CitySceneType::Day);
  Frames(1);
  // Free-roam starts lie on the asphalt; passengers stand on the raised sidewalk (looked at
  // from just above: some stand under the rail viaduct).
  for (const auto& s : layout->spawns)
    EXPECT_NEAR(GroundAt(s.position.x, s.position.z, s.position.y + 2.f), s.position.y, 0.05f)
        << "spawn " << s.id;
  for (const auto& p : layout->pickups)
    EXPECT_NEAR(GroundAt(p.position.x, p.position.z, p.position.y + 2.f), p.position.y, 0.05f)
        << "pickup " << p.id;
  // Bridge decks carry the road over the river at their nodes' height.
  int bridges = 0;
  for (size_t e = 0; e < layout->edges.size(); ++e) {
    if (layout->edges[e].structure == city::RoadStructure::Ground) continue;
    ++bridges;
    const Vec3 mid = layout->EdgePoint(int(e), 0.5f);
    EXPECT_NEAR(GroundAt(mid.x, mid.z), mid.y, 0.05f) << "deck of edge " << e;
  }
  EXPECT_GT(bridges, 0);
  // Roofs stop a ray from above at the building's height (pitched roofs rise above it).
  int checked = 0;
  for (const auto& block : layout->blocks)
    for (size_t i = 0; i < block.buildings.size(); i += 7, ++checked) {
      const auto& b = block.buildings[i];
      Vec2 c(0.f);
      for (const Vec2& v : b.footprint) c += v;
      c /= float(b.footprint.size());
      const float top = GroundAt(c.x, c.y, b.height + 40.f);
      EXPECT_GE(top, b.height - 0.5f) << "building of block " << block.id;
      EXPECT_LE(top, b.height + 1.f) << "building of block " << block.id;
    }
  EXPECT_GT(checked, 20);
  // The rail viaduct stands above the streets it crosses.
  for (const auto& rail : layout->rails) {
    const Vec3 p = rail.points[rail.points.size() / 2];
    EXPECT_NEAR(GroundAt(p.x, p.z, p.y + 20.f), p.y, 0.5f);
  }
  // The kerb stops a low ray running across the road from a lane.
  const auto& s = layout->spawns.front();
  const auto& e = layout->edges[size_t(s.edge)];
  const Vec3 dir = layout->EdgeDirection(s.edge);
  const Vec3 right(dir.z, 0.f, -dir.x);
  const Vec3 centre = layout->EdgePoint(s.edge, 0.5f);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(centre + Vec3(0.f, 0.07f, 0.f), right, hit, 30.f));
  EXPECT_NEAR(hit.distance, e.width * 0.5f, 0.1f);
}

TEST_F(CityBuilderTest, EveryVariantHasTheSameStreets) {
  struct Shape {
    std::map<std::string, size_t> triangles;
    size_t groundVertices = 0;
  };
  std::map<int, Shape> shapes;
  for (CitySceneType v : {CitySceneType::Day, CitySceneType::Night, CitySceneType::Autumn,
                          CitySceneType::Snow}) {
    scene = world().CreateScene(std::string("City ") + CityVariantOf(v).name, int(v));
    SceneObject* city = Build(v);
    ASSERT_NE(city, nullptr);
    Shape& shape = shapes[int(v)];
    for (SceneObject* chunk : Chunks(city))
      for (auto& part : chunk->children()) {
        if (auto* r = part->GetBehaviour<MeshRenderer>())
          shape.triangles[chunk->name + "/" + part->name] = r->mesh->triangleCount();
        if (auto* c = part->GetBehaviour<MeshCollider>()) shape.groundVertices += c->vertices().size();
      }
    EXPECT_EQ(city->GetBehaviour<CityLook>()->variant(), v);
  }
  for (auto& [v, shape] : shapes) {
    EXPECT_EQ(shape.triangles, shapes[int(CitySceneType::Day)].triangles) << "variant " << v;
    EXPECT_EQ(shape.groundVertices, shapes[int(CitySceneType::Day)].groundVertices);
  }
}

TEST_F(CityBuilderTest, NightLightsTheLampsNearestTheCameraAndDayNone) {
  SceneObject* city = Build(CitySceneType::Night);
  auto* look = city->GetBehaviour<CityLook>();
  ASSERT_GT(look->lamps.size(), 100u);
  SceneObject* eye = world().CreateObject("Main Camera");
  eye->tag = "MainCamera";
  eye->AddBehaviour<Camera>();
  auto lit = [&](float* farthestLit, float* nearestDark) {
    int n = 0;
    *farthestLit = 0.f;
    *nearestDark = 1e9f;
    for (const auto& ref : look->lamps) {
      const Light* l = ref.Get();
      const float d = glm::length(l->sceneObject()->position() - eye->position());
      if (l->enabled()) {
        ++n;
        *farthestLit = std::max(*farthestLit, d);
      } else {
        *nearestDark = std::min(*nearestDark, d);
      }
    }
    return n;
  };
  float farthest = 0.f, nearest = 0.f;
  for (const auto& s : {layout->spawns.front(), layout->spawns.back()}) {
    eye->SetPosition(s.position + Vec3(0.f, 3.f, 0.f));
    Frames(20);  // the look picks its lamps a few times a second
    EXPECT_EQ(lit(&farthest, &nearest), look->litLamps) << "start " << s.id;
    EXPECT_LE(farthest, nearest) << "the lit ones are the nearest";
    EXPECT_LT(farthest, 60.f);
  }
  look->SetVariant(CitySceneType::Day);
  Frames(20);
  EXPECT_EQ(lit(&farthest, &nearest), 0);
}

// Each lens, by the approach it faces, against the signal that approach's cars obey: green lit
// exactly while they may enter, amber for the first seconds of their red, red otherwise; one
// lens lit per lamp, and the mesh the chunk draws is the one recoloured.
TEST_F(CityBuilderTest, TrafficLightLampsShowTheSignalTheirApproachObeys) {
  using A = TrafficSignals::Aspect;
  SceneObject* city = Build(CitySceneType::Night);
  ASSERT_TRUE(city);
  auto* lamps = city->GetBehaviour<TrafficLamps>();
  ASSERT_TRUE(lamps);
  ASSERT_FALSE(lamps->junctions.empty()) << "the city has signalled junctions";
  std::set<std::pair<int, int>> statesSeen;
  // Across one cycle and into the next; the junctions' offsets spread the states further.
  for (float t : {0.f, 4.f, 8.9f, 9.5f, 10.9f, 11.5f, 12.f, 16.f, 21.5f, 22.5f, 23.9f, 25.f, 1000.f}) {
    std::vector<uint64_t> before;
    for (const auto& c : lamps->chunks) before.push_back(c.mesh->version());
    lamps->Show(t);
    for (const TrafficLamps::Junction& j : lamps->junctions) {
      ASSERT_LT(j.chunk, lamps->chunks.size());
      const TrafficLamps::Chunk& chunk = lamps->chunks[j.chunk];
      ASSERT_TRUE(chunk.renderer.Get() && chunk.renderer->mesh == chunk.mesh);
      const Mesh& mesh = *chunk.mesh;
      ASSERT_FALSE(j.lenses.empty()) << "junction " << j.index;
      ASSERT_EQ(j.lenses.size() % 3, 0u) << "three lenses a lamp";
      EXPECT_FLOAT_EQ(j.offset, TrafficSignals::OffsetOf(j.index));
      statesSeen.insert({int(j.shown[0]), int(j.shown[1])});
      for (size_t l = 0; l < j.lenses.size(); l += 3) {
        int litHere = 0;
        for (size_t k = l; k < l + 3; ++k) {
          const TrafficLamps::Lens& lens = j.lenses[k];
          ASSERT_GT(lens.count, 0u);
          ASSERT_LE(lens.first + lens.count, mesh.vertices.size());
          const MeshVertex& v = mesh.vertices[lens.first];
          const int group = TrafficSignals::GroupOf(v.position.x - j.center.x, v.position.z - j.center.z);
          EXPECT_EQ(group, lens.group) << "the lamp stands on the arm of the approach it stops";
          const A want = TrafficSignals::AspectOf(group, j.offset, t);
          const bool lit = v.color == TrafficLamps::LensColor(lens.aspect, true);
          EXPECT_TRUE(lit || v.color == TrafficLamps::LensColor(lens.aspect, false));
          EXPECT_EQ(lit, lens.aspect == want)
              << "junction " << j.index << " group " << group << " lens " << int(lens.aspect) << " t " << t;
          if (lens.aspect == A::Green) EXPECT_EQ(lit, TrafficSignals::IsGreen(group, j.offset, t));
          litHere += lit;
        }
        EXPECT_EQ(litHere, 1) << "junction " << j.index;
      }
    }
    if (t == 0.f)
      for (size_t c = 0; c < lamps->chunks.size(); ++c)
        EXPECT_GT(lamps->chunks[c].mesh->version(), before[c]) << "recoloured lenses go up again";
  }
  EXPECT_EQ(statesSeen.size(), 5u) << "all red, and amber and green for each approach group";
}

// The amber after each green, then red until the other approaches' green and its all-red ends.
TEST(TrafficSignalsTest, AspectsThroughOneCycle) {
  using A = TrafficSignals::Aspect;
  struct Case {
    float t;
    A northSouth, eastWest;
  } cases[] = {{0.f, A::Green, A::Red},   {8.9f, A::Green, A::Red}, {9.f, A::Amber, A::Red},
               {10.9f, A::Amber, A::Red}, {11.f, A::Red, A::Red},   {12.f, A::Red, A::Green},
               {21.f, A::Red, A::Amber},  {23.f, A::Red, A::Red},   {24.f, A::Green, A::Red},
               {-3.f, A::Red, A::Amber}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrafficSignals::AspectOf(0, 0.f, c.t), c.northSouth) << c.t;
    EXPECT_EQ(TrafficSignals::AspectOf(1, 0.f, c.t), c.eastWest) << c.t;
    EXPECT_EQ(TrafficSignals::AspectOf(0, 5.f, c.t - 5.f), c.northSouth) << "offset " << c.t;
  }
}

TEST_F(CityBuilderTest, ASceneLoaderBuildsTheCityOverManyFrames) {
  SceneManager::Register(0, "Boot", [](SceneBuild&) {});
  SceneManager::Register(int(CitySceneType::Autumn), "City Autumn",
                         [](SceneBuild& b) { BuildCity(b, CitySceneType::Autumn); });
  runtime->Boot(0);
  auto op = runtime->scenes().LoadSceneAsync(int(CitySceneType::Autumn));
  int frames = 0;
  float last = 0.f;
  while (!op->isDone && frames < 1000) {
    Frames(1);
    EXPECT_GE(op->progress, last);
    last = op->progress;
    ++frames;
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_GT(frames, 2) << "spread over frames by the loader's budget, not built in one";
  auto* look = FindObjectOfType<CityLook>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->variant(), CitySceneType::Autumn);
  EXPECT_GT(Chunks(look->sceneObject()).size(), 8u);
  SceneManager::ClearRegistry();
}

TEST_F(CityBuilderTest, ACarDrivesOverABridgeWithoutFallingThrough) {
  Build(CitySceneType::Day);
  // The ramp that climbs to the first bridge deck, driven towards the deck.
  int deck = -1, ramp = -1;
  for (size_t e = 0; e < layout->edges.size() && deck < 0; ++e)
    if (layout->edges[e].structure == city::RoadStructure::Bridge) deck = int(e);
  ASSERT_GE(deck, 0);
  const auto& d = layout->edges[size_t(deck)];
  for (size_t e = 0; e < layout->edges.size(); ++e)
    if (int(e) != deck && (layout->edges[e].to == d.from || layout->edges[e].from == d.from)) ramp = int(e);
  ASSERT_GE(ramp, 0);
  const bool up = layout->edges[size_t(ramp)].to == d.from;  // driving from -> to climbs
  Vec3 start, dir;
  LanePlace(ramp, up ? 0.02f : 0.98f, up, start, dir);
  CarController* car = Car(start, dir);
  Frames(25);
  const float deckY = layout->nodes[size_t(d.from)].position.y;
  const auto& river = layout->water.front().outline;
  const Vec3 far = layout->nodes[size_t(d.to)].position;
  float lowestOverWater = 1e9f;
  bool crossed = false;
  car->SetInput({0.6f, 0.f, 0.f, 0.f});
  for (int i = 0; i < 1500 && !crossed; ++i) {
    Frames(1);
    const Vec3 p = car->sceneObject()->position();
    if (InsidePolygon(river, {p.x, p.z})) lowestOverWater = std::min(lowestOverWater, p.y);
    crossed = glm::dot(p - far, dir) > 5.f;
  }
  EXPECT_TRUE(crossed) << "the car got across; it stands at "
                       << car->sceneObject()->position().x << ", " << car->sceneObject()->position().z;
  EXPECT_LT(lowestOverWater, 1e8f) << "its way led over the river";
  EXPECT_GT(lowestOverWater, deckY) << "it stayed on the deck";
}

TEST_F(CityBuilderTest, SnowLengthensBrakingButTheCarStillStopsAndTurns) {
  // From the first start the ring road runs straight and flat for 450 m: room to speed up
  // and stop.
  struct Run {
    float stopDistance = 0.f, turned = 0.f, grip = 0.f, spinRate = 0.f;
    bool stopped = false;
  };
  auto run = [&](CitySceneType variant) {
    Run r;
    SceneObject* city = Build(variant);
    const auto& s = layout->spawns.front();
    const Vec3 dir = Yawed({0.f, 0.f, 1.f}, s.heading);
    CarController* car = Car(s.position, dir);
    Frames(70);  // the look hands its grip to cars it finds within a second
    r.grip = car->tyreGrip;
    car->SetInput({1.f, 0.f, 0.f, 0.f});
    for (int i = 0; i < 600 && car->speed() < 50.f; ++i) Frames(1);
    const Vec3 from = car->sceneObject()->position();
    car->SetInput({0.f, 1.f, 0.f, 0.f});
    for (int i = 0; i < 500 && !r.stopped; ++i) {
      Frames(1);
      r.stopped = car->speed() < 1.f;
    }
    r.stopDistance = glm::length(car->sceneObject()->position() - from);
    // Back up to town speed, then a steady swerve to the left across the wide ring road.
    car->SetInput({0.6f, 0.f, 0.f, 0.f});
    for (int i = 0; i < 400 && car->speed() < 30.f; ++i) Frames(1);
    const float h0 = Heading(car);
    car->SetInput({0.2f, 0.f, -0.35f, 0.f});
    Frames(60);
    r.spinRate = std::fabs(car->sceneObject()->GetBehaviour<RigidBody>()->angularVelocity().y);
    r.turned = std::fabs(math::DeltaAngle(h0, Heading(car)));
    Destroy(car->sceneObject());
    Destroy(city);
    Frames(1);
    return r;
  };
  const Run day = run(CitySceneType::Day);
  const Run snow = run(CitySceneType::Snow);
  EXPECT_LT(snow.grip, day.grip) << "snow lowers the tyres' grip";
  ASSERT_TRUE(day.stopped);
  ASSERT_TRUE(snow.stopped) << "the car stops on snow";
  EXPECT_GT(snow.stopDistance, day.stopDistance * 1.2f) << "it takes longer";
  EXPECT_LT(snow.stopDistance, 60.f) << "but not out of control";
  EXPECT_GT(snow.turned, 0.6f * day.turned) << "it still answers the wheel (dry: " << day.turned << ")";
  EXPECT_LT(snow.turned, 90.f) << "without spinning round";
  EXPECT_LT(snow.spinRate, 2.f) << "rad/s of yaw at the end of the swerve";
}

}  // namespace
}  // namespace velmora::content
