#pragma once
// The four looks of the one city: palette, sky, fog, sun, street lamps, window lights, weather
// and tyre grip by CitySceneType. The geometry never changes between them, so the look can be
// switched on a built city (the city demo's keys 1-4) as well as chosen when it is built.
#include <array>
#include <vector>

#include "content/city/CityPieces.h"
#include "core/GameTypes.h"
#include "platform/object/Behaviour.h"
#include "platform/render/BillboardEffect.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

namespace velmora {
class CarController;
}

namespace velmora::content {

/// What a variant looks and drives like. Plain data: the table lives in CityLook.cpp.
struct CityVariant {
  const char* name;
  Vec3 skyTop, skyHorizon, ambientSky, ambientGround, fogColor;
  float fogStart, fogEnd;
  Vec3 sunEuler, sunColor;
  float sunIntensity;
  std::array<uint32_t, kCitySurfaceCount> surfaceColors;  // material colour per surface
  Vec3 glowEmissive;      // lit windows and lamp heads
  float lampIntensity;    // street lamps' lights (0: off)
  bool headlights;        // cars drive with their lights on
  bool snowfall, leaves;
  /// Tyre grip and handbrake grip relative to dry asphalt.
  float gripFactor;
  /// How far a camera in this city should see (the fog is solid from fogEnd on).
  float drawDistance;
};

/// The table row of a variant (Day for values outside the four).
const CityVariant& CityVariantOf(CitySceneType type);

/// On the city's root: owns the look of the city it was built with.
class CityLook : public Behaviour {
 public:
  std::array<MaterialRef, kCitySurfaceCount> materials;
  Ref<Light> sun;
  std::vector<Ref<Light>> lamps;
  Ref<BillboardEffect> snow, leaves;

  CitySceneType variant() const { return variant_; }
  const CityVariant& look() const { return CityVariantOf(variant_); }
  /// Recolours the city, its sky, lamps and weather, and the grip of every car in the scene.
  void SetVariant(CitySceneType type);
  /// Grip for one car now (a car spawned later is found within a second anyway).
  void ApplyGrip(CarController& car);
  /// Street furniture and trees of a chunk: shown only while the camera is within
  /// detailDistance of their box.
  void AddDetail(SceneObject* detail, const Bounds& bounds);
  float detailDistance = 170.f;
  /// Street lamps that light the scene at once, the nearest to the camera (each costs every
  /// lit pixel a light of its own; the heads of the others still glow).
  int litLamps = 4;

  /// The look of the active scene's city, if it has one.
  static CityLook* Active();

  /// start: the city and the camera exist.
  void Start() override;
  void Update() override;

 private:
  struct GripRecord {
    Ref<CarController> car;
    float grip, handbrakeGrip;
  };
  void ApplyScene();
  void ApplyGripToAll();
  struct Detail {
    Ref<SceneObject> object;
    Bounds bounds;
  };
  void UpdateDetails(const Vec3& eye);
  void UpdateLamps(const Vec3& eye);
  std::vector<Detail> details_;
  CitySceneType variant_ = CitySceneType::Day;
  std::vector<GripRecord> grips_;
  float gripScan_ = 0.f;
  float lampScan_ = 0.f;
};

/// The weather effects that follow the camera (falling snow, falling leaves), made once.
void MakeCityWeather(SceneObject* parent, CityLook& look);

}  // namespace velmora::content
