// One fixed step of a city-like world (2,000 static boxes, 40 road meshes, one player car,
// 60 kinematic agents casting 2 rays every 0.1 s, 5 overlap spheres per step), through the
// runtime's physics layer and built straight in Bullet, side by side.
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/kits/vehicle/CarController.h"
#include "platform/object/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "platform/runtime/Runtime.h"

namespace velmora {
namespace {

// Builds one city twice, from scene objects under the runtime and from raw Bullet objects, and
// times a step of each. The boxes, roads and agent paths come from one shared description, and ray
// timing and overlap centres follow the same formulas on both sides, so the gap between the two
// results reflects the runtime's layer. Both sides advance 50 steps before timing starts. A change
// to the workload on one side must be repeated on the other, or the comparison loses its meaning.
constexpr int kBoxes = 2000, kRoads = 40, kAgents = 60, kOverlaps = 5;
// Agents cast on every fifth step, so the 0.1 s between their rays follows from this value.
constexpr float kStep = 0.02f;

// The city's layout, shared by both builds.
struct City {
  // The position is the box's centre and the size its full edge lengths; the Bullet side halves
  // the size.
  struct Box {
    Vec3 pos, size;
  };
  std::vector<Box> boxes;
  std::vector<Vec3> roadVerts;
  std::vector<uint32_t> roadIdx;
  // An x of exactly 0 marks a road that both builds turn by 90 degrees; the unturned ones have x
  // from -190 to 190 in steps of 20 and never hit 0.
  std::vector<Vec3> roadOrigins;
  std::vector<Vec3> agentBases;
  City() {
    // Blocks on a 20-unit grid, leaving the middle open for the car.
    for (int i = 0; boxes.size() < size_t(kBoxes); ++i) {
      // Rows of 50 cells, with gx from -25 to 24. The clearing drops 7 x 7 = 49 cells, so i runs
      // up to 2048 before 2,000 boxes exist. The nearest block faces are then 74 units from the
      // centre along an axis.
      const int gx = i % 50 - 25, gz = i / 50 - 25;
      if (std::abs(gx) < 4 && std::abs(gz) < 4) continue;
      // Heights run from 5 to 29: i = 3 gives 111 % 25 = 11, so 16. Centring the box at half its
      // height stands it on y = 0.
      const float h = 5.f + float((i * 37) % 25);
      boxes.push_back({Vec3(gx * 20.f, h * 0.5f, gz * 20.f), Vec3(12.f, h, 12.f)});
    }
    // A road strip: 2 x 50 quads, 500 units long, 8 wide.
    for (int z = 0; z <= 50; ++z)
      for (int x = 0; x <= 2; ++x)
        roadVerts.push_back(Vec3(float(x) * 4.f - 4.f, 0.f, float(z) * 10.f - 250.f));
    for (uint32_t z = 0; z < 50; ++z)
      for (uint32_t x = 0; x < 2; ++x) {
        // Each row has three vertices, so c and d lie one row further on. For z = 1, x = 0 the
        // triangles are 3, 6, 4 and 4, 6, 7, wound so that their normals point up.
        const uint32_t a = z * 3 + x, b = a + 1, c = a + 3, d = c + 1;
        roadIdx.insert(roadIdx.end(), {a, c, b, b, c, d});
      }
    // Each strip fills the 8-unit gap between rows of blocks: the one at x = 10 covers 6 to 14.
    // The crossing set lies 0.01 higher so that the two surfaces do not coincide.
    for (int r = 0; r < kRoads; ++r)
      roadOrigins.push_back(r < 20 ? Vec3(float(r - 10) * 20.f + 10.f, 0.f, 0.f)
                                   : Vec3(0.f, 0.01f, float(r - 30) * 20.f + 10.f));
    // Ten columns by six rows: a = 23 gives x = -2 * 20 + 8 = -32 and z = -1 * 20 + 8 = -12.
    for (int a = 0; a < kAgents; ++a)
      agentBases.push_back(
          Vec3(float(a % 10 - 5) * 20.f + 8.f, 1.f, float(a / 10 - 3) * 20.f + 8.f));
  }
  // Swings 5 units either side of the base along x, with the index as phase. It depends on nothing
  // but its arguments, so equal step counts put an agent in the same place in both builds.
  static Vec3 AgentPos(const Vec3& base, int step, int a) {
    return base + Vec3(std::sin(float(step) * 0.02f + float(a)) * 5.f, 0.f, 0.f);
  }
};

const City& TheCity() {
  static City c;
  return c;
}

// --- through the runtime ---

class Agent : public Behaviour {
 public:
  int index = 0;
  int step = 0;
  Vec3 base{0.f};
  int hits = 0;
  void FixedUpdate() override {
    // Counted up before use, as the Bullet side does, so both start from step 1.
    ++step;
    sceneObject()->SetPosition(City::AgentPos(base, step, index));
    // The index spreads the work: 12 of the 60 agents cast on any one step, which makes 24 rays.
    if ((step + index) % 5 != 0) return;  // every 0.1 s, staggered
    const Vec3 p = sceneObject()->position();
    // Agents are never turned here, so forward and right stay the +z and +x directions that the
    // Bullet side writes as constants.
    const Vec3 f = sceneObject()->forward();
    hits += Physics::Raycast(p, f, 10.f) ? 1 : 0;
    hits += Physics::Raycast(p, sceneObject()->right(), 10.f) ? 1 : 0;
  }
};

class Prober : public Behaviour {
 public:
  size_t found = 0;
  int step = 0;
  void FixedUpdate() override {
    ++step;
    for (int i = 0; i < kOverlaps; ++i) {
      // Centres stay within -200 to 199 on both axes. Step 1 with i = 1 gives x = 60 - 200 = -140
      // and z = 34 - 200 = -166. The Bullet side repeats this formula.
      const Vec3 c(float((step * 7 + i * 53) % 400) - 200.f, 1.f,
                   float((step * 3 + i * 31) % 400) - 200.f);
      found += Physics::OverlapSphere(c, 10.f).size();
    }
  }
};

struct RuntimeCity {
  std::unique_ptr<Runtime> runtime;
  RuntimeCity() {
    RuntimeOptions o;
    o.headless = true;
    runtime = std::make_unique<Runtime>(o);
    runtime->AddSystem(std::make_unique<PhysicsSystem>());
    World& w = runtime->world();
    w.CreateScene("City", 2);
    const City& city = TheCity();
    for (auto& b : city.boxes) {
      SceneObject* obj = w.CreateObject("Block");
      obj->SetPosition(b.pos);
      obj->AddBehaviour<BoxCollider>()->SetSize(b.size);
    }
    SceneObject* ground = w.CreateObject("Ground");
    ground->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddBehaviour<BoxCollider>()->SetSize(Vec3(1200, 1, 1200));
    for (auto& r : city.roadOrigins) {
      SceneObject* obj = w.CreateObject("Road");
      obj->SetPosition(r);
      if (r.x == 0.f) obj->SetRotation(math::Euler(0, 90, 0));
      obj->AddBehaviour<MeshCollider>()->SetMesh(city.roadVerts, city.roadIdx);
    }
    for (int a = 0; a < kAgents; ++a) {
      SceneObject* obj = w.CreateObject("Agent");
      obj->SetPosition(city.agentBases[size_t(a)]);
      obj->AddBehaviour<RigidBody>()->SetIsKinematic(true);
      obj->AddBehaviour<CapsuleCollider>()->SetHeight(1.8f);
      auto* ag = obj->AddBehaviour<Agent>();
      ag->index = a;
      // Without its own base the agent would swing about the origin with all the others.
      ag->base = city.agentBases[size_t(a)];
    }
    SceneObject* car = w.CreateObject("Car");
    // With the centre of mass 0.25 lower, the mass sits at y = 0.5, where the Bullet chassis has
    // its origin.
    car->SetPosition(Vec3(30, 0.75f, 30));
    auto* rb = car->AddBehaviour<RigidBody>();
    rb->SetMass(1200.f);
    rb->SetCenterOfMass(Vec3(0, -0.25f, 0));
    car->AddBehaviour<BoxCollider>()->SetSize(Vec3(1.8f, 0.6f, 4.2f));
    auto* cc = car->AddBehaviour<CarController>();
    cc->externalController = true;
    cc->SetInput({0.4f, 0.f, 0.6f, 0.f});
    w.CreateObject("Prober")->AddBehaviour<Prober>();
    // One simulated second, so that the car's drop onto its wheels is over before timing.
    for (int i = 0; i < 50; ++i) runtime->Frame(kStep);
  }
};

void BM_CityStep_Runtime(benchmark::State& state) {
  Log::SetStderr(false);
  RuntimeCity city;
  for (auto _ : state) city.runtime->Frame(kStep);
  state.SetLabel("one fixed step, Frame(0.02)");
}

// --- straight Bullet ---

struct BulletCity {
  // The dispatcher reads the configuration in its constructor, and the world takes all four
  // members before it, so they must be declared in this order.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  // Bullet keeps plain pointers to shapes and does not own them, so they are held here for as long
  // as bodies use them.
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  // A triangle mesh shape reads its vertices from the mesh instead of copying them, so each mesh
  // must outlive its shape.
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> agents;
  std::unique_ptr<btRigidBody> chassis;
  std::unique_ptr<btCompoundShape> chassisShape;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btSphereShape probe{10.f};
  int step = 0;
  size_t found = 0;
  int hits = 0;

  // The transform is set before the object is added, because adding computes its bounds. The mask
  // leaves out other statics, so the thousands of resting boxes and roads form no pairs among
  // themselves.
  btCollisionObject* AddStatic(btCollisionShape* s, const btTransform& t) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s);
    o->setWorldTransform(t);
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // With forced bounds updates off, Bullet refreshes the bounds of active objects alone, so
    // sleeping statics cost nothing there.
    o->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    statics.push_back(std::move(o));
    return statics.back().get();
  }

  BulletCity() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Tuned like the runtime's world: resting statics keep their bounds.
    world.setForceUpdateAllAabbs(false);
    const City& city = TheCity();
    for (auto& b : city.boxes) {
      shapes.push_back(
          std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
      btTransform t = btTransform::getIdentity();
      t.setOrigin(btVector3(b.pos.x, b.pos.y, b.pos.z));
      AddStatic(shapes.back().get(), t);
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(600, 0.5f, 600)));
    AddStatic(shapes.back().get(),
              btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    for (auto& r : city.roadOrigins) {
      auto mesh = std::make_unique<btTriangleMesh>(true, false);
      for (size_t i = 0; i < city.roadIdx.size(); i += 3) {
        auto v = [&](size_t k) {
          const Vec3& p = city.roadVerts[city.roadIdx[i + k]];
          return btVector3(p.x, p.y, p.z);
        };
        mesh->addTriangle(v(0), v(1), v(2));
      }
      // The constructor builds the bounding volume tree, so all triangles have to be in the mesh
      // by now.
      shapes.push_back(std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true));
      meshes.push_back(std::move(mesh));
      btQuaternion q =
          r.x == 0.f ? btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI) : btQuaternion::getIdentity();
      AddStatic(shapes.back().get(), btTransform(q, btVector3(r.x, r.y, r.z)));
    }
    // Bullet's capsule height is the distance between the cap centres: 0.8 + 2 * 0.5 gives the
    // full 1.8.
    shapes.push_back(std::make_unique<btCapsuleShape>(0.5f, 0.8f));
    btCollisionShape* capsule = shapes.back().get();
    for (int a = 0; a < kAgents; ++a) {
      btRigidBody::btRigidBodyConstructionInfo info(0.f, nullptr, capsule);
      auto body = std::make_unique<btRigidBody>(info);
      const Vec3& p = city.agentBases[size_t(a)];
      body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Has to come before addRigidBody, which puts a massless body to sleep unless this state is
      // set. Asleep, the agent's bounds would not follow its moves.
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      agents.push_back(std::move(body));
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.9f, 0.3f, 2.1f)));
    chassisShape = std::make_unique<btCompoundShape>();
    // Bullet takes the body's origin as its centre of mass, so the box is raised by 0.25 instead.
    // With the origin at y = 0.5 the box is centred at 0.75, like the runtime's car.
    chassisShape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f, 0)),
                                shapes.back().get());
    btVector3 inertia;
    chassisShape->calculateLocalInertia(1200.f, inertia);
    chassis = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(1200.f, nullptr, chassisShape.get(), inertia));
    chassis->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(30, 0.5f, 30)));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = 30.f;
    tuning.m_frictionSlip = 1.2f;
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    for (int i = 0; i < 4; ++i) {
      // Wheels 0 and 1 are the front pair and odd ones are on the +x side; Step relies on this
      // numbering. Mounted at 0.5 + 0.25 = 0.75, a wheel with 0.35 of suspension and a 0.36 radius
      // starts 0.04 above y = 0.
      const btVector3 at(i % 2 ? 0.8f : -0.8f, 0.25f, i < 2 ? 1.3f : -1.3f);
      vehicle->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.35f, 0.36f, tuning, i < 2);
    }
    // As an action, the vehicle is updated by the world in every substep, so Step needs no call
    // for it.
    world.addAction(vehicle.get());
    for (int i = 0; i < 50; ++i) Step();
  }

  void Step() {
    ++step;
    // The rear wheels drive and the front ones steer. Both calls set a value and do not add to it,
    // so repeating them each step is harmless.
    for (int i = 2; i < 4; ++i) vehicle->applyEngineForce(1500.f, i);
    for (int i = 0; i < 2; ++i) vehicle->setSteeringValue(0.3f, i);
    const City& city = TheCity();
    for (int a = 0; a < kAgents; ++a) {
      const Vec3 p = City::AgentPos(city.agentBases[size_t(a)], step, a);
      agents[size_t(a)]->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      if ((step + a) % 5 != 0) continue;
      const btVector3 from(p.x, p.y, p.z);
      for (const btVector3& dir : {btVector3(0, 0, 1), btVector3(1, 0, 0)}) {
        btCollisionWorld::ClosestRayResultCallback cb(from, from + dir * 10.f);
        cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        world.rayTest(from, from + dir * 10.f, cb);
        hits += cb.hasHit();
      }
    }
    // Bullet reports each contact point, so one object can count more than once; the total is not
    // a number of objects.
    struct Count : btCollisionWorld::ContactResultCallback {
      size_t n = 0;
      btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        ++n;
        return 0;
      }
    };
    // The sphere is never added to the world: contactTest takes it as a query, so nothing collides
    // with it during the step.
    btCollisionObject sphere;
    sphere.setCollisionShape(&probe);
    for (int i = 0; i < kOverlaps; ++i) {
      const btVector3 c(float((step * 7 + i * 53) % 400) - 200.f, 1.f,
                        float((step * 3 + i * 31) % 400) - 200.f);
      sphere.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
      Count cb;
      world.contactTest(&sphere, cb);
      found += cb.n;
    }
    // Four substeps of 0.005 s. Dividing by a power of two is exact, so each call uses up its 0.02
    // s with no remainder carried over.
    world.stepSimulation(kStep, 4, kStep / 4.f);
  }
};

void BM_CityStep_Bullet(benchmark::State& state) {
  BulletCity city;
  for (auto _ : state) city.Step();
  state.SetLabel("same world, Bullet only");
}

// The car and agents keep moving, so the cost can change with the step number. A fixed count makes
// each repetition, which builds a new city, time steps 51 to 550.
BENCHMARK(BM_CityStep_Runtime)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// These settings must match those above, so that both sides are timed over the same steps.
BENCHMARK(BM_CityStep_Bullet)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmora
