// A HUD-sized canvas: about 280 widgets carrying 2,000 characters of text, laid out and
// batched every frame (what the renderer's UI pass asks of the toolkit).
//   BM_UiLayoutAndBatch, BM_ScrolledListFrame: the toolkit alone, headless.
//   BM_UiDrawnFrame:       the same HUD drawn by the GL ES renderer at 1280x720 (llvmpipe),
//                          nothing changing: the UI pass's frame time.
//   BM_UiDrawnFrameNewGlyph: the same, with a label showing a character the atlas does not
//                          hold yet each frame (a counter, a name typed in, a new screen):
//                          what adding a glyph to the atlas costs in the driver.
#include <benchmark/benchmark.h>

#include <string>

#include "OffscreenRuntime.h"

#include "platform/render/Screen.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/UiBuilder.h"

namespace velmora {
namespace {

void BuildHud(Canvas* canvas) {
  SceneObject* c = canvas->sceneObject();
  int chars = 0;
  // 100 buttons (panel + 10-character label) and 100 filled images, then labels of 12
  // characters until the text reaches 2,000.
  for (int i = 0; i < 100; ++i) {
    const Vec2 p(float(i % 10) * 180.f - 800.f, float(i / 10) * 90.f - 400.f);
    ui::CreateButton(c, "B" + std::to_string(i), {Vec2(0.5f), p, Vec2(170.f, 80.f)}, "Button " + std::to_string(100 + i));
    chars += 10;
    Image* img = ui::CreateImage(c, "I" + std::to_string(i), {Vec2(0.5f), p + Vec2(60.f, 20.f), Vec2(30.f)}, Sprites::Get("Star"));
    img->type = Image::Type::Filled;
    img->SetFillAmount(float(i % 10) / 10.f);
  }
  for (int i = 0; chars < 2000; ++i) {
    const Vec2 p(float(i % 10) * 180.f - 800.f, float(i / 10) * 40.f + 100.f);
    ui::CreateText(c, "T" + std::to_string(i), {Vec2(0.5f), p, Vec2(170.f, 40.f)}, "<b>Fare</b> 12.50 $", 22);
    chars += 12;  // "Fare 12.50 $"
  }
}

// A headless runtime with one scene and a full-HD screen.
struct Stage {
  Runtime runtime{Headless()};
  Stage() {
    runtime.world().CreateScene("Bench", 0);
    Screen::SetSize(1920, 1080);
  }
  ~Stage() { Screen::Reset(); }
  static RuntimeOptions Headless() {
    RuntimeOptions o;
    o.headless = true;
    return o;
  }
};

void BM_UiLayoutAndBatch(benchmark::State& state) {
  Stage stage;
  Canvas* canvas = ui::CreateCanvas("Canvas");
  BuildHud(canvas);
  Runtime& runtime = stage.runtime;
  runtime.Frame(1.f / 60.f);
  UiDrawList list;
  UiPassSources::Build(list, 1920, 1080);  // glyphs rasterised once
  for (auto _ : state) {
    list.Clear();
    UiPassSources::Build(list, 1920, 1080);
    benchmark::DoNotOptimize(list.vertices.data());
  }
  state.counters["drawCalls"] = double(list.commands.size());
  state.counters["quads"] = double(list.indices.size() / 6);
}
BENCHMARK(BM_UiLayoutAndBatch)->Unit(benchmark::kMicrosecond);

// A level list of 60 labelled buttons being scrolled: every frame moves the content, so every
// item's rect moves; the labels carry their glyphs along instead of laying out again.
void BM_ScrolledListFrame(benchmark::State& state) {
  Stage stage;
  Runtime& runtime = stage.runtime;
  Canvas* canvas = ui::CreateCanvas("Canvas");
  ScrollRect* list = ui::CreateScrollView(canvas->sceneObject(), "List", {Vec2(0.5f), Vec2(0.f), Vec2(500.f, 800.f)},
                                          Vec2(488.f, 60.f * 100.f));
  list->horizontal = false;
  for (int i = 0; i < 60; ++i)
    ui::CreateButton(list->content->sceneObject(), "Level " + std::to_string(i + 1),
                     {Vec2(0.5f, 1.f), Vec2(0.f, -50.f - 100.f * float(i)), Vec2(440.f, 90.f)}, "Level " + std::to_string(i + 1));
  runtime.Frame(1.f / 60.f);
  UiDrawList draw;
  UiPassSources::Build(draw, 1920, 1080);
  float t = 0.f;
  for (auto _ : state) {
    t = t >= 1.f ? 0.f : t + 0.01f;
    list->SetNormalizedPosition(Vec2(0.f, t));
    draw.Clear();
    UiPassSources::Build(draw, 1920, 1080);
    benchmark::DoNotOptimize(draw.vertices.data());
  }
  state.counters["quads"] = double(draw.indices.size() / 6);
}
BENCHMARK(BM_ScrolledListFrame)->Unit(benchmark::kMicrosecond);

// The HUD on the offscreen renderer, made once for every drawn benchmark.
struct DrawnHud {
  bench::OffscreenRuntime out = bench::MakeOffscreenRuntime("velmora-ui-bench");
  Text* label = nullptr;
  DrawnHud() {
    out.runtime->world().CreateScene("Bench", 1);
    Canvas* canvas = ui::CreateCanvas("Canvas");
    BuildHud(canvas);
    label = ui::CreateText(canvas->sceneObject(), "New", {Vec2(0.5f), Vec2(0.f, 450.f), Vec2(400.f, 60.f)}, "", 22);
    out.runtime->Frame(1.f / 60.f);
  }
};
DrawnHud& Hud() {
  static DrawnHud hud;
  return hud;
}

// Code points DejaVu Sans draws (Latin extended, IPA, Greek, Cyrillic, Latin and Greek
// additional), each new to the atlas.
std::string NextNewCharacter() {
  static const char32_t kRanges[][2] = {{0x100, 0x24F}, {0x250, 0x2AF}, {0x391, 0x3CE}, {0x400, 0x52F}, {0x1E00, 0x1EFF}};
  static size_t range = 0;
  static char32_t cp = kRanges[0][0];
  if (cp > kRanges[range][1]) {
    range = (range + 1) % std::size(kRanges);
    cp = kRanges[range][0];
  }
  const char32_t c = cp++;
  std::string s;
  if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
  }
  s += char(0x80 | (c & 0x3F));
  return s;
}

void BM_UiDrawnFrame(benchmark::State& state) {
  DrawnHud& hud = Hud();
  if (!hud.out.render->ready()) return state.SkipWithError("no GL ES context");
  for (auto _ : state) {
    hud.out.runtime->Frame(1.f / 60.f);
    hud.out.render->Finish();
  }
}
BENCHMARK(BM_UiDrawnFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_UiDrawnFrameNewGlyph(benchmark::State& state) {
  DrawnHud& hud = Hud();
  if (!hud.out.render->ready()) return state.SkipWithError("no GL ES context");
  for (auto _ : state) {
    hud.label->text = "Fare " + NextNewCharacter();
    hud.out.runtime->Frame(1.f / 60.f);
    hud.out.render->Finish();
  }
}
// A fixed count: the characters run out after about 1,400 frames.
BENCHMARK(BM_UiDrawnFrameNewGlyph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
}  // namespace velmora
