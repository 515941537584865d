// The setup sheet's open and close sequence (what OK applies, what Cancel leaves, the checks of
// the scanner coefficients and their messages) and the Microscope and Misc pages' logic.
#include <cstring>

#include <gtest/gtest.h>

#include "app/services.h"
#include "commands/microscope_choice.h"
#include "commands/setup_sheet_sequence.h"
#include "control/services.h"
#include "data/buffer_assign_state.h"
#include "data/preference_sets.h"
#include "data/services.h"
#include "data/setup_sheet.h"
#include "data/update_dates.h"
#include "platform/window_registry.h"
#include "settings_test_support.h"
#include "spectroscopy/services.h"

namespace quorra::test {
namespace {

// Sets up known live settings and a microscope file, and plays a whole open and close of the sheet
// without a window. The edits go to the g_setup copies, and the tests then look at the live
// values, the files and the message boxes.
class SetupSheetTest : public SettingsTest {
 protected:
  void SetUp() override
  {
    SettingsTest::SetUp();
    g_windowCompositions.Graphics_contr = 0;
    g_resetToolbars = 0;
    Buffer(0).op_mode = 'S';
    g_bufferAssignState.settingsChanged = 0;
    // The scan ranges are derived from the calibration, so each buffer needs them computed before
    // the sheet compares or changes them.
    for (int b = 0; b < MaxBuffers; ++b) InitBufferScanRange(Buffer(b));
    CopyField(g_settingsFileNames.microscopeDefinition, "head");
    CopyField(g_settingsFileNames.scannerCalibration, "scanner");
    g_approachParameters[0].values[0] = 3.0f;
    g_scanSettings.Enable_DCmotor = 1;
    SaveMicroscopeFile(Buffer(0), "head");
    // Set after "head" has been written, so the file keeps the gain that was in force before this
    // line.
    g_deflectionGain = 4.3f;
  }
  void TearDown() override
  {
    // Tests register service objects that live on their own stack. The reset drops any such
    // registration before the base class tears down the rest.
    ResetAllServices();
    SettingsTest::TearDown();
  }
  // Runs the whole sequence; `edit` plays the pages while the sheet is open.
  void RunSheet(int result, const std::function<void()>& edit)
  {
    // The sheet window: the pages are played while it is open.
    struct Sheet : DataServicesStandIn {
      int result;
      // Held by reference, which is sound because the sheet object does not outlive this call of
      // RunSheet.
      const std::function<void()>& edit;
      Sheet(int r, const std::function<void()>& e) : result(r), edit(e) {}
      // Takes the place of the modal window: RunSetupSheet calls it between opening and closing
      // the sheet. The edit therefore sees filled setup copies, and the returned value plays the
      // button, 1 for OK and 0 for Cancel.
      int ShowSetupSheet() override
      {
        EXPECT_EQ(g_setupOpen, 1);
        edit();
        return result;
      }
    } sheet(result, edit);
    RegisterDataServices(&sheet);
    RunSetupSheet();
    // The sheet object is local, so the registration has to end before the function returns.
    RegisterDataServices(nullptr);
    EXPECT_EQ(g_setupOpen, 0);
  }
  bool Exists(const std::string& relative) const { return QFile::exists(QString::fromStdString(Path(relative))); }
};

// Cancel without a raised change flag drops the edits silently. With a flag it asks, and answering
// No to discarding means the edits are applied as if OK had been pressed.
TEST_F(SetupSheetTest, CancelAsksOnlyAfterAnEditAndNoAppliesLikeOk)
{
  struct Case {
    bool edit;
    int answer;  // queued answer to the discard question
    bool asked;
    bool applied;
  };
  const Case cases[] = {
      {false, kIdNo, false, false},
      {true, kIdYes, true, false},
      {true, kIdNo, true, true},
  };
  for (const Case& c : cases) {
    CopyField(g_scanSettings.Default_name, "live");
    boxes_.Clear();
    boxes_.QueueAnswer(c.answer);
    RunSheet(0, [&] {
      // The name is edited in every round, but the flag is raised in just two of them. The first
      // row thus shows that the question depends on the flag and not on comparing the copies with
      // the live values.
      CopyField(g_setupSettings.Default_name, "edited");
      if (c.edit) g_setupChangedMisc = 1;
    });
    const std::vector<std::string> texts = BoxTexts();
    EXPECT_EQ(texts.size(), c.asked ? 1u : 0u);
    if (c.asked && !texts.empty()) {
      EXPECT_EQ(texts[0], "Do you want to discard the changes you made ?");
    }
    EXPECT_STREQ(g_scanSettings.Default_name, c.applied ? "edited" : "live");
  }
}

// The coefficient check comes in the middle of the OK sequence. What was copied back before it
// stays applied; the calibration, the file names and the files written after it do not go through.
TEST_F(SetupSheetTest, InvalidScannerCoefficientsKeepTheCalibrationButNotTheEarlierGroups)
{
  struct Case {
    int element;
    float value;
    const char* message;
  };
  const Case cases[] = {
      {kCalXSens0, -5.0f, "X or Y coefficients invalid (evaluate to negative(!) scan range), all changes ignored!"},
      {kCalZSens, 0.0f, "X,Y or Z coefficients invalid : 0.0, all changes ignored!"},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    // A buffer other than 0 is watched because the setup calibration is meant for all buffers; a
    // copy begun before the check would show here.
    const float liveValue = Buffer(5).calibration.values[c.element];
    CopyField(g_scanSettings.Default_name, "live");
    g_approachParameters[0].values[4] = 50.0f;
    RunSheet(1, [&] {
      g_setupRecord.calibration.values[c.element] = c.value;
      CopyField(g_setupSettings.Default_name, "edited");
      CopyField(g_setupFileNames.microscope, "other");
      g_setupApproach.values[4] = 77.0f;
      // All three groups are marked as changed, so a missing file below is the result of the
      // failed check and not of a group without edits.
      g_setupChangedMisc = g_setupChangedScanner = g_setupChangedMicroscope = 1;
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(Buffer(5).calibration.values[c.element], liveValue);
    EXPECT_FALSE(Exists("Hardware/scanner.stm"));
    EXPECT_FALSE(Exists("Hardware/other.mic"));
    EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "head");
    // Copied back before the check, so they stay.
    EXPECT_STREQ(g_scanSettings.Default_name, "edited");
    EXPECT_EQ(g_approachParameters[0].values[4], 77.0f);
  }
}

// Unlike a bad scan coefficient, a conversion coefficient that is too small does not stop the
// sequence. 0.001 is raised to 0.01, the operator is told, and the other edits and the scanner
// file go through.
TEST_F(SetupSheetTest, SmallConversionCoefficientIsRaisedAndTheRestApplied)
{
  Buffer(0).op_mode = 'S';
  RunSheet(1, [] {
    g_setupRecord.calibration.values[kCalConversion] = 0.001f;
    g_setupRecord.calibration.values[kCalXSens0] = 123.0f;
    g_setupChangedScanner = 1;
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"conversion coefficient adjusted to minimum of 0.01"});
  // Two buffers far apart stand for the copy of the sheet's single calibration into the buffers.
  for (int b : {0, 29}) {
    EXPECT_FLOAT_EQ(Buffer(b).calibration.values[kCalConversion], 0.01f);
    EXPECT_FLOAT_EQ(Buffer(b).calibration.values[kCalXSens0], 123.0f);
  }
  EXPECT_TRUE(Exists("Hardware/scanner.stm"));
}

TEST_F(SetupSheetTest, OkWithMicroscopeChangesWritesTheFileUnderTheWorkingName)
{
  // The controller, the spectroscopy pages and the main window write into this one list, so the
  // order of calls across the three can be checked.
  std::vector<std::string> calls;
  struct BiasController : RecordingController {
    std::vector<std::string>* sent = nullptr;
    void DefineFloatParameter(int32_t buffer, int32_t letter, float) override
    {
      // Letter 't' carries the tip bias; the other float parameters are ignored to keep the list
      // to the calls of interest.
      if (letter == 't') sent->push_back("bias " + std::to_string(buffer));
    }
  } bias;
  bias.sent = &calls;
  g_controller = &bias;
  struct Pages : SpectroscopyServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void ApplyOutput1(int slot) override { log->push_back("output1 " + std::to_string(slot)); }
    void ReloadProfile(int slot) override { log->push_back("profile " + std::to_string(slot)); }
    void ShowSweepRange(int slot) override { log->push_back("sweep range " + std::to_string(slot)); }
  } pages;
  struct MainWindow : ShellServicesStandIn {
    std::vector<std::string>* log = nullptr;
    void BuildFolderMenus() override { log->push_back("menus"); }
  } mainWindow;
  pages.log = &calls;
  mainWindow.log = &calls;
  RegisterSpectroscopyServices(&pages);
  RegisterShellServices(&mainWindow);
  g_currentBuffer = 2;
  RunSheet(1, [] {
    // The pages' own setters are used, and the test raises no change flag by hand.
    SetSetupDeflectionGain(2.5f);
    SetMicroscopeElectronics(1);
    CopyField(g_setupFileNames.microscope, "newhead");
  });
  EXPECT_FLOAT_EQ(g_deflectionGain, 2.5f);
  EXPECT_EQ(g_corvan2Electronics, 1);
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "newhead");
  EXPECT_EQ(g_bufferAssignState.settingsChanged, 1);
  EXPECT_NE(Get("Hardware/newhead.mic").find("Deflect_gain"), std::string::npos);
  // Both profiles are reloaded first, then the sweep range and the outputs are renewed. The bias
  // goes out for buffer 2, the current one, and the folder menus are rebuilt last.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"profile 0", "profile 1", "sweep range 1", "bias 2", "output1 0", "menus"}));
  // The local controller is about to be destroyed, so the global pointer goes back to the
  // fixture's own.
  g_controller = &controller_;
}

TEST_F(SetupSheetTest, ControllerGroupWritesTheDefinitionAndConnectsAcMode)
{
  struct RecordingAcMode : ControlServicesStandIn {
    int AcModeReadParameters() override { return 0; }
    // Counted rather than flagged, so that a second connection during the same OK would be
    // noticed.
    void AcModeConnect() override { ++connects; }
    int connects = 0;
  } acMode;
  RegisterControlServices(&acMode);
  QObject acModeWindow;
  // A bare QObject is enough to make the AC mode window count as present in the registry. It is
  // local, so it is taken out again below.
  RegisterWindow(WindowId::AcMode, &acModeWindow);
  g_scanSettings.ACmode_enable = 0;
  g_allowDualScreens = 0;
  RunSheet(1, [] {
    g_setupIoCalibration.adc1Gain = 2.5f;
    g_setupSettings.Enable_StickSl = 1;
    CopyField(g_setupFileNames.controllerDefinition, "newdef");
    // Both toggles start from 0, so one call each must end in 1 once OK has applied them.
    ToggleAcModeSupport();
    ToggleDualScreens();
  });
  RegisterControlServices(nullptr);
  RegisterWindow(WindowId::AcMode, nullptr);
  EXPECT_EQ(g_ioCalibration.adc1Gain, 2.5f);
  EXPECT_EQ(g_scanSettings.Enable_StickSl, 1);
  EXPECT_EQ(g_scanSettings.ACmode_enable, 1);
  EXPECT_EQ(g_allowDualScreens, 1);
  EXPECT_EQ(acMode.connects, 1);
  EXPECT_STREQ(g_settingsFileNames.controllerDefinition, "newdef");
  EXPECT_TRUE(Exists("Hardware/newdef.def"));
}

// OK while a scan runs: the scan stops, the edit is applied while it is stopped (a microscope edit
// sends the current buffer's bias to the controller), and the scan starts again.
TEST_F(SetupSheetTest, OkWhileScanningStopsAppliesAndRestarts)
{
  struct BiasController : RecordingController {
    void DefineFloatParameter(int32_t buffer, int32_t letter, float value) override
    {
      // std::to_string prints six decimals, hence "1.500000" in the expected list.
      if (letter == 't') calls.push_back("bias " + std::to_string(buffer) + " " + std::to_string(value));
    }
  } controller;
  g_controller = &controller;
  g_currentBuffer = 1;
  Buffer(1).op_mode = 'S';
  Buffer(1).tip_bias = 1.5f;
  // Marks a scan as running before the sheet opens; this is what makes OK stop and restart it.
  StoreScanning(1);
  RunSheet(1, [] {
    SetSetupDeflectionGain(2.5f);
    CopyField(g_setupFileNames.microscope, "newhead");
  });
  StoreScanning(0);
  g_controller = &controller_;
  std::vector<std::string> sent;
  // Other controller calls are filtered out, because only the relative order matters: stop, bias,
  // start. A bias sent before "DefineScan 0" would reach the controller in the middle of a scan.
  for (const std::string& call : controller.calls)
    if (call.rfind("DefineScan", 0) == 0 || call.rfind("bias", 0) == 0) sent.push_back(call);
  EXPECT_EQ(sent, (std::vector<std::string>{"DefineScan 0", "bias 1 1.500000", "DefineScan 1"}));
  EXPECT_FLOAT_EQ(g_deflectionGain, 2.5f);
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "newhead");
}

// A new scanner calibration changes every buffer's scan range; each scan area keeps its place. With
// the origin in the middle the remembered place is 0.1 x start + 0.5 x (length - 0.1 x range), so
// the new start is the old one plus half the change of the range; with the origin low left the
// start stays. An area the new range cannot hold is moved into it, and the operator is told.
TEST_F(SetupSheetTest, ScannerCalibrationChangeKeepsTheScanAreasInPlace)
{
  // Both the live buffers and the setup record go through this helper, so they differ in the
  // sensitivity alone. A sensitivity of 10 gives a range of 2 x 100 x 10 = 2000.
  auto calibrate = [](CalibrationParameters& c, float sens) {
    c.values[kCalScanPercent] = 100.0f;  // the whole output swing
    c.values[kCalMaxXVolt] = 100.0f;
    c.values[kCalXSens0] = sens;  // range = 2 x 100 V x sens
    c.values[kCalXSens1] = 0.0f;
  };
  struct Case {
    int lowLeft;
    float newSens, start, expected;
    const char* moved;
  };
  // First row: the place is 0.1 x 600 + 0.5 x (100 - 200) = 10 before. With the range at 3000 and
  // the start at 1100 it is 0.1 x 1100 + 0.5 x (100 - 300) = 10 again. In the last row the range
  // drops to 400 A, or 40 nm, which is less than the 100 nm scan length.
  const Case cases[] = {
      {0, 15.0f, 600.0f, 600.0f + 0.5f * (3000.0f - 2000.0f), nullptr},
      {1, 15.0f, 600.0f, 600.0f, nullptr},
      {0, 12.0f, 100.0f, 100.0f + 0.5f * (2400.0f - 2000.0f), nullptr},
      {1, 2.0f, 1500.0f, -1.0f, "Scan area moved\nto accommodate changes in calibration."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lowLeft << " " << c.newSens << " " << c.start);
    g_scanSettings.Origin_lowleft = c.lowLeft;
    // The previous round's OK changed the calibration and the starts of the buffers, so they are
    // all prepared anew. The range is computed after the calibration because it follows from it.
    for (int b = 0; b < MaxBuffers; ++b) {
      calibrate(Buffer(b).calibration, 10.0f);
      InitBufferScanRange(Buffer(b));
      Buffer(b).length_x = 100.0f;
      Buffer(b).start_x = c.start;
    }
    ASSERT_FLOAT_EQ(Buffer(0).range_x, 2000.0f);
    boxes_.Clear();
    const float sens = c.newSens;
    RunSheet(1, [&] {
      calibrate(g_setupRecord.calibration, sens);
      g_setupChangedScanner = 1;
    });
    EXPECT_FLOAT_EQ(Buffer(0).range_x, 200.0f * c.newSens);
    // For a moved area the message is checked and not the new start, so the -1 in that row is
    // never compared.
    if (c.moved) {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.moved});
    } else {
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
      for (int b : {0, 7, MaxBuffers - 1}) EXPECT_FLOAT_EQ(Buffer(b).start_x, c.expected) << b;
    }
  }
  g_scanSettings.Origin_lowleft = 0;
}

// What OK runs besides the copies, in order: the running scan stops, the live pages' sweeps and
// recorders stop, each page reloads its profile for the new microscope and renews its recorder's list, the stick-slip
// device on its own supply runs its approach script for the new controller definition, the electrochemistry page sends
// output 2, and the scan starts again.
TEST_F(SetupSheetTest, OkStopsTheSweepsReloadsTheProfilesRunsTheApproachScriptAndRestarts)
{
  // Member functions of a local class cannot use the automatic variables of the enclosing
  // function, but they can use a static one. The pointer therefore leads them to the list.
  static std::vector<std::string>* log = nullptr;
  std::vector<std::string> calls;
  log = &calls;
  struct Pages : SpectroscopyServicesStandIn {
    void StopSweeps() override { log->push_back("stop sweeps"); }
    void ReloadProfile(int slot) override { log->push_back("reload profile " + std::to_string(slot)); }
    void RenewPage(int slot) override { log->push_back("renew page " + std::to_string(slot)); }
    void ApplyOutput2(int slot) override { log->push_back("output 2 of " + std::to_string(slot)); }
  } pages;
  struct ApproachPage : ControlServicesStandIn {
    // The page counts as visible in every round, so the table below varies just the device and its
    // supply word.
    bool IsApproachPageVisible() override { return true; }
    void RunApproachScript() override { log->push_back("approach script"); }
  } approach;
  RegisterSpectroscopyServices(&pages);
  RegisterControlServices(&approach);
  g_scanSettings.Enable_StickSl = 1;
  StoreScanning(1);
  struct Case {
    float device, supplyBits;
    bool script;
  };
  // The script needs both conditions: device 4 with the value 12. The same device with 4, or
  // device 3 with 12, goes without it.
  for (const Case& c : {Case{4.0f, 12.0f, true}, Case{4.0f, 4.0f, false}, Case{3.0f, 12.0f, false}}) {
    SCOPED_TRACE(testing::Message() << c.device << " " << c.supplyBits);
    // Both lists are emptied for each round. The scanning flag is not set again, because each OK
    // restarts the scan and leaves it running for the next round.
    calls.clear();
    controller_.calls.clear();
    RunSheet(1, [&] {
      g_setupApproach.values[0] = c.device;
      g_setupApproach.values[5] = c.supplyBits;
      g_setupChangedMicroscope = 1;
      g_setupChangedController = 1;
    });
    // Each slot is finished before the next one begins: its profile is reloaded and then its page
    // renewed. The optional script comes after both slots and before output 2, which goes out from
    // slot 1.
    std::vector<std::string> expected = {"stop sweeps", "reload profile 0", "renew page 0", "reload profile 1",
                                         "renew page 1"};
    if (c.script) expected.push_back("approach script");
    expected.push_back("output 2 of 1");
    EXPECT_EQ(calls, expected);
    std::vector<std::string> scans;
    for (const std::string& call : controller_.calls)
      if (call.rfind("DefineScan", 0) == 0) scans.push_back(call);
    EXPECT_EQ(scans, (std::vector<std::string>{"DefineScan 0", "DefineScan 1"}));
  }
  StoreScanning(0);
  RegisterSpectroscopyServices(nullptr);
  RegisterControlServices(nullptr);
  // The list it points to ends with this test, while the static pointer lives on.
  log = nullptr;
}

// OK hands the mode switch the microscope device that changed, so the approach pages follow it;
// the same device leaves them as they are.
TEST_F(SetupSheetTest, OkTellsTheModeSwitchWhetherTheDeviceChanged)
{
  struct ApproachPages : ControlServicesStandIn {
    // Records the two arguments as text, so "1 6" reads as a changed device, now 6, and "0 3" as
    // an unchanged device 3.
    void UpdateApproachPages(int devicesChanged, int device) override
    {
      calls.push_back(std::to_string(devicesChanged) + " " + std::to_string(device));
    }
    std::vector<std::string> calls;
  } pages;
  RegisterControlServices(&pages);
  QObject frame, approach, inchworm, esd;
  RegisterWindow(WindowId::ScanControlFrame, &frame);
  RegisterWindow(WindowId::ApproachPage, &approach);
  RegisterWindow(WindowId::InchwormApproachPage, &inchworm);
  RegisterWindow(WindowId::EsdApproachPage, &esd);
  // Device 6 is the stepper motor, which has to be enabled in the settings to be a supported
  // choice.
  g_scanSettings.Enable_Stmotor = 1;
  struct Case {
    float device;
    const char* call;
  };
  for (const Case& c : {Case{6.0f, "1 6"}, Case{3.0f, "0 3"}}) {
    SCOPED_TRACE(c.call);
    // The first round leaves device 6 in the live parameters. Without this reset, choosing 3 in
    // the second round would count as a change.
    g_approachParameters[0].values[0] = 3.0f;
    pages.calls.clear();
    const float device = c.device;
    RunSheet(1, [&] {
      g_setupApproach.values[0] = device;
      g_setupChangedMicroscope = 1;
    });
    EXPECT_EQ(pages.calls, std::vector<std::string>{c.call});
  }
  // The four window objects are local, so their registrations must not outlast the test.
  for (WindowId id :
       {WindowId::ScanControlFrame, WindowId::ApproachPage, WindowId::InchwormApproachPage, WindowId::EsdApproachPage})
    RegisterWindow(id, nullptr);
  RegisterControlServices(nullptr);
}

TEST_F(SetupSheetTest, HysteresisChangeKeepsTheTimePerPointOfTheCurrentGroup)
{
  g_currentBuffer = 4;
  // Buffers 3 to 6 form one group, and the current buffer 4 is not its first. The change must
  // therefore reach back to buffer 3 and not just run on from the current one.
  for (int b = 3; b <= 6; ++b) {
    Buffer(b).Group_id = 3;
    Buffer(b).samples_x = 100;
    Buffer(b).line_freq = 2.0f;
    Buffer(b).calibration.values[kCalHysteresisX] = 0.0f;
  }
  // Buffer 7 is not put into the group; its rate shows that the correction stops at the group's
  // end.
  Buffer(7).line_freq = 9.0f;
  RunSheet(1, [] { g_setupRecord.calibration.values[kCalHysteresisX] = 100.0f; });
  // Twice the points per line trip: half the line rate, from the group's first buffer on.
  for (int b = 3; b <= 6; ++b) EXPECT_FLOAT_EQ(Buffer(b).line_freq, 1.0f) << b;
  EXPECT_FLOAT_EQ(Buffer(7).line_freq, 9.0f);
}

TEST_F(SetupSheetTest, RampLimitsFollowTheApproachDeviceSupply)
{
  struct Case {
    float device;
    float value5;
    float expected;
  };
  g_ioCalibration.ApprDevMaxV = 150.0f;
  Buffer(0).calibration.values[kCalMaxZVolt] = 200.0f;
  // The limit is twice the supply voltage. Device 4 with the value 12 uses the approach device's
  // own maximum, 2 x 150 = 300; the other rows use the Z maximum of the calibration, 2 x 200 =
  // 400.
  const Case cases[] = {{4.0f, 12.0f, 300.0f}, {4.0f, 4.0f, 400.0f}, {3.0f, 12.0f, 400.0f}};
  for (const Case& c : cases) {
    g_approachParameters[0].values[0] = c.device;
    g_approachParameters[0].values[5] = c.value5;
    // The limits are checked while the sheet is open, since opening it must have set them already.
    // Nothing is edited, so Cancel closes without a question.
    RunSheet(0, [&] {
      EXPECT_EQ(g_approachLimits[2].maximum, c.expected);
      EXPECT_EQ(g_approachLimits[3].maximum, c.expected);
      EXPECT_EQ(g_approachLimits[3].minimum, 0.0f);
    });
  }
}

TEST_F(SetupSheetTest, MicroscopeValuesAreClampedByDevice)
{
  struct Case {
    float device;
    int value;
    float typed;
    float kept;
  };
  OpenSetupSheet();
  // 5000 passes although it is above the shown maximum, because the check allows ten times that
  // value, 10000. Zero is raised to 1. With device 3, value 10 stops at 100.
  const Case cases[] = {
      {1.0f, 4, 5000.0f, 5000.0f},  // the phase delay is held to ten times its shown maximum
      {1.0f, 4, 20000.0f, 10000.0f}, {1.0f, 4, 0.0f, 1.0f},         {3.0f, 10, 500.0f, 100.0f},
      {3.0f, 11, 0.0f, 1.0f},        {6.0f, 4, 20000.0f, 20000.0f},  // stepper motors have no phase delay to check
  };
  for (const Case& c : cases) {
    g_setupApproach.values[0] = c.device;
    // Typing stores the number as it is; the correction is made by the separate clamp call, which
    // returns the values it had to change.
    SetApproachValue(c.value, c.typed);
    const std::vector<int> clamped = ClampApproachValues();
    EXPECT_EQ(g_setupApproach.values[c.value], c.kept) << c.device << " " << c.value;
    // At most one entry may come back, so the other approach values must pass unchanged for the
    // selected device.
    EXPECT_EQ(clamped.size(), c.kept == c.typed ? 0u : 1u);
  }
  CloseSetupSheet(1);
}

TEST_F(SetupSheetTest, IncrementalRangeAndStepSizeEdits)
{
  OpenSetupSheet();
  Buffer(0).range_z = 20.0f;
  // The range of 20 times the sensitivity of 10 is 200 A of travel. Half of it is 100 A, or 10 nm,
  // which becomes the upper limit for the incremental range.
  Buffer(0).calibration.values[kCalZSens] = 10.0f;  // half travel 10 nm
  g_setupApproach.values[0] = 6.0f;
  struct Case {
    float typed;
    float stored;
    int changed;
  };
  const Case cases[] = {{-3.0f, 1.0f, 1}, {5.0f, 5.0f, 0}, {50.0f, 10.0f, 1}};
  for (const Case& c : cases) {
    float number = c.typed;
    // The number is passed by reference and corrected along with the stored value, so the edit box
    // can show what was kept. A result of 1 says that it differs from what was typed: -3 becomes 1
    // and 50 becomes 10.
    EXPECT_EQ(SetCheckOrIncrementalRange(number), c.changed);
    EXPECT_EQ(g_setupApproach.values[14], c.stored);
    EXPECT_EQ(number, c.stored);
  }
  g_setupApproach.values[0] = 4.0f;
  g_setupApproach.values[5] = 12.0f;
  SetApproachValue(5, 3.0f);
  EXPECT_EQ(g_setupApproach.values[5], 12.0f) << "the stick-slip device keeps its step-size word";
  CloseSetupSheet(1);
}

TEST_F(SetupSheetTest, MicroscopeFileChoice)
{
  g_deflectionGain = 3.0f;
  SaveMicroscopeFile(Buffer(0), "head");
  // The device is switched to 6 just long enough to write it into "stepper", then set back to 3.
  // Loading that file later must bring the 6 back.
  g_approachParameters[0].values[0] = 6.0f;
  SaveMicroscopeFile(Buffer(0), "stepper");
  g_approachParameters[0].values[0] = 3.0f;
  OpenSetupSheet();
  // Support for the device is read from the sheet's copy of the settings, so ticking or clearing
  // it counts before OK is pressed.
  g_setupSettings.Enable_Stmotor = 0;

  EXPECT_EQ(ChooseMicroscopeFile("stepper"), MicroscopeChoice::DeviceNotSupported);
  // A refused file may not leave traces: both the name in force and the live device are still
  // those of "head".
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "head");
  EXPECT_EQ(g_approachParameters[0].values[0], 3.0f);

  // Set again so that the check after the failed load does not depend on what the refused choice
  // did to the gain.
  g_deflectionGain = 3.0f;
  EXPECT_EQ(ChooseMicroscopeFile("missing"), MicroscopeChoice::LoadFailed);
  EXPECT_FLOAT_EQ(g_deflectionGain, 3.0f) << "an unreadable file leaves the previous one in force";

  g_setupSettings.Enable_Stmotor = 1;
  EXPECT_EQ(ChooseMicroscopeFile("stepper"), MicroscopeChoice::Loaded);
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "stepper");
  // A successful choice updates the live name and the sheet's copies together. Otherwise a later
  // OK would write the old values back over the loaded ones.
  EXPECT_STREQ(g_setupFileNames.microscope, "stepper");
  EXPECT_EQ(g_setupApproach.values[0], 6.0f);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The approach device is not supported",
                                                  "unable to load approach definition file"}));
  // Loaded at once, so Cancel does not undo it.
  CloseSetupSheet(0);
  EXPECT_STREQ(g_settingsFileNames.microscopeDefinition, "stepper");
  EXPECT_EQ(ListMicroscopeFiles(), (std::vector<std::string>{"head", "stepper"}));
}

TEST_F(SetupSheetTest, FileTypeEntries)
{
  struct Case {
    int entry;
    int32_t combine;
    int32_t ascii;
  };
  // The four entries combine two independent settings: even entries combine files, and entries 2
  // and 3 save as ASCII. Reading the entry back from the settings must give the same number.
  const Case cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 1, 1}, {3, 0, 1}};
  for (const Case& c : cases) {
    ScanSettings s;
    SetFileTypeEntry(s, c.entry);
    EXPECT_EQ(s.Combine_files, c.combine);
    EXPECT_EQ(s.SaveAsASCII, c.ascii);
    EXPECT_EQ(FileTypeEntry(s), c.entry);
  }
}

TEST_F(SetupSheetTest, FileNameEditsWarnOnCharactersNotAllowed)
{
  OpenSetupSheet();
  EXPECT_EQ(SetDefaultFileName("scan01"), 1);
  EXPECT_EQ(g_setupChangedMisc, 1);
  // Lowered by hand after the valid name, so that the check below can show that the two refused
  // names did not raise it.
  g_setupChangedMisc = 0;
  EXPECT_EQ(SetDefaultFileName("scan:01"), 0);
  EXPECT_EQ(SetStartupScriptName("run?.vbs"), 0);
  EXPECT_EQ(g_setupChangedMisc, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>(2, "Character not allowed for Windows file name!")));
  CloseSetupSheet(0);
}

TEST_F(SetupSheetTest, ResetToolbarsDeletesBothLayoutsOnlyOnYes)
{
  CopyField(g_settingsFileNames.preferenceSet, "default");
  Put("Preferences/default/Main53.tb", "x");
  Put("Preferences/default/Images53.tb", "x");
  // The answers are queued before the call because the question is asked and answered within it.
  // No must leave both the flag and the files alone.
  boxes_.QueueAnswer(kIdNo);
  ResetToolbarsAsked();
  EXPECT_EQ(g_resetToolbars, 0);
  EXPECT_TRUE(Exists("Preferences/default/Main53.tb"));
  boxes_.QueueAnswer(kIdYes);
  ResetToolbarsAsked();
  EXPECT_EQ(g_resetToolbars, 1);
  EXPECT_FALSE(Exists("Preferences/default/Main53.tb"));
  EXPECT_FALSE(Exists("Preferences/default/Images53.tb"));
  EXPECT_EQ(BoxTexts().size(), 2u) << "the two questions and no failure";
}

TEST_F(SetupSheetTest, ResetToolbarsReportsEachLayoutItCannotDeleteInThePlainBox)
{
  // The set saved only its main bar's layout: the Data Buffers window's cannot be deleted.
  CopyField(g_settingsFileNames.preferenceSet, "default");
  Put("Preferences/default/Main53.tb", "x");
  // The question is the first box and is answered with Yes; the failure notice follows as the
  // second.
  boxes_.QueueAnswer(kIdYes);
  ResetToolbarsAsked();
  EXPECT_FALSE(Exists("Preferences/default/Main53.tb"));
  // A layout that cannot be deleted does not cancel the reset: the flag is raised all the same.
  EXPECT_EQ(g_resetToolbars, 1);
  ASSERT_EQ(boxes_.Boxes().size(), 2u);
  const MessageBoxRequest failure = boxes_.Boxes()[1];
  EXPECT_EQ(failure.text, "Unable to delete Images.tb file");
  EXPECT_EQ(failure.caption, "Tarvix");
  EXPECT_EQ(failure.owner, nullptr) << "the framework's own box has no owner";
  EXPECT_FALSE(failure.topmost);

  // Neither file is there any more: both deletions fail, each with the same text.
  g_resetToolbars = 0;
  boxes_.QueueAnswer(kIdYes);
  ResetToolbarsAsked();
  // The boxes of both calls add up: question and one failure from the first, question and two
  // failures from the second. The question's own text is taken from the first entry, so its
  // wording is not fixed here.
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{BoxTexts()[0], "Unable to delete Images.tb file", BoxTexts()[0],
                                      "Unable to delete Images.tb file", "Unable to delete Images.tb file"}));
  EXPECT_EQ(g_resetToolbars, 1);
}

TEST_F(SetupSheetTest, WeeklyUpdateDateIsLive)
{
  g_updateDates[0] = 45000.0;
  g_updateDates[1] = 0.0;
  // Turning the weekly check on writes the live date at once: 45000 + 8 = 45008. The sheet is
  // closed with Cancel to show that this value is not one of the copies that get dropped.
  RunSheet(0, [] { SetWeeklyUpdateCheck(true); });
  EXPECT_EQ(g_updateDates[1], 45008.0) << "Cancel does not restore it";
}

}  // namespace
}  // namespace quorra::test
