// Start-up checks, the log header and the frame overlay.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/FrameOverlay.h"
#include "app/Startup.h"
#include "platform/app/Application.h"
#include "platform/app/Screenshots.h"
#include "platform/input/InputSimulator.h"
#include "platform/input/InputSystem.h"
#include "platform/object/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "support/TestRuntime.h"

namespace velmora::test {
namespace {

// Sets (or unsets, with nullopt) an environment variable for the test's lifetime.
class EnvVar {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // stop being valid once the environment changes.
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    // A variable that was not set before is unset again rather than left empty, which a program
    // can tell apart.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept and the destructor still needs it, so the name must outlive the
  // object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StartupTest, NoDisplayIsSaidPlainlyInsteadOfAnInvisibleWindow) {
  // All three have to go: the next test starts with both display variables unset as soon as a
  // driver is named.
  EnvVar driver("SDL_VIDEODRIVER", std::nullopt), x("DISPLAY", std::nullopt), wl("WAYLAND_DISPLAY", std::nullopt);
  RuntimeOptions options;
  const app::PlatformStart start = app::StartPlatform(options);
  EXPECT_FALSE(start.ok);
  EXPECT_NE(start.problem.find("DISPLAY"), std::string::npos);
  const std::string message = app::NoDisplayMessage(start.problem);
  EXPECT_NE(message.find("no display found"), std::string::npos);
  EXPECT_NE(message.find("--headless"), std::string::npos);
  EXPECT_NE(message.find("SDL_VIDEODRIVER=offscreen"), std::string::npos);
}

TEST(StartupTest, AnExplicitDriverAndHeadlessRunsNeedNoDisplay) {
  EnvVar x("DISPLAY", std::nullopt), wl("WAYLAND_DISPLAY", std::nullopt);
  {
    // The inner block limits this override, so the headless start further down runs with the
    // driver variable back at its earlier value.
    EnvVar driver("SDL_VIDEODRIVER", "offscreen");
    const app::PlatformStart start = app::StartPlatform(RuntimeOptions{});
    EXPECT_TRUE(start.ok) << start.problem;
    EXPECT_EQ(start.videoDriver, "offscreen");
    const std::string header = app::HeaderLine(start, false);
    // With a start position of 0, rfind can only match at the very beginning, which makes this a
    // starts-with check.
    EXPECT_EQ(header.rfind("Velmora ", 0), 0u) << header;
    EXPECT_NE(header.find("video offscreen"), std::string::npos) << header;
    EXPECT_NE(header.find("audio "), std::string::npos) << header;
    app::StopPlatform(start);
  }
  RuntimeOptions headless;
  headless.headless = true;
  const app::PlatformStart start = app::StartPlatform(headless);
  EXPECT_TRUE(start.ok);
  EXPECT_NE(app::HeaderLine(start, true).find("headless"), std::string::npos);
}

TEST(StartupTest, BinaryRefusesAnUnknownDemoBeforeStartingAnything) {
  TempDir data;
  EXPECT_EQ(RunProgram(VELMORA_BINARY, {"--demo", "foo", "--data-dir", data.path(), "--frames", "1"}), 2);
  // Nothing started: no log was even opened in the data folder.
  EXPECT_FALSE(std::filesystem::exists(data.path() + "/velmora.log"));
}

TEST(StartupTest, BinaryLogStartsWithTheHeaderAndStampsEveryLine) {
  TempDir data;
  ASSERT_EQ(RunProgram(VELMORA_BINARY, {"--demo", "ui", "--data-dir", data.path(), "--frames", "3"}), 0);
  std::ifstream log(data.path() + "/velmora.log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  // "18:04:59.120 Velmora 0.1.0, 2026-12-24 18:04:59, video offscreen, audio ..."
  ASSERT_GT(line.size(), 13u);
  // The stamp "18:04:59.120 " takes 13 characters: colon at index 2, dot at 8, space at 12. The
  // message itself therefore begins at 13.
  EXPECT_EQ(line[2], ':');
  EXPECT_EQ(line[8], '.');
  EXPECT_EQ(line.substr(13, 8), "Velmora ") << line;
  EXPECT_NE(line.find("video offscreen"), std::string::npos) << line;
  int lines = 1;
  while (std::getline(log, line)) {
    ++lines;
    ASSERT_GT(line.size(), 13u) << line;
    EXPECT_EQ(line[2], ':') << line;
    EXPECT_EQ(line[12], ' ') << line;
  }
  EXPECT_GT(lines, 1);
}

class FrameOverlayTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    world().CreateScene("OverlayTest", 0);
    runtime->AddSystem(std::make_unique<InputSystem>());
    // The overlay's clock is the lambda, which reads `now` afresh on each call, so Step decides
    // how long a frame seems to take, whatever the real speed.
    overlay = runtime->AddSystem(std::make_unique<app::FrameOverlay>(false, [this] { return now; }));
    sim = std::make_unique<InputSimulator>(*runtime);
  }
  void TearDown() override {
    // The simulator was built on *runtime, so it is released before the base class tears down.
    sim.reset();
    RuntimeFixture::TearDown();
  }
  // Frames of `ms` milliseconds of the overlay's clock.
  void Step(int frames, double ms) {
    for (int i = 0; i < frames; ++i) {
      now += ms / 1000.0;
      Frames(1);
    }
  }
  // Finds the overlay's text by its object's name among the graphics of the active canvases. Null
  // means there is no such text, which is how the tests tell that nothing is shown.
  Text* Label() {
    for (Canvas* c : Canvas::ActiveCanvases()) {
      c->Layout();
      for (Graphic* g : c->graphics())
        if (auto* t = dynamic_cast<Text*>(g); t && t->sceneObject()->name == "Figures") return t;
    }
    return nullptr;
  }
  double now = 100.0;
  app::FrameOverlay* overlay = nullptr;
  std::unique_ptr<InputSimulator> sim;
};

TEST_F(FrameOverlayTest, F2ShowsTheFiguresAndLogsThemWhileShown) {
  Step(10, 16.0);
  EXPECT_EQ(Label(), nullptr);  // hidden: nothing built, nothing drawn
  sim->Tap(Key::F2);
  Step(1, 16.0);
  ASSERT_TRUE(overlay->visible());
  ASSERT_NE(Label(), nullptr);
  // A hitch shows in the 99th percentile while the frame time is back to normal.
  Step(5, 16.0);
  // One slow frame among these 66 (5 + 1 + 60) is about 1.5 percent, more than the 1 percent a
  // 99th percentile leaves out, so p99 reads 80 ms. With many more normal frames after it the
  // hitch would drop out of the figure.
  Step(1, 80.0);
  Step(60, 16.0);
  const std::string text = Label()->text;
  EXPECT_NE(text.find("16.0 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("p99 80.0 ms"), std::string::npos) << text;
  EXPECT_NE(text.find("draw calls"), std::string::npos) << text;
  EXPECT_NE(text.find("triangles"), std::string::npos) << text;
  // The same figures reach the log every few seconds, not every frame.
  log->Clear();
  // The cast drops part of a frame per interval, and the 2 extra frames make up for it. If the
  // interval were 5 s, 312.5 becomes 312, and 312 * 2 + 2 = 626 frames last 10.016 s: two log
  // lines are due and a third is not.
  Step(int(app::FrameOverlay::kLogInterval * 1000.0 / 16.0) * 2 + 2, 16.0);
  EXPECT_EQ(log->Count("Frames: "), 2);
  EXPECT_TRUE(log->Contains("ms p99"));
  // F2 again hides it and the log goes quiet.
  sim->Tap(Key::F2);
  Step(1, 16.0);
  EXPECT_FALSE(overlay->visible());
  EXPECT_EQ(Label(), nullptr);
  log->Clear();
  Step(int(app::FrameOverlay::kLogInterval * 1000.0 / 16.0) + 5, 16.0);
  EXPECT_EQ(log->Count("Frames: "), 0);
}

TEST_F(FrameOverlayTest, OverlaySurvivesSceneChanges) {
  overlay->SetVisible(true);
  Step(3, 16.0);
  ASSERT_NE(Label(), nullptr);
  world().UnloadScene(world().scenes().front().get());
  world().CreateScene("Next", 1);
  Step(3, 16.0);
  EXPECT_NE(Label(), nullptr);
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// A small window on the offscreen driver.
RenderSystem* AddWindow(Runtime& runtime) {
  auto* render = runtime.AddSystem(std::make_unique<RenderSystem>(runtime.options()));
  // An ASSERT can't be used in a function that returns a value, so this one only records the
  // failure and goes on. Callers assert ready() themselves before they use the renderer.
  EXPECT_TRUE(render->ready()) << "no GL ES 3 context on the offscreen driver";
  return render;
}
RuntimeOptions SmallWindow(bool uncapped) {
  RuntimeOptions o;
  o.width = 64;
  o.height = 48;
  o.uncapped = uncapped;
  return o;
}

TEST(FrameLimitTest, OffscreenWindowsArePacedUnlessUncapped) {
  // The offscreen driver accepts a swap interval but never waits: the limiter must pace it.
  for (bool uncapped : {false, true}) {
    SCOPED_TRACE(uncapped ? "uncapped" : "capped");
    // Locals are destroyed in reverse order, so the runtime goes first, while the data folder and
    // the log capture still exist.
    LogCapture log;
    TempDir data;
    Application::Init({data.path(), false});
    Runtime runtime(SmallWindow(uncapped));
    RenderSystem* render = AddWindow(runtime);
    ASSERT_TRUE(render->ready());
    EXPECT_EQ(render->limiter().limiting(), !uncapped);
    EXPECT_EQ(render->limiter().enabled(), !uncapped);
    EXPECT_TRUE(log.Contains(uncapped ? ", uncapped" : ", frame limiter"));
  }
  Log::SetFile("");
}

TEST(FrameOverlayWindowTest, ShowsTheRenderersDrawCallsAndTriangles) {
  LogCapture log;
  TempDir data;
  Application::Init({data.path(), false});
  {
    Runtime runtime(SmallWindow(true));
    runtime.world().CreateScene("Overlay", 0);
    RenderSystem* render = AddWindow(runtime);
    ASSERT_TRUE(render->ready());
    auto* overlay = runtime.AddSystem(std::make_unique<app::FrameOverlay>(true));
    // Something of the scene's own for the renderer to count: a lit cube in front of a camera.
    SceneObject* cam = CreateObject("Camera");
    cam->tag = "MainCamera";
    cam->SetPosition({0.f, 0.f, -5.f});
    cam->AddBehaviour<Camera>();
    CreateObject("Sun")->AddBehaviour<Light>();
    auto* box = CreateObject("Box")->AddBehaviour<MeshRenderer>();
    box->mesh = primitives::Box();
    box->material = Material::Create("Grey", Vec4(0.5f, 0.5f, 0.5f, 1.f));
    // Nothing in the scene changes over these frames, so the counts in the overlay's text can be
    // compared with the stats the renderer holds after the last one.
    for (int i = 0; i < 4; ++i) runtime.Frame(1.f / 60.f);
    const RenderStats& stats = render->stats();
    // Without this, two matching zeros would pass and prove nothing.
    ASSERT_GT(stats.triangles, 0);
    const std::string expected =
        "draw calls: " + std::to_string(stats.drawCalls) + ", triangles: " + std::to_string(stats.triangles);
    EXPECT_NE(overlay->summary().find(expected), std::string::npos) << overlay->summary() << " vs " << expected;
  }
  Log::SetFile("");
}

TEST(ScreenshotTest, NumberedCaptureLandsInARelativeDataFolderOnce) {
  // --data-dir build/data: the folder is relative to where the game was started.
  const std::string rel = "screenshot-test-" + std::to_string(::getpid());
  // Leftover files from an earlier run would let the existence checks below pass without a
  // capture.
  std::filesystem::remove_all(rel);
  Application::Init({rel, false});
  {
    Runtime runtime(SmallWindow(true));
    ASSERT_TRUE(AddWindow(runtime)->ready());
    runtime.Frame(1.f / 60.f);
    int counter = 0;
    // Both calls share one counter, and files 0 and 1 are both expected, so the second capture
    // must not overwrite the first.
    ASSERT_TRUE(screenshots::CaptureNext(counter));
    ASSERT_TRUE(screenshots::CaptureNext(counter));
  }
  Log::SetFile("");
  EXPECT_TRUE(std::filesystem::is_regular_file(rel + "/Screenshots_0.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(rel + "/Screenshots_1.png"));
  // This path would appear if the relative folder were put in front of itself.
  EXPECT_FALSE(std::filesystem::exists(rel + "/" + rel));
  std::filesystem::remove_all(rel);
}

}  // namespace
}  // namespace velmora::test
