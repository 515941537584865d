// Wire words of every command encoder, with each range check and its return code.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "fake_transport.h"

namespace {

// NaN compares false with each number, so a check written as "below the minimum or above the
// maximum" would let it pass. The NaN rows guard against such a rewrite.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One encoder call with its return code and wire words. The call takes the command layer as an
// argument because the connection does not exist yet when the table is built.
struct EncoderCase {
  const char* name;
  std::function<int32_t(CTarvixCmd&)> call;
  int32_t result;
  std::vector<int32_t> words;  // empty: nothing may be sent
};

class CommandEncoding : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(CommandEncoding, SendsExactWordsOrRefuses)
{
  const EncoderCase& c = GetParam();
  // A fresh connection for each case, so a scan started by one row cannot make a later row fail
  // with the busy code.
  FakeConnection connection;
  EXPECT_EQ(c.call(*connection.cmd), c.result);
  // Read at once, without waiting, so the encoder must have written its words before it returned.
  // For a refused call it also proves that no part of the command went out.
  EXPECT_EQ(connection.link->TakeWritten(), c.words);
}

// Distinct integers around the two floats show a swapped field. In the expected words the segment
// index passed with the call comes first, followed by these six fields in order.
TCustomPlotSegment Segment(float level, float duration)
{
  return TCustomPlotSegment{3, level, duration, 7, -8, 9};
}

// Builds a complete plot command in wire order. Slots 6 and 7 hold the range, slot 16 another
// float and slot 18 the number of points, all as raw words.
TFastPlotCmd Plot(float start, float end, int32_t points)
{
  TFastPlotCmd plot{};
  // Gives each slot its own value, 100 plus its index, so a moved or overwritten word shows in the
  // comparison.
  for (size_t i = 0; i < plot.size(); ++i) plot[i] = static_cast<int32_t>(100 + i);
  plot[0] = 0;  // the encoder writes the code
  plot[6] = W(start);
  plot[7] = W(end);
  plot[16] = W(2048.0f);
  plot[18] = points;
  return plot;
}

// Differs from the input in slot 0 alone, where the encoder puts its code 1280. The other words
// must therefore reach the wire unchanged.
std::vector<int32_t> PlotWords(float start, float end, int32_t points)
{
  TFastPlotCmd plot = Plot(start, end, points);
  plot[0] = 1280;
  return {plot.begin(), plot.end()};
}

// The codes tell refusals apart: -2 for an unknown command or parameter id, -3 for a channel
// number out of range, -4 for a value out of range or not finite. Limits are tested from both
// sides, such as DAC 10 against 11. Switch-like integers are reduced to 0 or 1 (5 is sent as 1),
// but frame direction 7 is sent as it is. Gain ranges become the power of two below or equal to
// them, so 8 and 15 both give 3. The value 1e300 is finite as a double but overflows a float,
// hence its refusal.
const EncoderCase kEncoderCases[] = {
    {"Activate",
     [](CTarvixCmd& c) {
       // Activate gives no result to check, so the 0 returned below only fits the call into the
       // table.
       c.Activate();
       return 0;
     },
     0,
     {256}},
    {"Suspend",
     [](CTarvixCmd& c) {
       c.Suspend();
       return 0;
     },
     0,
     {257}},
    {"Standby",
     [](CTarvixCmd& c) {
       // Standby has its own code, 240, and must not be confused with Suspend, which sends 257.
       c.SuspendController();
       return 0;
     },
     0,
     {240}},
    {"Resolution", [](CTarvixCmd& c) { return c.ScanResolution(256, 128); }, 0, {50, 256, 128}},
    {"ScanStop", [](CTarvixCmd& c) { return c.Scan(0); }, 0, {512, 0}},
    {"ScanStart", [](CTarvixCmd& c) { return c.Scan(1); }, 0, {512, 1}},
    {"ScanContinue", [](CTarvixCmd& c) { return c.Scan(2); }, 0, {512, 2}},
    {"ScanPrepare", [](CTarvixCmd& c) { return c.Scan(3); }, 0, {512, 3}},
    {"ScanKeepState", [](CTarvixCmd& c) { return c.Scan(-1); }, 0, {512, -1}},
    {"ScanFour", [](CTarvixCmd& c) { return c.Scan(4); }, -2, {}},
    {"ScanMinusTwo", [](CTarvixCmd& c) { return c.Scan(-2); }, -2, {}},
    {"LineRate", [](CTarvixCmd& c) { return c.ScanParameter(0, 2.5f); }, 0, {513, 0, W(2.5f)}},
    {"LineRateZero", [](CTarvixCmd& c) { return c.ScanParameter(0, 0.0f); }, -4, {}},
    {"LineRateInfinite", [](CTarvixCmd& c) { return c.ScanParameter(0, kInf); }, -4, {}},
    {"RunInX", [](CTarvixCmd& c) { return c.ScanParameter(1, 10.0f); }, 0, {513, 1, W(0.1f)}},
    {"RunInYZero", [](CTarvixCmd& c) { return c.ScanParameter(2, 0.0f); }, 0, {513, 2, W(0.0f)}},
    {"RunInAboveTen", [](CTarvixCmd& c) { return c.ScanParameter(1, 10.5f); }, -4, {}},
    {"RunInNegative", [](CTarvixCmd& c) { return c.ScanParameter(2, -0.5f); }, -4, {}},
    {"RunInNaN", [](CTarvixCmd& c) { return c.ScanParameter(1, kNaN); }, -4, {}},
    {"ScanGain", [](CTarvixCmd& c) { return c.ScanParameter(5, -3.0f); }, 0, {513, 5, W(-3.0f)}},
    {"ScanConditioning", [](CTarvixCmd& c) { return c.ScanParameter(12, 0.25f); }, 0, {513, 12, W(0.25f)}},
    {"ScanGainNaN", [](CTarvixCmd& c) { return c.ScanParameter(7, kNaN); }, -4, {}},
    {"ScanFloatId3", [](CTarvixCmd& c) { return c.ScanParameter(3, 1.0f); }, -2, {}},
    {"ScanFloatId4", [](CTarvixCmd& c) { return c.ScanParameter(4, 1.0f); }, -2, {}},
    {"ScanFloatId13", [](CTarvixCmd& c) { return c.ScanParameter(13, 1.0f); }, -2, {}},
    {"ScanFloatIdNegative", [](CTarvixCmd& c) { return c.ScanParameter(-1, 1.0f); }, -2, {}},
    {"FrameDirection", [](CTarvixCmd& c) { return c.ScanParameter(24, int32_t{7}); }, 0, {513, 24, 7}},
    {"AlternateDirection", [](CTarvixCmd& c) { return c.ScanParameter(20, int32_t{5}); }, 0, {513, 20, 1}},
    {"Continuous", [](CTarvixCmd& c) { return c.ScanParameter(21, int32_t{0}); }, 0, {513, 21, 0}},
    {"ReturnHome", [](CTarvixCmd& c) { return c.ScanParameter(22, int32_t{-1}); }, 0, {513, 22, 1}},
    {"HoldLine", [](CTarvixCmd& c) { return c.ScanParameter(23, int32_t{1}); }, 0, {513, 23, 1}},
    {"XYClosedLoop", [](CTarvixCmd& c) { return c.ScanParameter(25, int32_t{2}); }, 0, {513, 25, 1}},
    {"ScanLongId19", [](CTarvixCmd& c) { return c.ScanParameter(19, int32_t{1}); }, -2, {}},
    {"ScanLongId26", [](CTarvixCmd& c) { return c.ScanParameter(26, int32_t{1}); }, -2, {}},
    {"ScanAngle0", [](CTarvixCmd& c) { return c.ScanAngle(0.0f); }, 0, {514, W(0.0f), W(1.0f)}},
    {"ScanAngle90",
     [](CTarvixCmd& c) { return c.ScanAngle(90.0f); },
     0,
     {514, W(static_cast<float>(std::sin(90 * 0.017453292))), W(static_cast<float>(std::cos(90 * 0.017453292)))}},
    {"ScanAngleNaN", [](CTarvixCmd& c) { return c.ScanAngle(kNaN); }, -4, {}},
    {"TopographyRange", [](CTarvixCmd& c) { return c.ServoParameter(0, 430.0f); }, 0, {768, 0, W(430.0f)}},
    {"IntegralGain", [](CTarvixCmd& c) { return c.ServoParameter(2, 1.0f); }, 0, {768, 2, W(1.0f)}},
    {"ProportionalGain", [](CTarvixCmd& c) { return c.ServoParameter(3, 0.0f); }, 0, {768, 3, W(0.0f)}},
    {"GainAboveOne", [](CTarvixCmd& c) { return c.ServoParameter(2, 1.01f); }, -4, {}},
    {"GainNegative", [](CTarvixCmd& c) { return c.ServoParameter(3, -0.01f); }, -4, {}},
    {"GainNaN", [](CTarvixCmd& c) { return c.ServoParameter(2, kNaN); }, -4, {}},
    {"Setpoint", [](CTarvixCmd& c) { return c.ServoParameter(5, -1.5f); }, 0, {768, 5, W(-1.5f)}},
    {"ZSensorSetpoint", [](CTarvixCmd& c) { return c.ServoParameter(11, 0.5f); }, 0, {768, 11, W(0.5f)}},
    {"ZOutputInfinite", [](CTarvixCmd& c) { return c.ServoParameter(6, -kInf); }, -4, {}},
    {"ServoFloatId4", [](CTarvixCmd& c) { return c.ServoParameter(4, 1.0f); }, -2, {}},
    {"ServoFloatId7", [](CTarvixCmd& c) { return c.ServoParameter(7, 1.0f); }, -2, {}},
    {"ServoFloatId12", [](CTarvixCmd& c) { return c.ServoParameter(12, 1.0f); }, -2, {}},
    {"ZSensorAsTopo", [](CTarvixCmd& c) { return c.ServoParameter(20, int32_t{9}); }, 0, {768, 20, 1}},
    {"RetractAndHoldAlwaysOne", [](CTarvixCmd& c) { return c.ServoParameter(21, int32_t{0}); }, 0, {768, 21, 1}},
    {"Hold", [](CTarvixCmd& c) { return c.ServoParameter(22, int32_t{0}); }, 0, {768, 22, 0}},
    {"ServoOnZSensor", [](CTarvixCmd& c) { return c.ServoParameter(25, int32_t{1}); }, 0, {768, 25, 1}},
    {"Servo26", [](CTarvixCmd& c) { return c.ServoParameter(26, int32_t{3}); }, 0, {768, 26, 1}},
    {"GainRange1", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{1}); }, 0, {768, 30, 0}},
    {"GainRange2", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{2}); }, 0, {768, 30, 1}},
    {"GainRange4", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{4}); }, 0, {768, 30, 2}},
    {"GainRange8", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{8}); }, 0, {768, 30, 3}},
    {"GainRange15", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{15}); }, 0, {768, 30, 3}},
    {"GainRange16", [](CTarvixCmd& c) { return c.ServoParameter(30, int32_t{16}); }, 0, {768, 30, 4}},
    {"ServoLongId23", [](CTarvixCmd& c) { return c.ServoParameter(23, int32_t{1}); }, -2, {}},
    {"ServoLongId29", [](CTarvixCmd& c) { return c.ServoParameter(29, int32_t{1}); }, -2, {}},
    {"ServoLongId31", [](CTarvixCmd& c) { return c.ServoParameter(31, int32_t{1}); }, -2, {}},
    {"ServoLongId19", [](CTarvixCmd& c) { return c.ServoParameter(19, int32_t{1}); }, -2, {}},
    {"DacFullScale", [](CTarvixCmd& c) { return c.ChangeDAC(3, 1.0f); }, 0, {1536, 3, W(1.0f)}},
    {"DacNegativeFullScale", [](CTarvixCmd& c) { return c.ChangeDAC(3, -1.0f); }, 0, {1536, 3, W(-1.0f)}},
    {"DacTen", [](CTarvixCmd& c) { return c.ChangeDAC(10, 0.5f); }, 0, {1536, 10, W(0.5f)}},
    {"DacAboveFullScale", [](CTarvixCmd& c) { return c.ChangeDAC(3, 1.0001f); }, -4, {}},
    {"DacNaN", [](CTarvixCmd& c) { return c.ChangeDAC(3, kNaN); }, -4, {}},
    {"DacEleven", [](CTarvixCmd& c) { return c.ChangeDAC(11, 0.0f); }, -3, {}},
    {"DacNegativeId", [](CTarvixCmd& c) { return c.ChangeDAC(-1, 0.0f); }, -3, {}},
    {"Pulse", [](CTarvixCmd& c) { return c.Pulse(4, -0.5f, 200, 0.25f); }, 0, {1537, W(-0.5f), 200, W(0.25f), 4, 1}},
    {"PulseNoLevel", [](CTarvixCmd& c) { return c.Pulse(1, 0.5f, 3, 0.0f); }, 0, {1537, W(0.5f), 3, W(0.0f), 1, 0}},
    {"PulseDacEleven", [](CTarvixCmd& c) { return c.Pulse(11, 0.5f, 3, 0.0f); }, -3, {}},
    {"PulseNegativeDac", [](CTarvixCmd& c) { return c.Pulse(-2, 0.5f, 3, 0.0f); }, -3, {}},
    {"PulseAmplitude", [](CTarvixCmd& c) { return c.Pulse(1, 1.5f, 3, 0.0f); }, -4, {}},
    {"PulseLevelNaN", [](CTarvixCmd& c) { return c.Pulse(1, 0.5f, 3, kNaN); }, -4, {}},
    {"DigitalLine", [](CTarvixCmd& c) { return c.ChangeDigital(5, 1); }, 0, {1538, 5, 1}},
    {"DigitalLineSix", [](CTarvixCmd& c) { return c.ChangeDigital(6, 1); }, -3, {}},
    {"DigitalLineNegative", [](CTarvixCmd& c) { return c.ChangeDigital(-1, 1); }, -3, {}},
    {"CalibrateDac", [](CTarvixCmd& c) { return c.CalibrateDAC(10, 0.5f, 2.0f); }, 0, {1792, 10, W(0.5f), W(2.0f)}},
    {"CalibrateDacEleven", [](CTarvixCmd& c) { return c.CalibrateDAC(11, 0.5f, 2.0f); }, -3, {}},
    {"CalibrateDacNegative", [](CTarvixCmd& c) { return c.CalibrateDAC(-1, 0.5f, 2.0f); }, -3, {}},
    {"CalibrateDacInfinite", [](CTarvixCmd& c) { return c.CalibrateDAC(1, kInf, 2.0f); }, -4, {}},
    {"CalibrateAdc", [](CTarvixCmd& c) { return c.CalibrateADC(19, -0.25f, 1.5f); }, 0, {1793, 19, W(-0.25f), W(1.5f)}},
    {"CalibrateAdcTwenty", [](CTarvixCmd& c) { return c.CalibrateADC(20, 0.0f, 1.0f); }, -3, {}},
    {"CalibrateAdcNegative", [](CTarvixCmd& c) { return c.CalibrateADC(-5, 0.0f, 1.0f); }, -3, {}},
    {"CalibrateAdcNaN", [](CTarvixCmd& c) { return c.CalibrateADC(1, 0.0f, kNaN); }, -4, {}},
    {"FastPlot", [](CTarvixCmd& c) { return c.FastPlot(Plot(-1.0f, 1.0f, 512)); }, 0, PlotWords(-1.0f, 1.0f, 512)},
    {"FastPlotNaN", [](CTarvixCmd& c) { return c.FastPlot(Plot(kNaN, 1.0f, 512)); }, -4, {}},
    {"CustomPlotFloat", [](CTarvixCmd& c) { return c.SetCustomPlotParameter(1002, 2.5); }, 0, {161, 1002, W(2.5f)}},
    {"CustomPlotBool", [](CTarvixCmd& c) { return c.SetCustomPlotParameter(1003, true); }, 0, {161, 1003, 1}},
    {"CustomPlotNaN", [](CTarvixCmd& c) { return c.SetCustomPlotParameter(1002, double(kNaN)); }, -4, {}},
    {"CustomPlotSegment",
     [](CTarvixCmd& c) { return c.SetCustomPlotSegment(Segment(0.5f, 2.0f), 4); },
     0,
     {162, 4, 3, W(0.5f), W(2.0f), 7, -8, 9}},
    {"CustomPlotSegmentNaN", [](CTarvixCmd& c) { return c.SetCustomPlotSegment(Segment(kNaN, 2.0f), 4); }, -4, {}},
    {"CustomScanFloat", [](CTarvixCmd& c) { return c.SetCustomScanParameter(1004, -0.75); }, 0, {163, 1004, W(-0.75f)}},
    {"CustomScanInt", [](CTarvixCmd& c) { return c.SetCustomScanParameter(1007, int32_t{-12}); }, 0, {163, 1007, -12}},
    {"CustomScanBool", [](CTarvixCmd& c) { return c.SetCustomScanParameter(2000, false); }, 0, {163, 2000, 0}},
    {"CustomScanInfinite", [](CTarvixCmd& c) { return c.SetCustomScanParameter(1004, 1e300); }, -4, {}},
    {"CustomScanBuffer", [](CTarvixCmd& c) { return c.SetCustomScanBuffer(29, true); }, 0, {164, 29, 1}},
};

// The row names become part of the test names, so googletest needs each to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Encoders, CommandEncoding, ::testing::ValuesIn(kEncoderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A scan that runs refuses a second start, a prepare, a new resolution and new run-in fractions;
// refused commands change neither the words on the wire nor the command layer's fields.
TEST(ScanState, RunningScanRefusesWhatWouldDisturbIt)
{
  FakeConnection connection;
  CTarvixCmd& cmd = *connection.cmd;
  // Gives the line length a known value, so that the refused resolution further down can be shown
  // to leave it at 64.
  ASSERT_EQ(cmd.ScanResolution(64, 64), 0);
  ASSERT_EQ(cmd.Scan(scStart), 0);
  EXPECT_TRUE(cmd.ScanBusy());
  // Throws away the words of the set-up, the resolution and the start, so the next capture holds
  // just what is sent while the scan runs.
  connection.link->TakeWritten();

  EXPECT_EQ(cmd.Scan(scStart), -5);
  EXPECT_EQ(cmd.Scan(scContinue), -5);
  EXPECT_EQ(cmd.Scan(scPrepare), -5);
  EXPECT_EQ(cmd.ScanResolution(128, 128), -5);
  // 5.0 lies within the run-in limit of 10, so the -5 can come only from the running scan and not
  // from the range check.
  EXPECT_EQ(cmd.ScanParameter(1, 5.0f), -5);
  EXPECT_EQ(cmd.ScanParameter(2, 5.0f), -5);
  // Still the value set before the start: a refused resolution must not reach the field either, or
  // the layer would expect lines of a length that the controller was never told.
  EXPECT_EQ(cmd.ScanLinePixels(), 64);
  EXPECT_EQ(cmd.ScanParameter(0, 1.0f), 0);  // the line rate may change during a scan
  // Keep-state is the one scan command here that is accepted during a scan besides stop. It goes
  // out as -1.
  EXPECT_EQ(cmd.Scan(scKeepState), 0);
  // Two commands for eight calls: the six refused ones left no words behind, not even a command
  // code.
  EXPECT_EQ(connection.link->TakeWritten(), (std::vector<int32_t>{513, 0, W(1.0f), 512, -1}));

  // The stop clears the busy state as soon as it is sent, with no answer from the controller
  // needed, so the start two lines below is accepted.
  EXPECT_EQ(cmd.Scan(scStop), 0);
  EXPECT_FALSE(cmd.ScanBusy());
  EXPECT_EQ(cmd.Scan(scStart), 0);
  EXPECT_EQ(connection.link->TakeWritten(), (std::vector<int32_t>{512, 0, 512, 1}));
}

// A new connection starts the controller afresh: a scan left running when the last one closed
// does not refuse the next start, while the new connection's own scan does.
TEST(ScanState, ANewConnectionForgetsTheScanOfTheLastOne)
{
  FakeConnection connection;
  CTarvixCmd& cmd = *connection.cmd;
  // Continue marks the scan as running just as start does. No stop follows, so the connection is
  // closed with that state still set.
  ASSERT_EQ(cmd.Scan(scContinue), 0);
  ASSERT_EQ(cmd.Close(), 0);
  // A second link for the same command object. The state that must be forgotten lives in that
  // object, so a new CTarvixCmd would prove nothing, and the separate link keeps the words of the
  // first connection out of the comparison.
  auto link = std::make_shared<FakeLink>();
  ASSERT_EQ(cmd.OpenTransport(ctDemo, std::make_unique<FakeTransport>(link)), 0);
  EXPECT_FALSE(cmd.ScanBusy());
  EXPECT_EQ(cmd.ScanResolution(32, 32), 0);
  EXPECT_EQ(cmd.Scan(scStart), 0);
  // The same call as on the line before, now refused: the busy state was reset for the new
  // connection, not switched off.
  EXPECT_EQ(cmd.Scan(scStart), -5);
  // One resolution and one start. The refused second start adds nothing.
  EXPECT_EQ(link->TakeWritten(), (std::vector<int32_t>{50, 32, 32, 512, 1}));
}

// The command layer keeps the line length and the number of plot points from the commands it
// sends. A refused command must not change them, or they would no longer match what the controller
// was told.
TEST(ScanState, FastPlotAndResolutionSetTheDecoderExpectations)
{
  FakeConnection connection;
  // Unequal sides, so the check for 300 fails if the two arguments are mixed up.
  EXPECT_EQ(connection.cmd->ScanResolution(300, 200), 0);
  EXPECT_EQ(connection.cmd->FastPlot(Plot(0.0f, 1.0f, 777)), 0);
  EXPECT_EQ(connection.cmd->ScanLinePixels(), 300);
  EXPECT_EQ(connection.cmd->FastPlotPoints(), 777);
  // The infinite end makes the command invalid, and its 99 points must be dropped with it: the
  // count stays at 777.
  EXPECT_EQ(connection.cmd->FastPlot(Plot(0.0f, kInf, 99)), -4);
  EXPECT_EQ(connection.cmd->FastPlotPoints(), 777);
}

TEST(DataEnable, ActivateAndSuspendSwitchTheWorkerReading)
{
  FakeConnection connection;
  // Suspending first makes both checks count: the flag has to go down and then up again, so the
  // second result cannot be a leftover of the connection's starting state.
  connection.cmd->Suspend();
  EXPECT_FALSE(connection.cmd->DataEnabled());
  connection.cmd->Activate();
  EXPECT_TRUE(connection.cmd->DataEnabled());
}

}  // namespace
