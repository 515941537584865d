// The sweep record and the planned phases, against definitions computed by hand.
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::test {
namespace {

class SweepDefinition : public PageTest {
 protected:
  // A sweep of output 1 measured on input 1 in volts, without a second or third input.
  void Sweep(const char* timeCode, const char* output1Code, float scale, float low, float high, int points, float dwell)
  {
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

TEST_F(SweepDefinition, CycleDownFromZeroLaysThreePhasesAndEndsAtTheReference)
{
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

TEST_F(SweepDefinition, CycleDownFromAboveTheRangeStartsAtItsEnd)
{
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

TEST_F(SweepDefinition, AnElectrochemistryTimeSweepStartsWithEveryPlotForgotten)
{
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

TEST_F(SweepDefinition, UpDownAndLoopStepBetweenTheEnds)
{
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

TEST_F(SweepDefinition, SlowElectrochemistrySweepToItsOwnReferenceIsRefused)
{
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

TEST_F(SweepDefinition, TimePerPointFollowsTheTimeAxisLetter)
{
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
      {"S0", "s", 2, kSweepUp, 10000},   {"S0", "ms", 2000, kSweepUp, 10000},    {"H0", "Hz", 5, kSweepUp, 1000},
      {"U0", "V/s", 10, kSweepUp, 1000}, {"U0", "V/s", 10, kSweepCycleUp, 2000}, {"C0", "ms", 0.5f, kSweepUp, 500},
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
TEST_F(SweepDefinition, ASlowSweepSendsTheFeedbackBoxOnlyWhereItIsOffered)
{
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

TEST_F(SweepDefinition, FastPointSpectroscopyRecord)
{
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

TEST_F(SweepDefinition, FastStartAndLimitAreHeldToSixteenBitCodes)
{
  Sweep("C0", "S1", 20.0f, -1, 1, 200, 1);
  page->input_limit = 20;
  page->profile.maxOutput[3] = -10;  // an input whose converter end is negative
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_TRUE(controller.fast.has_value());
  EXPECT_EQ(controller.fast->start, -32767.0f);
  EXPECT_EQ(controller.fast->end, 32767.0f);
  EXPECT_EQ(controller.fast->limit, -32767.0f);
}

TEST_F(SweepDefinition, SlowDownSweepIsSentReversedInBiasCodes)
{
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

TEST_F(SweepDefinition, FastElectrochemistrySweepOfAZOutput)
{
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

// What a started sweep hands the controller, rule by rule, on a page of three points from 1 to 2
// (one rising phase, x0 = 1, x1 = 2): outputs 1, 5 and 8 coded "S1", "S2", "S4" with scale factors
// 0.5, 2, 4 and values 0.5, 3, 0.25; input 1 in volts with a limit of 2; the "Feedback" box
// offered and on. Every number below is worked out by hand from the rules of the definition.
TEST_F(SweepDefinition, AStartedSweepHandsTheControllerWhatEachRuleGives)
{
  struct Point {
    int index;
    float commanded;
    int direction;  // 1 falling
  };
  struct Row {
    const char* rule;
    std::function<void(SpectroscopyPage&, BufferRecord&)> setUp;
    bool slow;
    uint8_t output, second, zMode, feedback, reverse;
    float points, start, end;
    std::optional<float> repeat;  // a slow sweep without a paired output leaves it alone
    float dz, limit;
    std::vector<SweepPhase> phases;
    std::vector<Point> planned;
  };
  const auto slow = [](SpectroscopyPage& p) { p.slowSweep = 1; };
  const auto cell = [](SpectroscopyPage& p) {
    p.pageKind = 1;
    p.slowSweep = 1;
    g_corvan2Electronics = 1;
  };
  const std::vector<SweepPhase> oneToTwo = {{1, 2, 3}};
  const std::vector<Point> middle = {{1, 1.5f, 0}};
  constexpr float b = 52428.7f;  // bias codes per volt
  const Row rows[] = {
      // Point spectroscopy: output 8 swept with 1 fixed is output 5 swept over 1's value added,
      // 1.5 .. 2.5, times s5 = 2.
      {"8 swept, 1 fixed", [&](auto& p, auto&) { slow(p); p.sweep_index = 8; p.fixed_index = 1; },
       true, '2', 0, 7, 1, 0, 3, 3, 5, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      // 8 swept, 5 fixed: output 1 from 3 - 1 = 2 to 3 - 2 = 1, times s1 = 0.5, then digit "1": times
      // s1 x 52428.7 = 26214.35.
      {"8 swept, 5 fixed", [&](auto& p, auto&) { slow(p); p.sweep_index = 8; p.fixed_index = 5; },
       true, '1', 0, 7, 1, 0, 3, 26214.35f, 13107.175f, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      // 5 swept, 8 fixed, output 5 not of digit "1": x0 s5 - v8 s8 x 52428.7 = 2 - 52428.7.
      {"5 swept, 8 fixed", [&](auto& p, auto&) { slow(p); p.sweep_index = 5; p.fixed_index = 8; },
       true, '2', '1', 7, 1, 0, 3, 2, 4, 2 - b, 0, 6553.4f, oneToTwo, middle},
      // The same with output 5 of digit "1": (2 - 1) x 52428.7; start and end 2 and 4 times s5 x b.
      {"5 swept, 8 fixed, digit 1",
       [&](auto& p, auto&) { slow(p); p.sweep_index = 5; p.fixed_index = 8; SetCode(p, 5, "S1"); },
       true, '1', '1', 7, 1, 0, 3, 4 * b, 8 * b, b, 0, 6553.4f, oneToTwo, middle},
      // 1 swept, 8 fixed: (v8 s8 + x0 s1) x b = 1.5 x 52428.7; start 1 x 0.5 x 0.5 x b.
      {"1 swept, 8 fixed", [&](auto& p, auto&) { slow(p); p.fixed_index = 8; },
       true, '1', '2', 7, 1, 0, 3, 0.25f * b, 0.5f * b, 1.5f * b, 0, 6553.4f, oneToTwo, middle},
      // Electrochemistry with a microscope type: values subtracted, start and end not scaled; the
      // slow sweep starts at the reference 1, and the page has no "Feedback" box.
      {"cell: 8 swept, 1 fixed", [&](auto& p, auto&) { cell(p); p.sweep_index = 8; p.fixed_index = 1; },
       true, '2', 0, 7, 0, 0, 3, 0.5f, 1.5f, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      {"cell: 8 swept, 5 fixed", [&](auto& p, auto&) { cell(p); p.sweep_index = 8; p.fixed_index = 5; },
       true, '1', 0, 7, 0, 0, 3, -2 * 0.5f * b, -1 * 0.5f * b, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      // v8 s8 x b - x0 s5 = 52428.7 - 2.
      {"cell: 5 swept, 8 fixed", [&](auto& p, auto&) { cell(p); p.sweep_index = 5; p.fixed_index = 8; },
       true, '2', '1', 7, 0, 0, 3, 1, 2, b - 2, 0, 6553.4f, oneToTwo, middle},
      // (v8 s8 - x0 s1) x b = 0.5 x 52428.7; start 1 x 0.5 x b.
      {"cell: 1 swept, 8 fixed", [&](auto& p, auto&) { cell(p); p.fixed_index = 8; },
       true, '1', '2', 7, 0, 0, 3, 0.5f * b, b, 0.5f * b, 0, 6553.4f, oneToTwo, middle},
      // A fast sweep at different Z with 2 dz steps of 0.5 in a unit 10 times the file's, 20 per
      // volt: repeat 3, dz 0.5 x 10 / 20; start 0.5 x 1 x 3276.7.
      {"at different Z",
       [&](auto& p, auto&) {
         p.profile.options[3] = 1;
         p.sweep_arg_0 = 1;
         p.sweep_arg_1 = 0.5f;
         p.sweep_arg_2 = 2;
         p.zUnitFactor = 10;
         p.z_v_to_angs = 20;
       },
       false, '1', 0, 0, 1, 0, 3, 1638.35f, 3276.7f, 3, 0.25f, 6553.4f, oneToTwo, middle},
      // A value conversion of kind 4 with factor 3: 3 .. 6, times s1.
      {"kind-4 conversion",
       [&](auto& p, auto&) {
         slow(p);
         SetCode(p, 1, "S2");
         p.profile.formulaKind[1] = 4;
         p.profile.formulaFactor[1] = 3;
       },
       true, '2', 0, 7, 1, 0, 3, 1.5f, 3, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      // An input in amperes: the limit 2 x 3276.7 over the image's conversion 4.
      {"limit of an input not in volts",
       [&](auto& p, auto& image) {
         std::strcpy(p.profile.units[3], "A");
         image.calibration.values[kCalConversion] = 4;
       },
       false, '1', 0, 0, 1, 0, 3, 1638.35f, 3276.7f, 1, 0, 1638.35f, oneToTwo, middle},
      // A slow sweep of digit "3": start and end times s1 once more, 0.5 x 0.5 and 2 x 0.5 x 0.5.
      {"slow digit 3", [&](auto& p, auto&) { slow(p); SetCode(p, 1, "S3"); },
       true, '3', 0, 7, 1, 0, 3, 0.25f, 0.5f, std::nullopt, 0, 6553.4f, oneToTwo, middle},
      // Output 5 (digit "4") swept over a Z output 1 of digit "5": (0.5 + 1) x 2 .. (2 + 0.5) x 2.
      {"output 1 of digit 5",
       [&](auto& p, auto&) {
         p.sweep_index = 5;
         SetCode(p, 5, "S4");
         SetCode(p, 1, "S5");
       },
       false, '4', 0, 5, 1, 0, 3, 3, 5, 1, 0, 6553.4f, oneToTwo, middle},
      // Digit "6": k = 50 x 0.01 x 10 = 5 added to 2 x 1 and 2 x 2.
      {"output 1 of digit 6",
       [&](auto& p, auto&) {
         p.sweep_index = 5;
         SetCode(p, 5, "S4");
         SetCode(p, 1, "S6");
         p.Parameter_11 = 50;
         p.max_z_volt = 10;
       },
       false, '4', 0, 5, 1, 0, 3, 7, 9, 1, 0, 6553.4f, oneToTwo, middle},
      // "Cycle Up" from 0 over -1 .. 1 in 200 points: step 0.02; k = trunc(1 / 2 x 100) = 50.
      {"Cycle Up",
       [&](auto& p, auto&) {
         p.sweep_dir = kSweepCycleUp;
         p.output_low = -1;
         p.output_high = 1;
         p.data_channels = 200;
         p.sweepReference = 0;
       },
       false, '1', 0, 0, 1, 1, 50, -1638.35f, 1638.35f, 1, 0, 6553.4f, {{0, 1, 50}, {1, -1, 100}, {-1, 0, 50}},
       {{1, 0.02f, 0}, {49, 0.98f, 0}, {50, 1, 1}, {149, -0.98f, 1}, {150, -1, 0}, {198, -0.04f, 0}, {199, 0, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    page = std::make_unique<SpectroscopyPage>();
    ScopedImageBuffer image;
    g_corvan2Electronics = 0;
    SetCode(*page, 0, "C0");
    SetCode(*page, 1, "S1");
    SetCode(*page, 3, "I1");
    SetCode(*page, 5, "S2");
    SetCode(*page, 8, "S4");
    std::strcpy(page->profile.units[3], "V");
    const float scales[9] = {0, 0.5f, 0, 0, 0, 2, 0, 0, 4};
    const float values[9] = {0, 0.5f, 0, 0, 0, 3, 0, 0, 0.25f};
    std::copy(std::begin(scales), std::end(scales), page->scaleFactors);
    std::copy(std::begin(values), std::end(values), page->controlValues);
    page->output_low = 1;
    page->output_high = 2;
    page->data_channels = 3;
    page->dwell_time = 1;
    page->sweep_index = 1;
    page->fixed_index = -1;
    page->sweep_dir = kSweepUp;
    page->sweepReference = 1;
    page->input_limit = 2;
    page->store_aux = 0;
    page->aux_input_id = page->ch3_input_id = 99;
    page->profile.options[2] = 1;
    page->IVservo_on = 1;
    row.setUp(*page, image.image);
    controller.fast.reset();
    controller.slow.reset();

    ASSERT_EQ(DefineSweep(*page, kSweepStart), 0);
    ASSERT_EQ(controller.slow.has_value(), row.slow);
    ASSERT_EQ(controller.fast.has_value(), !row.slow);
    const SpectroscopySweepDefinition& d = row.slow ? *controller.slow : *controller.fast;
    EXPECT_EQ(d.command, 1);
    EXPECT_EQ(d.outputChannel, row.output);
    EXPECT_EQ(d.secondChannel, row.second);
    EXPECT_EQ(d.zMode, row.zMode);
    EXPECT_EQ(d.feedback, row.feedback);
    EXPECT_EQ(d.reverse, row.reverse);
    EXPECT_EQ(d.points, row.points);
    EXPECT_FLOAT_EQ(d.start, row.start);
    EXPECT_FLOAT_EQ(d.end, row.end);
    if (row.repeat) {
      EXPECT_FLOAT_EQ(d.repeat, *row.repeat);
    }
    EXPECT_FLOAT_EQ(d.dz, row.dz);
    EXPECT_FLOAT_EQ(d.limit, row.limit);
    ASSERT_EQ(page->phaseCount, static_cast<int>(row.phases.size()));
    for (size_t i = 0; i < row.phases.size(); ++i) {
      EXPECT_FLOAT_EQ(page->phases[i].start, row.phases[i].start) << "phase " << i;
      EXPECT_FLOAT_EQ(page->phases[i].end, row.phases[i].end) << "phase " << i;
      EXPECT_EQ(page->phases[i].points, row.phases[i].points) << "phase " << i;
    }
    for (const Point& planned : row.planned) {
      EXPECT_NEAR(page->buffers[0].points[planned.index].commanded, planned.commanded, 1e-5) << planned.index;
      EXPECT_EQ(page->buffers[0].points[planned.index].direction, planned.direction) << planned.index;
    }
  }
}

TEST_F(SweepDefinition, RefusalsSendNothing)
{
  page->output_low = page->output_high = 1;
  EXPECT_EQ(DefineSweep(*page, 1), -1);
  page->output_high = 2;
  page->currentPhase = 3;
  EXPECT_EQ(DefineSweep(*page, 1), -1);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "internal fault in define scan");
  EXPECT_EQ(controller.calls, 0);
}

TEST_F(SweepDefinition, GridSetUpFillsEveryFirstChannelBufferWithThePlan)
{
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
