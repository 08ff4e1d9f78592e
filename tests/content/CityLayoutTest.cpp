/*
 * Checks the path a city layout takes from JSON through parsing and rule checking to lanes, routes
 * and map triangles. The table tests start from one small valid town, change a detail of it and
 * look for a fragment of the resulting message, so the town's ids and coordinates are built into
 * the expected strings. Parsing cases edit the JSON, while checking cases edit the parsed struct
 * and so bypass the parser. A second group loads the real city resource and tests its size,
 * contents and routing. Resource settings are shared static state, so tests that load set the root
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/city/CityLayout.h"
#include "content/city/CityLayoutCheck.h"
#include "content/city/CityMap.h"
#include "platform/object/Log.h"
#include "platform/scene/Resources.h"

namespace velmora::city {
namespace {

using nlohmann::json;

// A 3 x 3 node grid, 100 m apart, two-way streets 10 m wide with 3 m sidewalks, one block
// with one building in the south-west cell and one of every kind of point.
json Fixture() {
  json nodes = json::array(), edges = json::array();
  // Node j * 3 + i stands at (100i, 0, 100j), so node 5 is at (200, 0, 100) and node 8 is the
  // north-east corner. The parser wants each id to equal its array index, which this loop order
  // provides.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) nodes.push_back({{"id", j * 3 + i}, {"pos", {i * 100, 0, j * 100}}});
  // The id is the array size before the push, so ids run from 0 in call order. The case tables
  // address edges by these numbers, so reordering the two loops below would point them at other
  // streets.
  auto edge = [&](int a, int b) {
    edges.push_back({{"id", edges.size()}, {"from", a}, {"to", b}, {"lanesForward", 1},
                     {"lanesBackward", 1}, {"width", 10}, {"sidewalk", 3}});
  };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) edge(j * 3 + i, j * 3 + i + 1);  // edges 0..5: rows
  // Column i gives edges 6 + 2i + j: edge 6 joins nodes 0 and 3 along x = 0, and edge 11 joins
  // nodes 5 and 8.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) edge(j * 3 + i, (j + 1) * 3 + i);  // edges 6..11: columns
  // Spans a to b on both ground axes. The block uses 8 to 92 because half a street (5) plus its
  // sidewalk (3) reaches 8 m from a centre line, and 100 - 8 = 92.
  auto square = [](double a, double b) { return json{{a, a}, {b, a}, {b, b}, {a, b}}; };
  // The JSON library turns a brace list into an object when every element is a pair starting with
  // a string, and into an array otherwise. The positions follow from the street sizes: 2.5 is the
  // middle of a 5 m lane, and 6.2 lies on the sidewalk, which runs from 5 to 8.
  return {
      {"version", 1},
      {"name", "Test town"},
      {"bounds", {{"min", {-50, -50}}, {"max", {250, 250}}}},
      {"districts", {{{"id", 0}, {"name", "All"}, {"outline", square(-50, 250)}}}},
      {"nodes", nodes},
      {"edges", edges},
      {"blocks",
       {{{"id", 0},
         {"outline", square(8, 92)},
         {"buildings", {{{"footprint", square(20, 50)}, {"height", 20}, {"style", "office"}}}}}}},
      {"areas", json::array()},
      // Edge 0 runs east along z = 0: its forward lane is south of the centre line.
      {"pickups", {{{"id", 0}, {"pos", {70, 0.15, 6.2}}, {"facing", 180}, {"edge", 0}}}},
      {"spawns", {{{"id", 0}, {"pos", {50, 0, -2.5}}, {"heading", 90}, {"edge", 0}}}},
      {"courses", {{{"id", 0}, {"points", {{50, 0, -2.5}, {100, 0, 50}, {150, 0, 102}}}}}},
      {"markers", {{{"id", 0}, {"pos", {6.2, 0.15, 50}}, {"facing", 270}, {"edge", 6}, {"course", 0}}}},
      {"sidewalkLoops", {{{"id", 0}, {"points", {{6.5, 0.15, 6.5}, {6.5, 0.15, 93.5}, {93.5, 0.15, 93.5}, {93.5, 0.15, 6.5}}}}}},
      // Clockwise round the block, keeping right.
      {"laneLoops",
       {{{"id", 0},
         {"points", {{2.5, 0, 10}, {2.5, 0, 94}, {6, 0, 97.5}, {90, 0, 97.5}, {94, 0, 97.5},
                     {97.5, 0, 94}, {97.5, 0, 6}, {94, 0, 2.5}, {6, 0, 2.5}}}}}},
      {"destinations", {{{"id", 0}, {"name", "North kerb"}, {"pos", {50, 0.15, 106.2}}, {"edge", 2}}}},
  };
}

// For input that should parse. A failure is recorded but not fatal, and the caller then goes on
// with an empty layout.
CityLayout Parse(const json& j) {
  std::vector<std::string> errors;
  auto layout = ParseCityLayout(j, "test.json", errors);
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
  return layout ? *layout : CityLayout{};
}

// Gives one string to search whatever the number or order of messages. The newline after each line
// keeps a fragment from matching across two of them.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// The baseline for the case tables: if the unmodified town already had problems, a case could find
// its message without its own change causing it.
TEST(CityLayoutFixture, ParsesAndPassesEveryCheck) {
  const CityLayout c = Parse(Fixture());
  ASSERT_EQ(c.nodes.size(), 9u);
  // The four corner nodes join just two roads and do not count, which leaves 5 of the 9.
  EXPECT_EQ(c.IntersectionCount(), 5);  // four T junctions and the crossing in the middle
  const auto problems = CheckCityLayout(c);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

struct ParseCase {
  const char* name;
  // Receives a fresh fixture and may even replace the whole document, as the root case does.
  std::function<void(json&)> change;
  const char* expected;  // fragment of the error line: the key and what is wrong
};

TEST(CityLayoutParse, RejectsBadFilesNamingTheFileAndKey) {
  // Ranges in the messages come from the fixture's size: 9 nodes give 0..8, 12 edges give 0..11
  // and one course gives 0..0. Adding to the fixture means updating these strings.
  const std::vector<ParseCase> cases = {
      {"newer version", [](json& j) { j["version"] = 2; }, "test.json: version: is 2"},
      {"no version", [](json& j) { j.erase("version"); }, "test.json: version: missing"},
      {"no nodes", [](json& j) { j.erase("nodes"); }, "nodes: missing"},
      {"edge to a missing node", [](json& j) { j["edges"][3]["to"] = 42; }, "edges[3].to: expected a whole number in 0..8"},
      {"no forward lane", [](json& j) { j["edges"][1]["lanesForward"] = 0; }, "edges[1].lanesForward: expected a whole number in 1..4"},
      {"text for a number", [](json& j) { j["nodes"][4]["pos"][1] = "high"; }, "nodes[4].pos[1]: expected a number"},
      {"coordinate far away", [](json& j) { j["nodes"][4]["pos"][0] = 1e9; }, "nodes[4].pos[0]: out of range"},
      {"two coordinates for three", [](json& j) { j["spawns"][0]["pos"] = {1, 2}; }, "spawns[0].pos: expected an array of 3"},
      {"misspelt key", [](json& j) { j["edges"][0]["lanesFoward"] = 1; }, "edges[0].lanesFoward: unknown key"},
      {"unknown style", [](json& j) { j["blocks"][0]["buildings"][0]["style"] = "castle"; },
       "blocks[0].buildings[0].style: expected one of"},
      {"id out of order", [](json& j) { j["nodes"][2]["id"] = 7; }, "nodes[2].id: expected 2"},
      {"edge to itself", [](json& j) { j["edges"][0]["to"] = 0; }, "edges[0]: joins node 0 to itself"},
      {"second road between two nodes", [](json& j) { j["edges"][1]["from"] = 0, j["edges"][1]["to"] = 1; },
       "a second road between nodes 0 and 1"},
      {"two-point polygon", [](json& j) { j["districts"][0]["outline"] = {{0, 0}, {1, 1}}; },
       "districts[0].outline: expected 3 to"},
      {"pickup on a missing edge", [](json& j) { j["pickups"][0]["edge"] = 12; }, "pickups[0].edge: expected a whole number in 0..11"},
      {"marker for a missing course", [](json& j) { j["markers"][0]["course"] = 1; }, "markers[0].course: expected a whole number in 0..0"},
      {"one-checkpoint course", [](json& j) { j["courses"][0]["points"] = {{50, 0, -2.5}}; },
       "courses[0].points: expected 2 to"},
      {"root not an object", [](json& j) { j = json::array(); }, "(root): expected an object"},
      {"fraction for a count", [](json& j) { j["edges"][2]["lanesBackward"] = 1.5; },
       "edges[2].lanesBackward: expected a whole number"},
  };
  for (const auto& c : cases) {
    // Built anew for each case, so that one edit cannot leak into the next.
    json j = Fixture();
    c.change(j);
    std::vector<std::string> errors;
    const auto layout = ParseCityLayout(j, "test.json", errors);
    // Non-fatal, so one failing case does not hide the results of the rest.
    EXPECT_FALSE(layout) << c.name;
    EXPECT_NE(Joined(errors).find(c.expected), std::string::npos)
        << c.name << ": expected '" << c.expected << "' in\n" << Joined(errors);
  }
}

// The two bad values sit in different sections, so a parser that stopped after the edges would
// never mention the spawn.
TEST(CityLayoutParse, ReportsEveryProblemNotOnlyTheFirst) {
  json j = Fixture();
  j["edges"][0]["width"] = "wide";
  // Becomes a JSON null: the key is present with the wrong type, which differs from a missing key.
  j["spawns"][0]["heading"] = nullptr;
  std::vector<std::string> errors;
  EXPECT_FALSE(ParseCityLayout(j, "test.json", errors));
  EXPECT_NE(Joined(errors).find("edges[0].width"), std::string::npos);
  EXPECT_NE(Joined(errors).find("spawns[0].heading"), std::string::npos);
}

struct CheckCase {
  const char* name;
  // Edits the parsed struct directly, so it can build layouts the parser has not seen.
  std::function<void(CityLayout&)> change;
  const char* expected;
};

// Matches a fragment rather than the whole list, because one edit can break several rules at once.
TEST(CityLayoutCheck, FindsEveryKindOfFault) {
  const std::vector<CheckCase> cases = {
      {"one-way streets cut a corner off",
       [](CityLayout& c) {
         // Both roads into the north-east corner lead away from it.
         c.edges[5].from = 8, c.edges[5].to = 7, c.edges[5].lanesBackward = 0;
         // Edges 5 and 11 are the only roads at node 8. With both starting there and no backward
         // lanes, 8 can still reach the town but nothing can drive to it, so this tests one
         // direction of reachability.
         c.edges[11].from = 8, c.edges[11].to = 5, c.edges[11].lanesBackward = 0;
       },
       "nodes[8] cannot be reached from node 0"},
      {"dead-end one-way", [](CityLayout& c) { c.edges[0].lanesBackward = 0, c.edges[6].lanesBackward = 0; },
       "nodes[1] cannot reach node 0"},
      {"pickup in the middle of the road", [](CityLayout& c) { c.pickups[0].position = Vec3(70, 0.15, 0); },
       "pickups[0] at (70, 0.15, 0) is 0 from the centre of edge 0, not on its sidewalk"},
      {"pickup facing the buildings", [](CityLayout& c) { c.pickups[0].facing = 0; }, "pickups[0] at (70, 0.15, 6.2) does not face its road"},
      {"pickup floating above the kerb", [](CityLayout& c) { c.pickups[0].position.y = 3; }, "pickups[0] at (70, 3, 6.2) stands at height"},
      {"marker inside a building",
       [](CityLayout& c) {
         // Covers x 4..30 and z 40..60, which takes in the marker at (6.2, 50). It also lies on
         // edge 6's sidewalk and outside the block, so other messages may accompany the expected
         // one.
         c.blocks[0].buildings[0].footprint = {{4, 40}, {30, 40}, {30, 60}, {4, 60}};
       },
       "markers[0] at (6.2, 0.15, 50) is inside building 0 of block 0"},
      {"spawn heading into oncoming traffic", [](CityLayout& c) { c.spawns[0].heading = 270; },
       "spawns[0] at (50, 0, -2.5) does not head along a lane"},
      {"spawn against a one-way street",
       [](CityLayout& c) {
         // Heading 270 at z = 2.5 fits edge 0's westbound lane, so the spawn is wrong only because
         // that lane is removed here.
         c.edges[0].lanesBackward = 0;
         c.spawns[0] = {0, Vec3(50, 0, 2.5), 270, 0};
       },
       "spawns[0] at (50, 0, 2.5) does not head along a lane"},
      {"spawn on the sidewalk", [](CityLayout& c) { c.spawns[0].position.z = -7; }, "spawns[0] at (50, 0, -7) is off the carriageway"},
      {"checkpoint in a block", [](CityLayout& c) { c.courses[0].points[1] = Vec3(70, 0, 70); },
       "courses[0].points[1] at (70, 0, 70) is not on a road"},
      {"sidewalk loop cutting through the block",
       [](CityLayout& c) { c.sidewalkLoops[0].points[2] = Vec3(40, 0.15, 40); },
       "sidewalkLoops[0] link 1 from (6.5, 0.15, 93.5) to (40, 0.15, 40) is not walkable"},
      {"closing point repeated", [](CityLayout& c) { c.sidewalkLoops[0].points.push_back(c.sidewalkLoops[0].points[0]); },
       "sidewalkLoops[0] repeats its first point"},
      {"lane loop keeping left",
       [](CityLayout& c) {
         // Swaps the axes about the line x + z = 100: (2.5, 10) and (2.5, 94) become (90, 97.5)
         // and (6, 97.5). The points still lie on lane centres, but the loop now runs west where
         // traffic goes east.
         for (auto& p : c.laneLoops[0].points) p = Vec3(100.f - p.z, 0, 100.f - p.x);  // mirrored: anticlockwise on the same side
       },
       "laneLoops[0] link"},
      {"lane loop through a block", [](CityLayout& c) { c.laneLoops[0].points[4] = Vec3(60, 0, 60); },
       "is not drivable"},
      {"building on the sidewalk",
       [](CityLayout& c) { c.blocks[0].buildings[0].footprint = {{20, 6}, {50, 6}, {50, 30}, {20, 30}}; },
       "building 0 of block 0 overlaps edge 0 or its sidewalk"},
      {"buildings overlapping",
       [](CityLayout& c) {
         // Shares the square from 40 to 50 with the first building, yet stays within the block's 8
         // to 92.
         c.blocks[0].buildings.push_back({{{40, 40}, {80, 40}, {80, 80}, {40, 80}}, 12, BuildingStyle::House});
       },
       "building 0 of block 0 overlaps building 1 of block 0"},
      {"building outside its block",
       [](CityLayout& c) { c.blocks[0].outline = {{8, 8}, {40, 8}, {40, 40}, {8, 40}}; },
       "building 0 of block 0 reaches outside its block"},
      {"road through a lake without a bridge",
       [](CityLayout& c) { c.water.push_back({"Lake", {{120, 80}, {180, 80}, {180, 120}, {120, 120}}, -2}); },
       "edges[3] runs through the water (Lake) without a bridge"},
      {"roads crossing without a junction",
       [](CityLayout& c) {
         // Edge 12 runs along x = 150 and cuts edge 1 at (150, 0), where there is no node. The new
         // ids continue the existing ones, 9 and 10 for nodes, 12 and 13 for edges.
         c.nodes.push_back({9, Vec3(150, 0, -30)});
         c.nodes.push_back({10, Vec3(150, 0, 30)});
         c.edges.push_back({12, 9, 10});
         c.edges.push_back({13, 9, 1});  // keeps the new nodes connected
       },
       "edges[1] crosses edges[12] away from a node"},
      {"node outside every district", [](CityLayout& c) { c.districts[0].outline = {{-50, -50}, {150, -50}, {150, 250}, {-50, 250}}; },
       "nodes[2] lies in 0 districts"},
  };
  // Parsed once and copied for each case, so edits do not build up.
  const CityLayout base = Parse(Fixture());
  for (const auto& k : cases) {
    CityLayout c = base;
    k.change(c);
    const auto problems = CheckCityLayout(c);
    EXPECT_NE(Joined(problems).find(k.expected), std::string::npos)
        << k.name << ": expected '" << k.expected << "' in\n" << Joined(problems);
  }
}

// The same crossing as in the table, but 7 m up. Only the absence of a crossing message is
// asserted, so other findings about these makeshift roads do not fail the test.
TEST(CityLayoutCheck, RoadOverRoadWithHeadroomIsAFlyoverNotAFault) {
  CityLayout c = Parse(Fixture());
  c.nodes.push_back({9, Vec3(150, 7, -30)});
  c.nodes.push_back({10, Vec3(150, 7, 30)});
  c.edges.push_back({12, 9, 10});
  // back() is edge 12 here, so this has to come before edge 13 is pushed.
  c.edges.back().structure = RoadStructure::Elevated;
  c.edges.push_back({13, 9, 1});
  const auto problems = CheckCityLayout(c);
  EXPECT_EQ(Joined(problems).find("crosses"), std::string::npos) << Joined(problems);
}

// Offsets are measured to the right of the edge's own direction, for backward lanes too, so those
// come out negative when the street is evenly split.
TEST(CityLayoutLanes, OffsetsKeepRightOfTheirDirection) {
  struct Case {
    int forward, backward;
    float width;
    bool fwd;
    int lane;
    float offset;
  };
  // Lanes share the width equally, and lane 0 is the innermost of its direction. For 2+1 lanes on
  // 12 m each lane is 4 m: the backward one is centred at -6 + 2 = -4, and forward lane 1 at -6 +
  // 4 + 4 + 2 = 4. With no backward lanes, the forward ones spread over the full width, giving -2
  // and 2 on 8 m.
  const Case cases[] = {
      {1, 1, 10, true, 0, 2.5f},  {1, 1, 10, false, 0, -2.5f}, {2, 2, 14, true, 0, 1.75f},
      {2, 2, 14, true, 1, 5.25f}, {2, 2, 14, false, 1, -5.25f}, {2, 0, 8, true, 0, -2.f},
      {2, 0, 8, true, 1, 2.f},    {2, 1, 12, false, 0, -4.f},   {2, 1, 12, true, 1, 4.f},
  };
  for (const auto& k : cases) {
    RoadEdge e;
    e.lanesForward = k.forward, e.lanesBackward = k.backward, e.width = k.width;
    EXPECT_FLOAT_EQ(e.LaneOffset(k.fwd, k.lane), k.offset)
        << k.forward << "+" << k.backward << " lanes, " << (k.fwd ? "forward" : "backward") << " lane " << k.lane;
  }
}

// The city every scene is built from.
class AuthoredCity : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::SetRoot(VELMORA_RESOURCE_DIR);
    layout = LoadCityLayout();
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can
    // dereference the layout without checking it.
    ASSERT_TRUE(layout) << "resources/City/Layout.json did not load";
  }
  std::shared_ptr<const CityLayout> layout;
};

TEST_F(AuthoredCity, PassesEveryCheck) {
  const auto problems = CheckCityLayout(*layout);
  // The count comes first because the joined list can be long.
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << Joined(problems);
}

TEST_F(AuthoredCity, HoldsWhatTheGameNeeds) {
  const CityLayout& c = *layout;
  EXPECT_GE(c.boundsMax.x - c.boundsMin.x, 900.f);
  // Bounds are two-dimensional on the ground plane, so y here is the world's z.
  EXPECT_GE(c.boundsMax.y - c.boundsMin.y, 900.f);
  EXPECT_GE(c.IntersectionCount(), 40);
  EXPECT_GE(c.pickups.size(), 40u);
  EXPECT_GE(c.spawns.size(), 8u);
  EXPECT_GE(c.markers.size(), 6u);
  EXPECT_FALSE(c.sidewalkLoops.empty());
  EXPECT_FALSE(c.laneLoops.empty());
  EXPECT_FALSE(c.destinations.empty());
  // Seven districts, one per free-roam area, each with somewhere to start and to be picked up.
  ASSERT_EQ(c.districts.size(), 7u);
  // Counts per district. at() throws for an index outside 0..6, so a position that maps to no
  // district fails the test instead of writing outside the vector.
  std::vector<int> spawns(7), pickups(7);
  for (const auto& s : c.spawns) spawns.at(c.DistrictAt(s.position))++;
  for (const auto& p : c.pickups) pickups.at(c.DistrictAt(p.position))++;
  for (int d = 0; d < 7; ++d) {
    EXPECT_GE(spawns[d], 1) << c.districts[d].name;
    EXPECT_GE(pickups[d], 1) << c.districts[d].name;
  }
  int longCourses = 0;
  // Courses with at least eight checkpoints count as long.
  for (const auto& course : c.courses) longCourses += course.points.size() >= 8 ? 1 : 0;
  EXPECT_GE(longCourses, 3);
  // Not all flat: bridges over water and a rail viaduct above the streets.
  int bridges = 0;
  // Counts every road that is not on the ground, elevated ones included.
  for (const auto& e : c.edges) bridges += e.structure != RoadStructure::Ground ? 1 : 0;
  EXPECT_GE(bridges, 2);
  ASSERT_FALSE(c.water.empty());
  ASSERT_FALSE(c.rails.empty());
  // A centre of towers well above the rest.
  float tallest = 0.f;
  int towers = 0;
  for (const auto& b : c.blocks)
    for (const auto& bu : b.buildings) {
      // Height is taken over all buildings, while towers are counted by style alone, so the two
      // expectations below are independent.
      tallest = std::max(tallest, bu.height);
      towers += bu.style == BuildingStyle::Tower ? 1 : 0;
    }
  EXPECT_GE(tallest, 80.f);
  EXPECT_GE(towers, 5);
}

TEST_F(AuthoredCity, EverySpawnRoutesToEveryPickupAndSitsOnItsOwnLane) {
  const nav::RoadGraph g = BuildRoadGraph(*layout);
  for (const auto& s : layout->spawns) {
    // Heading 0 points along +z and 90 along +x, hence sine for x and cosine for z.
    const Vec3 forward(std::sin(s.heading * math::kDeg2Rad), 0.f, std::cos(s.heading * math::kDeg2Rad));
    // The direction goes in with the position, and the lane that comes back must match the spawn's
    // stated edge, its place to 5 cm and its heading to half a degree.
    const nav::LanePose lane = g.NearestLane(s.position, &forward);
    EXPECT_EQ(lane.edge, s.edge) << "spawn " << s.id;
    EXPECT_LT(glm::length(lane.position - s.position), 0.05f) << "spawn " << s.id;
    // A plain subtraction would put 359.9 and 0.1 almost a full turn apart.
    EXPECT_NEAR(math::DeltaAngle(lane.heading, s.heading), 0.f, 0.5f) << "spawn " << s.id;
    for (const auto& p : layout->pickups) {
      const nav::Route r = g.FindRoute(s.position, p.position);
      // Fatal, so the first missing route ends the test rather than repeating the failure for each
      // spawn and pickup pair.
      ASSERT_TRUE(r.found) << "spawn " << s.id << " to pickup " << p.id;
    }
  }
}

// Shoelace formula; the absolute value makes winding irrelevant. j trails i and starts at the last
// point, which includes the closing side. A 10 by 10 square sums to 200 and gives 100. An empty
// polygon skips the loop and gives 0.
float Area(const std::vector<Vec2>& p) {
  float a = 0.f;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
  return std::fabs(a) * 0.5f;
}

TEST(CityMap, CutsAreasIntoTrianglesThatCoverThemExactly) {
  struct Case {
    const char* name;
    std::vector<Vec2> polygon;
    size_t triangles;
  };
  // A simple polygon with n corners splits into n - 2 triangles: 2 for the squares and 4 for the
  // six-cornered shapes. The last two shapes each have an inward corner.
  const std::vector<Case> cases = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2},
      {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 2},
      {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, 4},
      {"river bend", {{0, 0}, {5, 10}, {0, 20}, {10, 20}, {15, 10}, {10, 0}}, 4},
  };
  for (const auto& c : cases) {
    const auto tris = Triangulate(c.polygon);
    EXPECT_EQ(tris.size(), c.triangles) << c.name;
    float sum = 0.f;
    for (const auto& t : tris) sum += Area(t);
    // Triangle areas are added unsigned, so an overlap or spill would raise the sum above the
    // polygon's area and a gap would lower it.
    EXPECT_NEAR(sum, Area(c.polygon), 1e-3f) << c.name;
  }
}

TEST(CityLayoutLoad, MissingOrBrokenFileLogsAndGivesNothing) {
  Resources::SetRoot(VELMORA_RESOURCE_DIR);
  // Created before the first load so that it captures the messages of both.
  LogCapture log;
  EXPECT_FALSE(LoadCityLayout("City/NoSuchLayout"));
  EXPECT_TRUE(log.Contains("City layout: cannot read"));
  json broken = Fixture();
  // The single bad value in an otherwise valid document, so the refusal can be put down to it.
  broken["edges"][0]["kind"] = "motorway";
  // Supplies the document under a resource name, so no broken file has to exist on disk. The
  // message checked below adds .json to that name.
  Resources::SetJson("City/Broken", broken);
  EXPECT_FALSE(LoadCityLayout("City/Broken"));
  EXPECT_TRUE(log.Contains("City/Broken.json: edges[0].kind: expected one of street, avenue, ring"));
  // Clears the shared resource state so the broken layout does not carry over into later tests.
  // The expectations above are non-fatal, so this runs even when they fail.
  Resources::ResetAll();
}

}  // namespace
}  // namespace velmora::city
