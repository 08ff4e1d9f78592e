// The layer check over small source trees: each case is a tree of files and the violations it
// must report (by file and a piece of the reason), or none.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "LayerCheck.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

struct File {
  std::string path;
  std::string text;
};
// One violation the check must report. Entries are compared by position, so a case lists them in
// the order CheckLayers returns them, which in these cases is sorted by file path.
struct Expected {
  std::string file;
  std::string reason;
};
// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct Case {
  const char* name;
  std::vector<File> files;
  std::vector<Expected> expected;
};
// googletest finds this overload by argument lookup and prints the case's name in place of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Headers every case can include.
const std::vector<File> kBase = {
    {"platform/object/Log.h", ""},
    {"platform/input/Input.h", ""},
    {"platform/input/InputInternal.h", ""},
    {"platform/kits/vehicle/WheelInternal.h", ""},
    {"core/DB.h", ""},
    {"flow/GameManager.h", ""},
    {"content/Content.h", ""},
    {"demos/Demos.h", ""},
};

// From the bottom up, the cases take the layers as platform, game area (core and flow), content,
// demos, app, and an include may only point down or stay level. Each offending include counts by
// itself: content/Content.cpp pulls in two wrapped libraries and is expected twice. Angle brackets
// do not exempt a project header, as flow/GameManager.cpp shows with <demos/Demos.h>, and spaces
// around the # are accepted.
const std::vector<Case> kCases = {
    {"DownwardIncludesAndLibrariesArePassed",
     {{"core/DB.cpp", "#include \"core/DB.h\"\n#include \"platform/object/Log.h\"\n"
                      "#include <vector>\n#include <glm/glm.hpp>\n#include <nlohmann/json.hpp>\n"},
      {"flow/GameManager.cpp", "#include \"core/DB.h\"\n"},
      {"content/Content.cpp", "#include \"flow/GameManager.h\"\n#include \"platform/input/Input.h\"\n"},
      {"demos/Demos.cpp", "#include \"content/Content.h\"\n"},
      {"app/main.cpp", "#include \"demos/Demos.h\"\n#include <SDL.h>\n"},
      {"platform/input/InputSystem.cpp", "#include \"platform/input/InputInternal.h\"\n#include <SDL.h>\n"},
      {"platform/object/Log.cpp", "#include \"Log.h\"\n  #  include <cstdio>\n"},
      {"platform/kits/vehicle/Car.cpp", "#include \"platform/kits/vehicle/WheelInternal.h\"\n"},
      {"platform/kits/character/Walk.cpp", "#include \"platform/kits/vehicle/WheelInternal.h\"\n"}},
     {}},
    {"UpwardIncludesAreReported",
     {{"platform/object/Log.cpp", "#include \"core/DB.h\"\n"},
      {"core/DB.cpp", "// a comment\n#include \"content/Content.h\"\n"},
      {"content/Content.cpp", "#include \"demos/Demos.h\"\n"},
      {"flow/GameManager.cpp", "#include <demos/Demos.h>\n"},
      {"demos/Demos.cpp", "#include \"app/Platform.h\"\n"},
      {"app/Platform.h", ""}},
     {{"content/Content.cpp", "content code includes from the demos layer"},
      {"core/DB.cpp", "game area code includes from the content layer"},
      {"demos/Demos.cpp", "demos code includes from the app layer"},
      {"flow/GameManager.cpp", "game area code includes from the demos layer"},
      {"platform/object/Log.cpp", "platform code includes from the game area layer"}}},
    {"RelativeIncludesAreJudgedByWhereTheyLand",
     {{"platform/object/Log.cpp", "#include \"../../core/DB.h\"\n"}},
     {{"platform/object/Log.cpp", "from the game area layer"}}},
    {"InternalHeadersStayInThePlatform",
     {{"core/DB.cpp", "#include \"platform/input/InputInternal.h\"\n"},
      {"content/Content.cpp", "#include \"platform/kits/vehicle/WheelInternal.h\"\n"},
      {"app/main.cpp", "#include \"platform/input/InputInternal.h\"\n"}},
     {{"app/main.cpp", "app code includes a platform library's internal header"},
      {"content/Content.cpp", "content code includes a platform library's internal header"},
      {"core/DB.cpp", "game area code includes a platform library's internal header"}}},
    {"WrappedLibrariesOnlyFromThePlatformAndTheApp",
     {{"core/DB.cpp", "#include <SDL.h>\n"},
      {"content/Content.cpp", "#include <GLES3/gl3.h>\n#include <btBulletDynamicsCommon.h>\n"},
      {"demos/Demos.cpp", "#include <curl/curl.h>\n"}},
     {{"content/Content.cpp", "library the platform wraps"},
      {"content/Content.cpp", "library the platform wraps"},
      {"core/DB.cpp", "library the platform wraps"},
      {"demos/Demos.cpp", "library the platform wraps"}}},
    {"UnknownFoldersAndMissingHeadersAreReported",
     {{"gadgets/Gadget.cpp", "#include \"core/DB.h\"\n"},
      {"core/DB.cpp", "#include \"support/TestRuntime.h\"\n"}},
     {{"core/DB.cpp", "no such header"}, {"gadgets/Gadget.cpp", "has no layer"}}},
};

class LayerCheckTest : public ::testing::TestWithParam<Case> {};

// Writes the base headers and the case's files to a temporary source tree, runs the check on it
// and compares the result entry by entry, so an extra violation fails the test just as a missing
// one does.
TEST_P(LayerCheckTest, ReportsExactlyTheBrokenIncludes) {
  const Case& c = GetParam();
  TempDir dir;
  // Paths in the cases are relative to this folder: "../../core/DB.h" seen from platform/object
  // lands on src/core/DB.h.
  const fs::path root = fs::path(dir.path()) / "src";
  std::vector<File> files = kBase;
  files.insert(files.end(), c.files.begin(), c.files.end());
  for (const File& f : files) {
    fs::create_directories((root / f.path).parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(root / f.path) << f.text;
  }
  const auto found = tools::CheckLayers(root);
  // Has to be an ASSERT, since the loop below indexes expected by found's positions. The lambda
  // runs only on failure and lists what was reported.
  ASSERT_EQ(found.size(), c.expected.size()) << [&] {
    std::string list;
    for (const auto& v : found) list += v.file + ": " + v.include + ": " + v.reason + "\n";
    return list;
  }();
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].file, c.expected[i].file);
    EXPECT_NE(found[i].reason.find(c.expected[i].reason), std::string::npos)
        << found[i].file << ": " << found[i].reason;
    // A violation may name no include; a line number, counted from 1, is asked for only where one
    // is named.
    if (!found[i].include.empty()) {
      EXPECT_GT(found[i].line, 0) << found[i].file;
    }
  }
}

// Names each test after its case, as in
// Trees/LayerCheckTest.ReportsExactlyTheBrokenIncludes/UpwardIncludesAreReported, so that a single
// tree can be run by filter.
INSTANTIATE_TEST_SUITE_P(Trees, LayerCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::test
