/*
 * Checks how JSON from disk is let in: first the text and the file, then single fields, then whole
 * records against a default, and last the settings built from such files. The common rule is that
 * a refused value leaves the default or authored one in place and is reported with its source and
 * key. Much of the evidence is therefore in the captured log, and several tests count its lines to
 * show that a problem is neither lost nor repeated. The settings tests share static state, which
 * their fixture resets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cfloat>
#include <fstream>

#include "platform/app/Settings.h"
#include "platform/json/SafeJson.h"
#include "platform/object/Log.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

using json = nlohmann::json;

// Gives balanced empty arrays: depth 3 is "[[[]]]". The depth must not be negative, since the cast
// to size_t would ask for an enormous string.
std::string Nested(int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); }

TEST(SafeJsonTest, DepthIsCappedBeforeParsing) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"a": [1, {"b": 2}]})", true},
      {Nested(kMaxJsonDepth), true},
      {Nested(kMaxJsonDepth + 1), false},
      // A settings file 200,000 levels deep used to overflow the stack of the copy.
      {Nested(200000), false},
      {"[" + Nested(200000), false},
      // Brackets inside strings, escaped quotes included, are text and not nesting.
      {R"(["\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["])", true},
      {R"({"a": )", false},
      {"", false},
      {"nul", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto j = ParseJsonSafe(c.text, &error);
    // The error text must be set exactly when there is no value, so callers may test either one.
    EXPECT_EQ(j.has_value(), c.accepted) << c.text.substr(0, 60);
    EXPECT_EQ(error.empty(), c.accepted) << error;
  }
  std::string error;
  // The message shows that the depth cap refused the text, and not a later parse failure.
  EXPECT_FALSE(ParseJsonSafe(Nested(200000), &error));
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(SafeJsonTest, OnlyRegularFilesWithinTheLimitAreRead) {
  test::TempDir dir;
  const std::string d = dir.path();
  std::ofstream(d + "/ok.json") << R"({"x": 1})";
  // Valid JSON apart from its size: 2002 bytes against the limit of 1000 used below. The deep file
  // has only 800 bytes, so it passes the size check and is refused for its depth.
  std::ofstream(d + "/big.json") << std::string(2000, ' ') << "{}";
  std::ofstream(d + "/deep.json") << Nested(400);
  std::filesystem::create_directory(d + "/folder.json");
  ASSERT_EQ(::mkfifo((d + "/fifo.json").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* why;  // empty when the file is read
  };
  const Case cases[] = {
      {"ok.json", ""},
      {"missing.json", "missing"},
      {"big.json", "too large"},
      {"deep.json", "nested deeper"},
      {"folder.json", "not a regular file"},
      // Nobody writes to the FIFO: a blocking open would wait here forever.
      {"fifo.json", "not a regular file"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto j = ReadJsonFileSafe(d + "/" + c.name, 1000, &error);
    EXPECT_EQ(j.has_value(), std::string(c.why).empty()) << c.name;
    if (!j) {
      // The message must give both the reason and the file name, since a log line is often all
      // there is to go on.
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
    }
  }
}

TEST(SafeJsonTest, FieldReadsCheckTypeAndRangeAndNameFileAndKey) {
  // The values sit on the edges of conversion: 1e10 is above INT_MAX, 1e39 above the largest
  // float, 12.0 is a whole number written as a real, and the last is the largest unsigned 64-bit
  // value, which a plain cast to int would usually turn into -1.
  const json doc = json::parse(R"({
    "cash": 1e10, "fare": 12.75, "flag": true, "lanes": 12.0, "count": 7, "neg": -3,
    "volume": 1e39, "gain": 0.5, "word": "taxi", "num": 1, "onOff": false, "huge": 18446744073709551615
  })");
  LogCapture log;
  JsonFieldReader f(doc, "Levels/3.json");
  struct IntCase {
    const char* key;
    int lo, hi;
    bool accepted;
    int expected;  // the value after the read (the default 42 when refused or missing)
  };
  const IntCase ints[] = {
      {"cash", INT_MIN, INT_MAX, false, 42}, {"fare", 0, 100, false, 42},
      {"flag", 0, 100, false, 42},           {"lanes", 1, 16, true, 12},
      {"count", 0, 5, false, 42},            {"count", 0, 10, true, 7},
      {"neg", 0, 10, false, 42},             {"huge", INT_MIN, INT_MAX, false, 42},
      {"absent", 0, 10, false, 42},
  };
  for (const auto& c : ints) {
    // Starts from the default in each row, because a refused read must leave the variable as it
    // was.
    int v = 42;
    EXPECT_EQ(f.Int(c.key, v, c.lo, c.hi), c.accepted) << c.key;
    EXPECT_EQ(v, c.expected) << c.key;
  }
  float vol = 1.f, gain = 1.f;
  EXPECT_FALSE(f.Float("volume", vol, 0.f, 1.f));
  EXPECT_FLOAT_EQ(vol, 1.f);
  EXPECT_FALSE(f.Float("volume", vol, -FLT_MAX, FLT_MAX));  // 1e39 is not a float
  EXPECT_TRUE(f.Float("gain", gain, 0.f, 1.f));
  EXPECT_FLOAT_EQ(gain, 0.5f);
  bool b = true;
  // A number is not taken for a bool, just as true is not taken for an int above.
  EXPECT_FALSE(f.Bool("num", b));
  EXPECT_TRUE(f.Bool("onOff", b));
  EXPECT_FALSE(b);
  std::string s = "x";
  // "taxi" has four characters and the limit is 3: the read is refused, not cut short.
  EXPECT_FALSE(f.String("word", s, 3));
  EXPECT_EQ(s, "x");
  EXPECT_TRUE(f.String("word", s));
  EXPECT_EQ(s, "taxi");
  EXPECT_FALSE(f.String("count", s));

  // Six int reads, two floats, one bool and two strings were refused. The absent key also returned
  // false, but missing is not an error, so it is neither counted nor logged.
  EXPECT_EQ(f.rejected(), 11);
  EXPECT_EQ(log.Count("Levels/3.json: key '"), 11);
  EXPECT_TRUE(log.Contains("key 'cash' holds 10000000000.0"));
  EXPECT_TRUE(log.Contains("key 'fare' holds 12.75"));
  EXPECT_FALSE(log.Contains("'absent'"));

  // onOff and huge are left out of the list. Having been read earlier does not make a key known;
  // only this list does.
  EXPECT_EQ(f.RejectUnknownKeys({"cash", "fare", "flag", "lanes", "count", "neg", "volume", "gain",
                                 "word", "num"}),
            2);
  EXPECT_TRUE(log.Contains("Levels/3.json: unknown key 'onOff'"));
  EXPECT_TRUE(log.Contains("Levels/3.json: unknown key 'huge'"));
}

TEST(SafeJsonTest, ShapeCheckFollowsTheDefaultRecordThroughObjectsAndArrays) {
  // The default record doubles as the schema: each value gives the type for its key, the first
  // element of an array stands for all its elements, and an empty array allows anything.
  const json shape = {{"fare", 10},
                      {"range", 2.5},
                      {"label", "none"},
                      {"open", false},
                      {"stops", {1}},
                      {"empty", json::array()},
                      {"when", {{"year", 1}, {"month", 1}}}};
  struct Case {
    json value;
    int unknown, bad;
    const char* logged;
    // Names top-level keys only, once each, while the log gives the full path: "stops[1]" is
    // listed as "stops", and two bad fields inside "when" give a single "when".
    std::vector<std::string> badKeys = {};
  };
  // Numbers may cross over when nothing is lost: 3.0 fits an int and 1 fits a real. 12.75 does not
  // fit an int, nor does 2147483648.0, which is one above INT_MAX.
  const Case cases[] = {
      {{{"fare", 3}, {"range", 1}, {"stops", {4, 5}}, {"when", {{"year", 2026}}}}, 0, 0, ""},
      {{{"fare", 3.0}}, 0, 0, ""},
      {{{"fare", 12.75}}, 0, 1, "key 'fare' holds 12.75"},
      {{{"fare", true}}, 0, 1, "key 'fare' holds true"},
      {{{"fare", 1e10}}, 0, 1, "key 'fare'"},
      {{{"range", 1e39}}, 0, 1, "key 'range'"},
      {{{"open", 1}}, 0, 1, "key 'open'"},
      {{{"label", 5}}, 0, 1, "key 'label'"},
      {{{"stops", {1, "two", 3}}}, 0, 1, "key 'stops[1]'", {"stops"}},
      {{{"stops", 4}}, 0, 1, "key 'stops' holds number"},
      {{{"when", {{"yaer", 2026}}}}, 1, 0, "unknown key 'when.yaer'"},
      {{{"when", {{"year", 2147483648.0}, {"month", true}}}}, 0, 2, "key 'when.year'", {"when"}},
      {{{"fare", 1.5}, {"label", 2}, {"open", true}}, 0, 2, "key 'label'", {"fare", "label"}},
      {{{"frae", 3}, {"lable", "x"}}, 2, 0, "unknown key 'frae'"},
      {{{"empty", {1, "a", true}}}, 0, 0, ""},  // no element to compare against
      {json::array({1, 2}), 0, 1, "holds array, not an object"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const auto report = CheckJsonShape(c.value, shape, "Prefabs/Ride.json");
    EXPECT_EQ(report.unknownKeys, c.unknown) << c.value.dump();
    EXPECT_EQ(report.badValues, c.bad) << c.value.dump();
    // Rows with bad values but no list leave badKeys unchecked; rows without bad values must
    // report an empty list.
    if (c.bad == 0 || !c.badKeys.empty()) {
      EXPECT_EQ(report.badKeys, c.badKeys) << c.value.dump();
    }
    if (*c.logged) {
      EXPECT_TRUE(log.Contains(std::string("Prefabs/Ride.json: ") + c.logged)) << c.value.dump();
    }
  }
}

// Writes the authored file before each test and leaves the override to the test. Nothing is loaded
// until Override is called, which replaces the whole override file and loads both layers again.
// The reset afterwards keeps the static settings from reaching other tests.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(res.path() + "/Settings.json")
        << R"({"storeLink": "market://a", "retries": 3, "reachable": true, "gain": 0.5})";
  }
  void TearDown() override { Settings::Reset(); }
  void Override(const std::string& text) {
    std::ofstream(data.path() + "/settings.json", std::ios::trunc) << text;
    Settings::Load(res.path(), data.path());
  }
  test::TempDir res, data;
  LogCapture log;
};

TEST_F(SettingsFileTest, ADeepOrBrokenOverrideFileLeavesTheAuthoredSettings) {
  // Three ways to fail: too deep, cut off in the middle, and valid JSON that is not an object. The
  // log is kept across the loop, so all three messages can be looked for afterwards.
  for (const std::string& text : {Nested(200000), std::string("{\"retries\": "), std::string("[1]")}) {
    Override(text);
    EXPECT_EQ(Settings::GetString("storeLink"), "market://a");
    EXPECT_EQ(Settings::GetInt("retries"), 3);
  }
  EXPECT_TRUE(log.Contains("nested deeper than"));
  EXPECT_TRUE(log.Contains("not valid JSON"));
  EXPECT_TRUE(log.Contains("is not a JSON object"));
}

TEST_F(SettingsFileTest, OverridesOfTheWrongTypeOrRangeAreDroppedByKey) {
  // The authored value sets the type for its key: retries is 3, so 12.75 is refused, and 1 is no
  // bool for reachable. Bad keys are dropped one by one, and the rest of the file still counts.
  Override(R"({"storeLink": 7, "retries": 12.75, "reachable": 1, "gain": 1e39,
               "extra": "kept", "retriesTypo": 4})");
  EXPECT_EQ(Settings::GetString("storeLink"), "market://a");
  EXPECT_EQ(Settings::GetInt("retries"), 3);
  EXPECT_TRUE(Settings::GetBool("reachable"));
  for (const char* key : {"'storeLink'", "'retries'", "'reachable'"})
    EXPECT_TRUE(log.Contains(key)) << key;
  // Unknown to the authored file: kept for a reader that knows it, with a warning.
  EXPECT_EQ(Settings::GetString("extra"), "kept");
  EXPECT_TRUE(log.Contains("key 'retriesTypo' is not a known setting"));

  Override(R"({"retries": 5, "gain": 0.25})");
  EXPECT_EQ(Settings::GetInt("retries"), 5);
  EXPECT_DOUBLE_EQ(Settings::GetNumber("gain"), 0.25);
}

TEST_F(SettingsFileTest, GettersRefuseWrongTypesAndRangesAndReportEachKeyOnce) {
  Override("{}");
  // These keys have no authored value to be compared with, so the refusal has to come from the
  // getter.
  Settings::Set("big", 1e10);
  Settings::Set("frac", 12.75);
  Settings::Set("yes", true);
  // Repeats the reads as a frame loop would. The report is once per key and not per getter or
  // call: "yes" is refused as an int and as a string, six times in all, and still gives one line.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Settings::GetInt("big", -1), -1);
    EXPECT_EQ(Settings::GetInt("frac", -1), -1);
    EXPECT_EQ(Settings::GetInt("yes", -1), -1);
    EXPECT_EQ(Settings::GetString("yes", "no"), "no");
    // 12.75 is a number but lies outside 0 to 10, so the default is returned; the value is not
    // clamped to 10.
    EXPECT_DOUBLE_EQ(Settings::GetNumber("frac", 0.0, 0.0, 10.0), 0.0);
  }
  EXPECT_EQ(Settings::GetInt("retries", -1, 0, 2), -1);
  EXPECT_EQ(Settings::GetInt("retries", -1, 0, 5), 3);
  EXPECT_EQ(log.Count("Settings: key 'big'"), 1);
  EXPECT_EQ(log.Count("Settings: key 'frac'"), 1);
  EXPECT_EQ(log.Count("Settings: key 'yes'"), 1);
}

}  // namespace
}  // namespace velmora
