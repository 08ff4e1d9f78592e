/*
 * Applies a city look by copying one table row into materials, lights, render settings, weather
 * effects and cars. SetVariant stores the variant first, because the later steps read it back
 * through look(), and Start repeats the pass once city and camera exist. Update then follows what
 * moves: it shows or hides details every frame, rechecks the lamps five times a second and the
 * cars once a second, and carries the weather emitters along with the camera.
 */
#include "content/city/CityLook.h"

#include <algorithm>

#include "platform/kits/vehicle/CarController.h"
#include "platform/object/SceneObject.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "platform/time/Time.h"

namespace velmora::content {

namespace {

// Surface colours in CitySurface order:
// asphalt, pavement, ground, structure, roof, foliage, glass, glow.
const CityVariant kVariants[4] = {
    {"Day",
     {0.26f, 0.50f, 0.86f},
     {0.74f, 0.85f, 0.95f},
     {0.46f, 0.52f, 0.62f},
     {0.30f, 0.28f, 0.25f},
     {0.74f, 0.85f, 0.95f},
     110.f,
     350.f,
     {48.f, -35.f, 0.f},
     {1.f, 0.95f, 0.86f},
     1.05f,
     {0x9A9A9EFFu, 0xD8D6D2FFu, 0x6E9A4AFFu, 0xFFFFFFFFu, 0x8C8C92FFu, 0x4E8A3CFFu, 0x3A5068FFu,
      0x3A5068FFu},
     {0.f, 0.f, 0.f},
     0.f,
     false,
     false,
     false,
     1.f,
     360.f},
    {"Night",
     {0.015f, 0.02f, 0.06f},
     {0.07f, 0.09f, 0.18f},
     {0.10f, 0.11f, 0.18f},
     {0.04f, 0.04f, 0.06f},
     {0.05f, 0.06f, 0.12f},
     60.f,
     330.f,
     {40.f, 60.f, 0.f},
     {0.45f, 0.55f, 0.8f},
     0.25f,
     {0x909094FFu, 0xB4B2B0FFu, 0x2E4A2AFFu, 0xFFFFFFFFu, 0x55555CFFu, 0x2D5A2AFFu, 0x1E2A38FFu,
      0x6A5A3AFFu},
     {1.f, 0.78f, 0.42f},
     2.6f,
     true,
     false,
     false,
     1.f,
     340.f},
    {"Autumn",
     {0.38f, 0.52f, 0.76f},
     {0.96f, 0.78f, 0.56f},
     {0.54f, 0.48f, 0.44f},
     {0.34f, 0.25f, 0.18f},
     {0.90f, 0.76f, 0.60f},
     50.f,
     300.f,
     {24.f, -60.f, 0.f},
     {1.f, 0.76f, 0.48f},
     1.1f,
     {0x9C9A98FFu, 0xD8D0C4FFu, 0x8A7A3AFFu, 0xFFFFFFFFu, 0x7E5A48FFu, 0xD2621CFFu, 0x3E4A58FFu,
      0x3E4A58FFu},
     {0.f, 0.f, 0.f},
     0.f,
     false,
     false,
     true,
     1.f,
     310.f},
    {"Snow",
     {0.60f, 0.66f, 0.75f},
     {0.87f, 0.89f, 0.93f},
     {0.70f, 0.72f, 0.78f},
     {0.56f, 0.57f, 0.62f},
     {0.86f, 0.88f, 0.92f},
     40.f,
     260.f,
     {55.f, -20.f, 0.f},
     {0.92f, 0.94f, 1.f},
     0.55f,
     {0xFFFFFFFFu, 0xFFFFFFFFu, 0xEEF2F6FFu, 0xFFFFFFFFu, 0xF2F4F8FFu, 0xC8D8D2FFu, 0x4A5868FFu,
      0x4A5868FFu},
     {0.f, 0.f, 0.f},
     0.f,
     true,
     true,
     false,
     0.5f,
     270.f},
};

}  // namespace

// Rows are picked by distance from Day, so kVariants must keep the enum's order from Day to Snow;
// a value outside that range gets row 0.
const CityVariant& CityVariantOf(CitySceneType type) {
  const int i = int(type) - int(CitySceneType::Day);
  return kVariants[i >= 0 && i < 4 ? i : 0];
}

CityLook* CityLook::Active() {
  World* w = World::Current();
  return w ? w->FindObjectOfType<CityLook>() : nullptr;
}

// An out-of-range type is stored as Day itself, so variant() agrees with the row look() returns.
void CityLook::SetVariant(CitySceneType type) {
  const int i = int(type);
  variant_ = i >= int(CitySceneType::Day) && i <= int(CitySceneType::Snow) ? type
                                                                           : CitySceneType::Day;
  const CityVariant& v = look();
  for (int i = 0; i < kCitySurfaceCount; ++i)
    if (materials[size_t(i)]) materials[size_t(i)]->color = Rgba(v.surfaceColors[size_t(i)]);
  if (const MaterialRef& glow = materials[size_t(CitySurface::Glow)]) glow->emissive = v.glowEmissive;
  // Walls paint their windows: glass and lit panes as the glass and glow surfaces show.
  if (const MaterialRef& walls = materials[size_t(CitySurface::Structure)]) {
    walls->windows = true;
    walls->windowGlass = Vec3(Rgba(v.surfaceColors[size_t(CitySurface::Glass)]));
    walls->windowLit = Vec3(Rgba(v.surfaceColors[size_t(CitySurface::Glow)]));
    walls->windowGlow = v.glowEmissive;
  }
  // Every lamp goes out first and UpdateLamps relights the nearest few. Under a look with
  // lampIntensity 0 it returns at once, so this loop is what puts out lamps left on from Night.
  for (auto& ref : lamps)
    if (Light* l = ref.Get()) {
      l->intensity = v.lampIntensity;
      l->SetEnabled(false);
    }
  // Zero makes the next Update choose lamps again, which covers a switch made while there is no
  // camera.
  lampScan_ = 0.f;
  if (Camera* cam = Camera::main()) UpdateLamps(cam->sceneObject()->position());
  // Another look's weather goes at once: no autumn leaves drifting down through the snow.
  if (BillboardEffect* s = snow.Get()) v.snowfall ? s->Play() : s->Clear();
  if (BillboardEffect* s = leaves.Get()) v.leaves ? s->Play() : s->Clear();
  ApplyScene();
  ApplyGripToAll();
}

void CityLook::ApplyScene() {
  const CityVariant& v = look();
  if (Scene* scene = sceneObject()->scene()) {
    auto& rs = scene->Extension<RenderSettings>();
    rs.skyTop = v.skyTop;
    rs.skyHorizon = v.skyHorizon;
    rs.ambientSky = v.ambientSky;
    rs.ambientGround = v.ambientGround;
    rs.fog = true;
    rs.fogColor = v.fogColor;
    rs.fogStart = v.fogStart;
    rs.fogEnd = v.fogEnd;
  }
  if (Light* s = sun.Get()) {
    s->sceneObject()->SetEulerAngles(v.sunEuler);
    s->color = v.sunColor;
    s->intensity = v.sunIntensity;
  }
}

// Records the car's own grip the first time and afterwards multiplies from that record, not from
// the current value. With Snow's factor 0.5 a car of grip 1.2 gets 0.6 however often this runs,
// and 1.2 again under Day. Grip set elsewhere after the first call is overwritten at the next
// scan.
void CityLook::ApplyGrip(CarController& car) {
  for (auto& r : grips_)
    if (r.car.Get() == &car) {
      car.tyreGrip = r.grip * look().gripFactor;
      car.handbrakeGrip = r.handbrakeGrip * look().gripFactor;
      return;
    }
  grips_.push_back({Ref<CarController>(&car), car.tyreGrip, car.handbrakeGrip});
  car.tyreGrip *= look().gripFactor;
  car.handbrakeGrip *= look().gripFactor;
}

void CityLook::ApplyGripToAll() {
  // Destroyed cars leave first, so the next loop can dereference every reference. Each car in it
  // already has a record, so ApplyGrip does not append to grips_ during the iteration.
  std::erase_if(grips_, [](const GripRecord& r) { return !r.car; });
  for (auto& r : grips_) ApplyGrip(*r.car.Get());
  if (World* w = World::Current())
    for (CarController* car : w->FindObjectsOfType<CarController>()) ApplyGrip(*car);
}

// The box is compared directly with the camera's position, so both must be in the same space. A
// detail destroyed later stays listed and is skipped.
void CityLook::AddDetail(SceneObject* detail, const Bounds& bounds) {
  details_.push_back({Ref<SceneObject>(detail), bounds});
}

void CityLook::UpdateDetails(const Vec3& eye) {
  for (auto& d : details_) {
    SceneObject* o = d.object.Get();
    if (!o) continue;
    // Closest point of the box to the camera, which is the camera itself when inside. For a box
    // spanning x 0 to 50 and a camera at x 200 within its z range, the gap is 150, under the
    // default 170, so the detail shows. Height is ignored.
    const Vec3 nearest = glm::clamp(eye, d.bounds.min, d.bounds.max);
    const bool near = glm::length(Vec2(nearest.x - eye.x, nearest.z - eye.z)) < detailDistance;
    if (near != o->activeSelf()) o->SetActive(near);
  }
}

void CityLook::UpdateLamps(const Vec3& eye) {
  if (look().lampIntensity <= 0.f) return;
  // The nearest few by a partial sort of the lamps' distances.
  std::vector<std::pair<float, size_t>> near;
  near.reserve(lamps.size());
  for (size_t i = 0; i < lamps.size(); ++i)
    if (Light* l = lamps[i].Get()) near.push_back({math::SqrMagnitude(l->sceneObject()->position() - eye), i});
  // A negative litLamps counts as 0, and a large one is capped at the lamps still alive.
  const size_t keep = std::min(near.size(), size_t(std::max(litLamps, 0)));
  std::partial_sort(near.begin(), near.begin() + std::ptrdiff_t(keep), near.end());
  // Indexed like lamps, not like near, which omits dead references and is reordered by the sort.
  std::vector<bool> on(lamps.size(), false);
  for (size_t k = 0; k < keep; ++k) on[near[k].second] = true;
  for (size_t i = 0; i < lamps.size(); ++i)
    if (Light* l = lamps[i].Get(); l && l->enabled() != on[i]) l->SetEnabled(on[i]);
}

void CityLook::Start() {
  SetVariant(variant_);
}

void CityLook::Update() {
  // Cars come and go (the player's, traffic): give newcomers this city's grip.
  gripScan_ -= Time::unscaledDeltaTime();
  if (gripScan_ <= 0.f) {
    gripScan_ = 1.f;
    ApplyGripToAll();
  }
  // The weather falls round the camera, a little ahead of it.
  if (Camera* cam = Camera::main()) {
    SceneObject* c = cam->sceneObject();
    UpdateDetails(c->position());
    lampScan_ -= Time::unscaledDeltaTime();
    if (lampScan_ <= 0.f) {
      lampScan_ = 0.2f;
      UpdateLamps(c->position());
    }
    // Dropping the height keeps the full 12 m lead when the camera tilts down. From (0, 2, 0)
    // facing +z the emitters go to (0, 9, 12).
    Vec3 ahead = c->forward();
    ahead.y = 0.f;
    const Vec3 at = c->position() + math::Normalized(ahead) * 12.f + Vec3(0.f, 7.f, 0.f);
    for (BillboardEffect* e : {snow.Get(), leaves.Get()})
      if (e) e->sceneObject()->SetPosition(at);
  }
}

// Both effects start idle because playOnEnable is off; SetVariant plays the one its look asks for,
// so the weather shows only once that runs after this.
void MakeCityWeather(SceneObject* parent, CityLook& look) {
  SceneObject* snowObj = parent->CreateChild("Snowfall");
  auto* snow = snowObj->AddBehaviour<BillboardEffect>();
  snow->playOnEnable = false;
  snow->burstCount = 200;
  // Steady emission holds about 170 x 3.5 = 595 flakes, within maxParticles; raise that cap along
  // with the rate or lifetime.
  snow->emissionRate = 170.f;
  snow->loop = true;
  snow->lifetime = 3.5f;
  snow->speed = 0.3f;
  snow->gravity = {0.3f, -1.4f, 0.f};
  snow->emitExtents = {22.f, 4.f, 18.f};
  snow->startColor = {1.f, 1.f, 1.f, 0.95f};
  snow->endColor = {1.f, 1.f, 1.f, 0.6f};
  snow->startSize = snow->endSize = 0.16f;
  snow->additive = false;
  snow->maxParticles = 700;
  look.snow = snow;

  SceneObject* leafObj = parent->CreateChild("Leaves");
  auto* leaves = leafObj->AddBehaviour<BillboardEffect>();
  leaves->playOnEnable = false;
  leaves->burstCount = 40;
  leaves->emissionRate = 30.f;
  leaves->loop = true;
  leaves->lifetime = 4.5f;
  leaves->speed = 0.6f;
  leaves->gravity = {0.5f, -0.9f, 0.2f};
  leaves->emitExtents = {22.f, 4.f, 18.f};
  leaves->startColor = {0.88f, 0.40f, 0.08f, 1.f};
  leaves->endColor = {0.62f, 0.26f, 0.05f, 0.8f};
  leaves->startSize = leaves->endSize = 0.24f;
  leaves->additive = false;
  leaves->maxParticles = 260;
  look.leaves = leaves;
}

}  // namespace velmora::content
