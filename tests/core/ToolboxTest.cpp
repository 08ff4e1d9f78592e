/*
 * Checks how long the services reached through Toolbox live. The fixture registers two small
 * scenes, one holding a MenuHandler and one without, and the tests move between them with Load.
 * Entries set up at boot must stay the same objects through scene loads, an entry set by a scene's
 * own object must read null after that scene goes, and a restart must produce new objects.
 */
#include <gtest/gtest.h>

#include "core/DB.h"
#include "core/SceneTable.h"
#include "core/Toolbox.h"
#include "flow/GameManager.h"
#include "platform/scene/SceneManager.h"
#include "support/GameFixture.h"

namespace velmora {

// Stand-in for the menu scene's handler, which lives in a later area; only its registration
// matters here.
class MenuHandler : public Behaviour {
 public:
  void Awake() override { Toolbox::Set_MenuHandler(this); }
};

namespace {

class ToolboxTest : public test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    scenes::Register(scenes::kMenu, [](SceneBuild& b) {
      b.scene().CreateObject("MenuHandler")->AddBehaviour<MenuHandler>();
    });
    scenes::Register(scenes::kDay, [](SceneBuild& b) { b.scene().CreateObject("City"); });
  }
  void Load(int index) {
    runtime->scenes().LoadScene(index);
    Frames(2);
  }
};

TEST_F(ToolboxTest, PersistentEntriesHoldTheSameObjectsAcrossSceneLoads) {
  GameManager* gm = Toolbox::GameManager();
  DB* db = Toolbox::DB();
  ASSERT_TRUE(gm);
  ASSERT_TRUE(db);
  EXPECT_EQ(gm->sceneObject(), db->sceneObject());
  // Each scene is entered twice, so a duplicate made on a return visit would show up as a changed
  // pointer.
  for (int index : {1, 2, 1, 2}) {
    Load(index);
    EXPECT_EQ(Toolbox::GameManager(), gm);
    EXPECT_EQ(Toolbox::DB(), db);
  }
}

TEST_F(ToolboxTest, PerSceneEntryReadsAbsentOnceItsSceneIsGone) {
  EXPECT_EQ(Toolbox::MenuHandler(), nullptr);
  Load(scenes::kMenu.index);
  MenuHandler* first = Toolbox::MenuHandler();
  ASSERT_TRUE(first);
  Load(scenes::kDay.index);
  // The day scene registers no handler and MenuHandler has no code to clear its entry, so null
  // here has to come from the lookup itself.
  EXPECT_EQ(Toolbox::MenuHandler(), nullptr);
  Load(scenes::kMenu.index);
  EXPECT_TRUE(Toolbox::MenuHandler());
  EXPECT_EQ(Toolbox::MenuHandler()->sceneObject()->scene()->buildIndex(), scenes::kMenu.index);
}

TEST_F(ToolboxTest, ANewRunDoesNotSeeTheLastRunsServices) {
  // The id is kept instead of the pointer because it can still be looked up after the restart has
  // destroyed the object.
  const ObjectId before = Toolbox::GameManager()->Id();
  Restart();
  ASSERT_TRUE(Toolbox::GameManager());
  EXPECT_EQ(ObjectTable::Resolve(before), nullptr);
  EXPECT_FALSE(Toolbox::GameManager()->Id() == before);
  EXPECT_EQ(Toolbox::DB()->sceneObject(), Toolbox::GameManager()->sceneObject());
}

}  // namespace
}  // namespace velmora
