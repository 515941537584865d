// The signal monitor's scale lists and gauges and the auxiliary outputs' conversions, against
// values worked out by hand from the required behaviour.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/monitor_logic.h"
#include "data/buffer_record.h"

namespace quorra::testing {
namespace {

// Copies the C strings into std::string so that lists are compared by their characters; vectors of
// const char* would compare addresses.
std::vector<std::string> Texts(const std::vector<const char*>& list)
{
  return {list.begin(), list.end()};
}

TEST(SignalMonitorScales, CurrentListFollowsThePreamplifierAndVoltsListIsFixed)
{
  // Cases sit on both sides of each change of list: 99 still gets the list from ".2" while 10 gets
  // the one from ".01", and 0.9 leaves the list that 1.0 uses for one with nine entries instead of
  // ten.
  struct Case {
    float c;
    const char* first;
    const char* last;
    size_t size;
  } cases[] = {{1000.0f, ".2", "200", 10}, {99.0f, ".2", "200", 10}, {10.0f, ".01", "20", 10},
               {9.0f, ".01", "20", 10},    {1.0f, "5e-5", "2", 10},  {0.9f, "5e-6", ".2", 9}};
  for (const Case& c : cases) {
    const auto list = Texts(VerticalScaleList(true, c.c));
    // Has to be an ASSERT, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(list.size(), c.size) << c.c;
    EXPECT_EQ(list.front(), c.first) << c.c;
    EXPECT_EQ(list.back(), c.last) << c.c;
  }
  EXPECT_EQ(Texts(VerticalScaleList(false, 1000.0f)),
            (std::vector<std::string>{".005", ".01", ".02", ".05", ".1", ".2", ".5", "1", "2"}));
}

TEST(SignalMonitorScales, ScaleChoiceMatchesWithinATenThousandthElseEntrySix)
{
  const auto list = VerticalScaleList(true, 10.0f);  // ".01" ... "20"
  EXPECT_EQ(VerticalScaleIndex(list, 0.05f), 1);
  // Off by 0.00005, inside the tolerance of 0.0001, so it still finds "20", the last of the ten
  // entries.
  EXPECT_EQ(VerticalScaleIndex(list, 20.00005f), 9);
  EXPECT_EQ(VerticalScaleIndex(list, 0.3f), 6);  // no such entry
  // Ties the fallback index to its text: with this list an unmatched 0.3 ends up on "2".
  EXPECT_STREQ(list[6], "2");

  EXPECT_EQ(Texts(HorizontalScaleList(199)), std::vector<std::string>{"1.0"});
  EXPECT_EQ(Texts(HorizontalScaleList(200)), (std::vector<std::string>{"0.5", "1.0", "2.0", "5.0", "10.0"}));
  // Pairs of period count and expected index. The counts are twice the entries of the five-entry
  // list, so 10 belongs to "5.0" at index 3; 7 matches none and lands on the last index, as 20
  // does.
  const int periods[][2] = {{1, 0}, {2, 1}, {4, 2}, {10, 3}, {20, 4}, {7, 4}};
  for (const auto& p : periods) EXPECT_EQ(HorizontalScaleIndex(p[0]), p[1]) << p[0];
}

TEST(SignalMonitorScales, GaugesSpanTheirSignals)
{
  BufferRecord r{};
  r.calibration.values[11] = 50.0f;  // Parameter_11
  const GaugeScale vz = ZGaugeScale(false, r);
  EXPECT_EQ(vz.lower, -100.0);
  EXPECT_EQ(vz.upper, 100.0);
  // A tick is a quarter of the upper end: 100 / 4 here, 10 / 4 for the error signal below.
  EXPECT_EQ(vz.tick, 25.0);
  EXPECT_STREQ(vz.caption, "Vz [V]");
  EXPECT_EQ(vz.precision, 1);
  const GaugeScale verr = ZGaugeScale(true, r);
  EXPECT_EQ(verr.lower, -10.0);
  EXPECT_EQ(verr.upper, 10.0);
  EXPECT_EQ(verr.tick, 2.5);
  EXPECT_STREQ(verr.caption, "Verr[V]");
  EXPECT_EQ(verr.precision, 2);

  // STM: the range in nA is c x 10 / gain, with more digits for smaller ranges.
  struct Case {
    float c;
    int gainIndex;
    double range;
    int precision;
  } stm[] = {{100.0f, 0, 1000.0, 1}, {100.0f, 1, 500.0, 2}, {10.0f, 0, 100.0, 2},
             {10.0f, 3, 12.5, 3},    {1.0f, 0, 10.0, 3},    {1.0f, 4, 0.625, 4}};
  for (const Case& c : stm) {
    r.calibration.values[kCalConversion] = c.c;
    r.Prog_inp_gain = c.gainIndex;
    const GaugeScale g = InputGaugeScale(false, r);
    EXPECT_DOUBLE_EQ(g.upper, c.range) << c.c << " " << c.gainIndex;
    EXPECT_DOUBLE_EQ(g.lower, -c.range);
    EXPECT_DOUBLE_EQ(g.tick, c.range / 4);
    EXPECT_EQ(g.precision, c.precision) << c.c << " " << c.gainIndex;
    EXPECT_STREQ(g.caption, "Tunnel[nA]");
  }
  // AFM: 10 V over the gain; quarters only at gain 1.
  r.Prog_inp_gain = 0;
  EXPECT_EQ(InputGaugeScale(true, r).tick, 2.5);
  r.Prog_inp_gain = 1;
  const GaugeScale afm = InputGaugeScale(true, r);
  EXPECT_EQ(afm.upper, 5.0);
  // Index 1 halves the span to 5 V, and the tick is then a fifth of it; a quarter would give 1.25.
  EXPECT_EQ(afm.tick, 1.0);
  EXPECT_STREQ(afm.caption, "Input[V]");
}

TEST(SignalMonitorScales, TitlesFollowTheMode)
{
  EXPECT_STREQ(SignalMonitorTitles('S', '0').title, "Tunnel Signal Monitor");
  EXPECT_STREQ(SignalMonitorTitles('S', '0').channel, "Itunnel");
  // The comparison is exact, so the two spaces in this title count.
  EXPECT_STREQ(SignalMonitorTitles('A', 'M').title, "Amplitude  Monitor");
  EXPECT_STREQ(SignalMonitorTitles('A', 'A').channel, "Amplitude");
  EXPECT_STREQ(SignalMonitorTitles('A', 'C').title, "Deflection Signal Monitor");
  EXPECT_STREQ(SignalMonitorTitles('A', 'C').channel, "Deflection");
}

TEST(AuxOutputs, VoltsAreLimitedAndConverted)
{
  EXPECT_EQ(ClampAuxVolts(12.0f), 10.0f);
  EXPECT_EQ(ClampAuxVolts(-12.0f), -10.0f);
  // 524287 is 2^19 - 1, which a float holds exactly, so an exact comparison works.
  EXPECT_EQ(AuxDacValue(10.0f), 524287.0f);
  // The 20 V span covers 1000 positions, 50 per volt from -10 V: (5 + 10) x 50 = 750.
  EXPECT_EQ(AuxSliderPosition(5.0f), 750);
  EXPECT_EQ(AuxSliderPosition(-10.0f), 0);
  EXPECT_EQ(AuxSliderPosition(10.0f), 1000);
  // The way back: 750 / 50 - 10 = 5.
  EXPECT_FLOAT_EQ(AuxVoltsOfSlider(750), 5.0f);
  EXPECT_FLOAT_EQ(AuxVoltsOfSlider(0), -10.0f);
}

}  // namespace
}  // namespace quorra::testing
