// The records handed to the controller library, word by word against hand computation.
#include <cmath>

#include "control/controller_records.h"
#include "control_fixture.h"
#include "spectroscopy/spectroscopy_sweep_definition.h"

namespace quorra::testing {
namespace {

// Fills the settings with values that reveal their own origin, lets the Build functions turn them
// into records, and compares the records word by word, as Float or as Int. The builders take their
// data from shared globals (buffer table, approach parameters, scan settings) and from the input
// structure, so a test must set its overrides before it builds. Pages and point arrays lent to a
// global are taken back at the end.
class RecordTest : public ControlTest {
 protected:
  void SetUp() override
  {
    ControlTest::SetUp();
    // Value n of a buffer's calibration is 100 + n, so a word of 105 points to index 5.
    for (int b = 0; b < MaxBuffers; ++b)
      for (int n = 0; n < 36; ++n) g_bufferTable[b]->calibration.values[n] = 100.0f + n;
    // Entry i holds 0.5 x i, so entry 0 is zero and shows no scaling unless a test sets it.
    for (int i = 0; i < kIoCalibrationSize; ++i) in.ioCalibration[i] = 0.5f * i;
    in.deflectGain = 4.3f;
    in.biasTargetOption = 0;
  }
  ControllerSettingsInputs in{};
};

TEST_F(RecordTest, ApproachDefinitionClampsTheDcMotorSpeed)
{
  struct Case {
    float device, speed, expectedSpeed;
  };
  // Device 3 multiplies the speed by 409.4 and holds it within 2047 either way: 2.0 gives 818.8,
  // 6.0 would give 2456.4. Device 2 sends 6.0 unchanged.
  const Case cases[] = {{3.0f, 6.0f, 2047.0f}, {3.0f, -6.0f, -2047.0f}, {3.0f, 2.0f, 818.8f}, {2.0f, 6.0f, 6.0f}};
  for (const Case& k : cases) {
    float* p = g_approachParameters[0].values;
    for (int i = 0; i < 20; ++i) p[i] = 10.0f + i;
    p[0] = k.device;
    p[1] = k.speed;
    g_bufferTable[0]->calibration.values[kCalZSens] = 20.0f;
    const ApproachRecord r = BuildApproachDefinition('1', 'E', in);
    EXPECT_FLOAT_EQ(r.Float(1), k.expectedSpeed) << k.device << " " << k.speed;
    // Parameter i starts as 10 + i, so 12 and 13 are parameters 2 and 3. Word 4 is the deflectGain
    // input, parameters 4, 5 and 12 are left out, and word 12 is parameter 14 rescaled: 24 x 10 /
    // 20 = 12.
    const float expected[14] = {k.device, k.expectedSpeed,       12, 13, 4.3f, 16, 17, 18, 19, 20, 21,
                                23,       24.0f * 10.0f / 20.0f, 25};
    for (int w = 0; w < 14; ++w) EXPECT_FLOAT_EQ(r.Float(w), expected[w]) << "word " << w;
    EXPECT_EQ(r.Int(14), '1');
    EXPECT_EQ(r.Int(15), 'E');
  }
}

TEST_F(RecordTest, BufferParametersCarryCalibrationModeAndInputOffsets)
{
  BufferRecord& b = *g_bufferTable[1];
  BufferRecord& r0 = *g_bufferTable[0];
  // The mode word must follow record 0, not the buffer being built: its sub-mode 'M' is expected
  // at word 18 although buffer 1 has 'S'.
  r0.op_mode = 'A';
  r0.sub_mode = 'M';
  b.op_mode = 'S';
  b.stm_log_on = 1;
  b.tilt_angle_zx = 45.0f;
  b.tilt_angle_zy = 0.0f;
  b.range_x = 1000.0f;
  b.range_y = 500.0f;
  b.range_z = 2.0f;
  g_scanSettings.pzd_stop_na = -2.0f;
  g_scanSettings.auto_optimize = 1;
  g_scanSettings.auto_optimize_period = 30;
  g_scanSettings.Smooth_bias_ad = 1;
  g_scanSettings.scope_hrz_div = 7;
  g_stmMode = 0;
  in.ioCalibration[0] = 0.25f;  // the reference DAC offset, scaled to DAC counts
  const BufferParamsRecord r = BuildBufferParameters(1, in);

  EXPECT_EQ(r.Int(0), 0);
  // These 17 calibration indices go out without gaps: word 5 carries index 5 because index 4 is
  // skipped, and word 17 carries index 26. Index 4 still serves as the divisor of the tilt factor.
  const int calibration[17] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 16, 17, 21, 22, 25, 26};
  for (int i = 0; i < 17; ++i) EXPECT_FLOAT_EQ(r.Float(1 + i), 100.0f + calibration[i]) << i;
  EXPECT_EQ(r.Int(18), 'M');
  EXPECT_FLOAT_EQ(r.Float(19), -2.0f);  // record 0 is not STM and the STM flag is off
  EXPECT_EQ(r.Int(20), 30);
  EXPECT_EQ(r.Int(21), 1);
  EXPECT_EQ(r.Int(22), 0);
  // tan 45 deg = 1; X range 1000 over Z sensitivity 104 times Z range 2.
  EXPECT_NEAR(r.Float(23), 4.8076923, 1e-5);
  EXPECT_FLOAT_EQ(r.Float(24), 0.0f);
  EXPECT_EQ(r.Int(25), 1);
  EXPECT_EQ(r.Int(26), '1');
  EXPECT_EQ(r.Int(27), 7);
  EXPECT_FLOAT_EQ(r.Float(28), 13107.175f);  // 0.25 x 52428.7
  EXPECT_FLOAT_EQ(r.Float(29), 0.5f);
  // Inputs 3, 2, 1, 4 and the servo input sit at table positions 2, 4, 6, 8, 10 (fixture values
  // 1.0, 2.0, 3.0, 4.0, 5.0 for the offsets, scaled by 3276.7, and 1.5 to 5.5 for the gains).
  const float offsets[5] = {3276.7f, 6553.4f, 9830.1f, 13106.8f, 16383.5f};
  const float gains[5] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(r.Float(30 + 2 * i), offsets[i]) << i;
    EXPECT_FLOAT_EQ(r.Float(31 + 2 * i), gains[i]) << i;
  }
}

TEST_F(RecordTest, StopLevelByMicroscopeMode)
{
  struct Case {
    char mode;
    float coefficient;
    int32_t stmFlag;
    float expected;
  };
  // For an STM record the stop level -2 is divided by the coefficient, and with the STM flag set
  // the result is positive: 2 / 4 = 0.5. A zero coefficient skips the division and leaves 2.0.
  // Mode 'A' with the flag off passes -2 unchanged.
  const Case cases[] = {{'S', 4.0f, 1, 0.5f}, {'S', 0.0f, 1, 2.0f}, {'A', 4.0f, 0, -2.0f}, {'S', -4.0f, 0, 0.5f}};
  for (const Case& k : cases) {
    g_bufferTable[0]->op_mode = k.mode;
    g_bufferTable[0]->calibration.values[kCalConversion] = k.coefficient;
    g_scanSettings.pzd_stop_na = -2.0f;
    g_stmMode = k.stmFlag;
    EXPECT_FLOAT_EQ(BuildBufferParameters(0, in).Float(19), k.expected) << k.mode << k.coefficient;
  }
}

TEST_F(RecordTest, ZeroCalibrationNeverGivesInfinityOrNan)
{
  BufferRecord& b = *g_bufferTable[0];
  // Both divisors are zero while the modulation, approach parameter 14 and the pulse's dz are not,
  // so a plain division would give infinity; the builders must send 0 instead.
  b.calibration.values[kCalZSens] = 0.0f;
  b.calibration.values[kCalMaxBias] = 0.0f;
  b.tilt_angle_zx = 30.0f;
  b.source_mode = 4;
  b.modulation = 1.0f;
  g_approachParameters[0].values[14] = 5.0f;
  const BufferParamsRecord p = BuildBufferParameters(0, in);
  const DataSourceListRecord d = BuildDataSourceList();
  const ApproachRecord a = BuildApproachDefinition('0', '0', in);
  const PulseRecord z = BuildZPulse(10.0f, 2.0f);
  for (float v : {p.Float(23), d.Float(60), d.Float(64), a.Float(12), z.Float(2)}) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(v, 0.0f);
  }
}

TEST_F(RecordTest, CalibrationCallsCoverInputsThreeToTenAndOutputsTwoToFive)
{
  const auto calls = BuildCalibrationCalls(in);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(calls[i].channel, 16 + i);
    EXPECT_FLOAT_EQ(calls[i].offset, 0.5f * (13 + i));
    EXPECT_FLOAT_EQ(calls[i].gain, 0.5f * (21 + i));
  }
  // Offsets and gains lie in separate runs here, not in pairs: call 8 is channel 102 with entry 29
  // (14.5) as offset and entry 33 (16.5) as gain.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(calls[8 + k].channel, 102 + k);
    EXPECT_FLOAT_EQ(calls[8 + k].offset, 0.5f * (29 + k));
    EXPECT_FLOAT_EQ(calls[8 + k].gain, 0.5f * (33 + k));
  }
}

TEST_F(RecordTest, DataSourceListByGroupMembership)
{
  BufferRecord* b = g_bufferTable[0];
  g_bufferTable[0]->calibration.values[kCalZSens] = 4.0f;
  g_bufferTable[0]->calibration.values[kCalMaxBias] = 5.0f;
  const int32_t modes[6] = {1, 24, 3, 4, 3, 3};
  for (int i = 0; i < 6; ++i) {
    b = g_bufferTable[i];
    b->source_mode = modes[i];
    b->tip_bias = 1.0f + i;
    b->modulation = 2.0f * (i + 1);
    b->modulationHigh = 4.0f;
    b->next_collect_mode = 1 + i % 2;
    // Zeroed so that the later check can see the build copy next_collect_mode into it while
    // scanning, for buffers outside the group too.
    b->collect_mode = 0;
  }
  SpectroscopyPage* page = new SpectroscopyPage;
  CopyText(page->profileName, "force");
  g_spectroscopyPages[0] = page;
  StoreScanning(1);
  const DataSourceListRecord r = BuildDataSourceList();
  // Mode 24 is sent as 9, and buffers 4 and 5, outside the group, as -1.
  const int32_t block0[6] = {1, 9, 3, 4, -1, -1};
  // Mode 3 sends its modulation and mode 4 divides it by the Z sensitivity (8 / 4). The others
  // send 10 / maximum bias x tip bias, as do buffers 4 and 5 despite their mode 3, being outside
  // the group.
  const float block2[6] = {10.0f / 5.0f * 1.0f, 10.0f / 5.0f * 2.0f, 6.0f,
                           8.0f / 4.0f,         10.0f / 5.0f * 5.0f, 10.0f / 5.0f * 6.0f};
  const float block3[6] = {4.0f, 5.0f, 4.0f, 1.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r.Int(i), block0[i]) << i;
    EXPECT_EQ(r.Int(30 + i), 1 + i % 2) << i;
    EXPECT_EQ(g_bufferTable[i]->collect_mode, 1 + i % 2) << "acquired direction while scanning";
    EXPECT_FLOAT_EQ(r.Float(60 + i), block2[i]) << i;
    EXPECT_FLOAT_EQ(r.Float(90 + i), block3[i]) << i;
  }
  CopyText(page->profileName, "IS");
  EXPECT_FLOAT_EQ(BuildDataSourceList().Float(91), 1.0f);
  // The global is cleared before the delete so that it does not point at a freed page.
  g_spectroscopyPages[0] = nullptr;
  delete page;
}

TEST_F(RecordTest, TipPositionsFromStoredPointsOrTheGrid)
{
  for (int i = 0; i < 26; ++i) g_storedPoints[i] = {i, -i};
  // A point packs x into the low half and y into the high half; the int16_t casts restore the
  // sign, so {1, -1} travels as 0xFFFF0001.
  auto point = [](const TipPositionList& r, int i) {
    return std::pair<int, int>(static_cast<int16_t>(r.words[i] & 0xFFFF), static_cast<int16_t>(r.words[i] >> 16));
  };
  TipPositionList plain = BuildTipPositions();
  for (int i = 0; i < 26; ++i) EXPECT_EQ(point(plain, i), std::make_pair(i, -i));

  SpectroscopyPoint grid[4];
  g_spsDataArray.points = grid;
  // With points present and placement mode 11, the first two entries give way to a 9999 marker and
  // the grid size.
  g_spsDataArray.placementMode = 11;
  g_spsDataArray.gridSize = 32;
  TipPositionList withGrid = BuildTipPositions();
  EXPECT_EQ(point(withGrid, 0), std::make_pair(9999, 0));
  EXPECT_EQ(point(withGrid, 1), std::make_pair(32, 0));
  for (int i = 2; i < 26; ++i) EXPECT_EQ(point(withGrid, i), std::make_pair(i, -i));
  // The array is local, so the global must let go of it before the test returns.
  g_spsDataArray.points = nullptr;
  for (auto& p : g_storedPoints) p = {-1, 0};
}

TEST_F(RecordTest, PulsesByOperation)
{
  g_bufferTable[0]->calibration.values[kCalZSens] = 4.0f;
  in.biasTargetOption = 1;
  struct Case {
    const char* what;
    PulseRecord r;
    float amplitude;
    int32_t duration;
    float level;
    int32_t output, flag;
  };
  // Durations are cut toward zero (10.9 to 10, -3.7 to -3). The level is dz over the Z sensitivity
  // 4, and the flag is set when it is nonzero. The bias option negates the amplitude on outputs 3
  // and 9, but not on 10 or in a tip pulse.
  const Case cases[] = {
      {"tip", BuildTipPulse(10.9f, 2.0f), 2.0f, 10, 0.0f, 3, 0},
      {"z", BuildZPulse(-3.7f, 8.0f), 0.0f, -3, 2.0f, -1, 1},
      {"bias on 3", BuildPulse(3, 5.0f, 1.5f, 0.0f, in), -1.5f, 5, 0.0f, 3, 0},
      {"bias on 9", BuildPulse(9, 5.0f, 1.5f, 4.0f, in), -1.5f, 5, 1.0f, 9, 1},
      {"aux output", BuildPulse(10, 5.0f, 1.5f, 4.0f, in), 1.5f, 5, 1.0f, 10, 1},
  };
  for (const Case& k : cases) {
    EXPECT_FLOAT_EQ(k.r.Float(0), k.amplitude) << k.what;
    EXPECT_EQ(k.r.Int(1), k.duration) << k.what;
    EXPECT_FLOAT_EQ(k.r.Float(2), k.level) << k.what;
    EXPECT_EQ(k.r.Int(3), k.output) << k.what;
    EXPECT_EQ(k.r.Int(4), k.flag) << k.what;
  }
}

SpectroscopySweepDefinition Sweep()
{
  SpectroscopySweepDefinition d;
  d.command = 1;
  d.inputChannel = '3';
  d.outputChannel = '1';
  d.reverse = 1;
  d.secondChannel = '8';
  d.zMode = 5;
  d.thirdChannel = '4';
  d.feedback = 1;
  // The fractions expose truncation in the fast sweep: buffer 2.9 arrives as 2, points 200.7 as
  // 200, time 50.5 as 50 and repeat 0.25 as 0.
  d.buffer = 2.9f;
  d.averagingMode = 2.0f;
  d.averages = 10.0f;
  d.points = 200.7f;
  d.start = -1.0f;
  d.end = 3.0f;
  d.timePerPoint = 50.5f;
  d.repeat = 0.25f;
  d.averagingWord = 0;
  d.dz = 0.125f;
  d.thirdInputCode = 'Q';
  d.pre_sweep_dly = 77;
  return d;
}

TEST_F(RecordTest, FastSweepWithAndWithoutBiasTarget)
{
  const SpectroscopySweepDefinition d = Sweep();
  g_bufferTable[0]->BiasAppliedTo = 1;
  struct Case {
    int32_t option;
    int32_t output;
    float start, end;
  };
  // With the option on, output '1' becomes '7' instead of '0' and both voltages change sign. The
  // reverse flag travels as word 3; start and end keep their order.
  const Case cases[] = {{0, '0', -1.0f, 3.0f}, {1, '7', 1.0f, -3.0f}};
  for (const Case& k : cases) {
    in.biasTargetOption = k.option;
    const FastPlotRecord r = BuildFastPlotDefinition(d, in);
    const int32_t ints[11] = {1, '3', k.output, 1, '8', 5, '4', 2, 2, 10, 200};
    for (int w = 0; w < 11; ++w) EXPECT_EQ(r.Int(w), ints[w]) << "word " << w;
    EXPECT_FLOAT_EQ(r.Float(11), k.start);
    EXPECT_FLOAT_EQ(r.Float(12), k.end);
    EXPECT_EQ(r.Int(13), 50);
    EXPECT_EQ(r.Int(14), 0);
    EXPECT_EQ(r.Int(15), 0);
    EXPECT_FLOAT_EQ(r.Float(16), 0.125f);
    EXPECT_EQ(r.Int(17), 1);
    EXPECT_EQ(r.Int(18), 77);
    EXPECT_EQ(r.Int(19), 'Q');
  }
}

TEST_F(RecordTest, SlowSweepExchangesAndNegatesItsValues)
{
  SpectroscopySweepDefinition d = Sweep();
  d.secondChannel = '1';
  g_bufferTable[0]->BiasAppliedTo = 0;
  struct Case {
    int32_t option;
    float w5, w6, w7, w8;
  };
  // Reversed: start 3, end -1. Without the option w8 = end - start + w7; with it start - end + w7,
  // and both pairs are negated because both outputs are the bias ('0').
  const Case cases[] = {{0, 3.0f, -1.0f, 0.25f, -1.0f - 3.0f + 0.25f},
                        {1, -3.0f, 1.0f, -0.25f, -(3.0f + 1.0f + 0.25f)}};
  for (const Case& k : cases) {
    in.biasTargetOption = k.option;
    const SlowPlotRecord r = BuildSlowPlotDefinition(d, in);
    EXPECT_EQ(r.Int(0), 1);
    EXPECT_EQ(r.Int(1), '0');
    EXPECT_EQ(r.Int(2), '0');
    EXPECT_EQ(r.Int(3), '4');
    EXPECT_EQ(r.Int(4), '3');
    EXPECT_FLOAT_EQ(r.Float(5), k.w5);
    EXPECT_FLOAT_EQ(r.Float(6), k.w6);
    EXPECT_FLOAT_EQ(r.Float(7), k.w7);
    EXPECT_FLOAT_EQ(r.Float(8), k.w8);
    // The points are truncated before the product but the time is not: 200 x 50.5 = 10100.
    EXPECT_FLOAT_EQ(r.Float(9), 200.0f * 50.5f);
    EXPECT_EQ(r.Int(10), 2);
    EXPECT_EQ(r.Int(11), 200);
  }
}

}  // namespace
}  // namespace quorra::testing
