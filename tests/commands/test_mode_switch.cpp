// The switch between STM, AFM and AC-AFM and the channel names of each mode.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../data/settings_test_support.h"
#include "app/services.h"
#include "commands/mode_switch.h"
#include "control/controller_state.h"
#include "control/services.h"
#include "data/channel_names.h"
#include "data/mode_banks.h"
#include "platform/window_registry.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::test {
namespace {

class ModeSwitchTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    for (int k = 0; k < 4; ++k) RegisterWindow(kSwitchWindows[k], &switchWindows_[k]);
    RegisterControlServices(&monitor_);
    for (int i = 0; i < kBufferRecordCount; ++i) {
      Buffer(i).op_mode = 'S';
      Buffer(i).sub_mode = '0';
    }
    // Each bank's buffers carry their own resolution, bias and name.
    const int32_t columns[4] = {256, 256, 512, 128};
    for (int bank = 0; bank < 4; ++bank) {
      for (int i = 0; i < MaxBuffers; ++i) {
        BufferRecord& r = Buffer(bank * MaxBuffers + i);
        r.samples_x = r.samples_y = columns[bank];
        r.tip_bias = bank + i * 0.01f;
        r.Group_id = i / 2;
        CopyText(r.buffername, FormatC("bank%i", bank).c_str());
      }
      if (bank > 0) g_modeSettings[bank - 1].ScanPreset = 10 * bank;
    }
    CopyField(g_settingsFileNames.scannerCalibration, "stm scanner");
    ClearStoredPoints();
    g_storedPoints[0] = {10, 20};
  }
  void TearDown() override
  {
    for (WindowId id : kSwitchWindows) RegisterWindow(id, nullptr);
    SettingsTest::TearDown();
  }

  // Switches from the mode of live buffer 0 to another, as the mode commands do.
  void SwitchTo(char mode, char sub)
  {
    const char oldMode = Buffer(0).op_mode;
    const char oldSub = Buffer(0).sub_mode;
    Buffer(0).op_mode = mode;
    Buffer(0).sub_mode = sub;
    SwitchMicroscopeMode(oldMode, oldSub, mode, sub, 0, nullptr);
  }

  // The signal monitor's title as the switch sets it, and each refresh of the approach pages
  // with the live approach row's first moving element (2) at that moment.
  struct MonitorFake : ControlServicesStandIn {
    std::string title;
    std::vector<std::string> approachPages;
    void SetMonitorTitle(const char* text) override { title = text; }
    void UpdateApproachPages(int devicesChanged, int device) override
    {
      approachPages.push_back(FormatC("%i %i %g", devicesChanged, device, g_approachParameters[0].values[2]));
    }
  };
  // The Scan and Approach Control frame and its three approach pages.
  static constexpr WindowId kSwitchWindows[4] = {WindowId::ScanControlFrame, WindowId::ApproachPage,
                                                 WindowId::InchwormApproachPage, WindowId::EsdApproachPage};
  QObject switchWindows_[4];
  MonitorFake monitor_;
  std::string& monitorTitle = monitor_.title;
  int TipPositionsSent() const
  {
    return static_cast<int>(std::count(controller_.calls.begin(), controller_.calls.end(), "DefineTipPositions"));
  }
};

TEST_F(ModeSwitchTest, EachModeTakesItsBankAndNames)
{
  struct Case {
    char mode, sub;
    int bank;
    const char* title;
    const char* channel2;
    const char* channel13;
    const char* channel14;
    int32_t stmMode;
  };
  const Case cases[] = {
      {'A', '0', 2, "Deflection Signal Monitor", "Deflection", "Friction", "Aux in BNC", 0},
      {'A', 'M', 3, "Amplitude Signal Monitor", "Amplitude", "Phase", "Aux in BNC", 0},
      // Back in STM: the live STM buffers as they were left (bank 1 held them meanwhile).
      {'S', '0', 0, "Tunnel Signal Monitor", "Current", "Aux In 1", "Aux In BNC", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    for (int i = 0; i < MaxBuffers; ++i) StoreValidCount(Buffer(i), 5);
    SwitchTo(c.mode, c.sub);
    EXPECT_EQ(monitorTitle, c.title);
    EXPECT_EQ(g_stmMode, c.stmMode);
    EXPECT_STREQ(g_channelNames[2], c.channel2);
    EXPECT_STREQ(g_channelNames[13], c.channel13);
    EXPECT_STREQ(g_channelNames[14], c.channel14);
    EXPECT_STREQ(g_channelNames[1], "Topograph");
    EXPECT_STREQ(g_channelNames[25], "");
    EXPECT_EQ(g_scanSettings.ScanPreset, c.bank == 0 ? 1 : 10 * c.bank);
    for (int i : {0, 17, 29}) {
      EXPECT_EQ(Buffer(i).samples_x, c.bank == 2 ? 512 : c.bank == 3 ? 128 : 256) << i;
      EXPECT_FLOAT_EQ(Buffer(i).tip_bias, c.bank + i * 0.01f) << i;
      EXPECT_STREQ(Buffer(i).buffername, FormatC("bank%i", c.bank).c_str());
      EXPECT_EQ(Buffer(i).op_mode, c.mode);
      EXPECT_EQ(Buffer(i).sub_mode, c.sub == 'M' ? 'M' : '0');
      EXPECT_EQ(Buffer(i).Group_id, i / 2);
      // The images are dropped with every real switch.
      EXPECT_EQ(LoadValidCount(Buffer(i)), 0);
      if (c.mode == 'A') {
        EXPECT_EQ(Buffer(i).setpoint, 0.0f);
      }
    }
  }
  // The STM buffers came back with their parameters, and the banks hold what was left.
  EXPECT_STREQ(Buffer(MaxBuffers * 2 + 3).buffername, "bank2");
  EXPECT_STREQ(g_settingsFileNames.scannerCalibration, "stm scanner");
}

TEST_F(ModeSwitchTest, LeavingAModeStoresItsWholeSettingsButRestoresOnlyTheModeOptions)
{
  g_scanSettings.ScanPreset = 3;
  CopyField(g_scanSettings.Default_name, "sample");
  g_scanSettings.apr_autostart = 1;
  g_scanSettings.apr_switch_d = 0;
  g_modeSettings[1].apr_autostart = 1;
  g_modeSettings[1].apr_switch_d = 0;
  g_modeSettings[1].crosshair_crs = 1;
  SwitchTo('A', '0');
  EXPECT_EQ(g_modeSettings[0].ScanPreset, 3);
  EXPECT_STREQ(g_modeSettings[0].Default_name, "sample");
  EXPECT_STREQ(g_scanSettings.Default_name, "sample");  // carried over, not per mode
  EXPECT_EQ(g_scanSettings.apr_switch_d, 1);            // forced by the automatic approach
  EXPECT_EQ(g_imageCursor, ImageCursor::Crosshair);
}

TEST_F(ModeSwitchTest, StoredPointsFollowTheNewResolution)
{
  g_storedPoints[1] = {-1, 7};
  SwitchTo('A', '0');  // 256 to 512 columns
  EXPECT_EQ(g_storedPoints[0].x, 20);
  EXPECT_EQ(g_storedPoints[0].y, 40);
  EXPECT_EQ(g_storedPoints[1].x, -1);
  EXPECT_EQ(g_storedPoints[1].y, 7);
  EXPECT_EQ(TipPositionsSent(), 1);
  ClearStoredPoints();
  SwitchTo('S', '0');  // no point in use: nothing is sent
  EXPECT_EQ(TipPositionsSent(), 1);
}

TEST_F(ModeSwitchTest, EqualKeysOnlyRefresh)
{
  // STM with an AC sub-mode left in buffer 0 is still STM.
  Buffer(0).sub_mode = 'M';
  StoreValidCount(Buffer(3), 9);
  Buffer(3).tip_bias = 5.0f;
  SwitchMicroscopeMode('S', 'M', 'S', '0', 0, nullptr);
  EXPECT_EQ(LoadValidCount(Buffer(3)), 9);
  EXPECT_EQ(Buffer(3).tip_bias, 5.0f);
  EXPECT_EQ(ShellServicesStandInObject().CallCount("RefreshAllViews"), 1);
  EXPECT_TRUE(monitorTitle.empty());
  // Without the frame or any one of its approach pages nothing runs at all.
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    RegisterWindow(kSwitchWindows[k], nullptr);
    SwitchMicroscopeMode('S', '0', 'A', '0', 0, nullptr);
    EXPECT_EQ(ShellServicesStandInObject().CallCount("RefreshAllViews"), 1);
    EXPECT_EQ(Buffer(0).op_mode, 'S');
    RegisterWindow(kSwitchWindows[k], &switchWindows_[k]);
  }
}

// A switch that comes with a change of the approach device refreshes the approach pages only
// once the device's stored approach set (row 4 for device 3) is live; a plain mode switch
// refreshes them without choosing a page anew.
TEST_F(ModeSwitchTest, ApproachPagesShowTheDevicesStoredSetAfterADeviceChange)
{
  const auto saved = std::to_array(g_approachParameters);
  g_approachParameters[0].values[0] = 3.0f;
  g_approachParameters[0].values[2] = 1.0f;
  g_approachParameters[4].values[2] = 7.0f;
  SwitchMicroscopeMode('S', '0', 'S', '0', 0, nullptr);
  SwitchMicroscopeMode('S', '0', 'S', '0', 1, nullptr);
  EXPECT_EQ(monitor_.approachPages, (std::vector<std::string>{"0 3 1", "1 3 7"}));
  std::copy(saved.begin(), saved.end(), g_approachParameters);
}

TEST_F(ModeSwitchTest, ApproachBiasIsCheckedAgainstTheMaximumBias)
{
  Buffer(0).calibration.values[22] = 10.0f;
  // A conversion coefficient of 5 at gain 1 gives a setpoint full scale of 10.
  Buffer(0).calibration.values[9] = 5.0f;
  Buffer(0).Prog_inp_gain = 0;
  g_approachParameters[0].values[0] = 1.0f;  // inchworm
  struct Case {
    float bias;
    bool warns;
  };
  for (const Case& c : {Case{10.0f, false}, Case{-10.0f, false}, Case{10.001f, true}}) {
    boxes_.Clear();
    g_approachParameters[0].values[13] = c.bias;
    g_scanSettings.pzd_stop_na = 1.0f;
    SwitchMicroscopeMode(0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(BoxTexts().size(), c.warns ? 1u : 0u) << c.bias;
  }
  boxes_.Clear();
  g_approachParameters[0].values[13] = 0.0f;
  g_scanSettings.pzd_stop_na = 10.0f;  // not below the full scale
  SwitchMicroscopeMode(0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"STOP AT CURRENT for approach too high, please correct"});
}

TEST_F(ModeSwitchTest, UnsetModeGetsTheAfmNames)
{
  BufferRecord record = Buffer(0);
  record.op_mode = 0;
  record.sub_mode = 'A';
  BuildChannelNameTable(record);
  EXPECT_STREQ(g_channelNames[2], "Amplitude");
  record.sub_mode = '0';
  BuildChannelNameTable(record);
  EXPECT_STREQ(g_channelNames[2], "Deflection");
  EXPECT_STREQ(g_channelNames[0], "          ");
  EXPECT_STREQ(g_channelNames[15], "        ");
}

}  // namespace
}  // namespace quorra::test
