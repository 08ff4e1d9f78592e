// The waypoint command: each authoring operation on a loop as the pedestrian system does it,
// the layout file edited in that one loop only, and bad requests refused with the file intact.
#include <gtest/gtest.h>

#include <fstream>

#include "WaypointTool.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

using tools::WaypointEdit;
using tools::WaypointOp;

// Tests the waypoint edits at three depths: on a bare list of points, on a parsed layout in
// memory, and through the built program working on a file. The first two call the tools functions
// directly with the fixture's world, while the last judges by exit codes and by reading the file
// again. The class adds nothing to the runtime fixture, which supplies the world, the frame
// stepping and the data directory.
class WaypointToolTest : public test::RuntimeFixture {};

// The order matters: (0, 0, 10) comes last, so it is the point that add copies and reverse starts
// from.
const std::vector<Vec3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};

TEST_F(WaypointToolTest, EachOperationEditsTheLoopAsTheManagerDoes) {
  struct Case {
    const char* what;
    std::vector<Vec3> in;
    WaypointEdit edit;
    std::vector<Vec3> want;
  };
  WaypointEdit add{WaypointOp::Add};
  WaypointEdit addAt{WaypointOp::Add};
  addAt.hasAt = true;
  addAt.at = {5, 0, 20};
  WaypointEdit remove{WaypointOp::RemoveLast};
  // Count 2 with offset -3 in z appends the last two points in backward order: (0, 0, 10) becomes
  // (0, 0, 7), then (10, 0, 10) becomes (10, 0, 7).
  WaypointEdit reverse{WaypointOp::Reverse, 2, {0, 0, -3}};
  WaypointEdit reverseTooMany{WaypointOp::Reverse, 5, {0, 0, -3}};
  WaypointEdit rebuild{WaypointOp::Rebuild};
  const Case cases[] = {
      {"add copies the last", kSquare, add, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 10}}},
      {"add at a point", kSquare, addAt, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {5, 0, 20}}},
      {"remove last", kSquare, remove, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}},
      {"the first two stay", {{0, 0, 0}, {10, 0, 0}}, remove, {{0, 0, 0}, {10, 0, 0}}},
      {"reverse runs the last ones back, offset", kSquare, reverse,
       {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 7}, {10, 0, 7}}},
      {"reverse of more than there are", kSquare, reverseTooMany, kSquare},
      {"rebuild keeps the chain", kSquare, rebuild, kSquare},
  };
  for (const Case& c : cases) {
    const std::vector<Vec3> got = tools::EditWaypointLoop(world(), c.in, c.edit);
    // Asserted, not expected, because the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_LT(math::Distance(got[i], c.want[i]), 1e-4f) << c.what << " point " << i;
    Frames(1);
  }
}

TEST_F(WaypointToolTest, OnlyTheChosenLoopOfTheLayoutChanges) {
  std::ifstream in(std::string(VELMORA_RESOURCE_DIR) + "/City/Layout.json");
  const nlohmann::json original = nlohmann::json::parse(in);
  nlohmann::json layout = original;
  // Taken from the second loop, so an edit that ignored the id and used the first loop would fail.
  const int id = original["sidewalkLoops"][1]["id"].get<int>();
  std::string error;
  ASSERT_TRUE(tools::EditLayoutLoop(world(), layout, false, id, {WaypointOp::RemoveLast}, error)) << error;
  // Needs a loop of more than two points in the layout, as remove-last keeps the first two.
  EXPECT_EQ(layout["sidewalkLoops"][1]["points"].size(), original["sidewalkLoops"][1]["points"].size() - 1);
  nlohmann::json back = layout;
  back["sidewalkLoops"][1] = original["sidewalkLoops"][1];
  EXPECT_EQ(back, original) << "nothing else in the layout moved";

  struct Bad {
    const char* what;
    nlohmann::json layout;
    bool lanes;
    int id;
  } bad[] = {
      {"no such loop", original, true, 100000},
      {"no loops at all", nlohmann::json::object(), true, 0},
      {"a point that is not x, y, z", {{"laneLoops", {{{"id", 3}, {"points", {{1, 2}, {3, 4, 5}}}}}}}, true, 3},
  };
  for (Bad& b : bad) {
    const nlohmann::json before = b.layout;
    // Cleared so that a message from the previous case cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(tools::EditLayoutLoop(world(), b.layout, b.lanes, b.id, {WaypointOp::Add}, error)) << b.what;
    EXPECT_FALSE(error.empty()) << b.what;
    EXPECT_EQ(b.layout, before) << b.what;
  }
}

TEST_F(WaypointToolTest, TheCommandRewritesTheLayoutFileOrLeavesItAlone) {
  const std::string file = dataDir->path() + "/Layout.json";
  {
    // Works on a copy, leaving the shipped layout alone. The enclosing block closes both streams,
    // so the copy is flushed before anything reads it.
    std::ifstream in(std::string(VELMORA_RESOURCE_DIR) + "/City/Layout.json");
    std::ofstream out(file);
    out << in.rdbuf();
  }
  auto points = [&] {
    std::ifstream in(file);
    return nlohmann::json::parse(in)["laneLoops"][0]["points"];
  };
  const size_t before = points().size();
  EXPECT_EQ(test::RunProgram(VELMORA_WAYPOINTS_BIN, {file, "lane", "0", "reverse", "--count", "3", "--offset", "0,0,4"}), 0);
  // The file is parsed afresh on each call: three points appended here, then one removed, leaves
  // two more than at the start.
  EXPECT_EQ(points().size(), before + 3);
  EXPECT_EQ(test::RunProgram(VELMORA_WAYPOINTS_BIN, {file, "lane", "0", "remove-last"}), 0);
  EXPECT_EQ(points().size(), before + 2);
  EXPECT_NE(test::RunProgram(VELMORA_WAYPOINTS_BIN, {file, "lane", "0", "explode"}), 0);
  EXPECT_NE(test::RunProgram(VELMORA_WAYPOINTS_BIN, {file, "road", "0", "add"}), 0);
  EXPECT_EQ(points().size(), before + 2) << "a refused request leaves the file as it was";
}

}  // namespace
}  // namespace velmora
