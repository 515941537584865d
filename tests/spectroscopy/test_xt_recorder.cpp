// The signal-versus-time recorder's ring, ticks, time base, scaling and cursor arithmetic.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "page_fixture.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra::test {
namespace {

class XtRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    rec = std::make_unique<XtRecorder>();
    rec->meterFactors[2] = 1.0f;  // In1 records meter input 2 as it is: the tick number below
    rec->recording = 1;
  }
  // One tick whose In1 value is `value`.
  XtTickResult Tick(float value)
  {
    XtTickInput in;
    in.meter.values[2] = value;
    return RecordTick(*rec, in);
  }
  void TickMany(int count)
  {
    for (int i = 1; i <= count; ++i) Tick(static_cast<float>(++ticks));
  }
  // Values of slot 0 for consecutive display positions.
  void Fill(std::initializer_list<float> values)
  {
    rec->recording = 1;
    for (float v : values) Tick(v);
    rec->recording = 0;
  }

  std::unique_ptr<XtRecorder> rec;
  int ticks = 0;
};

TEST_F(XtRecorderTest, DefaultsGiveOneSecondPeriodAndAFreshRing)
{
  EXPECT_FLOAT_EQ(SamplePeriod(*rec), 1.0f);
  EXPECT_EQ(rec->capacity, 5000);
  EXPECT_FALSE(HasData(*rec, -1));
  EXPECT_EQ(rec->stamps[0].imageLine, -1);
  EXPECT_EQ(rec->samples[3][17].screenX, -1);
  EXPECT_EQ(rec->colors[4], 0x6464FFu);
  EXPECT_EQ(rec->colors[7], 70u * 0x010101u);  // a slot no input selects keeps its grey
}

TEST_F(XtRecorderTest, RingWrapsAfterCapacityTicksWithOldestSampleFirst)
{
  TickMany(5000);
  EXPECT_EQ(rec->wrapped, 1);
  EXPECT_EQ(rec->writeIndex, 0);
  EXPECT_EQ(rec->ringStart, rec->writeIndex);
  EXPECT_EQ(rec->sampleCount, 5000);
  EXPECT_EQ(ValueAt(*rec, 0, 0), 1.0f);
  EXPECT_EQ(ValueAt(*rec, 0, 4999), 5000.0f);

  TickMany(3);  // ticks 5001..5003 overwrite the three oldest
  EXPECT_EQ(rec->ringStart, 3);
  EXPECT_EQ(rec->ringStart, rec->writeIndex);
  EXPECT_EQ(ValueAt(*rec, 0, 0), 4.0f);
  EXPECT_EQ(ValueAt(*rec, 0, 4999), 5003.0f);
  EXPECT_EQ(rec->dataCounter, 4999);
  EXPECT_EQ(rec->saved, 0);
}

TEST_F(XtRecorderTest, CapacityLoweredBelowWriteIndexWrapsOnTheNextTick)
{
  TickMany(300);
  ASSERT_EQ(rec->writeIndex, 300);
  ApplyCapacity(*rec, 100, true);
  Tick(-7.0f);
  EXPECT_EQ(rec->wrapped, 1);
  EXPECT_EQ(rec->sampleCount, 100);
  EXPECT_EQ(rec->samples[0][0].value, -7.0f);  // the tick landed inside the smaller ring
  EXPECT_EQ(rec->writeIndex, 1);
  EXPECT_EQ(rec->ringStart, 1);
  EXPECT_EQ(rec->samples[0][300].valid, 0u);
  for (int i = 0; i < 1000; ++i) {
    Tick(1.0f);
    ASSERT_LT(rec->writeIndex, rec->capacity);
  }
}

TEST_F(XtRecorderTest, TicksScrollThePlotOnlyOnceTheNewestSampleLeavesIt)
{
  rec->shownCount = 4;
  TickMany(4);
  EXPECT_FLOAT_EQ(rec->firstShown, 0.0f);
  EXPECT_TRUE(Tick(5).scrolled);
  EXPECT_FLOAT_EQ(rec->firstShown, 4.0f / 5.0f);
  rec->recording = 0;
  const XtTickResult idle = Tick(6);
  EXPECT_FALSE(idle.recorded);
  EXPECT_EQ(rec->writeIndex, 5);
}

TEST_F(XtRecorderTest, TickStampsFrameAndLineWhileScanning)
{
  XtTickInput in;
  in.scanning = 1;
  in.frameTime = 46000.5;
  in.scanLine = 17;
  EXPECT_TRUE(RecordTick(*rec, in).frameChanged);
  EXPECT_FALSE(RecordTick(*rec, in).frameChanged);
  in.scanning = 0;
  RecordTick(*rec, in);
  EXPECT_EQ(rec->stamps[0].frameTime, 46000.5);
  EXPECT_EQ(rec->stamps[0].imageLine, 17);
  EXPECT_EQ(rec->stamps[2].frameTime, 0.0);
}

TEST_F(XtRecorderTest, EachSlotRecordsItsInput)
{
  XtTickInput in;
  for (int i = 0; i < 12; ++i) in.meter.values[i] = 100.0f * (i + 1);
  in.meter.servoInputVoltage = 0.25f;
  in.meter.servoSignal = 2.5f;
  in.meter.auxVolts = -3.0f;
  in.ecInputScale = 4.0f;
  rec->meterFactors[0] = 0.5f;
  rec->meterFactors[3] = 2.0f;
  rec->meterFactors[4] = 0.1f;
  struct Case {
    int slot;
    const char* unit4;
    float expected;
  } cases[] = {
      {0, "nA", 300.0f},                                         // meter input 2, factor 1
      {1, "nA", 50.0f},                                          // meter input 1 over the electrochemistry page's scale
      {2, "nA", 50.0f},                                          // meter input 0 x 0.5
      {3, "nA", 800.0f},                                         // meter input 3 x 2
      {4, "V", 0.25f},                                           // volts when the unit begins with V
      {4, "nA", 2.5f},     {5, "nA", -3.0f}, {11, "nA", -3.0f},  // no input: In6 again
      {16, "nA", 50.0f},                                         // In7: meter input 4 x 0.1
      {23, "nA", 1200.0f},                                       // In14: meter input 11 x 1
  };
  rec->meterFactors[11] = 1.0f;
  for (const Case& c : cases) {
    std::strcpy(rec->units[4], c.unit4);
    EXPECT_FLOAT_EQ(SampleSourceValue(*rec, c.slot, in), c.expected) << "slot " << c.slot << " unit " << c.unit4;
  }
}

TEST_F(XtRecorderTest, TimeBaseKeepsTheShownSpanAndAnActiveButtonScalesAgain)
{
  rec->shownCount = 300;
  SetTimeBase(*rec, true);
  EXPECT_FLOAT_EQ(SamplePeriod(*rec), 0.2f);
  EXPECT_FLOAT_EQ(rec->retainedSeconds, 1000.0f);
  EXPECT_FLOAT_EQ(SamplePeriod(*rec) * rec->shownCount, 300.0f);
  rec->firstShown = 12;
  SetTimeBase(*rec, true);  // 200 ms is in force: the steps run again
  EXPECT_FLOAT_EQ(rec->shownCount, 7500.0f);
  EXPECT_FLOAT_EQ(rec->firstShown, 0.0f);
  SetTimeBase(*rec, false);
  EXPECT_FLOAT_EQ(rec->retainedSeconds, 5000.0f);
  EXPECT_FLOAT_EQ(rec->shownCount, 1500.0f);
}

TEST_F(XtRecorderTest, ValueBarAndLimitBarsSurviveDegenerateLimits)
{
  rec->currentChannel = 2;
  rec->upperLimit[2] = 0.0f;
  rec->lowerLimit[2] = -4.0f;
  EXPECT_EQ(ValueBarPosition(*rec, 2), 0);
  rec->upperLimit[2] = 10.0f;
  rec->displayMin[2] = 0.0f;
  rec->displayRange[2] = 10.0f;
  EXPECT_EQ(ValueBarPosition(*rec, 2), -500);  // -(1000 / 10 x (5 + 0))
  rec->lowerLimit[2] = rec->upperLimit[2];
  EXPECT_EQ(LimitBarPosition(*rec, 2, 3.0f), 0);
  rec->lowerLimit[2] = 0.0f;
  EXPECT_EQ(LimitBarPosition(*rec, 2, 2.5f), 250);
}

TEST_F(XtRecorderTest, ValueZoomKeepsLevelsAndRespectsLimits)
{
  rec->currentChannel = 0;
  // Smallest window: zoom in stores the level without changing the window; zoom out restores it.
  rec->displayMin[0] = 1.0f;
  rec->displayRange[0] = MinimumRange(*rec, 0) * 1.5f;
  const float range = rec->displayRange[0];
  EXPECT_TRUE(ZoomValueIn(*rec));
  EXPECT_FLOAT_EQ(rec->displayRange[0], range);
  EXPECT_EQ(rec->zoomDepth[0], 1);
  rec->displayMin[0] = 3.0f;
  ZoomValueOut(*rec);
  EXPECT_FLOAT_EQ(rec->displayMin[0], 1.0f);
  EXPECT_EQ(rec->zoomDepth[0], 0);

  // At depth 0 against the lower limit the window becomes four times the old range.
  rec->lowerLimit[0] = -100.0f;
  rec->upperLimit[0] = 100.0f;
  rec->displayMin[0] = -99.0f;
  rec->displayRange[0] = 10.0f;
  ZoomValueOut(*rec);
  EXPECT_FLOAT_EQ(rec->displayMin[0], -100.0f);
  EXPECT_FLOAT_EQ(rec->displayRange[0], 40.0f);

  // About the left cursor's sample: value 8 +- range / 4.
  Fill({2.0f, 8.0f});
  rec->cursors[0] = 1;
  ZoomValueIn(*rec);
  EXPECT_FLOAT_EQ(rec->displayMin[0], -2.0f);
  EXPECT_FLOAT_EQ(rec->displayRange[0], 20.0f);
}

TEST_F(XtRecorderTest, AdjustAllStopsAtTheFirstSlotThatWouldBecomeTooNarrow)
{
  rec->adjustAll = 1;
  Fill({5.0f});
  rec->cursors[0] = 0;
  rec->displayRange[1] = 0.002f;  // slot 1: value +- 0.0005 is below its minimum range 0.002
  rec->displayMin[2] = -10.0f;
  EXPECT_FALSE(ZoomValueIn(*rec));
  EXPECT_FLOAT_EQ(rec->displayRange[0], 10.0f);  // before the narrow slot: zoomed
  EXPECT_FLOAT_EQ(rec->displayRange[2], 20.0f);  // after it: untouched
}

TEST_F(XtRecorderTest, AutoScaleAndTimeAxisButtons)
{
  Fill({1.0f, 3.0f, 2.0f});
  AutoScaleChannel(*rec, 0);
  EXPECT_FLOAT_EQ(rec->displayMin[0], 1.0f);
  EXPECT_FLOAT_EQ(rec->displayRange[0], 2.0f);
  ScaleTimeAxis(*rec);
  EXPECT_FLOAT_EQ(rec->shownCount, 3.0f);
  rec->cursors[0] = 400;
  rec->shownCount = 200;
  ZoomTimeIn(*rec);
  EXPECT_FLOAT_EQ(rec->firstShown, 350.0f);
  EXPECT_FLOAT_EQ(rec->shownCount, 100.0f);
  ZoomTimeOut(*rec);
  EXPECT_FLOAT_EQ(rec->firstShown, 300.0f);
  EXPECT_FLOAT_EQ(rec->shownCount, 200.0f);
  ResetTimeAxis(*rec);
  EXPECT_FLOAT_EQ(rec->shownCount, 5000.0f);
  EXPECT_FLOAT_EQ(ApplyShownSpan(*rec, 20000.0f, false), 10000.0f);
  EXPECT_FLOAT_EQ(ApplyShownSpan(*rec, 60.0f, true), 60.0f);
  EXPECT_FLOAT_EQ(rec->shownCount, 60.0f);
}

TEST_F(XtRecorderTest, CursorArithmetic)
{
  SetTimeBase(*rec, true);
  EXPECT_EQ(CursorIndexOfTime(*rec, 12.3), 61);
  Fill({2.0f, -5.0f, 2.0f, 7.0f, 7.0f});
  EXPECT_EQ(ExtremePosition(*rec, 0, true), 3);
  EXPECT_EQ(ExtremePosition(*rec, 0, false), 1);
  EXPECT_EQ(ExtremePosition(*rec, 5, true), 0);  // all equal: the first position
  EXPECT_FLOAT_EQ(IntegrateSum(*rec, 0, 3, 1), (5.0f + 2.0f + 7.0f) * 0.2f);
  EXPECT_FLOAT_EQ(IntegrateSum(*rec, 0, 2, 2), 0.0f);
  EXPECT_FLOAT_EQ(IntegrateSum(*rec, 0, -1, 3), 0.0f);
}

TEST_F(XtRecorderTest, ImageLineIsFoundBetweenTheStampsOfTwoTicks)
{
  XtTickInput in;
  in.scanning = 1;
  in.frameTime = 45000.25;
  for (int line : {10, 14, 20}) {
    in.scanLine = line;
    RecordTick(*rec, in);
  }
  rec->currentChannel = 0;
  EXPECT_EQ(FindImageLine(*rec, 45000.25, 12), 1);
  EXPECT_EQ(FindImageLine(*rec, 45000.25, 14), 2);
  EXPECT_EQ(FindImageLine(*rec, 45000.25, 20), -1);
  EXPECT_EQ(FindImageLine(*rec, 1.0, 12), -1);
}

TEST_F(XtRecorderTest, TraceStoresScreenPositionsAndClicksFindTheNearestSample)
{
  Fill({0.0f, 10.0f, -10.0f});
  rec->selected[0] = 1;
  rec->shownCount = 3;
  const XtPlotRect r{0, 0, 351, 131};  // x scale 100, plot height 100
  int points[8][2];
  ASSERT_EQ(TracePoints(*rec, r, 0, points, 8), 3);
  EXPECT_EQ(points[0][0], 51);
  EXPECT_EQ(points[1][0], 151);
  EXPECT_EQ(points[0][1], 50);  // value 0 in the middle of -10 .. 10
  EXPECT_EQ(points[1][1], 1);   // the top is clipped one pixel inside
  EXPECT_EQ(points[2][1], 99);
  int slot = -1, position = -1;
  ASSERT_TRUE(NearestTraceSample(*rec, 160, 0, slot, position));
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(position, 1);
  EXPECT_FALSE(NearestTraceSample(*rec, 20, 0, slot, position));
}

class XtScalesTest : public PageTest {};

TEST_F(XtScalesTest, ScalesComeFromTheLivePages)
{
  auto rec = std::make_unique<XtRecorder>();
  std::strcpy(page->inputChannels[4].name, "Current");
  std::strcpy(page->inputChannels[4].unit, "V");
  page->inputChannels[4].symbol = 'V';
  SetCode(*page, 3, "S6");
  std::strcpy(page->profile.labels[3], "Deflection");
  page->profile.minimum[3] = -2.0f;
  page->profile.maximum[3] = 6.0f;
  page->scaleFactors[3] = 4.0f;
  std::strcpy(rec->units[4], "V");
  UpdateScales(*rec, page.get(), nullptr, 2.0f);
  EXPECT_FLOAT_EQ(rec->lowerLimit[4], -5.0f);  // -10 V over gain 2
  EXPECT_FLOAT_EQ(rec->upperLimit[4], 5.0f);
  EXPECT_STREQ(rec->labels[4], "Current");
  EXPECT_STREQ(rec->labels[3], "Deflection");
  EXPECT_FLOAT_EQ(rec->lowerLimit[3], -2.0f);
  EXPECT_FLOAT_EQ(rec->upperLimit[3], 6.0f);
  EXPECT_FLOAT_EQ(rec->meterFactors[3], 0.25f);
  EXPECT_FLOAT_EQ(rec->displayMin[3], -2.0f);  // the default -10 is raised into the limits
  EXPECT_FLOAT_EQ(rec->displayRange[3], 8.0f);

  rec->viewOnly = 1;
  page->profile.maximum[3] = 60.0f;
  UpdateScales(*rec, page.get(), nullptr, 2.0f);
  EXPECT_FLOAT_EQ(rec->upperLimit[3], 6.0f);  // a view-only recorder keeps what it loaded
}

TEST_F(XtRecorderTest, CurrentWindowOfALiveRecorderScaledBeforeTheCalibrationArrives)
{
  // The live page's calibration copy starts at its defaults (100 nA per volt) until start-up
  // copies the scanner's; a scaling in between must not narrow the Current window for good.
  auto page = std::make_unique<SpectroscopyPage>();
  SetUpPageForKind(*page, 0, 0);
  std::strcpy(rec->units[4], "nA");
  struct Step {
    float conversion;
    float lower, upper;
  } steps[] = {
      {-1.0f, -1000.0f, 1000.0f},  // the page's own default: -(100 x 20 x 0.5) / 1
      {10.0f, -100.0f, 100.0f},
  };
  for (const Step& step : steps) {
    if (step.conversion > 0) page->convers_coeff = step.conversion;
    UpdateScales(*rec, page.get(), nullptr, 1.0f);
    EXPECT_FLOAT_EQ(rec->lowerLimit[4], step.lower);
    EXPECT_FLOAT_EQ(rec->upperLimit[4], step.upper);
    EXPECT_FLOAT_EQ(rec->displayMin[4], -10.0f) << "the default window -10 .. 10 nA stays";
    EXPECT_FLOAT_EQ(rec->displayRange[4], 20.0f);
  }
}

TEST_F(XtRecorderTest, ChannelListFollowsSelectionAndBoards)
{
  int slots[kXtSlots];
  SelectAllInputs(*rec);
  EXPECT_EQ(FillChannelList(*rec, false, slots), 14);
  EXPECT_EQ(slots[6], 16);
  rec->currentChannel = 20;
  EXPECT_EQ(FillChannelList(*rec, true, slots), 6);
  EXPECT_EQ(rec->currentChannel, 0);
  DeselectAllInputs(*rec);
  rec->selected[3] = 1;
  FillChannelList(*rec, false, slots);
  EXPECT_EQ(rec->currentChannel, 3);
}

}  // namespace
}  // namespace quorra::test
