// The spectroscopy page's tool bar: curve tools, buffer arithmetic, the copy between the cursors,
// the cell control word, the pulse buttons and the sweep information.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "page_fixture.h"
#include "scripting/services.h"
#include "spectroscopy/page_tools.h"

namespace quorra::test {
namespace {

// Keeps each id and value handed to DefineBoolParameter in call order, so a test can check the
// last word sent as well as that none was sent.
class BoolParameterController : public SweepRecordingController {
 public:
  void DefineBoolParameter(int32_t id, int32_t value) override { sent.push_back({id, value}); }
  std::vector<std::pair<int32_t, int32_t>> sent;
};

class PageTools : public PageTest {
 protected:
  // Fills a buffer from index 0 with x equal to the index and each point valid, then sets
  // data_channels to the length of the list. That count belongs to the page, not the buffer, so
  // the latest call decides it for all buffers: a test that fills several needs lists of equal
  // length. Points past the list keep what they held.
  void SetY(int buffer, std::initializer_list<float> ys)
  {
    int i = 0;
    for (float y : ys) {
      SpectroscopyPoint& p = page->buffers[buffer].points[i];
      p.x = static_cast<float>(i);
      p.y = y;
      p.valid = 1;
      ++i;
    }
    page->data_channels = i;
  }
  // Reads as many values as data_channels says and does not look at the valid flags, so a test
  // that cares about validity has to check it separately.
  std::vector<float> Y(int buffer) const
  {
    std::vector<float> ys;
    for (int i = 0; i < page->data_channels; ++i) ys.push_back(page->buffers[buffer].points[i].y);
    return ys;
  }
};

TEST_F(PageTools, TextToolsShowTheOperandsAndTheLimit)
{
  // Operands are buffer indices counted from A = 0, so 2 shows as C and 25 as Z.
  page->arithSources[0] = 2;
  page->arithSources[1] = 25;
  page->arithDestination = 40;  // beyond Z: shown as Z
  page->zero_interval = 1.5f;
  struct Case {
    // Only '-' and '+' show as themselves; both 't' and an unset operator of 0 show as "to", the
    // range average.
    char op;
    const char* shown;
  } ops[] = {{'-', "-"}, {'+', "+"}, {'t', "to"}, {0, "to"}};
  for (const Case& c : ops) {
    page->arithOperator = c.op;
    EXPECT_EQ(ToolText(*page, kToolArithOperator), c.shown) << int(c.op);
  }
  EXPECT_EQ(ToolText(*page, kToolArithSource1), "C");
  EXPECT_EQ(ToolText(*page, kToolArithSource2), "Z");
  EXPECT_EQ(ToolText(*page, kToolArithDest), "Z");
  EXPECT_EQ(ToolText(*page, kToolLimit), "1.50");
  EXPECT_EQ(ToolText(*page, kToolSmooth), "");
  // What a tool shows is what it takes back.
  TakeToolText(*page, kToolArithSource1, ToolText(*page, kToolArithSource2).c_str());
  // Source 2 shows Z, so source 1 changes from 2 to 25 by taking that text back.
  EXPECT_EQ(page->arithSources[0], 25);
}

// The expected words follow one pattern: four for each decade of gain above 0.01, plus 1 if the
// first character is '1' and 2 if the second is. Gain 1000 lies five decades up, so "11" gives 20
// + 3 = 23, and 100000 with "01" gives 28 + 2 = 30.
TEST_F(PageTools, CellControlWordComparesGainsWithATolerance)
{
  struct Case {
    float gain;
    const char* characters;
    int word;
  } cases[] = {{1000, "11", 23}, {0.5f, "11", 3},    {0.1f, "00", 4}, {1.0f / 10.0f * 1.0000001f, "00", 4},
               {0.01f, "10", 1}, {100000, "01", 30}, {10, "0", 12},   {1, "", 8}};
  // A gain that is no decade, such as 0.5, adds nothing and leaves the 3 of its characters, while
  // a value a rounding step away from 0.1 still counts as 0.1. Characters missing from a short or
  // empty string count as off: gain 1 with "" is 8.
  for (const Case& c : cases) EXPECT_EQ(ECControlWord(c.gain, c.characters), c.word) << c.gain << " " << c.characters;

  BoolParameterController controller;
  g_controller = &controller;
  page->y_gain = 100;
  std::strcpy(page->digitalStates, "00000");
  // With slot 1 the tool flips character 1 of the states, which is worth 2 in the word. Gain 100
  // alone gives 16, so the first press sends 18 and the second, flipping it back, sends 16.
  page->viewerSlot = 1;
  EXPECT_EQ(ApplyTool(*page, kToolCell), ToolOutcome::kCellSwitched);
  EXPECT_EQ(page->digitalStates[1], '1');
  ASSERT_EQ(controller.sent.size(), 1u);
  EXPECT_EQ(controller.sent[0], std::make_pair(19, 18)) << "gain 100 and the cell switched on";
  ApplyTool(*page, kToolCell);
  EXPECT_EQ(controller.sent.back(), std::make_pair(19, 16));
  page->viewOnly = 1;
  // The two words sent above have to go first, or the check for an empty list would fail whatever
  // the view-only press does.
  controller.sent.clear();
  ApplyTool(*page, kToolCell);
  EXPECT_TRUE(controller.sent.empty()) << "a view-only page never drives the cell";
}

// The filter works in place from left to right, so each window starts with a value already
// replaced. At index 2 that gives median(2, 2, 4) = 2, where the untouched neighbour 10 would have
// given 4. The last inner point is median(3, 3, 8) = 3.
TEST_F(PageTools, MedianReplacesInOrderAndRefusesShortCurves)
{
  SetY(0, {0, 10, 2, 4, 3, 8});
  EXPECT_EQ(ApplyTool(*page, kToolMedian), ToolOutcome::kRedrawPlots);
  // 1: median(0, 10, 2) = 2; 2: median(2, 2, 4) = 2; 3: median(2, 4, 3) = 3; the ends extrapolated.
  EXPECT_EQ(Y(0), (std::vector<float>{2, 2, 2, 3, 3, 3}));
  EXPECT_EQ(page->undo[0].points[1].y, 10) << "the undo copy holds the curve before";

  // Two points leave no inner point with a neighbour on both sides, so the call returns false and
  // the curve stays as it was.
  SetY(0, {5, 1});
  EXPECT_FALSE(MedianCurve(*page));
  EXPECT_EQ(Y(0), (std::vector<float>{5, 1}));
}

// The limit typed into its tool, refused or taken, is the page window's (its test types it).
TEST_F(PageTools, SetZeroClearsTheValuesBelowTheLimit)
{
  // The limit is compared with the magnitude: -0.2 is cleared, but -4 stays although it is also
  // less than 1.
  SetY(0, {0.5f, -0.2f, 3, -4});
  page->zero_interval = 1.0f;
  ApplyTool(*page, kToolSetZero);
  EXPECT_EQ(Y(0), (std::vector<float>{0, 0, 3, -4}));
}

TEST_F(PageTools, ArithmeticOperandsFromTextToolsAndTheRangeAverage)
{
  // A lower-case letter is taken like its capital, so "c" gives index 2 and "a" gives 0. Source 1
  // now lies after source 2, which the range average has to accept.
  TakeToolText(*page, kToolArithSource1, "c");
  TakeToolText(*page, kToolArithSource2, "a");
  TakeToolText(*page, kToolArithDest, "D");
  TakeToolText(*page, kToolArithOperator, "t");
  EXPECT_EQ(page->arithSources[0], 2);
  EXPECT_EQ(page->arithSources[1], 0);
  EXPECT_EQ(page->arithDestination, 3);
  SetY(0, {1, 10});
  SetY(1, {2, 20});
  // Point by point the mean of the three buffers is (1 + 2 + 6) / 3 = 3 and (10 + 20 + 60) / 3 =
  // 30.
  SetY(2, {6, 60});
  page->displayMode[0] = 1;  // slopes, over a sweep of 0 to 2 in 2 points: a step of 1
  page->output_low = 0;
  page->output_high = 2;
  ApplyTool(*page, kToolArithmetic);
  EXPECT_EQ(Y(3), (std::vector<float>{3, 30})) << "C to A averages A, B and C";
  EXPECT_EQ(page->buffers[3].points[1].valid, 1u);
  EXPECT_EQ(page->currentBuffer, 3);
  // The result becomes the shown curve as a buffer choice makes it: its slope (30 - 3) / 1 = 27,
  // the last point repeating it, and the first plot's limits widened for slopes.
  EXPECT_FLOAT_EQ(page->buffers[3].points[kMaxSweepPoints].y, 27.0f);
  // The derived curve lies in the same point array as the measured one, kMaxSweepPoints further
  // on, so its second point is at kMaxSweepPoints + 1.
  EXPECT_FLOAT_EQ(page->buffers[3].points[kMaxSweepPoints + 1].y, 27.0f);
  EXPECT_EQ(page->shownHalf, 1);
  EXPECT_EQ(page->yLimitLow[0], -1000.0f);
  EXPECT_EQ(page->yLimitHigh[0], 1000.0f);

  TakeToolText(*page, kToolArithSource1, "%");
  EXPECT_EQ(page->arithSources[0], 0) << "a character that is no letter counts as A";
  // Source 2 is still A and the operator still 't' from the steps above, so this run has the same
  // buffer at both ends of its range. A new destination shows that nothing is written.
  TakeToolText(*page, kToolArithDest, "E");
  ApplyTool(*page, kToolArithmetic);
  EXPECT_EQ(page->buffers[4].points[0].valid, 0u) << "A to A computes nothing";

  // Source 1 is still A, so the difference is A - C: 1 - 6 = -5 and 10 - 60 = -50.
  TakeToolText(*page, kToolArithSource2, "C");
  TakeToolText(*page, kToolArithOperator, "-");
  ApplyTool(*page, kToolArithmetic);
  EXPECT_EQ(Y(4), (std::vector<float>{-5, -50}));
  EXPECT_EQ(page->currentBuffer, 4);
}

TEST_F(PageTools, CursorRangeCopyHasOneLinePerValidPointAndRefusesAMissingCursor)
{
  SetY(0, {1, 2, 3, 4, 5});
  page->buffers[0].points[2].valid = 0;
  // The cursors are set in falling order on purpose: the text still runs upwards from index 1 to 4
  // with both ends included. Index 2 is invalid and gets no line, which leaves x values 1, 3 and
  // 4.
  page->cursors[0] = 4;
  page->cursors[1] = 1;
  std::string text;
  ASSERT_TRUE(CursorRangeText(*page, text));
  EXPECT_EQ(text,
            "1.000000e+000 \t2.000000e+000\n"
            "3.000000e+000 \t4.000000e+000\n"
            "4.000000e+000 \t5.000000e+000\n");
  // Five points allow the indices 0 to 4, so -1 and 5 are the nearest positions outside on either
  // side. The second cursor stays valid at 1, so one bad cursor is enough to refuse.
  for (int bad : {-1, 5}) {
    page->cursors[0] = bad;
    EXPECT_FALSE(CursorRangeText(*page, text)) << bad;
    // Cleared after the direct call, so that the single box counted below comes from the clipboard
    // copy alone.
    messages.Clear();
    EXPECT_FALSE(CopyCursorRangeToClipboard(*page));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "unable to copy to clipboard");
  }
}

// Notes each script run by name and appends " debug" when the debug argument is set, so comparing
// with the bare name also proves that the script ran without it. The 1 it returns is the result
// the test expects back from RunPulseScript.
class RecordingScriptRunner : public ScriptingServicesStandIn {
 public:
  int RunScript(const char* name, int debug) override
  {
    runs.push_back(std::string(name) + (debug ? " debug" : ""));
    return 1;
  }
  std::vector<std::string> runs;
};

TEST_F(PageTools, PulseButtonsRunTheirScriptWithTheirHeightAndEditsAreClamped)
{
  RecordingScriptRunner runner;
  RegisterScriptingServices(&runner);
  page->pulse_ampl = 0.5f;
  page->pulse_ampl2 = -1.5f;
  page->pulse_ampl3 = 2.5f;
  const struct {
    const char* script;
    float height;
  } expected[3] = {{"pulseECtip.vbs", 0.5f}, {"pulseECaux.vbs", -1.5f}, {"pulseECaux2.vbs", 2.5f}};
  // Outputs count from 1 and the table from 0. The height is checked after each run because all
  // three outputs share the one field pulseHeightToRun.
  for (int output = 1; output <= 3; ++output) {
    EXPECT_EQ(RunPulseScript(*page, output), 1);
    EXPECT_EQ(runner.runs.back(), expected[output - 1].script);
    EXPECT_EQ(page->pulseHeightToRun, expected[output - 1].height);
  }
  // The runner is a local object, so its registration has to end before the test returns.
  RegisterScriptingServices(nullptr);

  struct Case {
    float typed, shown;
    // The cases put the duration limits at 0.1 and 1000: a value outside moves to the nearer limit
    // and sets the flag, and 0 counts as too short.
    bool clamped;
  } durations[] = {{5000, 1000, true}, {0.05f, 0.1f, true}, {50, 50, false}, {0, 0.1f, true}};
  for (const Case& c : durations) {
    bool clamped = false;
    EXPECT_EQ(ClampPulseDuration(c.typed, clamped), c.shown) << c.typed;
    EXPECT_EQ(clamped, c.clamped) << c.typed;
  }
  // The height of output 2 is bounded by the profile entries of control 5, here -2 to 3.
  page->profile.minimum[5] = -2;
  page->profile.maximum[5] = 3;
  bool clamped = false;
  EXPECT_EQ(ClampPulseHeight(*page, 2, 7, clamped), 3);
  EXPECT_TRUE(clamped);
  EXPECT_EQ(ClampPulseHeight(*page, 2, -9, clamped), -2);
  EXPECT_EQ(ClampPulseHeight(*page, 2, 1, clamped), 1);
  // The flag was true after the earlier calls and is not reset here, so this shows that
  // ClampPulseHeight also writes false when the value fits.
  EXPECT_FALSE(clamped);
}

TEST_F(PageTools, SweepInformationLinesAndTheProfileLineByFileVersion)
{
  std::strcpy(page->profileName, "STM IV");
  EXPECT_EQ(SweepInformation(*page), "No data.\n");

  SetY(0, {1, 2});
  // Only two points were filled; the count printed as "Datapoints" is data_channels, so it can be
  // set apart from them.
  page->data_channels = 200;
  std::strcpy(page->profile.labels[0], "time per point");
  std::strcpy(page->profile.units[0], "ms");
  std::strcpy(page->profile.labels[1], "Bias");
  std::strcpy(page->profile.units[1], "V");
  SetCode(*page, 1, "S7");
  page->sweep_index = 1;
  page->bufferTags[0].sweepControl = 1;
  std::strcpy(page->profile.labels[5], "-");  // a label beginning with "-" is absent
  std::strcpy(page->profile.labels[8], "Gate");
  std::strcpy(page->profile.units[8], "mV");
  page->controlValues[8] = 0.25f;
  page->output_low = -1;
  page->output_high = 2;
  page->dwell_time = 3;
  page->averaging_mode = 2;
  // The number on the "#Sweeps averaged" line is this preset of 4, not the averaging mode of 2.
  page->cycle_preset = 4;
  page->sweep.pre_sweep_dly = 25;
  page->sweep_dir = kSweepCycleDown;
  page->profile.options[5] = 1;
  page->softwareNumber = 5.3f;
  page->fileMicroscopeType = 1;
  EXPECT_EQ(SweepInformation(*page),
            "Sweep parameters:\n"
            "Bias sweep from -1.000 to 2.000 V\n"
            "Gate= 0.2500 mV\n"
            "Time per point= 3.000 ms\n"
            "#Sweeps averaged:  4\n"
            "Datapoints= 200\n"
            "Pre-sweep delay= 25\n"
            "Sweep direction: Cycle Down\n"
            "Profile: STM IV, Corvan2");
  // The electronics are named from file version 5.3 on, that value included. At 5.2 the microscope
  // type is still 1, yet the line ends after the profile name.
  page->softwareNumber = 5.2f;
  const std::string text = SweepInformation(*page);
  // The text does not end in a line break, so whatever follows the last one is the profile line.
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Profile: STM IV");
}

TEST_F(PageTools, OutputChannelThreeSendsTheGainFreeValueOfTheControlWithDigitThree)
{
  BufferRecord image{};
  // The table entry is about to point at a local record, so the previous entry and index are kept
  // and put back at the end of the test.
  BufferRecord* previous = g_bufferTable[0];
  const int32_t previousCurrent = g_currentBuffer;
  g_bufferTable[0] = &image;
  g_currentBuffer = 0;
  SetCode(*page, 1, "S1");
  SetCode(*page, 5, "U3");
  page->controlValues[5] = 3.0f;
  page->scaleFactors[5] = 0.5f;
  page->gainDependence = 1;
  page->profile.gainDependent[5] = 1;
  struct Case {
    // The value before gain is 3.0 x 0.5 = 1.5. It goes out whole at gain 1000 and as a tenth,
    // 0.15, at gains 10 and 10000.
    float gain, sent;
  } cases[] = {{10, 0.15f}, {1000, 1.5f}, {10000, 0.15f}};
  for (const Case& c : cases) {
    page->y_gain = c.gain;
    ApplyOutputChannel3(*page);
    EXPECT_EQ(page->sweep.outputChannel, '3');
    EXPECT_FLOAT_EQ(controller.dacValue, c.sent) << "gain " << c.gain;
  }
  SetCode(*page, 5, "U2");
  // A value no case produces, so finding 0.15 afterwards proves that something was sent again.
  // That 0.15 comes from the last row of the table, so reordering the rows would change what is
  // expected here.
  controller.dacValue = -1;
  ApplyOutputChannel3(*page);
  EXPECT_FLOAT_EQ(controller.dacValue, 0.15f) << "no control with digit 3: the previous value again";
  g_bufferTable[0] = previous;
  g_currentBuffer = previousCurrent;
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// Outputs 2 and 3 trade names only for page kind 1 on Corvan2 electronics with code S3 and bias
// target 1, and only if both labels are present. The closing rows each break one of these
// conditions and get the labels back in place. Without Corvan2 the same cell turns "Probe
// Potential" into "Tip Potential" but leaves "Reference" alone.
TEST_F(PageTools, OutputNamesFollowTheBiasTargetTheElectronicsAndTheCell)
{
  struct Case {
    int kind;
    const char *code1, *code5, *label1, *label5, *label8;
    int target;
    bool corvan2;
    const char *output1, *output2, *output3;
  } cases[] = {
      // A bias output 1 names the biased side on Corvan2 electronics and is the tip's otherwise.
      {0, "S1", "", "Bias", "Z", "-", 2, false, "Tip Bias", "Z", "-"},
      {0, "S1", "", "Bias", "Z", "-", 2, true, "Tip Bias[V]", "Z", "-"},
      {0, "S1", "", "Bias", "Z", "-", 1, true, "Probe Bias", "Z", "-"},
      {0, "T1", "", "Bias", "Z", "-", 0, true, "Sample Bias", "Z", "-"},
      {0, "S1", "", "-", "Z", "-", 1, true, "-", "Z", "-"},
      {0, "S2", "", "Z offset", "Z", "-", 1, true, "Z offset", "Z", "-"},
      // The electrochemistry cell with output 2 on the reference.
      {1, "S1", "S3", "E", "Probe Potential", "Counter", 2, false, "Tip Bias", "Tip Potential", "Counter"},
      {1, "S1", "S3", "E", "Reference", "Counter", 2, false, "Tip Bias", "Reference", "Counter"},
      {1, "S1", "S3", "E", "Probe Potential", "Counter", 1, true, "Probe Bias", "Counter", "Probe Potential"},
      {1, "S1", "S3", "E", "Probe Potential", "Counter", 2, true, "Tip Bias[V]", "Probe Potential", "Counter"},
      {1, "S1", "S3", "E", "Probe Potential", "-", 1, true, "Probe Bias", "Probe Potential", "-"},
      {1, "S1", "S3", "E", "-", "Counter", 1, true, "Probe Bias", "-", "Counter"},
      {1, "S1", "S2", "E", "Probe Potential", "Counter", 1, true, "Probe Bias", "Probe Potential", "Counter"},
      {0, "S1", "S3", "E", "Probe Potential", "Counter", 1, true, "Probe Bias", "Probe Potential", "Counter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << c.code1 << c.code5 << c.label5 << c.label8 << c.target << c.corvan2);
    page->pageKind = c.kind;
    SetCode(*page, 1, c.code1);
    SetCode(*page, 5, c.code5);
    std::strcpy(page->profile.labels[1], c.label1);
    std::strcpy(page->profile.labels[5], c.label5);
    std::strcpy(page->profile.labels[8], c.label8);
    EXPECT_EQ(GetOutput1Name(*page, c.target, c.corvan2), c.output1);
    EXPECT_EQ(GetOutput2Name(*page, c.target, c.corvan2), c.output2);
    EXPECT_EQ(GetOutput3Name(*page, c.target, c.corvan2), c.output3);
    EXPECT_EQ(GetSweptOutputName(*page, 5, c.target, c.corvan2), c.output2);
    // Control 3 is none of the three outputs, so its name is a question mark.
    EXPECT_EQ(GetSweptOutputName(*page, 3, c.target, c.corvan2), "?");
    // The stored names: the target kept with the curve and the file's electronics, a bias output 1
    // named after its side whatever the electronics.
    page->bufferTags[page->currentBuffer].biasTarget = c.target;
    page->fileMicroscopeType = c.corvan2 ? 1 : 0;
    // The live name is plain "Tip Bias" only without Corvan2 electronics; the stored name carries
    // the "[V]" form there too, so that one text is replaced and the others are compared as they
    // are.
    const bool namedSide = std::strcmp(c.output1, "Tip Bias") == 0;
    EXPECT_EQ(GetStoredOutputName(*page, 1), namedSide ? "Tip Bias[V]" : c.output1);
    EXPECT_EQ(GetStoredOutputName(*page, 5), c.output2);
    EXPECT_EQ(GetStoredOutputName(*page, 8), c.output3);
  }
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// Three points make the two computed slopes differ, 1 and 3, so the repeated last value can be
// told from a slope of its own kind. The sum itself is 0 + 0, 1 + 0 and 2 + 2.
TEST_F(PageTools, ArithmeticMakesTheDestinationCurrentWithItsDerivedCurveAndLimits)
{
  // Slopes shown: the sum becomes the current curve as a selection of it would, derived and with
  // the first plot's limits widened for slopes.
  page->displayMode[0] = 1;
  SetY(0, {0, 1, 2});
  SetY(1, {0, 0, 2});
  page->output_low = 0;
  page->output_high = 3;
  TakeToolText(*page, kToolArithSource1, "A");
  TakeToolText(*page, kToolArithSource2, "B");
  TakeToolText(*page, kToolArithDest, "C");
  TakeToolText(*page, kToolArithOperator, "+");
  ApplyTool(*page, kToolArithmetic);
  EXPECT_EQ(Y(2), (std::vector<float>{0, 1, 4}));
  EXPECT_EQ(page->currentBuffer, 2);
  // The whole-curve slope of 0, 1, 4 with the step (3 - 0) / 3 = 1: 1, 3 and the last repeated.
  const SpectroscopyPoint* derived = page->buffers[2].points + kMaxSweepPoints;
  EXPECT_EQ((std::vector<float>{derived[0].y, derived[1].y, derived[2].y}), (std::vector<float>{1, 3, 3}));
  EXPECT_EQ(page->shownHalf, 1);
  EXPECT_EQ(page->yLimitLow[0], -1000.0f);
  EXPECT_EQ(page->yLimitHigh[0], 1000.0f);
}

}  // namespace
}  // namespace quorra::test
