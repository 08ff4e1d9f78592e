/*
 * Builds a low-poly street with a taxi, lamps and trees, and switches it at run time between four
 * looks. The builders fill one DemoPieces with shared materials and with references to the lights,
 * wheels and effects; ApplyLook then restyles the scene by writing to those pieces, without
 * rebuilding objects. MakeStreetParts has to run before BuildStreet, BuildCar and ApplyLook, which
 * use its materials unchecked. After the build the RenderDemoLook behaviour holds the pieces,
 * reads the keys, moves the car and blinks the hazards.
 */
#include "demos/RenderDemo.h"

#include <cmath>
#include <vector>

#include "platform/input/Input.h"
#include "platform/object/Log.h"
#include "platform/object/Random.h"
#include "platform/object/SceneObject.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/BlobShadow.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshCombiner.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/Time.h"

namespace velmora::demos {

namespace {

MaterialRef Mat(const char* name, uint32_t rgba) {
  return Material::Create(name, Rgba(rgba));
}

// Facets the given mesh in place and hands the same one back, so pass a freshly made mesh, not one
// that must stay smooth elsewhere.
MeshRef Faceted(MeshRef m) {
  m->MakeFaceted();
  return m;
}

}  // namespace

MeshRenderer* AddMesh(SceneObject* parent, const char* name, const MeshRef& mesh,
                      const MaterialRef& mat, const Vec3& pos, const Vec3& euler,
                      const Vec3& scale) {
  SceneObject* o = parent->CreateChild(name);
  o->SetLocalPosition(pos);
  o->SetLocalEulerAngles(euler);
  o->SetLocalScale(scale);
  auto* r = o->AddBehaviour<MeshRenderer>();
  r->mesh = mesh;
  r->material = mat;
  return r;
}

void BuildStreet(Scene& scene, DemoPieces& p) {
  SceneObject* city = scene.CreateObject("Street");
  p.street = city;
  auto* combiner = city->AddBehaviour<MeshCombiner>();
  combiner->cellSize = 0.f;  // one short street: a mesh per material is cheapest
  const MeshRef box = primitives::Box();
  // The street runs from z = -30 to 230; zc = -30 + 130 = 100 is its middle, where the full-length
  // boxes are centred.
  const float length = 260.f, z0 = -30.f, zc = z0 + length * 0.5f;

  // Heights are staggered so that overlapping tops never share a plane and flicker: the ground's
  // top is at -0.16 + 0.1 = -0.06, the road's at -0.05 + 0.05 = 0, the markings' at 0.005 + 0.01 =
  // 0.015.
  AddMesh(city, "Ground", box, p.ground, {0.f, -0.16f, zc}, {}, {200.f, 0.2f, length});
  AddMesh(city, "Road", box, p.asphalt, {0.f, -0.05f, zc}, {}, {12.f, 0.1f, length});
  for (float z = z0; z < z0 + length; z += 7.f)
    AddMesh(city, "Dash", box, p.marking, {0.f, 0.005f, z}, {}, {0.18f, 0.02f, 3.f});
  for (float side : {-1.f, 1.f}) {
    AddMesh(city, "EdgeLine", box, p.marking, {side * 5.6f, 0.005f, zc}, {},
            {0.14f, 0.02f, length});
    // The curb's top is at 0.09 + 0.14 = 0.23 and the sidewalk's at 0.075 + 0.125 = 0.2, the
    // height at which lamps and trees are placed below; move them together.
    AddMesh(city, "Curb", box, p.curb, {side * 6.1f, 0.09f, zc}, {}, {0.25f, 0.28f, length});
    AddMesh(city, "Sidewalk", box, p.sidewalk, {side * 8.6f, 0.075f, zc}, {},
            {4.8f, 0.25f, length});
  }

  // Buildings on both sides, windows facing the road.
  RandomStream rng(20261223u);  // its own stream: the street is the same on every run
  const MeshRef windowMesh = primitives::Box({0.08f, 1.3f, 1.1f});
  for (float side : {-1.f, 1.f}) {
    for (float z = z0 + 4.f; z < z0 + length - 10.f;) {
      // The draws form one sequence: size, gap, facade, then one per window. Adding, removing or
      // reordering a draw shifts the values that later draws receive.
      const float w = rng.Range(9.f, 15.f), d = rng.Range(8.f, 14.f), h = rng.Range(8.f, 26.f);
      const float gap = rng.Range(1.5f, 4.f);
      const Vec3 c(side * (11.5f + d * 0.5f), h * 0.5f, z + w * 0.5f);
      SceneObject* b = city->CreateChild("Building");
      b->SetLocalPosition(c);
      auto* r = b->AddBehaviour<MeshRenderer>();
      r->mesh = box;
      // Scales the draw to an index, so 0.5 with six facades picks number 3. The modulo would
      // bring an index equal to the count back to 0; facades must not be empty.
      r->material = p.facades[size_t(rng.Value() * float(p.facades.size())) % p.facades.size()];
      b->SetLocalScale({d, h, w});
      // Roof and windows are children of the street, not of b, whose scale {d, h, w} would stretch
      // them and their offsets. The roof overhangs each wall by 0.2.
      AddMesh(city, "Roof", box, p.roof, {c.x, h + 0.15f, c.z}, {}, {d + 0.4f, 0.3f, w + 0.4f});
      // The wall towards the road stands at 11.5. A pane 0.08 thick centred at 11.45 reaches from
      // 11.41 to 11.49, so it lies wholly in front of the wall.
      const float face = side * 11.45f;
      // Rows stop 1 below the top: h = 8 gives heights 2.2 and 4.8, since 7.4 is not below 7. With
      // w = 9 the columns are at offsets 1.6, 3.8 and 6, so that front has six windows.
      for (float wy = 2.2f; wy < h - 1.f; wy += 2.6f)
        for (float wz = z + 1.6f; wz < z + w - 1.2f; wz += 2.2f)
          AddMesh(city, "Window", windowMesh, rng.Value() < 0.6f ? p.windowLit : p.windowDark,
                  {face, wy, wz});
      z += w + gap;
    }
  }

  // Street lamps, trees between them.
  SceneObject* props = scene.CreateObject("Props");
  // Lamps and trees get a root of their own, outside the object that carries the MeshCombiner.
  p.props = props;
  const MeshRef poleMesh = primitives::Cylinder(0.09f, 5.2f, 8);
  const MeshRef headMesh = primitives::RoundedBox({0.5f, 0.18f, 0.9f}, 0.06f, 1);
  const MeshRef trunkMesh = Faceted(primitives::Cylinder(0.18f, 1.6f, 6));
  const MeshRef crownLow = Faceted(primitives::Cone(1.5f, 2.4f, 7));
  const MeshRef crownHigh = Faceted(primitives::Cone(1.1f, 2.f, 7));
  const MeshRef crownRound = Faceted(primitives::Sphere(1.3f, 7, 5));
  int treeKind = 0;
  for (float side : {-1.f, 1.f}) {
    // Ten lamps a side, from z = -22 to 212. Trees 9 and 17 past each lamp leave gaps of 9, 8 and
    // 9 before the next one.
    for (float z = z0 + 8.f; z < z0 + length; z += 26.f) {
      SceneObject* lamp = props->CreateChild("StreetLamp");
      lamp->SetLocalPosition({side * 6.7f, 0.2f, z});
      AddMesh(lamp, "Pole", poleMesh, p.pole, {0.f, 2.6f, 0.f});
      // Negating side points the arm at the road from either sidewalk. On the right the head ends
      // up at x = 6.7 - 1.35 = 5.35, above the road, whose edge is at 6.
      AddMesh(lamp, "Arm", box, p.pole, {-side * 0.7f, 5.1f, 0.f}, {}, {1.5f, 0.1f, 0.1f});
      AddMesh(lamp, "Head", headMesh, p.lampHead, {-side * 1.35f, 5.0f, 0.f}, {0.f, 90.f, 0.f});
      SceneObject* bulb = lamp->CreateChild("Light");
      bulb->SetLocalPosition({-side * 1.35f, 4.7f, 0.f});
      auto* l = bulb->AddBehaviour<Light>();
      // No intensity is set here: ApplyLook reaches the light through p.lamps and gives it 2.4 at
      // night and 0 otherwise.
      l->type = LightType::Point;
      l->color = {1.f, 0.82f, 0.55f};
      l->range = 15.f;
      p.lamps.emplace_back(l);
      for (float tz : {z + 9.f, z + 17.f}) {
        SceneObject* tree = props->CreateChild("Tree");
        tree->SetLocalPosition({side * 9.2f, 0.2f, tz});
        AddMesh(tree, "Trunk", trunkMesh, p.trunk, {0.f, 0.8f, 0.f});
        // The counter rises by two per lamp, so the first tree of a pair gets the two cones and
        // the second the round crown. It is already incremented when the yaw is computed: the very
        // first tree turns its cones by 23 and 41 degrees, the next its crown by 62.
        if (treeKind++ % 2 == 0) {
          AddMesh(tree, "Crown", crownLow, p.foliage, {0.f, 2.4f, 0.f},
                  {0.f, float(treeKind) * 23.f, 0.f});
          AddMesh(tree, "Crown", crownHigh, p.foliage, {0.f, 3.6f, 0.f},
                  {0.f, float(treeKind) * 41.f, 0.f});
        } else {
          AddMesh(tree, "Crown", crownRound, p.foliage, {0.f, 2.7f, 0.f},
                  {0.f, float(treeKind) * 31.f, 0.f});
        }
      }
    }
  }
}

void BuildCar(Scene& scene, DemoPieces& p) {
  SceneObject* car = scene.CreateObject("Car");
  car->SetPosition({3.f, 0.f, 4.f});
  p.car = car;
  AddMesh(car, "Body", primitives::RoundedBox({1.9f, 0.65f, 4.3f}, 0.18f, 2), p.carBody,
          {0.f, 0.68f, 0.f});
  AddMesh(car, "Cabin", primitives::RoundedBox({1.62f, 0.6f, 2.2f}, 0.16f, 2), p.carGlass,
          {0.f, 1.28f, -0.25f});
  // The sign shares the hazard material, so it blinks together with the corner lights.
  AddMesh(car, "TaxiSign", primitives::RoundedBox({0.7f, 0.18f, 0.3f}, 0.05f, 1), p.hazard,
          {0.f, 1.66f, -0.2f});
  // Each wheel is a pivot turning about its local X; the hub bar shows it spinning.
  const MeshRef wheel = primitives::Cylinder(kTaxiWheelRadius, 0.3f, 14);
  // At 0.32 the hub is wider than the 0.3 tyre and sticks out 0.01 on both sides, which keeps it
  // visible.
  const MeshRef hub = primitives::Box({0.32f, 0.46f, 0.1f});
  for (float x : {-0.92f, 0.92f})
    for (float z : {1.4f, -1.35f}) {
      SceneObject* pivot = car->CreateChild("Wheel");
      pivot->SetLocalPosition({x, kTaxiWheelRadius, z});
      // The 90 degree roll lays the cylinder's axis along X. It sits on a child because Update
      // overwrites the pivot's whole local rotation to spin the wheel.
      AddMesh(pivot, "Tyre", wheel, p.tyre, Vec3(0.f), {0.f, 0.f, 90.f});
      AddMesh(pivot, "Hub", hub, p.rim, Vec3(0.f));
      p.wheels.emplace_back(pivot);
    }
  const MeshRef lamp = primitives::RoundedBox({0.42f, 0.16f, 0.08f}, 0.03f, 1);
  const MeshRef blinker = primitives::Box({0.16f, 0.12f, 0.1f});
  for (float x : {-0.62f, 0.62f}) {
    AddMesh(car, "Headlight", lamp, p.headlight, {x, 0.78f, 2.14f});
    AddMesh(car, "Taillight", lamp, p.taillight, {x, 0.8f, -2.14f});
    AddMesh(car, "Hazard", blinker, p.hazard, {x * 1.42f, 0.72f, 2.12f});
    AddMesh(car, "Hazard", blinker, p.hazard, {x * 1.42f, 0.74f, -2.12f});
    SceneObject* beam = car->CreateChild("HeadlightBeam");
    beam->SetLocalPosition({x, 0.8f, 2.3f});
    // Positive pitch tips the beam down: from 0.8 up, at 8 degrees, its centre meets the road
    // about 0.8 / tan 8 = 5.7 ahead.
    beam->SetLocalEulerAngles({8.f, 0.f, 0.f});
    auto* l = beam->AddBehaviour<Light>();
    l->type = LightType::Spot;
    l->color = {1.f, 0.95f, 0.85f};
    l->range = 28.f;
    l->spotAngle = 55.f;
    p.headlights.emplace_back(l);
  }
  auto* shadow = car->AddBehaviour<BlobShadow>();
  shadow->size = {2.5f, 5.f};
  shadow->opacity = 0.55f;
}

namespace {

// The table in Look fills these fields by position. A field added or moved here needs the same
// change in the four entries, and swapped neighbours of one type would still compile.
struct LookDef {
  Vec3 skyTop, skyHorizon, ambSky, ambGround, fogColor;
  float fogStart, fogEnd;
  Vec3 sunEuler, sunColor;
  float sunIntensity;
  uint32_t ground, foliage, roof, sidewalk, asphalt;
  bool night, snow, leaves;
};

// Entries stand in DemoLook order, since the enum value is the index. The mask keeps that index
// within 0 to 3, so a value of 4 would wrap to Day.
const LookDef& Look(DemoLook l) {
  static const LookDef looks[4] = {
      // Day: clear blue sky, warm high sun.
      {{0.26f, 0.50f, 0.86f},
       {0.74f, 0.85f, 0.95f},
       {0.46f, 0.52f, 0.62f},
       {0.30f, 0.28f, 0.25f},
       {0.74f, 0.85f, 0.95f},
       70.f,
       330.f,
       {48.f, -35.f, 0.f},
       {1.f, 0.95f, 0.86f},
       1.05f,
       0x6E9A4AFFu,
       0x4E8A3CFFu,
       0x8C8C92FFu,
       0xB8B4AEFFu,
       0x3C3F45FFu,
       false,
       false,
       false},
      // Night: moonlight, lamps, lit windows and headlights.
      {{0.015f, 0.02f, 0.06f},
       {0.07f, 0.09f, 0.18f},
       {0.07f, 0.08f, 0.14f},
       {0.03f, 0.03f, 0.05f},
       {0.05f, 0.06f, 0.12f},
       40.f,
       230.f,
       {40.f, 60.f, 0.f},
       {0.45f, 0.55f, 0.8f},
       0.22f,
       0x2E4A2AFFu,
       0x2D5A2AFFu,
       0x55555CFFu,
       0x8E8A86FFu,
       0x34373CFFu,
       true,
       false,
       false},
      // Autumn: low golden sun, orange trees, falling leaves.
      {{0.38f, 0.52f, 0.76f},
       {0.96f, 0.78f, 0.56f},
       {0.54f, 0.48f, 0.44f},
       {0.34f, 0.25f, 0.18f},
       {0.92f, 0.76f, 0.58f},
       60.f,
       300.f,
       {24.f, -60.f, 0.f},
       {1.f, 0.76f, 0.48f},
       1.1f,
       0x8A7A3AFFu,
       0xD2621CFFu,
       0x7E5A48FFu,
       0xB4A898FFu,
       0x3E3E42FFu,
       false,
       false,
       true},
      // Snow: overcast, white ground and roofs, snowfall.
      {{0.60f, 0.66f, 0.75f},
       {0.87f, 0.89f, 0.93f},
       {0.70f, 0.72f, 0.78f},
       {0.56f, 0.57f, 0.62f},
       {0.86f, 0.88f, 0.92f},
       30.f,
       210.f,
       {55.f, -20.f, 0.f},
       {0.92f, 0.94f, 1.f},
       0.55f,
       0xEEF2F6FFu,
       0xC8D8D2FFu,
       0xF2F4F8FFu,
       0xDCE0E6FFu,
       0x4A4C52FFu,
       false,
       true,
       false},
  };
  return looks[int(l) & 3];
}

}  // namespace

const char* RenderDemoLook::LookName(DemoLook look) {
  static const char* names[4] = {"Day", "Night", "Autumn", "Snow"};
  return names[int(look) & 3];
}

// Records the look even while there are no pieces, but then nothing in the scene changes.
void RenderDemoLook::SetLook(DemoLook look) {
  look_ = look;
  if (pieces_) ApplyLook(*pieces_, look);
}

// Writes the same set of values for each look, so nothing carries over from the one before. Scene,
// sun, lamps and effects may be missing and are skipped; the materials must exist.
void ApplyLook(DemoPieces& p, DemoLook look) {
  const LookDef& d = Look(look);
  if (p.scene) {
    auto& rs = p.scene->Extension<RenderSettings>();
    rs.skyTop = d.skyTop;
    rs.skyHorizon = d.skyHorizon;
    rs.ambientSky = d.ambSky;
    rs.ambientGround = d.ambGround;
    rs.fog = true;
    // The fog colour is near the horizon's, and equal to it by day, so distant buildings fade into
    // the sky instead of standing out against it.
    rs.fogColor = d.fogColor;
    rs.fogStart = d.fogStart;
    rs.fogEnd = d.fogEnd;
  }
  if (Light* sun = p.sun.Get()) {
    sun->sceneObject()->SetEulerAngles(d.sunEuler);
    sun->color = d.sunColor;
    sun->intensity = d.sunIntensity;
  }
  p.ground->color = Rgba(d.ground);
  p.foliage->color = Rgba(d.foliage);
  p.roof->color = Rgba(d.roof);
  p.sidewalk->color = Rgba(d.sidewalk);
  p.asphalt->color = Rgba(d.asphalt);
  // Only windowLit glows at night; windowDark is left alone, so about 60 percent of the windows
  // light up.
  p.windowLit->emissive = d.night ? Vec3(1.f, 0.78f, 0.42f) : Vec3(0.f);
  p.lampHead->emissive = d.night ? Vec3(1.4f, 1.2f, 0.8f) : Vec3(0.f);
  p.headlight->emissive = d.night ? Vec3(1.5f, 1.45f, 1.3f) : Vec3(0.35f);
  p.taillight->emissive = d.night ? Vec3(1.2f, 0.05f, 0.05f) : Vec3(0.35f, 0.f, 0.f);
  for (auto& l : p.lamps)
    if (Light* x = l.Get()) x->intensity = d.night ? 2.4f : 0.f;
  for (auto& l : p.headlights)
    if (Light* x = l.Get()) x->intensity = d.night ? 3.2f : 0.f;
  if (BillboardEffect* s = p.snow.Get()) d.snow ? s->Play() : s->Stop();
  if (BillboardEffect* s = p.leaves.Get()) d.leaves ? s->Play() : s->Stop();
}

void RenderDemoLook::Update() {
  static constexpr Key kLookKeys[4] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4};
  // -1 means no key. If several go down in one frame the highest digit wins, and Space or L
  // overrides the digits; from Snow, (3 + 1) % 4 = 0 leads back to Day.
  int next = -1;
  for (int i = 0; i < 4; ++i)
    if (Input::GetKeyDown(kLookKeys[i])) next = i;
  if (Input::GetKeyDown(Key::Space) || Input::GetKeyDown(Key::L)) next = (int(look_) + 1) % 4;
  if (next >= 0) {
    SetLook(DemoLook(next));
    Log::Info("Render demo: ", LookName(look_));
  }
  if (!pieces_) return;
  DemoPieces& p = *pieces_;
  const float dt = Time::deltaTime();
  // The taxi cruises down the street and comes round again.
  if (SceneObject* car = p.car.Get()) {
    const float speed = 4.f;
    // At 4 units a second the stretch from z = -10 to 70 takes 20 seconds, then the car jumps
    // back.
    Vec3 pos = car->position() + Vec3(0.f, 0.f, speed * dt);
    if (pos.z > 70.f) pos.z = -10.f;
    car->SetPosition(pos);
    // Rolling without slipping turns a wheel by distance / radius: 4 / 0.38 is about 10.5 radians,
    // or 603 degrees, a second. fmod keeps the angle small, so float precision does not fade over
    // a long run.
    wheelAngle_ = std::fmod(wheelAngle_ + speed * dt / kTaxiWheelRadius * math::kRad2Deg, 360.f);
    for (auto& w : p.wheels)
      if (SceneObject* o = w.Get())
        o->SetLocalRotation(math::AngleAxis(wheelAngle_, {1.f, 0.f, 0.f}));
  }
  // Hazard lights blink at 1.5 Hz, as in the vehicle preview.
  hazardClock_ = std::fmod(hazardClock_ + dt, 2.f / 3.f);
  // Lit for the first third of a second of each two-thirds cycle: a clock of 0.2 glows, 0.5 is
  // dark.
  p.hazard->emissive = hazardClock_ < 1.f / 3.f ? kHazardGlow : Vec3(0.f);
}

void MakeStreetParts(Scene& scene, DemoPieces& p) {
  p.scene = &scene;
  // Asphalt, sidewalk, ground, roof and foliage start with the Day colours, but ApplyLook
  // overwrites them; change those in the look table.
  p.asphalt = Mat("Asphalt", 0x3C3F45FFu);
  p.marking = Mat("Marking", 0xE8E4D6FFu);
  p.sidewalk = Mat("Sidewalk", 0xB8B4AEFFu);
  p.curb = Mat("Curb", 0x8E8C88FFu);
  p.ground = Mat("Ground", 0x6E9A4AFFu);
  p.roof = Mat("Roof", 0x8C8C92FFu);
  p.windowLit = Mat("WindowLit", 0x34465AFFu);
  p.windowDark = Mat("WindowDark", 0x2A3644FFu);
  p.pole = Mat("Pole", 0x4A4E55FFu);
  p.lampHead = Mat("LampHead", 0xF4E8C8FFu);
  p.trunk = Mat("Trunk", 0x6B4A2FFFu);
  p.foliage = Mat("Foliage", 0x4E8A3CFFu);
  p.carBody = Mat("TaxiBody", 0xF2B817FFu);
  p.carGlass = Mat("Glass", 0x26303AFFu);
  p.tyre = Mat("Tyre", 0x1E1F22FFu);
  p.rim = Mat("Rim", 0xB4B8BEFFu);
  p.headlight = Mat("Headlight", 0xF4F2EAFFu);
  p.taillight = Mat("Taillight", 0xB0141AFFu);
  p.hazard = Mat("Hazard", 0xE88A1CFFu);
  for (uint32_t c : {0xD9C9A8FFu, 0xB86F52FFu, 0x8FA3B5FFu, 0xE2DED4FFu, 0x9C8F7AFFu, 0x6F8C7EFFu})
    p.facades.push_back(Mat("Facade", c));

  SceneObject* sunObj = scene.CreateObject("Sun");
  auto* sun = sunObj->AddBehaviour<Light>();
  // Angle, colour and intensity come from ApplyLook.
  sun->type = LightType::Directional;
  p.sun = sun;
}

void BuildRenderDemo(SceneBuild& build) {
  Scene& scene = build.scene();
  auto pieces = std::make_shared<DemoPieces>();
  DemoPieces& p = *pieces;
  MakeStreetParts(scene, p);

  SceneObject* camObj = scene.CreateObject("Main Camera");
  camObj->tag = "MainCamera";
  camObj->SetPosition({1.2f, 3.4f, -12.f});
  camObj->LookAt({0.4f, 2.2f, 24.f});
  auto* cam = camObj->AddBehaviour<Camera>();
  cam->fieldOfView = 60.f;
  // Lies beyond the farthest fogEnd, 330 by day, so geometry is lost in fog before it is clipped.
  cam->farClipPlane = 400.f;

  BuildStreet(scene, p);
  BuildCar(scene, p);

  // A pickup marker's sparkle on the sidewalk, snowfall and falling leaves around the camera.
  SceneObject* pickup = scene.CreateObject("PickupEffect");
  pickup->SetPosition({-7.5f, 0.4f, 10.f});
  auto* sparkle = pickup->AddBehaviour<BillboardEffect>();
  sparkle->loop = true;
  sparkle->duration = 0.8f;
  sparkle->burstCount = 10;
  sparkle->emissionRate = 12.f;
  sparkle->speed = 2.2f;
  sparkle->spread = 0.35f;
  sparkle->gravity = {0.f, -1.f, 0.f};

  SceneObject* snowObj = camObj->CreateChild("Snowfall");
  snowObj->SetLocalPosition({0.f, 6.f, 14.f});
  auto* snow = snowObj->AddBehaviour<BillboardEffect>();
  // Stays off until ApplyLook plays it for the snow look.
  snow->playOnEnable = false;
  snow->burstCount = 120;
  snow->emissionRate = 140.f;
  snow->loop = true;
  snow->lifetime = 3.f;
  snow->speed = 0.3f;
  snow->gravity = {0.f, -1.2f, 0.f};
  snow->emitExtents = {18.f, 3.f, 14.f};
  snow->startColor = {1.f, 1.f, 1.f, 0.95f};
  snow->endColor = {1.f, 1.f, 1.f, 0.6f};
  snow->startSize = snow->endSize = 0.14f;
  snow->additive = false;
  // 140 a second living 3 seconds make 420, and the burst of 120 brings that to 540, under this
  // cap. Raise it along with the rate or lifetime.
  snow->maxParticles = 600;
  p.snow = snow;

  SceneObject* leafObj = camObj->CreateChild("Leaves");
  leafObj->SetLocalPosition({0.f, 6.f, 14.f});
  auto* leaves = leafObj->AddBehaviour<BillboardEffect>();
  leaves->playOnEnable = false;
  leaves->burstCount = 30;
  leaves->emissionRate = 25.f;
  leaves->loop = true;
  leaves->lifetime = 4.f;
  leaves->speed = 0.6f;
  leaves->gravity = {0.4f, -0.9f, 0.f};
  leaves->emitExtents = {18.f, 3.f, 14.f};
  leaves->startColor = {0.85f, 0.38f, 0.08f, 1.f};
  leaves->endColor = {0.6f, 0.25f, 0.05f, 0.8f};
  leaves->startSize = leaves->endSize = 0.22f;
  leaves->additive = false;
  p.leaves = leaves;

  SceneObject* director = scene.CreateObject("LookDirector");
  auto* look = director->AddBehaviour<RenderDemoLook>();
  // The behaviour's shared pointer keeps the pieces alive after this function returns. It must be
  // set before SetLook, which comes last so that the lights and effects built above receive their
  // first state.
  look->pieces_ = pieces;
  look->SetLook(DemoLook::Day);
}

}  // namespace velmora::demos
