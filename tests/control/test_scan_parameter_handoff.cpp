// What reaches the controller when a buffer's settings are made live: the order and the values of
// every operation, the bias by microscope mode and bias target, the tip lift around a far move of
// the scan area, and the enabling of a group.
#include <string>
#include <vector>

#include <QObject>

#include "command_log_controller.h"
#include "control/group_enable.h"
#include "control/scan_parameter_handoff.h"
#include "control_fixture.h"
#include "platform/cformat.h"
#include "platform/window_registry.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

// The controller recorder and the status line write into the same list, so one comparison covers
// both which commands went out and how they interleave with the status texts. Tests clear the list
// themselves when they compare only the last of several calls.
class HandoffTest : public ControlTest {
 protected:
  // The base set-up runs first and the globals are then overwritten. The remembered scan start is
  // reset too, because a move is compared with the one before it and would otherwise depend on
  // which test ran earlier.
  void SetUp() override
  {
    ControlTest::SetUp();
    g_scanSettings = ScanSettings{};
    StoreBufferCount(16);
    g_highVoltageOn = 0;
    g_corvan2Electronics = 0;
    g_approachDirection = 1;
    ResetScanStartMemory();
    RegisterShellServices(&status_);
    g_controller = &recorder;
  }
  // The status log is a member of this object, so its registration is withdrawn here before the
  // object goes away. The globals go back to zero before the base class finishes.
  void TearDown() override
  {
    g_highVoltageOn = 0;
    g_corvan2Electronics = 0;
    ResetScanStartMemory();
    RegisterShellServices(nullptr);
    ControlTest::TearDown();
  }

  // Buffer 2 with a different value in every field that is sent, each exact in a float.
  BufferRecord& Prepare()
  {
    // This is a reference into the buffer table, so a test can change single fields after the call
    // and the next send sees them. The fields not listed here keep their values, among them
    // sub_mode, Group_id and controller_enabled.
    BufferRecord& r = *g_bufferTable[2];
    r.op_mode = 'S';
    r.Prog_inp_gain = 3;
    r.z_bias = 1.25f;
    r.line_freq = 2.5f;
    r.tip_bias = 0.75f;
    r.force_setpnt = 0.125f;
    r.servo_range = 3.5f;
    r.i_servo_gain = 4.5f;
    r.p_servo_gain = 5.5f;
    r.setpoint = 0.625f;
    r.scan_rot = 30.0f;
    r.Transient_dely = 0.375f;
    r.tilt_angle_zx = 0.0f;
    r.tilt_angle_zy = 0.0f;
    r.Input_filter = 6.5f;
    r.nextscan_dir = 2;
    r.start_x = 1000.5f;
    r.start_y = 2000.25f;
    // The lengths appear ten times larger in the scan area command: 50 and 40 go out as 500 and
    // 400, while the start coordinates go out unchanged.
    r.length_x = 50.0f;
    r.length_y = 40.0f;
    // The toggle and the tip restore get different values so that an exchange of the two
    // parameters would show in the log.
    g_scanSettings.up_dwn_toggle = 0;
    g_scanSettings.tip_restore = 1;
    return r;
  }

  // Members are built in the order of their declaration, so the list has to stand before the
  // recorder and the status log that are constructed from it.
  std::vector<std::string> log;
  CommandLogController recorder{log};
  StatusLineLog status_{log, "status "};
};

// The complete list is compared, so an added, dropped or moved command fails the test just as a
// wrong value does. With mode 'S' and bias target 0 the bias is the tip bias, 0.75.
TEST_F(HandoffTest, ScanParametersGoOutInTheirFixedOrder)
{
  Prepare();
  SendBufferScanParameters(2);
  const std::vector<std::string> expected = {
      "SendBufferParameters(2)",
      "DefineBoolParameter(6, 3)",  // input-stage gain
      "DefineApproach(1, 0)",
      "DefineFloatParameter(2, 'z', 1.25)",
      "DefineFloatParameter(2, 'n', 2.5)",
      // the bias settings
      "DefineFloatParameter(2, 't', 0.75)",
      "DefineFloatParameter(2, 'f', 3.5)",
      "DefineFloatParameter(2, 'g', 4.5)",
      "DefineFloatParameter(2, 'p', 5.5)",
      "DefineSetpoint(2, 0.625)",
      // and the set-point once more on its own
      "DefineSetpoint(2, 0.625)",
      "DefineFloatParameter(2, 'r', 30)",
      "DefineFloatParameter(2, 'B', 0.375)",
      "DefineBoolParameter(1, 0)",  // up-down toggle
      "DefineBoolParameter(2, 1)",  // tip restore on an untilted plane
      "DefineFloatParameter(2, 'u', 6.5)",
      "DefineNewScanArea(2, 1000.5, 2000.25, 500, 400)",
      "DefineDataSources()",
      "DefineBoolParameter(5, 2)",  // next scan direction
      "enable tool",
  };
  EXPECT_EQ(log, expected);
  // Without an action waiting beforehand, the send leaves action 1 in state 5. The next test
  // covers a send that finds one already posted.
  EXPECT_EQ(g_deferredAction.action, 1);
  EXPECT_EQ(g_deferredAction.state, 5);
}

TEST_F(HandoffTest, TipRestoreIsSentOnlyForAnUntiltedPlaneAndAPendingBringIntoViewStays)
{
  // One tilt other than zero is enough to turn the restore off, on either axis and with either
  // sign, although tip_restore itself stays 1 in each row.
  struct Case {
    float tiltZx, tiltZy;
    const char* restore;
  } cases[] = {{0.0f, 0.0f, "DefineBoolParameter(2, 1)"},
               {0.5f, 0.0f, "DefineBoolParameter(2, 0)"},
               {0.0f, -0.5f, "DefineBoolParameter(2, 0)"}};
  for (const Case& c : cases) {
    BufferRecord& r = Prepare();
    r.tilt_angle_zx = c.tiltZx;
    r.tilt_angle_zy = c.tiltZy;
    log.clear();
    // Action 2 is posted before the send and must still be there afterwards, instead of the action
    // 1 that a send leaves when nothing was waiting. The state ends at 5 in both situations.
    PostDeferredAction(1, 2);
    SendBufferScanParameters(2);
    // The length is asserted first because the next line reads entry 14, the tip restore, by its
    // fixed place in the sequence.
    ASSERT_EQ(log.size(), 20u);
    EXPECT_EQ(log[14], c.restore) << c.tiltZx << " " << c.tiltZy;
    EXPECT_EQ(g_deferredAction.action, 2);
    EXPECT_EQ(g_deferredAction.state, 5);
  }
}

// With target 0 a single 't' command carries the tip bias in mode 'S' and the force set-point in
// mode 'A'. With target 1 the 't' command carries the tip bias in both modes, and DAC 8 takes the
// scaled force set-point in mode 'A' or 0 in mode 'S'.
TEST_F(HandoffTest, BiasSettingsByModeAndBiasTarget)
{
  struct Case {
    char mode, subMode;
    int32_t biasTarget;
    std::vector<std::string> bias;
  } cases[] = {
      {'S', '0', 0, {"DefineFloatParameter(2, 't', 0.75)"}},
      {'A', '0', 0, {"DefineFloatParameter(2, 't', 0.125)"}},
      {'A', 'M', 0, {"DefineFloatParameter(2, 't', 0.125)"}},
      {'S', '0', 1, {"DefineFloatParameter(2, 't', 0.75)", "SetDac(8, 0)"}},
      // 0.125 x 52428.7 = 6553.5875
      {'A', '0', 1, {"DefineFloatParameter(2, 't', 0.75)", "SetDac(8, 6553.59)"}},
  };
  // These four commands do not depend on the mode or the target. They follow whatever bias
  // commands the case expects.
  const std::vector<std::string> rest = {"DefineFloatParameter(2, 'f', 3.5)", "DefineFloatParameter(2, 'g', 4.5)",
                                         "DefineFloatParameter(2, 'p', 5.5)", "DefineSetpoint(2, 0.625)"};
  for (const Case& c : cases) {
    BufferRecord& r = Prepare();
    r.op_mode = c.mode;
    r.sub_mode = c.subMode;
    g_corvan2Electronics = c.biasTarget;
    log.clear();
    // The bias is sent alone first, then as part of the full settings. The second log must be the
    // first one with the servo commands appended, which ties the two functions to the same bias
    // choice.
    SendBufferBias(2);
    EXPECT_EQ(log, c.bias) << c.mode << c.subMode << " target " << c.biasTarget;
    log.clear();
    SendBufferBiasSettings(2);
    std::vector<std::string> expected = c.bias;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(log, expected) << c.mode << c.subMode << " target " << c.biasTarget;
  }
}

// The live spectroscopy pages whose windows exist take the buffer's bias as their first output value,
// after the bias goes out and before the servo settings.
TEST_F(HandoffTest, BiasSettingsShowTheBiasOnTheLivePages)
{
  struct Pages : SpectroscopyServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void SetOutput1Value(int slot, float v) override { log->push_back(FormatC("page %d bias %g", slot, v)); }
  } pages;
  pages.log = &log;
  RegisterSpectroscopyServices(&pages);
  // Plain objects are enough as windows here, since the test looks only at which pages are told
  // the bias.
  QObject point, cell;
  struct Case {
    bool point, cell;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {false, false, {"page 0 bias 0.75"}},
      {true, false, {"page 0 bias 0.75"}},
      {false, true, {"page 0 bias 0.75", "page 1 bias 0.75"}},
      {true, true, {"page 0 bias 0.75", "page 1 bias 0.75"}},
  };
  for (const Case& c : cases) {
    Prepare();
    // Both windows are registered anew in each round, so no row depends on the combination that
    // the previous one left.
    RegisterWindow(WindowId::PointSpectroscopyPage, c.point ? &point : nullptr);
    RegisterWindow(WindowId::EcPage, c.cell ? &cell : nullptr);
    log.clear();
    SendBufferBiasSettings(2);
    std::vector<std::string> expected = {"DefineFloatParameter(2, 't', 0.75)"};
    expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    for (const char* servo : {"DefineFloatParameter(2, 'f', 3.5)", "DefineFloatParameter(2, 'g', 4.5)",
                              "DefineFloatParameter(2, 'p', 5.5)", "DefineSetpoint(2, 0.625)"})
      expected.push_back(servo);
    EXPECT_EQ(log, expected) << c.point << c.cell;
  }
  ResetWindowRegistry();
  RegisterSpectroscopyServices(nullptr);
}

TEST_F(HandoffTest, FarMoveLiftsTheTipOnlyWithHighVoltageAndTipLift)
{
  // The starts are truncated before they are subtracted. From 100 to 49.5 gives 100 - 49 = 51,
  // more than the length of 50, and lifts; from 0 to 50.9 gives exactly 50 and does not.
  // Truncating the difference instead would turn 50.5 into 50 and lose the first lift.
  struct Case {
    const char* what;
    float fromX, fromY, toX, toY;
    int32_t highVoltage, tipLift;
    bool lifted;
  } cases[] = {
      {"beyond the length in x", 0, 0, 60, 0, 1, 1, true},
      {"beyond the length in y", 0, 0, 0, 41, 1, 1, true},
      {"backwards beyond the length", 100, 100, 49.5f, 100, 1, 1, true},
      // 50.9 truncates to 50, exactly one scan length: no lift
      {"exactly one length in x", 0, 0, 50.9f, 0, 1, 1, false},
      {"exactly one length in y", 0, 0, 0, 40, 1, 1, false},
      {"near the previous start", 200, 0, 240, 30, 1, 1, false},
      {"high voltage off", 0, 0, 500, 500, 0, 1, false},
      {"tip lift off", 0, 0, 500, 500, 1, 0, false},
  };
  for (const Case& c : cases) {
    BufferRecord& r = Prepare();
    // The previous move sets the start that the next one is compared with.
    g_highVoltageOn = 0;
    r.start_x = c.fromX;
    r.start_y = c.fromY;
    MoveTipToScanStart(2);
    log.clear();
    // The voltage is switched to the case's value only now, because the first move had to store
    // its start without a lift, whatever the distance from the previous case.
    g_highVoltageOn = c.highVoltage;
    g_scanSettings.tip_lift = c.tipLift;
    r.start_x = c.toX;
    r.start_y = c.toY;
    MoveTipToScanStart(2);
    char area[80];
    std::snprintf(area, sizeof area, "DefineNewScanArea(2, %g, %g, 500, 400)", c.toX, c.toY);
    // A lift brackets the new scan area: up, move, down, each step announced on the status line
    // first. Without a lift the area command stands alone and no status text appears.
    const std::vector<std::string> expected = c.lifted
                                                  ? std::vector<std::string>{"status lifting tip...",
                                                                             "CenterZ(11, 7, 0, 0, 0, 0, 0)",
                                                                             "status moving to new start position...",
                                                                             area,
                                                                             "status lowering tip...",
                                                                             "CenterZ(12, 7, 0, 0, 0, 0, 0)"}
                                                  : std::vector<std::string>{area};
    EXPECT_EQ(log, expected) << c.what;
  }
}

// The logged command carries no arguments, so this checks that the positions are handed over once,
// not what they are.
TEST_F(HandoffTest, TipPositionsAreSent)
{
  RefreshControllerTipPositions();
  EXPECT_EQ(log, std::vector<std::string>{"DefineTipPositions()"});
}

// Column c of row r gets x = trunc((c + 0.5) x width / n) and y = trunc((n - r - 0.5) x height /
// n). For n = 3 on 90 x 60 samples the first point is (0.5 x 30, 2.5 x 20) = (15, 50). Points are
// filled along a row before the next lower row starts.
TEST_F(HandoffTest, GridPointsSitAtTheCellCentresFromTheTopRowDown)
{
  struct Case {
    int n, columns, lines;
    std::vector<StoredPoint> expected;  // A, B, ... ; every later point is empty
  };
  const Case cases[] = {
      // 30 x 20 cells: centres at x 15, 45, 75 and, from the top row down, y 50, 30, 10.
      {3, 90, 60, {{15, 50}, {45, 50}, {75, 50}, {15, 30}, {45, 30}, {75, 30}, {15, 10}, {45, 10}, {75, 10}}},
      // 12.8-sample cells: centres 6.4, 19.2, 32, 44.8, 57.6 truncated.
      {5, 64, 64, {{6, 57},  {19, 57}, {32, 57}, {44, 57}, {57, 57}, {6, 44},  {19, 44}, {32, 44}, {44, 44},
                   {57, 44}, {6, 32},  {19, 32}, {32, 32}, {44, 32}, {57, 32}, {6, 19},  {19, 19}, {32, 19},
                   {44, 19}, {57, 19}, {6, 6},   {19, 6},  {32, 6},  {44, 6},  {57, 6}}},
      // Other sizes as scripts ask for them: 32-sample cells at 16 and 48.
      {2, 64, 64, {{16, 48}, {48, 48}, {16, 16}, {48, 16}}},
      // 25 x 10 cells: x 12.5, 37.5, 62.5, 87.5 truncated; y 35, 25, 15, 5.
      {4,
       100,
       40,
       {{12, 35},
        {37, 35},
        {62, 35},
        {87, 35},
        {12, 25},
        {37, 25},
        {62, 25},
        {87, 25},
        {12, 15},
        {37, 15},
        {62, 15},
        {87, 15},
        {12, 5},
        {37, 5},
        {62, 5},
        {87, 5}}},
      // 36 positions and 26 points: the first four rows and two of the fifth.
      {6, 60, 60, {{5, 55},  {15, 55}, {25, 55}, {35, 55}, {45, 55}, {55, 55}, {5, 45},  {15, 45}, {25, 45},
                   {35, 45}, {45, 45}, {55, 45}, {5, 35},  {15, 35}, {25, 35}, {35, 35}, {45, 35}, {55, 35},
                   {5, 25},  {15, 25}, {25, 25}, {35, 25}, {45, 25}, {55, 25}, {5, 15},  {15, 15}}},
      // A grid far larger than the points: row 0's first 26 cells, all at x 0 (cells of 64 / 65537
      // samples) and y trunc(65536.5 x 64 / 65537) = 63; no later row reaches a point.
      {65537, 64, 64, std::vector<StoredPoint>(26, StoredPoint{0, 63})},
      // No grid: the points are only cleared.
      {0, 64, 64, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    log.clear();
    // The grid takes its size from the current buffer, so buffer 1 is made current and given the
    // case's samples.
    g_currentBuffer = 1;
    g_bufferTable[1]->samples_x = c.columns;
    g_bufferTable[1]->samples_y = c.lines;
    // Each point gets a known old value first. A point that the grid does not reach must then read
    // {-1, 4}: clearing writes only x and leaves the old y.
    for (StoredPoint& point : g_storedPoints) point = {3, 4};
    ComputeSpsGridPositions(c.n);
    for (size_t i = 0; i < 26; ++i) {
      const StoredPoint expected = i < c.expected.size() ? c.expected[i] : StoredPoint{-1, 4};
      EXPECT_EQ(g_storedPoints[i].x, expected.x) << i;
      EXPECT_EQ(g_storedPoints[i].y, expected.y) << i;
    }
    // The positions go to the controller exactly once per call, also for n = 0, where the points
    // were merely cleared.
    EXPECT_EQ(log, std::vector<std::string>{"DefineTipPositions()"});
  }
  g_currentBuffer = 0;
}

// The coefficient picks a decade: from 100 up it is 1000, from 10 it is 100, from 1 it is 10, from
// 0.1 it is 1, and below that 0.1. The result is divided by the gain, 2 to the power of the index.
// A coefficient of 1 with index 3 gives 10 / 8 = 1.25.
TEST(SetpointScale, FullScaleByConversionCoefficientAndGain)
{
  struct Case {
    float coefficient;
    int32_t gainIndex;  // gains 1, 2, 4, 8, 16
    float fullScale;
  };
  const Case cases[] = {
      {150.0f, 0, 1000.0f}, {100.0f, 1, 500.0f}, {99.5f, 0, 100.0f}, {10.0f, 2, 25.0f}, {5.0f, 0, 10.0f},
      {1.0f, 3, 1.25f},     {0.5f, 0, 1.0f},     {0.1f, 4, 0.0625f}, {0.05f, 0, 0.1f},
  };
  for (const Case& c : cases) {
    // The rest of the record is zero, which shows that the result needs nothing beyond the
    // coefficient and the gain index.
    BufferRecord r{};
    r.calibration.values[9] = c.coefficient;
    r.Prog_inp_gain = c.gainIndex;
    EXPECT_FLOAT_EQ(SetpointFullScale(r), c.fullScale) << c.coefficient << " gain index " << c.gainIndex;
  }
}

TEST_F(HandoffTest, EnablingAGroupMarksItsBuffersAndSendsTheScanParameters)
{
  StoreBufferCount(6);
  // Buffers 2, 3 and 4 are the group under test and buffer 5 belongs to another. Buffers 6 and 7
  // carry the same group number and test that the count of 6 ends the search.
  const int32_t groups[8] = {0, 0, 1, 1, 1, 2, 1, 1};  // buffers 6 and 7 lie beyond the count
  for (int b = 0; b < 8; ++b) {
    g_bufferTable[b]->Group_id = groups[b];
    g_bufferTable[b]->controller_enabled = 0;
  }
  Prepare();

  // In view mode 1 the call has no effect at all: nothing is logged, no buffer is marked and no
  // action is posted.
  g_viewMode = 1;
  EnableGroupOnController(3);
  EXPECT_TRUE(log.empty());
  for (int b = 0; b < 8; ++b) EXPECT_EQ(g_bufferTable[b]->controller_enabled, 0) << b;
  EXPECT_EQ(g_deferredAction.state, 0);

  g_viewMode = 0;
  EnableGroupOnController(2);
  const uint8_t enabled[8] = {0, 0, 1, 1, 1, 0, 0, 0};
  for (int b = 0; b < 8; ++b) EXPECT_EQ(g_bufferTable[b]->controller_enabled, enabled[b]) << b;
  // The 20 entries are the full sequence of a scan parameter send, so only its ends are compared
  // here; the order test covers the entries between.
  ASSERT_EQ(log.size(), 20u);
  EXPECT_EQ(log.front(), "SendBufferParameters(2)");
  EXPECT_EQ(log[1], "DefineBoolParameter(6, 3)");
  EXPECT_EQ(log.back(), "enable tool");
  EXPECT_EQ(g_deferredAction.action, 1);
  EXPECT_EQ(g_deferredAction.state, 5);
}

}  // namespace
}  // namespace quorra::testing
