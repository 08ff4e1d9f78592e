#pragma once
// A headless runtime with a 1920x1080 screen, the input system and a simulator.
#include <memory>

#include "support/TestRuntime.h"
#include "platform/input/InputSimulator.h"
#include "platform/render/Screen.h"
#include "platform/ui/UiBuilder.h"

namespace velmora::test {

class UiFixture : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    world().CreateScene("UiTest", 0);
    Screen::SetSize(1920, 1080);
    sim = std::make_unique<InputSimulator>(*runtime);
  }
  void TearDown() override {
    sim.reset();
    RuntimeFixture::TearDown();
    Screen::Reset();
  }
  std::unique_ptr<InputSimulator> sim;
};

}  // namespace velmora::test
