/*
 * Exercises the services around the application shell: command-line parsing, the link filter, the
 * main-thread queue, layered settings, random numbers and the clock. Most of these are reached
 * through static calls, so their state is shared by the whole process. Tests that replace an
 * opener, load settings or fake the time therefore put things back before they end, and tests that
 * draw random numbers seed the generator first. Tables of accepted and refused inputs carry the
 * rules for flags and links, so a change in either rule shows up as a row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/object/Random.h"
#include "platform/runtime/Flags.h"
#include "platform/time/Clock.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Puts a program name in front, because the parser is given an argv-style array whose first entry
// is not a flag. The list is taken by value, so the insert does not touch the caller's row. An
// empty result means refusal, with the reason left in err.
std::optional<RuntimeOptions> Parse(std::vector<const char*> args, std::string& err) {
  args.insert(args.begin(), "velmora");
  return ParseFlags(int(args.size()), args.data(), err);
}

TEST(FlagsTest, ParsesEveryFlag) {
  std::string err;
  auto o = Parse(
      {"--headless", "--frames", "12", "--data-dir", "/tmp/x", "--seed", "7", "--window", "800x600",
       "--fullscreen", "--screenshot-after", "30:/tmp/a.png", "--demo", "render", "--dt", "0.02",
       "--uncapped", "--fps", "--scene", "3", "--level", "2"},
      err);
  ASSERT_TRUE(o) << err;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 12);
  EXPECT_EQ(o->dataDir, "/tmp/x");
  EXPECT_TRUE(o->seedSet);
  EXPECT_EQ(o->seed, 7u);
  EXPECT_EQ(o->width, 800);
  EXPECT_EQ(o->height, 600);
  EXPECT_TRUE(o->fullscreen);
  // "30:/tmp/a.png" is split at the colon into a frame number and a path, and kept in a list of
  // pairs.
  ASSERT_EQ(o->screenshots.size(), 1u);
  EXPECT_EQ(o->screenshots[0].first, 30);
  EXPECT_EQ(o->screenshots[0].second, "/tmp/a.png");
  EXPECT_EQ(o->demo, "render");
  EXPECT_FLOAT_EQ(o->fixedFrameTime, 0.02f);
  EXPECT_TRUE(o->uncapped);
  EXPECT_TRUE(o->showFrameStats);
  EXPECT_EQ(o->startScene, 3);
  EXPECT_EQ(o->startLevel, 2);
}

TEST(FlagsTest, RejectsBadValuesWithAReason) {
  // The rows cover a missing value, text that is no number, values out of range and an unknown
  // flag. "5:" has a frame but no path. 1e50 is a fine double but lies beyond the largest float,
  // about 3.4e38. NaN compares false with everything, so a check such as "refuse if dt <= 0" alone
  // would let it through.
  const std::vector<std::vector<const char*>> bad = {{"--frames"},
                                                     {"--frames", "ten"},
                                                     {"--frames", "-3"},
                                                     {"--window", "big"},
                                                     {"--window", "10x10"},
                                                     {"--screenshot-after", "x:y"},
                                                     {"--screenshot-after", "5:"},
                                                     {"--seed", "1.5"},
                                                     {"--dt", "0"},
                                                     {"--dt", "nan"},
                                                     {"--dt", "-nan"},
                                                     {"--dt", "NAN"},
                                                     {"--dt", "inf"},
                                                     {"--dt", "1e50"},
                                                     {"--scene"},
                                                     {"--scene", "-1"},
                                                     {"--level", "two"},
                                                     {"--bogus"}};
  for (const auto& args : bad) {
    // A fresh string for each row, so the reason from an earlier row cannot satisfy the check
    // below.
    std::string err;
    EXPECT_FALSE(Parse(args, err)) << args[0];
    EXPECT_FALSE(err.empty()) << args[0];
  }
}

TEST(ApplicationTest, OnlyHttpHttpsAndStoreLinksAreOpened) {
  // Each row is put to both the yes/no query and the call that opens, so the two cannot drift
  // apart.
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://velmora.example/privacy", true},
      {"http://velmora.example", true},
      {"market://details?id=com.velmora", true},
      {"HTTPS://velmora.example", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://a.example/$(rm -rf ~)", false},
      {"https://a.example/ x", false},
      {"", false},
      {"https:", false},
      {"intent://x", false},
      {"https://a\".example", false},
      // A host is required, and must be a host.
      {"https:///etc/passwd", false},
      {"https://-a.example", false},
      {"https://a-.example", false},
      {"https://a..example", false},
      {"https://a_b.example", false},
      {"https://.example", false},
      {"https://user@evil.example", false},
      {"https://velmora.example:8080/games?x=1#top", true},
      {"https://velmora.example:0/", false},
      {"https://velmora.example:99999/", false},
      {"https://velmora.example:/", false},
      {"http://192.168.1.10/x", true},
      {"http://[::1]:8080/", true},
      {"https://velmora.example./privacy", true},
      {"https://velmora.example/a%20b", true},
      {"https://velmora.example/a%zz", false},
      {"https://velmora.example/%2", false},
      {"https://velmora.example/<script>", false},
      {"https://velmora.example/{x}", false},
      {"https://v\xC3\xA9lmora.example", false},
      // Store links are well formed.
      {"market://details?id=com.velmora.citytaxi&referrer=menu", true},
      {"market://dev?id=Velmora+Games", true},
      {"market://search?q=taxi", true},
      {"market:foo", false},
      {"market://", false},
      {"market://details?id=", false},
      {"market://details?id=com..velmora", false},
      {"market://details?id=velmora", false},
      {"market://details?id=1com.velmora", false},
      {"market://details?id=com.velmora/../x", false},
      {"market://launch?id=com.velmora", false},
      {"itms-apps://apps.apple.com/app/id123456789", true},
      {"itms-apps:///app/id1", false},
  };
  std::vector<std::string> opened;
  // Stands in for the platform's opener: it records the link and reports success, so the result of
  // OpenURL depends on the filter alone and nothing is launched.
  Application::SetUrlOpener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  for (const auto& c : cases) {
    EXPECT_EQ(Application::IsAllowedURL(c.url), c.allowed) << c.url;
    EXPECT_EQ(Application::OpenURL(c.url), c.allowed) << c.url;
  }
  // The opener holds a reference to the local list, so it must be taken out before the test
  // returns.
  Application::SetUrlOpener(nullptr);
  // One recorded link per allowed row: opening a link twice, or handing on a refused one, would
  // make the count too high.
  EXPECT_EQ(opened.size(), size_t(std::count_if(std::begin(cases), std::end(cases),
                                                 [](const Case& c) { return c.allowed; })));
}

TEST(ApplicationTest, MainThreadDispatcherRunsPostsFromOtherThreadsInOrder) {
  // Needs no lock: the other thread only posts closures, and the vector is changed on this thread
  // inside Drain. Joining first makes sure all five posts are queued before the checks.
  std::vector<int> got;
  std::thread t([&] {
    for (int i = 0; i < 5; ++i) MainThread::Post([&got, i] { got.push_back(i); });
  });
  t.join();
  EXPECT_TRUE(got.empty());  // nothing runs until the main thread drains
  MainThread::Drain();
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SettingsTest, DataFolderOverridesAuthoredKeysOneByOne) {
  test::TempDir res, data;
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it. The authored file is Settings.json and the override settings.json, in separate
  // folders.
  std::ofstream(res.path() + "/Settings.json")
      << R"({"storeLink": "market://a", "serverHost": "https://h"})";
  std::ofstream(data.path() + "/settings.json") << R"({"serverHost": "https://local"})";
  Settings::Load(res.path(), data.path());
  EXPECT_EQ(Settings::GetString("storeLink"), "market://a");
  EXPECT_EQ(Settings::GetString("serverHost"), "https://local");
  EXPECT_EQ(Settings::GetString("missing", "x"), "x");

  LogCapture log;
  std::ofstream(data.path() + "/settings.json", std::ios::trunc) << "[not an object";
  Settings::Load(res.path(), data.path());
  EXPECT_EQ(Settings::GetString("serverHost"), "https://h");
  EXPECT_TRUE(log.Contains("ignored"));
  // Settings are static, so loaded values would otherwise reach later tests.
  Settings::Reset();
}

TEST(RandomTest, RangesAndSeeding) {
  Random::InitState(99);
  bool sawLo = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = Random::Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);  // the upper bound is excluded
    // Shows that the lower bound is included. With four possible values, 2000 draws without a
    // single 3 are practically impossible, and the fixed seed makes the outcome repeatable.
    sawLo |= v == 3;
    const float f = Random::Range(-1.f, 2.f);
    ASSERT_GE(f, -1.f);
    ASSERT_LE(f, 2.f);
    ASSERT_LE(glm::length(Random::InsideUnitSphere()), 1.f);
  }
  EXPECT_TRUE(sawLo);
  // An empty or reversed range gives its first argument, so callers may pass the size of an empty
  // list as the upper bound without an error here.
  EXPECT_EQ(Random::Range(5, 5), 5);
  EXPECT_EQ(Random::Range(5, 2), 5);
  Random::InitState(1234);
  const int a = Random::Range(0, 1000000);
  Random::InitState(1234);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}

TEST(RandomTest, OwnStreamsRepeatAndLeaveTheSharedSequenceAlone) {
  // Takes the second draw after seed 7 as the reference. The sequence is then replayed with 200
  // stream draws between the first and second draw. If the streams used the shared state, the last
  // comparison would fail.
  Random::InitState(7);
  Random::Range(0, 1000000);
  const int expected = Random::Range(0, 1000000);
  Random::InitState(7);
  Random::Range(0, 1000000);
  RandomStream a(99), b(99);
  for (int i = 0; i < 100; ++i) {
    const float v = a.Value();
    // Exact equality is meant: the same seed must give the same bits, not just close values.
    ASSERT_EQ(v, b.Value());
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
  }
  EXPECT_EQ(Random::Range(0, 1000000), expected);  // effects drawing elsewhere shift nothing
}

TEST(ClockTest, DateArithmeticAndFakeClock) {
  const DateTime t{2026, 12, 31, 23, 59, 30};
  // 23:59:30 plus 45 s is 00:00:15 on the next day, which carries through minute, hour, day, month
  // and year at once.
  const DateTime n = t.AddSeconds(45);
  EXPECT_EQ(n.year, 2027);
  EXPECT_EQ(n.month, 1);
  EXPECT_EQ(n.day, 1);
  EXPECT_EQ(n.minute, 0);
  EXPECT_EQ(n.second, 15);
  EXPECT_EQ(DateTime::FromEpochMillis(t.ToEpochMillis()).ToString(), t.ToString());
  const DateTime leapAfter{2024, 3, 1}, leapBefore{2024, 2, 28};
  EXPECT_EQ(leapAfter.DayNumber() - leapBefore.DayNumber(), 2);  // leap year
  const DateTime wednesday{2026, 12, 23};
  // The date is built without a weekday; the trip through epoch milliseconds works it out.
  // Wednesday is 3, so Monday counts as 1.
  EXPECT_EQ(DateTime::FromEpochMillis(wednesday.ToEpochMillis()).dayOfWeek, 3);
  {
    // Clock::Now reads the fake for as long as this object lives, hence the inner block. One day
    // after 31 December is the 1st.
    FakeClock clock(t);
    EXPECT_EQ(Clock::Now().ToEpochMillis(), t.ToEpochMillis());
    clock.AdvanceDays(1);
    EXPECT_EQ(Clock::Now().day, 1);
  }
  EXPECT_GE(Clock::Now().year, 2024);
}

}  // namespace
}  // namespace velmora
