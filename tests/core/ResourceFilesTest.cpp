#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "content/Content.h"
#include "content/city/CityLayout.h"
#include "rides/Descriptions.h"
#include "rides/PassengerData.h"
#include "core/Prefs.h"
#include "core/ProfileSerializer.h"
#include "flow/LevelData.h"
#include "menus/PlayerObjData.h"
#include "core/SceneTable.h"
#include "platform/app/Settings.h"
#include "platform/json/SafeJson.h"
#include "platform/object/Log.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Every JSON file under resources/, found by walking the folder, so content added later is
// checked without anyone listing it here. A file family with a record type loads through it
// (unknown keys and bad values are errors); any other file must at least be safe JSON.
TEST(ResourceFilesTest, EveryJsonFileUnderResourcesLoadsWithoutErrors) {
  const fs::path root = VELMORA_RESOURCE_DIR;
  Resources::SetRoot(root.string());
  // Asset path, or the folder of a family (ending in '/'), -> its typed loader. A new record
  // family adds a row.
  const std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> typed = {
      {"DefaultProfile",
       [](const std::string& p) {
         auto profile = Resources::Load<Prefs>(p);
         // An authored value the storage would have to repair is an authoring mistake.
         return profile && !profile::NeedsRepair(*profile);
       }},
      {"Prefabs/LevelsScriptables/",
       [](const std::string& p) { return bool(Resources::Load<LevelData>(p)); }},
      {"Prefabs/PassengerData/",
       [](const std::string& p) { return bool(Resources::Load<PassengerData>(p)); }},
      {"Prefabs/Descriptions/",
       [](const std::string& p) {
         auto lines = Resources::Load<Descriptions>(p);
         return lines && lines->description.size() >= 20;
       }},
      {"Prefabs/PlayersScriptables/",
       [](const std::string& p) { return bool(Resources::Load<PlayerObjData>(p)); }},
      {city::kCityLayoutPath, [](const std::string& p) { return bool(city::LoadCityLayout(p)); }},
      {"Settings",
       [&](const std::string&) {
         Settings::Load(root.string(), "");
         return !Settings::All().empty();
       }},
  };
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++files;
    std::string asset = fs::relative(entry.path(), root).replace_extension().generic_string();
    SCOPED_TRACE(asset);
    LogCapture log;
    bool loaded = false;
    bool found = false;
    for (const auto& [path, load] : typed) {
      if (path.ends_with('/') ? !asset.starts_with(path) : path != asset) continue;
      found = true;
      loaded = load(asset);
    }
    if (!found) loaded = Resources::LoadJson(asset).has_value();
    EXPECT_TRUE(loaded);
    for (const auto& line : log.Lines()) ADD_FAILURE() << line.text;
  }
  EXPECT_GT(files, 0) << "no JSON files under " << root;
  Resources::ResetAll();
  Settings::Reset();
}

// The scenes the game registers carry the table's index and name.
TEST(ResourceFilesTest, RegisteredScenesFollowTheSceneTable) {
  LogCapture log;
  content::RegisterAll();
  int registered = 0;
  for (const BuildScene& s : scenes::kAll) {
    const std::string name = SceneManager::NameOf(s.index);
    if (name.empty()) continue;  // not built yet
    ++registered;
    EXPECT_EQ(name, s.name) << s.index;
    EXPECT_EQ(SceneManager::IndexOf(std::string(s.name)), s.index);
  }
  EXPECT_GE(registered, 1);
  EXPECT_EQ(SceneManager::NameOf(scenes::kBootstrap.index), scenes::kBootstrap.name);
  EXPECT_EQ(scenes::City(CitySceneType::Snow).index, 5);
  EXPECT_EQ(log.ErrorCount(), 0);
  SceneManager::ClearRegistry();
}

}  // namespace
}  // namespace velmora
