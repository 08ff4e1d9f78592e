#pragma once
// The game's scenes by build index: the one place their indexes and names are written down.
// Registration (content), scene loads (flow) and tests read them from here, never as bare
// numbers or strings.
#include <array>
#include <string>
#include <string_view>

#include "core/GameTypes.h"
#include "platform/scene/SceneManager.h"

namespace velmora {

struct BuildScene {
  int index;
  std::string_view name;
};

namespace scenes {

/// Opened once at start-up: the persistent services and the title card.
inline constexpr BuildScene kBootstrap{0, "Bootstrap"};
inline constexpr BuildScene kMenu{1, "Menu"};
// The city scenes: their index is the CitySceneType value.
inline constexpr BuildScene kDay{int(CitySceneType::Day), "Day"};
inline constexpr BuildScene kNight{int(CitySceneType::Night), "Night"};
inline constexpr BuildScene kAutumn{int(CitySceneType::Autumn), "Autumn"};
inline constexpr BuildScene kSnow{int(CitySceneType::Snow), "Snow"};

inline constexpr std::array kAll{kBootstrap, kMenu, kDay, kNight, kAutumn, kSnow};

/// The look-test scenes (--demo) are registered from here up, clear of the game's own.
inline constexpr int kFirstDemoIndex = 100;

/// The table's entry of a build index, or nullptr.
constexpr const BuildScene* Find(int index) {
  for (const BuildScene& s : kAll)
    if (s.index == index) return &s;
  return nullptr;
}

/// The city scene of a type.
constexpr BuildScene City(CitySceneType type) { return *Find(int(type)); }

/// Registers the builder of one of the table's scenes under its index and name.
inline bool Register(const BuildScene& scene, SceneManager::Builder builder) {
  return SceneManager::Register(scene.index, std::string(scene.name), std::move(builder));
}

namespace detail {
constexpr bool Unique() {
  for (size_t i = 0; i < kAll.size(); ++i)
    for (size_t k = i + 1; k < kAll.size(); ++k)
      if (kAll[i].index == kAll[k].index || kAll[i].name == kAll[k].name) return false;
  return true;
}
}  // namespace detail
static_assert(detail::Unique(), "two scenes share a build index or a name");
static_assert(kAll.back().index < kFirstDemoIndex, "the demos would overlap the game's scenes");

}  // namespace scenes
}  // namespace velmora
