#pragma once
// Builds a city scene from the authored layout: combined static meshes per material in square
// chunks (each culled on its own), static colliders for roads, bridges, kerbs, buildings and
// props, street lamps, weather and the look of the chosen variant. The work is cut into one
// piece per chunk so a scene loader can spread it over frames.
//
//   SceneManager::Register(2, "City Day", [](SceneBuild& b) { BuildCity(b, CitySceneType::Day); });
#include <memory>
#include <vector>

#include "content/city/CityLook.h"
#include "content/city/CityPieces.h"
#include "core/GameTypes.h"
#include "platform/object/Object.h"
#include "platform/object/Scene.h"

namespace velmora {
class SceneBuild;
class SceneObject;
}  // namespace velmora

namespace velmora::city {
struct CityLayout;
}

namespace velmora::content {

struct CityBuildDef {
  CitySceneType variant = CitySceneType::Day;
  float chunkSize = 260.f;  // metres; a chunk draws with one call per surface it has
  bool lampLights = true;   // a point light per street lamp (lit in the night variant)
};

/// One city build in progress. Step() does one piece of work: the set-up, then a chunk each.
class CityBuildJob {
 public:
  CityBuildJob(std::shared_ptr<const city::CityLayout> layout, CityBuildDef def = {});
  ~CityBuildJob();

  /// Does the next piece; true once the whole city stands.
  bool Step(Scene& scene);
  bool done() const;
  /// Pieces done and in all (known from the start).
  int stepsDone() const { return done_; }
  int stepCount() const;
  /// The city's root ("City", with its CityLook), once the set-up ran.
  SceneObject* root() const { return root_.Get(); }

 private:
  struct Plan;
  void Setup(Scene& scene);
  void BuildChunk(int chunk);
  std::shared_ptr<const city::CityLayout> layout_;
  CityBuildDef def_;
  std::unique_ptr<Plan> plan_;
  Ref<SceneObject> root_;
  int done_ = 0;
};

/// The authored layout ("City/Layout"), read once per run; nullptr (logged) when unreadable.
std::shared_ptr<const city::CityLayout> SharedCityLayout();

/// Queues the city on a scene build, one step per piece, so the loader's frame budget holds.
/// Without a readable layout it logs and builds nothing.
void BuildCity(SceneBuild& build, CitySceneType variant);
/// Builds a whole city at once (tests, benchmarks); returns its root or nullptr.
SceneObject* BuildCityNow(Scene& scene, const CityBuildDef& def,
                          std::shared_ptr<const city::CityLayout> layout = nullptr);

}  // namespace velmora::content
