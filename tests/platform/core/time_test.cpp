#include <gtest/gtest.h>

#include "platform/core/engine.hpp"

using namespace tesslar;

namespace {

struct Stepper : Component {
  int steps = 0;
  float lastDt = 0;
  void FixedUpdate() override {
    ++steps;
    lastDt = engine().time().dt();
  }
};

struct TimeCase {
  const char* name;
  double timeScale;
  double fixedStep;
  double frame;
  int frames;
  int expectedSteps;
};

class TimeSettings : public ::testing::TestWithParam<TimeCase> {};

// No setting hangs or floods the frame loop: scale 0 runs no steps, tiny steps are raised to the
// minimum, and a frame runs at most the capped number of steps.
TEST_P(TimeSettings, PhysicsStepsPerRun) {
  const TimeCase& c = GetParam();
  Engine e;
  auto* s = e.createObject("o")->addComponent<Stepper>();
  e.step(0);  // start it
  e.time().setTimeScale(c.timeScale);
  e.time().setFixedDeltaTime(c.fixedStep);
  e.stepFrames(c.frames, c.frame);
  EXPECT_EQ(s->steps, c.expectedSteps);
}

const TimeCase kTimeCases[] = {
    {"Normal", 1, 0.02, 0.1, 10, 50},
    {"HalfSpeed", 0.5, 0.02, 0.1, 10, 25},
    {"Frozen", 0, 0.02, 0.1, 10, 0},
    {"ZeroStepUsesTheMinimum", 1, 0, 0.01, 1, 20},            // 0.01 / 0.0005
    {"TinyStepIsCappedPerFrame", 1, 0.0001, 0.02, 3, 3 * 40},  // 0.02 / 0.0005 = 40 ≤ 50
    {"LongFrameIsCapped", 1, 0.001, 1.0, 2, 2 * Time::kMaxStepsPerFrame},
};

INSTANTIATE_TEST_SUITE_P(Table, TimeSettings, ::testing::ValuesIn(kTimeCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Time, ScaledUnscaledAndSceneTime) {
  Engine e;
  auto* s = e.createObject("o")->addComponent<Stepper>();
  e.time().setTimeScale(0.5);
  e.stepFrames(10, 0.1);
  EXPECT_NEAR(e.time().time, 0.5, 1e-9);
  EXPECT_NEAR(e.time().unscaledTime, 1.0, 1e-9);
  EXPECT_EQ(e.time().frameCount, 10);
  EXPECT_NEAR(e.time().timeSinceLevelLoad(), 0.5, 1e-9);
  EXPECT_FLOAT_EQ(s->lastDt, 0.02f);  // inside a physics step, the frame time is the fixed step
  EXPECT_FLOAT_EQ(e.time().dt(), 0.05f);
}

}  // namespace
