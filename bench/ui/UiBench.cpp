// A HUD-sized canvas: about 280 widgets carrying 2,000 characters of text, laid out and
// batched every frame (what the renderer's UI pass asks of the toolkit).
#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
}  // namespace velmora
