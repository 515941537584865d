// The sweep record and the planned phases, against definitions computed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "page_fixture.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::test {
namespace {

class SweepDefinition : public PageTest {
 protected:
  // A sweep of output 1 measured on input 1 in volts, without a second or third input.
  void Sweep(const char* timeCode, const char* output1Code, float scale, float low, float high, int points,
             float dwell) {
    page->store_aux = 0;
    page->aux_input_id = page->ch3_input_id = 99;
    SetCode(*page, 0, timeCode);
    SetCode(*page, 1, output1Code);
    SetCode(*page, 3, "I1");
    std::strcpy(page->profile.units[3], "V");
    page->scaleFactors[1] = scale;
    page->output_low = low;
    page->output_high = high;
    page->data_channels = points;
    page->dwell_time = dwell;
  }
};

TEST_F(SweepDefinition, CycleDownFromZeroLaysThreePhasesAndEndsAtTheReference) {
  page->output_low = -1;
  page->output_high = 1;
  page->data_channels = 200;
  page->sweep_dir = kSweepCycleDown;
  page->sweepReference = 0;
  ASSERT_EQ(LaySweepPhases(*page), 0);
  ASSERT_EQ(page->phaseCount, 3);
  const SweepPhase expected[] = {{0, -1, 50}, {-1, 1, 100}, {1, 0, 50}};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(page->phases[p].start, expected[p].start) << p;
    EXPECT_EQ(page->phases[p].end, expected[p].end) << p;
    EXPECT_EQ(page->phases[p].points, expected[p].points) << p;
  }
  const SpectroscopyPoint* points = page->buffers[0].points;
  EXPECT_NEAR(points[1].commanded, -0.02f, 1e-6);
  EXPECT_EQ(points[1].direction, 1);
  EXPECT_NEAR(points[51].commanded, -0.98f, 1e-6);
  EXPECT_EQ(points[51].direction, 0);
  EXPECT_EQ(points[199].commanded, 0);
  EXPECT_EQ(points[kMaxSweepPoints + 199].direction, 1) << "both halves carry the plan";
}

TEST_F(SweepDefinition, CycleDownFromAboveTheRangeStartsAtItsEnd) {
  page->output_low = -1;
  page->output_high = 1;
  page->data_channels = 200;
  page->sweep_dir = kSweepCycleDown;
  page->sweepReference = 2;
  SetCode(*page, 1, "U7");  // output 1 on the controller's output 9
  page->scaleFactors[1] = 1;
  ScopedImageBuffer image;
  controller.dacs.clear();
  ASSERT_EQ(LaySweepPhases(*page), 0);
  EXPECT_EQ(page->controlValues[1], 1) << "the swept output is brought into the range";
  ASSERT_EQ(controller.dacs.size(), 1u);
  EXPECT_EQ(controller.dacs[0], std::make_pair(9, 1.0f)) << "and sent at once";
  ASSERT_EQ(page->phaseCount, 2);
  EXPECT_EQ(page->phases[0].start, 1);
  EXPECT_EQ(page->phases[0].points, 100);
  EXPECT_NEAR(page->buffers[0].points[199].commanded, 0.98f, 1e-5);
}

TEST_F(SweepDefinition, AnElectrochemistryTimeSweepStartsWithEveryPlotForgotten) {
  Sweep("C0", "T1", 1, 0, 10, 20, 100);
  page->pageKind = 1;
  page->first_channel = 5;
  for (auto& plot : page->plotPixels) std::fill(std::begin(plot), std::end(plot), uint16_t{40});
  const int calls = controller.calls;
  ASSERT_EQ(DefineSweep(*page, kSweepStart), 0);
  EXPECT_EQ(page->first_channel, 0);
  for (int plot = 0; plot < 3; ++plot)
    EXPECT_EQ(std::count(std::begin(page->plotPixels[plot]), std::end(page->plotPixels[plot]), uint16_t{0xFFFF}),
              std::size(page->plotPixels[plot]))
        << "every pixel of plot " << plot << " is forgotten";
  EXPECT_EQ(controller.calls, calls) << "the page's timer takes its points; nothing goes to the controller";
}

TEST_F(SweepDefinition, UpDownAndLoopStepBetweenTheEnds) {
  page->output_low = 0;
  page->output_high = 1;
  page->data_channels = 11;
  page->sweep_dir = kSweepDown;
  ASSERT_EQ(LaySweepPhases(*page), 0);
  EXPECT_NEAR(page->buffers[0].points[10].commanded, 0.0f, 1e-6);
  EXPECT_NEAR(page->buffers[0].points[1].commanded, 0.9f, 1e-6);
  page->data_channels = 10;
  page->sweep_dir = kSweepLoop;  // step 1/9: falling from 1 by 2 steps, then rising from 0
  ASSERT_EQ(LaySweepPhases(*page), 0);
  EXPECT_NEAR(page->buffers[0].points[1].commanded, 1.0f - 2.0f / 9, 1e-6);
  EXPECT_EQ(page->buffers[0].points[1].direction, 1);
  EXPECT_NEAR(page->buffers[0].points[6].commanded, 2.0f / 9, 1e-6);
  EXPECT_EQ(page->buffers[0].points[6].direction, 0);
}

TEST_F(SweepDefinition, SlowElectrochemistrySweepToItsOwnReferenceIsRefused) {
  page->pageKind = 1;
  page->slowSweep = 1;
  page->output_low = -1;
  page->output_high = 1;
  page->sweepReference = 1;
  page->sweep_dir = kSweepUp;
  EXPECT_EQ(LaySweepPhases(*page), -1);
  page->data_channels = 1;
  page->sweepReference = 0;
  EXPECT_EQ(LaySweepPhases(*page), -1) << "one point has no step";
}

TEST_F(SweepDefinition, TimePerPointFollowsTheTimeAxisLetter) {
  page->data_channels = 200;
  page->output_low = -1;
  page->output_high = 1;
  struct Case {
    const char* code;
    const char* unit;
    float dwell;
    int direction;
    float expected;
  } cases[] = {
      {"S0", "s", 2, kSweepUp, 10000},          {"S0", "ms", 2000, kSweepUp, 10000},
      {"H0", "Hz", 5, kSweepUp, 1000},          {"U0", "V/s", 10, kSweepUp, 1000},
      {"U0", "V/s", 10, kSweepCycleUp, 2000},   {"C0", "ms", 0.5f, kSweepUp, 500},
  };
  for (const Case& c : cases) {
    SetCode(*page, 0, c.code);
    std::strcpy(page->profile.units[0], c.unit);
    page->dwell_time = c.dwell;
    page->sweep_dir = c.direction;
    EXPECT_FLOAT_EQ(TimePerPoint(*page, SpeedSpan::kOutputRange), c.expected) << c.code << " " << c.unit;
  }
}

// A slow sweep sends the "Feedback" box's state while the box is offered, 0 otherwise, whatever a
// fast sweep left in the record before.
TEST_F(SweepDefinition, ASlowSweepSendsTheFeedbackBoxOnlyWhereItIsOffered) {
  Sweep("C0", "S1", 0.5f, -1, 1, 200, 0.5f);
  page->fixed_index = -1;
  page->IVservo_on = 1;
  page->profile.options[2] = 1;
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->feedback, 1);
  page->slowSweep = 1;
  for (int offered : {1, 0}) {
    page->profile.options[2] = offered;
    controller.slow.reset();
    ASSERT_EQ(DefineSweep(*page, 1), 0);
    ASSERT_TRUE(controller.slow.has_value());
    EXPECT_EQ(controller.slow->feedback, offered);
  }
}

TEST_F(SweepDefinition, FastPointSpectroscopyRecord) {
  Sweep("C0", "S1", 0.5f, -1, 1, 200, 0.5f);
  SetCode(*page, 7, "A7");
  page->currentBuffer = 3;
  page->input_limit = 2;
  page->fixed_index = -1;
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.fast.has_value());
  const SpectroscopySweepDefinition& d = *controller.fast;
  EXPECT_EQ(d.command, 1);
  EXPECT_EQ(d.inputChannel, '1');
  EXPECT_EQ(d.outputChannel, '1');
  EXPECT_EQ(d.reverse, 0);
  EXPECT_EQ(d.secondChannel, 0);
  EXPECT_EQ(d.zMode, 0);
  EXPECT_EQ(d.thirdChannel, '7');
  EXPECT_EQ(d.feedback, 0);
  EXPECT_EQ(d.buffer, 3.0f);
  EXPECT_EQ(d.averagingMode, 0.0f);
  EXPECT_EQ(d.averages, 1.0f);
  EXPECT_EQ(d.points, 200.0f);
  EXPECT_FLOAT_EQ(d.start, -1638.35f);
  EXPECT_FLOAT_EQ(d.end, 1638.35f);
  EXPECT_FLOAT_EQ(d.timePerPoint, 500.0f);
  EXPECT_EQ(d.repeat, 1.0f);
  EXPECT_EQ(d.dz, 0.0f);
  EXPECT_FLOAT_EQ(d.limit, 6553.4f);
  EXPECT_EQ(d.thirdInputCode, 0);
  EXPECT_EQ(page->bufferTags[3].biasTarget, 2) << "without Corvan2 electronics the tip";
  EXPECT_EQ(page->bufferTags[3].sweepControl, 1);
}

TEST_F(SweepDefinition, FastStartAndLimitAreHeldToSixteenBitCodes) {
  Sweep("C0", "S1", 20.0f, -1, 1, 200, 1);
  page->input_limit = 20;
  page->profile.maxOutput[3] = -10;  // an input whose converter end is negative
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->start, -32767.0f);
  EXPECT_EQ(controller.fast->end, 32767.0f);
  EXPECT_EQ(controller.fast->limit, -32767.0f);
}

TEST_F(SweepDefinition, SlowDownSweepIsSentReversedInBiasCodes) {
  page->slowSweep = 1;
  Sweep("S0", "S1", 1.0f, 0, 2, 100, 2);
  std::strcpy(page->profile.units[0], "s");
  page->sweep_dir = kSweepDown;
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.slow.has_value());
  const SpectroscopySweepDefinition& d = *controller.slow;
  EXPECT_EQ(d.command, 1);
  EXPECT_EQ(d.reverse, 1);
  EXPECT_FLOAT_EQ(d.start, 0.0f);
  EXPECT_FLOAT_EQ(d.end, 2 * 52428.7f);
  EXPECT_EQ(d.points, 100.0f);
  EXPECT_FLOAT_EQ(d.timePerPoint, 20000.0f);
  EXPECT_EQ(d.zMode, 7);
  EXPECT_EQ(d.thirdInputCode, 99);
  EXPECT_EQ(page->buffers[0].points[0].x, 2.0f) << "a slow sweep shows the plan as x";
}

TEST_F(SweepDefinition, FastElectrochemistrySweepOfAZOutput) {
  page->pageKind = 1;
  page->deltaFenabled = 1;
  Sweep("U0", "S2", 2.0f, -0.5f, 0.5f, 100, 0.5f);
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.fast.has_value());
  const SpectroscopySweepDefinition& d = *controller.fast;
  EXPECT_EQ(d.outputChannel, '2');
  EXPECT_FLOAT_EQ(d.start, -1.0f);
  EXPECT_FLOAT_EQ(d.end, 1.0f);
  EXPECT_EQ(d.zMode, 1);
  EXPECT_EQ(d.secondChannel, 99) << "an electrochemistry page passes none as 99";
  EXPECT_EQ(d.thirdInputCode, 99);
  EXPECT_EQ(d.thirdChannel, 1) << "dF for a Z output";
  EXPECT_FLOAT_EQ(d.timePerPoint, 20000.0f);
}

TEST_F(SweepDefinition, RefusalsSendNothing) {
  page->output_low = page->output_high = 1;
  EXPECT_EQ(DefineSweep(*page, 1), -1);
  page->output_high = 2;
  page->currentPhase = 3;
  EXPECT_EQ(DefineSweep(*page, 1), -1);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "internal fault in define scan");
  EXPECT_EQ(controller.calls, 0);
}

TEST_F(SweepDefinition, GridSetUpFillsEveryFirstChannelBufferWithThePlan) {
  SetCode(*page, 1, "S1");
  page->output_low = 0;
  page->output_high = 1;
  page->data_channels = 3;
  page->buffers[9].points[1].valid = 1;
  ASSERT_EQ(DefineSweep(*page, kSweepGridSetUp), 0);
  for (int b = 0; b < 26; ++b) EXPECT_FLOAT_EQ(page->buffers[b].points[1].x, 0.5f) << b;
  EXPECT_EQ(page->buffers[9].points[1].valid, 0u);
  EXPECT_EQ(controller.fast->command, 254);
}

}  // namespace
}  // namespace quorra::test
