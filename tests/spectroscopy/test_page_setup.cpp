// A page set up by kind and microscope mode, its scale factors and limits, the gain combo, the
// log-axis limits and the AC-mode frequency sweep started a second after it was defined.
#include <gtest/gtest.h>

#include "analysis/services.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "page_fixture.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::test {
namespace {

class PageSetup : public PageTest {
 protected:
  // The old table entry and buffer number are kept so that TearDown can undo the change to the
  // globals. The table gets a plain pointer, and the record remains owned by the fixture.
  void SetUp() override
  {
    PageTest::SetUp();
    previousFirst = g_bufferTable[0];
    previousCurrent = g_currentBuffer;
    image = std::make_unique<BufferRecord>();
    g_bufferTable[0] = image.get();
    g_currentBuffer = 0;
  }
  // The globals are restored while the image still exists; it is freed with the fixture
  // afterwards, so the table does not keep a pointer to it.
  void TearDown() override
  {
    g_bufferTable[0] = previousFirst;
    g_currentBuffer = previousCurrent;
    PageTest::TearDown();
  }
  // Fills the numbers that the scale factors are made of, and the code that selects the rule.
  // Label and unit are left as they are.
  void SetControl(int c, const char* code, float min, float max, float maxOutput)
  {
    SetCode(*page, c, code);
    page->profile.minimum[c] = min;
    page->profile.maximum[c] = max;
    page->profile.maxOutput[c] = maxOutput;
  }
  std::unique_ptr<BufferRecord> image;
  BufferRecord* previousFirst = nullptr;
  int32_t previousCurrent = 0;
};

TEST_F(PageSetup, InputTwoIsNamedByTheMicroscopeMode)
{
  struct Case {
    char mode, subMode;
    const char* input2;
  } cases[] = {{'A', 'M', "Phase"}, {'A', '0', "Friction"}, {'S', '0', "Aux In"}, {'S', 'M', "Aux In"}};
  for (const Case& c : cases) {
    // The mode is set in the image and not in the page, so the letters checked below show that the
    // call copies it over.
    image->op_mode = c.mode;
    image->sub_mode = c.subMode;
    FillInputChannels(*page);
    EXPECT_STREQ(page->inputChannels[2].name, c.input2) << c.mode << c.subMode;
    EXPECT_EQ(page->microscopeLetter, c.mode);
    EXPECT_EQ(page->subModeLetter, c.subMode);
  }
  EXPECT_STREQ(page->inputChannels[4].name, "Current");
  EXPECT_STREQ(page->inputChannels[4].unit, "nA");
  EXPECT_EQ(page->inputChannels[4].symbol, 'I');
  EXPECT_STREQ(page->inputChannels[23].name, "Aux 10");
  EXPECT_STREQ(page->inputChannels[10].name, "") << "inputs 6 to 15 are not used";
}

TEST_F(PageSetup, KindsGetTheirDefaultsAndEveryCurveIsEmptied)
{
  for (int kind : {0, 1}) {
    // Values that differ from the defaults are planted in every pass, so the checks see what the
    // setup itself writes. Curve 40 lies beyond the 26 buffers of the first channel: it is the
    // second channel's curve of buffer 14.
    page->buffers[40].points[3].valid = 1;
    page->overlayFlags[7] = 1;
    page->store_aux = 0;
    page->aux_input_id = 4;
    page->dwell_time = 3;
    SetUpPageForKind(*page, kind, kind);
    EXPECT_EQ(page->buffers[40].points[3].valid, 0u) << kind;
    EXPECT_EQ(page->overlayFlags[7], 0) << kind;
    EXPECT_EQ(page->overlayFlags[0], 1) << "buffer A is overlaid";
    EXPECT_EQ(page->dwell_time, 10.0f);
    EXPECT_EQ(page->data_channels, 200);
    EXPECT_EQ(page->mult_sweep, 1);
    EXPECT_EQ(page->multiBufferCount, 26);
    EXPECT_EQ(page->bufferTags[25].sweepControl, 1);
    // The electrochemistry page always records a second channel, with no input chosen yet.
    EXPECT_EQ(page->store_aux, kind == 1 ? 1 : 0) << kind;
    EXPECT_EQ(page->aux_input_id, kind == 1 ? 99 : 4) << kind;
  }
}

TEST_F(PageSetup, ScaleFactorsAreMaxOutputOverMaxOrOne)
{
  // The factor is the maximum output over the maximum, here 10 / 5 = 2. Control 5 shows that the
  // span plays no part: 4 / 8 is 0.5, while the span of 10 would give 0.4.
  SetControl(3, "I1", -5, 5, 10);
  SetControl(5, "U3", -2, 8, 4);
  SetControl(8, "U7", -1, 1, 0);
  // A maximum of 0 would mean a division by zero, so the factor falls back to 1.
  SetControl(0, "C0", 0, 0, 10);
  UpdateScaleFactors(*page);
  EXPECT_FLOAT_EQ(page->scaleFactors[3], 2.0f);
  EXPECT_FLOAT_EQ(page->scaleFactors[5], 0.5f);
  EXPECT_FLOAT_EQ(page->scaleFactors[8], 1.0f) << "no max output";
  EXPECT_FLOAT_EQ(page->scaleFactors[0], 1.0f) << "a maximum of 0";
}

TEST_F(PageSetup, ZOutputsScaleByTheCalibration)
{
  SetControl(1, "S2", -10, 10, 10);
  // 20 angstroms per volt at 10 angstroms per nm are 2 nm per volt, so the factor is 0.5 V per nm.
  // The ordinary rule would give 10 / 10 = 1 for this control.
  page->z_v_to_angs = 20;
  page->zUnitFactor = 10;  // nm
  image->z_bias = 3;
  UpdateScaleFactors(*page);
  EXPECT_FLOAT_EQ(page->scaleFactors[1], 0.5f);
  EXPECT_FLOAT_EQ(page->scaleFactors[2], 0.5f);
  EXPECT_FLOAT_EQ(page->imageOutput1Value, 6.0f) << "3 V of z bias is 6 nm";
}

TEST_F(PageSetup, DisplayModeWidensTheFirstLimitsAndRangesOnlyNarrow)
{
  SetControl(3, "I1", -2, 2, 10);
  // This range lies inside the limits of 1000 used for the derivative but outside the profile's
  // own -2 to 2, so it must survive the first update and be cut when the raw signal returns.
  page->input_low = -50;
  page->input_high = 800;
  page->displayMode[0] = 1;  // dY/dX
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->yLimitLow[0], -1000.0f);
  EXPECT_EQ(page->yLimitHigh[0], 1000.0f);
  EXPECT_EQ(page->input_low, -50.0f);
  EXPECT_EQ(page->input_high, 800.0f);
  page->displayMode[0] = 3;
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->yLimitHigh[0], 5000.0f);
  page->displayMode[0] = 0;
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->yLimitLow[0], -2.0f);
  EXPECT_EQ(page->yLimitHigh[0], 2.0f);
  EXPECT_EQ(page->input_low, -2.0f);
  EXPECT_EQ(page->input_high, 2.0f);
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->input_high, 2.0f) << "a second run changes nothing";
}

TEST_F(PageSetup, SecondAndThirdChannelLimitsByInput)
{
  FillInputChannels(*page);
  page->convers_coeff = 0.5f;
  // For input 4 the full 10 V is divided by the input gain: 10 / 4 = 2.5 V. In nA it is also
  // multiplied by the conversion coefficient, 2.5 * 0.5 = 1.25. The other inputs tested keep the
  // full 10.
  image->Prog_inp_gain = 2;  // input gain 4
  struct Case {
    int input;
    const char* unit4;
    float limit;
  } cases[] = {{4, "nA", 1.25f}, {4, "V", 2.5f}, {0, "nA", 10}, {99, "nA", 10}};
  for (const Case& c : cases) {
    std::strcpy(page->inputChannels[4].unit, c.unit4);
    page->aux_input_id = page->ch3_input_id = c.input;
    // An update can narrow these ranges but does not widen them again, so they are reset to -20 to
    // 20 before the next case.
    page->aux_input_lo = page->ch3_input_lo = -20;
    page->aux_input_hi = page->ch3_input_hi = 20;
    UpdateScaleFactors(*page);
    EXPECT_FLOAT_EQ(page->yLimitHigh[1], c.limit) << c.input << c.unit4;
    EXPECT_FLOAT_EQ(page->aux_input_lo, -c.limit);
    EXPECT_FLOAT_EQ(page->ch3_input_hi, c.limit);
  }
  // A lower end above the upper one is pulled to 0.1 below it, 3 - 0.1 = 2.9, and the upper end
  // stays.
  page->aux_input_lo = 5;
  page->aux_input_hi = 3;
  UpdateScaleFactors(*page);
  EXPECT_FLOAT_EQ(page->aux_input_lo, 2.9f);
  EXPECT_FLOAT_EQ(page->aux_input_hi, 3.0f);
}

TEST_F(PageSetup, GainCrossingThousandMovesGainDependentValuesOnePrefix)
{
  page->gainDependence = 1;
  SetControl(3, "I1", -10, 10, 10);
  SetControl(5, "U3", -10, 10, 10);
  page->profile.gainDependent[5] = 1;
  page->sweep_index = 1;
  page->fixed_index = 5;
  page->y_gain = 100;
  // The setting of 500 at gain 100 puts out 500 / 100 = 5. Going to 1000 changes the unit prefix,
  // so 500 becomes 0.5 and the output is 0.5. At 10000 the number stays and the output drops to
  // 0.05. Back at 100 both return to 500 and 5.
  page->controlValues[5] = 500;
  page->buffers[0].points[0] = {0.5f, 2.0f, 0.5f, 0, {}, 1};
  struct Case {
    int item;
    float gain, value5, dac;
  } cases[] = {{4, 1000, 0.5f, 0.5f}, {5, 10000, 0.5f, 0.05f}, {3, 100, 500, 5}};
  for (const Case& c : cases) {
    ChangeGain(*page, c.item);
    EXPECT_EQ(page->y_gain, c.gain);
    EXPECT_FLOAT_EQ(page->controlValues[5], c.value5) << c.gain;
    EXPECT_EQ(controller.dacOutput, 0) << "output 2 of digit 3 is sent again";
    EXPECT_FLOAT_EQ(controller.dacValue, c.dac) << c.gain;
  }
  EXPECT_EQ(page->buffers[0].points[0].y, 2.0f) << "the swept control 1 is not gain dependent";

  // With the swept control now gain dependent, the step from 100 to 1000 divides the stored y
  // values by 1000.
  page->profile.gainDependent[1] = 1;
  page->buffers[1].points[0] = page->buffers[0].points[0];
  ChangeGain(*page, 4);
  EXPECT_FLOAT_EQ(page->buffers[0].points[0].y, 0.002f) << "the current buffer's curve follows";
  EXPECT_EQ(page->buffers[1].points[0].y, 2.0f) << "other buffers keep theirs";

  page->gainDependence = 0;
  // Item 0 asks for a gain of 0.1, so an unchanged 1000 shows that the call did nothing.
  ChangeGain(*page, 0);
  EXPECT_EQ(page->y_gain, 1000.0f) << "without gain dependence the combo changes nothing";
}

TEST_F(PageSetup, AnElectrochemistryGainReachesTheCell)
{
  page->gainDependence = 1;
  page->pageKind = 1;
  std::strcpy(page->digitalStates, "11");
  page->y_gain = 100;
  AnalysisServicesStandInObject().ClearCalls();
  ChangeGain(*page, 4);
  EXPECT_EQ(controller.boolId, 19);
  EXPECT_EQ(controller.boolValue, 23) << "gain 1000 with both switches on";
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 0) << "no image of the current";
  // An image of the cell current is redrawn in the new unit.
  image->source_mode = 12;
  ChangeGain(*page, 3);
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 1);
  // The controller keeps the last id it received. Overwriting it with -1 makes a further send
  // visible.
  controller.boolId = -1;
  page->pageKind = 0;
  ChangeGain(*page, 4);
  EXPECT_EQ(controller.boolId, -1) << "a point-spectroscopy page has no cell";
  // The image still shows the cell current, so the unchanged count comes from the page kind.
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 1);
}

TEST_F(PageSetup, LogLimitsAreDecadesOrTakenAsChosen)
{
  struct Decade {
    float value;
    bool valid;
    int decade;
  } decades[] = {{0.001f, true, -3},
                 {0.01f, true, -2},
                 {0.1f, true, -1},
                 {1, true, 0},
                 {1000, true, 3},
                 {100000, true, 5},
                 {0.5f, false, 0},
                 {0.0001f, false, 0},
                 // the fractions' bands exclude both ends; the whole decades must be exact
                 {0.00099f, false, 0},
                 {0.0010009f, true, -3},
                 {0.001001f, false, 0},
                 {0.0099f, false, 0},
                 {0.0991f, true, -1},
                 {0.1001f, false, 0},
                 {10000, true, 4},
                 {1.001f, false, 0},
                 {1000000, false, 0},
                 {0, false, 0},
                 {-1, false, 0}};
  for (const Decade& d : decades) {
    // The value 99 is no expected result, so the check also proves that a rejected value writes 0
    // to the decade.
    int decade = 99;
    EXPECT_EQ(DecadeIndex(d.value, decade), d.valid) << d.value;
    EXPECT_EQ(decade, d.decade) << d.value;
  }
  page->input_low_log[0] = 0.01f;
  page->input_hi_log[0] = 100;
  EXPECT_TRUE(SetLogLimit(*page, 0, false, "0.001"));
  EXPECT_TRUE(SetLogLimit(*page, 0, true, "1000"));
  // The limits stand at 0.001 and 1000 by now. A refused entry returns false and changes neither,
  // and equal limits are refused as well.
  EXPECT_FALSE(SetLogLimit(*page, 0, false, "10000")) << "a lower limit above the upper";
  EXPECT_FALSE(SetLogLimit(*page, 0, true, "0.001")) << "an upper limit at the lower";
  EXPECT_EQ(page->input_low_log[0], 0.001f);
  EXPECT_EQ(page->input_hi_log[0], 1000.0f);
  EXPECT_TRUE(SetLogLimit(*page, 0, true, "500")) << "no decade: the axis drawn reports it";
  EXPECT_EQ(page->input_hi_log[0], 500.0f);
  EXPECT_TRUE(messages.Boxes().empty());
  // The fallback of 1 lies below the upper limit of 500, so it is accepted as an ordinary lower
  // limit.
  EXPECT_TRUE(SetLogLimit(*page, 0, false, "x")) << "an unreadable text counts as 1";
  EXPECT_EQ(page->input_low_log[0], 1.0f);
}

// Takes the place of the control services and keeps the arguments of each start request in order,
// so a test can count the requests and read them back. The two unnamed parameters are not
// recorded.
class AcModeWindow : public ControlServicesStandIn {
 public:
  void StartAcModeSweep(float start, float end, int points, float, int flag, int, int buffer) override
  {
    calls.push_back({start, end, points, flag, buffer});
  }
  struct Call {
    float start, end;
    int points, flag, buffer;
  };
  std::vector<Call> calls;
};

TEST_F(PageSetup, AcModeFrequencySweepStartsOnlyWhenItsSecondHasPassed)
{
  AcModeWindow acMode;
  // The services hold on to a local object, so they are registered with nullptr again at the end
  // of the test, before it goes out of scope.
  RegisterControlServices(&acMode);
  SetControl(1, "M1", 1, 500, 1);
  SetControl(3, "I1", -10, 10, 10);
  SetCode(*page, 0, "C0");
  page->output_low = 100;
  page->output_high = 300;
  page->data_channels = 20;
  page->currentBuffer = 2;
  // Buffer 2 has its second channel's curve at 26 + 2 = 28. The planted point must outlast
  // DefineSweep and disappear when the sweep really starts.
  page->buffers[28].points[4].valid = 1;
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  EXPECT_TRUE(acMode.calls.empty()) << "nothing waits for the second inside DefineSweep";
  EXPECT_EQ(page->buffers[28].points[4].valid, 1u);
  StartDueAcModeSweep(*page);
  ASSERT_EQ(acMode.calls.size(), 1u);
  EXPECT_EQ(acMode.calls[0].start, 100000.0f) << "kHz to Hz";
  EXPECT_EQ(acMode.calls[0].end, 300000.0f);
  EXPECT_EQ(acMode.calls[0].points, 20);
  EXPECT_EQ(acMode.calls[0].flag, 1);
  EXPECT_EQ(acMode.calls[0].buffer, 2);
  EXPECT_EQ(page->buffers[28].points[4].valid, 0u) << "the second channel's buffer waits for new points";
  StartDueAcModeSweep(*page);
  EXPECT_EQ(acMode.calls.size(), 1u) << "started once";

  ASSERT_EQ(DefineSweep(*page, 1), 0);
  // The stop replaces the start that is still waiting. One call arrives, with flag 0, and not a
  // start followed by a stop.
  ASSERT_EQ(DefineSweep(*page, 0), 0);
  StartDueAcModeSweep(*page);
  ASSERT_EQ(acMode.calls.size(), 2u) << "a stop before the second passed cancels the start";
  EXPECT_EQ(acMode.calls[1].flag, 0);
  EXPECT_EQ(acMode.calls[1].points, 20);

  // A cycle from 200 kHz: its first phase holds 5 points (200 -> 300 of 100 -> 300 over 10), the
  // frequency sweep all 20.
  page->sweep_dir = kSweepCycleUp;
  // The cycle begins at the reference and not at the lower end of the range, so the start sent is
  // 200 kHz, or 200000 Hz.
  page->sweepReference = 200;
  ASSERT_EQ(DefineSweep(*page, 1), 0);
  ASSERT_EQ(page->phases[0].points, 5);
  StartDueAcModeSweep(*page);
  ASSERT_EQ(acMode.calls.size(), 3u);
  EXPECT_EQ(acMode.calls[2].start, 200000.0f);
  EXPECT_EQ(acMode.calls[2].points, 20);
  RegisterControlServices(nullptr);
}

TEST_F(PageSetup, FirstPlotRangeNeverCollapsesIntoItsLimits)
{
  page->input_low = -10;
  page->input_high = 10;
  // Clipping to limits of 0 to 0 would leave a range without width, so the range is kept until the
  // profile has real limits.
  UpdateScaleFactors(*page);  // no profile yet: limits 0 .. 0
  EXPECT_EQ(page->input_low, -10);
  EXPECT_EQ(page->input_high, 10);
  page->profile.minimum[3] = -5;
  page->profile.maximum[3] = 5;
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->input_low, -5);
  EXPECT_EQ(page->input_high, 5);
  // Clipping both ends would put them on 5 and again leave no width. A range wholly outside is
  // replaced by the full limits instead.
  page->input_low = 20;  // wholly above the limits
  page->input_high = 30;
  UpdateScaleFactors(*page);
  EXPECT_EQ(page->input_low, -5);
  EXPECT_EQ(page->input_high, 5);
}

}  // namespace
}  // namespace quorra::test
