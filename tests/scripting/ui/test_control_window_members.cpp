// The members that reach the instrument-control windows, against the real windows on the
// offscreen platform: the Enable* switches on the Scan pages and the Buffer Assignment window, the
// approach script's labels and arguments on the approach page, and the AC-mode controller.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "../../app/ui/ui_test_env.h"
#include "../../control/command_log_controller.h"
#include "../scripting_test_support.h"
#include "control/ac_mode_controller.h"
#include "control/controller_state.h"
#include "control/pump_snapshot.h"
#include "control/scan_start.h"
#include "control/services.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "control/ui/scan_control_sheet.h"
#include "control/ui/servo_window.h"
#include "data/microscope_file.h"
#include "data/view_only_state.h"
#include "platform/message_service.h"
#include "platform/service_stand_in.h"
#include "platform/ui/edit_mark.h"
#include "platform/window_registry.h"
#include "scripting/script_ticker.h"

namespace quorra::test {
namespace {

using automation::Value;

class ControlWindowMembers : public AutomationBuffers {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    AutomationBuffers::SetUp();
    g_viewOnly = 0;
  }
  void TearDown() override
  {
    delete acMode;
    sheet.reset();
    delete assign;
    ResetAllServices();
    ResetWindowRegistry();
    AutomationBuffers::TearDown();
  }
  void BuildWindows()
  {
    sheet = std::make_unique<QTabWidget>();
    BuildScanControlSheet(sheet.get());
    assign = CreateBufferAssignWindow(nullptr);
    InstallControlServices();
  }
  QWidget* Control(WindowId window, int id)
  {
    auto* w = qobject_cast<QWidget*>(RegisteredWindow(window));
    return w ? w->findChild<QWidget*>(QString::number(id)) : nullptr;
  }
  Value Switch(const char* member, bool on)
  {
    std::vector<Value> args{Value::MakeBool(on)};
    return Call(member, args).result;
  }

  // A setter of a window, the value `read` shows before and after it, and what the controller
  // is sent (nothing: not looked at).
  struct SetterCase {
    const char* member;
    std::optional<Value> given;  // nothing: a method without arguments
    std::function<float()> read;
    float before, after;
    std::optional<std::vector<std::string>> sent = std::nullopt;
  };
  // Each case from `reset`: without its window the setter changes nothing and sends nothing; once
  // `build` made the window it sets `after` (and `alsoAfter` looks at what else it did).
  void CheckSetters(const std::vector<SetterCase>& cases, const std::function<void()>& reset,
                    const std::function<void()>& build, const std::function<void(const SetterCase&)>& alsoAfter = {})
  {
    for (bool window : {false, true}) {
      if (window) build();
      for (const SetterCase& c : cases) {
        reset();
        log.clear();
        std::vector<Value> args;
        if (c.given) args.push_back(*c.given);
        const automation::Reply r = c.given ? Put(c.member, *c.given) : Call(c.member, args);
        EXPECT_EQ(r.status, automation::kOk) << c.member;
        if (!window) {
          EXPECT_FLOAT_EQ(c.read(), c.before) << c.member << " without its window";
          EXPECT_TRUE(log.empty()) << c.member << " without its window";
          continue;
        }
        EXPECT_NEAR(c.read(), c.after, 1e-4) << c.member;
        if (c.sent) {
          EXPECT_EQ(log, *c.sent) << c.member;
        }
        if (alsoAfter) alsoAfter(c);
      }
    }
  }

  std::vector<std::string> log;  // what `logger` was sent
  testing::CommandLogController logger{log};
  TestMessageService boxes;
  ScopedMessageService useBoxes{boxes};
  std::unique_ptr<QTabWidget> sheet;
  CBufferAssignDlg* assign = nullptr;
  CACModeDlg* acMode = nullptr;
};

// Each switch with the controls it reaches, and what it answers while its window is missing.
struct SwitchCase {
  const char* member;
  WindowId window;
  std::vector<int> controls;
  bool hides;
  bool withoutWindow;
};

const SwitchCase kSwitchCases[] = {
    {"EnableScanDirection", WindowId::ScanPage, {1046, 1047}, false, true},
    {"EnableLineDirection", WindowId::BufferAssignment, {241, 242}, false, true},
    {"EnableToggle", WindowId::ScanPage, {172}, false, true},
    {"EnableScanSize", WindowId::ScanPage, {219, 220, 223, 224, 1195, 1093, 1096, 129, 258}, false, false},
    {"EnableScanRotation", WindowId::ScanPage, {217, 1028, 1293}, false, false},
    {"EnableSingleScan", WindowId::ScanPage, {261}, false, true},
    {"EnableIncrementBuffer", WindowId::BufferAssignment, {164}, false, true},
    {"EnableBufferSelect", WindowId::BufferAssignment, {1351}, true, true},
    {"EnableExpandGroup", WindowId::BufferAssignment, {118}, false, true},
    {"EnableScanSpeed", WindowId::ScanPage, {112, 1097}, false, true},
};

TEST_F(ControlWindowMembers, SwitchesEnableOrHideTheirControlsAndAnswerWithoutTheirWindows)
{
  for (const SwitchCase& s : kSwitchCases)
    EXPECT_EQ(Switch(s.member, false), Value::MakeBool(s.withoutWindow)) << s.member << " without its window";

  BuildWindows();
  for (const SwitchCase& s : kSwitchCases) {
    for (bool on : {false, true}) {
      EXPECT_EQ(Switch(s.member, on), Value::MakeBool(true)) << s.member;
      for (int id : s.controls) {
        QWidget* w = Control(s.window, id);
        ASSERT_NE(w, nullptr) << s.member << " control " << id;
        if (s.hides) {
          EXPECT_EQ(w->isHidden(), !on) << s.member << " control " << id;
          EXPECT_TRUE(w->isEnabled()) << s.member << " control " << id;
        } else {
          EXPECT_EQ(w->isEnabled(), on) << s.member << " control " << id;
        }
      }
    }
  }
  // The overscan edits of the advanced Scan page; the member answers nothing.
  std::vector<Value> off{Value::MakeBool(false)};
  EXPECT_EQ(Call("EnableOverscan", off).status, automation::kOk);
  for (int id : {1398, 1399}) {
    ASSERT_NE(Control(WindowId::AdvancedScanPage, id), nullptr) << id;
    EXPECT_FALSE(Control(WindowId::AdvancedScanPage, id)->isEnabled()) << id;
  }
}

TEST_F(ControlWindowMembers, ApproachRowsTakeTheScriptsLabelsAndArguments)
{
  BuildWindows();
  const WindowId page = WindowId::InchwormApproachPage;
  const int labels[6] = {1531, 1532, 1533, 1534, 1535, 1542};
  const int edits[6] = {1536, 1537, 1538, 1539, 1540, 1541};
  const int spins[6] = {1090, 1091, 1092, 1096, 1097, 1098};
  auto rowHidden = [&](int row) {
    const bool label = Control(page, labels[row])->isHidden();
    EXPECT_EQ(Control(page, edits[row])->isHidden(), label) << row;
    EXPECT_EQ(Control(page, spins[row])->isHidden(), label) << row;
    return label;
  };

  std::vector<Value> five{Value::MakeString("Steps"), Value::MakeString(""), Value::MakeString("Delay [ms]"),
                          Value::MakeString(""), Value::MakeString("Amp")};
  EXPECT_EQ(Call("ModifyApproachLabels", five).status, automation::kOk);
  const bool hidden[6] = {false, true, false, true, false, true};  // no sixth label: its row goes
  for (int row = 0; row < 6; ++row) EXPECT_EQ(rowHidden(row), hidden[row]) << row;
  EXPECT_EQ(qobject_cast<QLabel*>(Control(page, 1533))->text(), "Delay [ms]");

  std::vector<Value> six{Value::MakeString(""), Value::MakeString(""), Value::MakeString(""),
                         Value::MakeString(""), Value::MakeString(""), Value::MakeString("Extra")};
  Call("ModifyApproachLabels", six);
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(rowHidden(row)) << row;
  EXPECT_FALSE(rowHidden(5));
  EXPECT_EQ(qobject_cast<QLabel*>(Control(page, 1542))->text(), "Extra");

  // Arguments: each enabled edit shows its value; the sixth is kept only while its edit is enabled.
  for (int id : edits) Control(page, id)->setEnabled(true);
  Control(page, 1537)->setEnabled(false);
  Control(page, 1541)->setEnabled(false);
  qobject_cast<QLineEdit*>(Control(page, 1537))->setText("old");
  for (float& a : g_approachScriptArgs) a = -9.0f;
  std::vector<Value> args;
  for (float v : {1.26f, 2.0f, -3.46f, 4.0f, 5.0f, 6.0f}) args.push_back(Value::MakeSingle(v));
  Call("SetApproachArgs", args);
  const float kept[6] = {1.26f, 2.0f, -3.46f, 4.0f, 5.0f, -9.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(g_approachScriptArgs[i], kept[i]) << i;
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control(page, 1536))->text(), "1.3");
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control(page, 1537))->text(), "old");
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control(page, 1538))->text(), "-3.5");

  Control(page, 1541)->setEnabled(true);
  Call("SetApproachArgs", args);
  EXPECT_FLOAT_EQ(g_approachScriptArgs[5], 6.0f);
  EXPECT_EQ(qobject_cast<QLineEdit*>(Control(page, 1541))->text(), "6.0");
}

TEST_F(ControlWindowMembers, AcModeMembersReachTheControllerOnlyWithItsWindow)
{
  // Without the AC Mode Controls window: fixed answers, setters do nothing.
  for (const char* number : {"ACmodeFrequency", "ACmodeDrive", "ACmodePhaseOffset", "ACmodeGain"}) {
    EXPECT_EQ(Put(number, Value::MakeSingle(5.0f)).status, automation::kOk) << number;
    EXPECT_EQ(Get(number).result, Value::MakeSingle(-1.0f)) << number;
  }
  for (const char* flag : {"ACmodeDriveOn", "MAC", "ACmode"}) {
    Put(flag, Value::MakeBool(true));
    EXPECT_EQ(Get(flag).result, Value::MakeBool(false)) << flag;
  }

  BuildWindows();
  acMode = CreateAcModeWindow(nullptr);
  const struct {
    const char* member;
    Value given;
    Value read;
  } cases[] = {
      {"ACmodeFrequency", Value::MakeSingle(151234.9f), Value::MakeSingle(151234.0f)},  // whole Hz
      {"ACmodeGain", Value::MakeSingle(3.9f), Value::MakeSingle(3.0f)},
      {"ACmodeGain", Value::MakeSingle(-2.5f), Value::MakeSingle(-2.0f)},
      {"ACmodeDrive", Value::MakeSingle(0.25f), Value::MakeSingle(0.25f)},
      {"ACmodePhaseOffset", Value::MakeSingle(-12.5f), Value::MakeSingle(-12.5f)},
      {"ACmodeDriveOn", Value::MakeBool(true), Value::MakeBool(true)},
      {"MAC", Value::MakeBool(true), Value::MakeBool(true)},
      {"ACmode", Value::MakeBool(true), Value::MakeBool(true)},
      {"ACmode", Value::MakeBool(false), Value::MakeBool(false)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Put(c.member, c.given).status, automation::kOk) << c.member;
    EXPECT_EQ(Get(c.member).result, c.read) << c.member;
  }
  // The controller holds them in its own types.
  SimulatedAcModeController& ac = acMode->Controller();
  EXPECT_EQ(ac.GetProperty(kAcFrequency), AcModeValue(int32_t{151234}));
  EXPECT_EQ(ac.GetProperty(kAcPhaseGain), AcModeValue(int16_t{-2}));
  EXPECT_EQ(ac.GetProperty(kAcMacMode), AcModeValue(true));
}

// The controller holds the frequency in a 32-bit integer and the gain in a 16-bit one: a truncated
// value that they cannot hold is refused with Overflow and the controller keeps what it had.
TEST_F(ControlWindowMembers, AcModeWholeNumbersBeyondTheControllersIntegersAreRefused)
{
  BuildWindows();
  acMode = CreateAcModeWindow(nullptr);
  SimulatedAcModeController& ac = acMode->Controller();
  ASSERT_EQ(Put("ACmodeFrequency", Value::MakeSingle(151234.0f)).status, automation::kOk);
  ASSERT_EQ(Put("ACmodeGain", Value::MakeSingle(12.0f)).status, automation::kOk);
  const struct {
    const char* member;
    float given;
    bool taken;
    float read;  // what the member reads back after it
  } cases[] = {
      {"ACmodeFrequency", 3e38f, false, 151234.0f},
      {"ACmodeFrequency", -3e38f, false, 151234.0f},
      {"ACmodeFrequency", 2147483648.0f, false, 151234.0f},  // 2^31, one past the largest
      {"ACmodeFrequency", 2e9f, true, 2e9f},
      {"ACmodeFrequency", -2147483648.0f, true, -2147483648.0f},
      {"ACmodeGain", 32768.0f, false, 12.0f},
      {"ACmodeGain", -32769.0f, false, 12.0f},
      {"ACmodeGain", 1e20f, false, 12.0f},
      {"ACmodeGain", 32767.9f, true, 32767.0f},
      {"ACmodeGain", -32768.5f, true, -32768.0f},
  };
  for (const auto& c : cases) {
    const automation::Reply r = Put(c.member, Value::MakeSingle(c.given));
    EXPECT_EQ(r.status, c.taken ? automation::kOk : automation::kOverflow) << c.member << " " << c.given;
    EXPECT_EQ(r.error, c.taken ? QString() : QStringLiteral("Overflow")) << c.member << " " << c.given;
    EXPECT_EQ(Get(c.member).result, Value::MakeSingle(c.read)) << c.member << " " << c.given;
  }
  EXPECT_EQ(ac.GetProperty(kAcFrequency), AcModeValue(std::numeric_limits<int32_t>::min()));
  EXPECT_EQ(ac.GetProperty(kAcPhaseGain), AcModeValue(int16_t{-32768}));
}

// SelectBuffer makes a buffer current without a question, a redraw or anything sent to the
// controller; the Scan and Approach Control and Servo Control frames, open on the screen, take the
// new buffer's microscope mode into their titles at once, and the acquisition reads the new buffer.
TEST_F(ControlWindowMembers, SelectBufferRenewsTheControlFramesTitlesAndSendsNothing)
{
  ScopedController useController(logger);
  CScanCntrlPropertyFrame scanFrame(nullptr);
  CServoControlFrame servoFrame(nullptr);
  RegisterWindow(WindowId::ScanControlFrame, &scanFrame);
  RegisterWindow(WindowId::ServoControlFrame, &servoFrame);
  InstallControlServices();
  // Buffer 1 an STM buffer, buffer 2 an AC-mode AFM buffer, buffer 3 a force (AFM) buffer; each a
  // group of its own.
  const struct {
    char mode, subMode;
  } modes[] = {{'S', '0'}, {'S', '0'}, {'A', 'M'}, {'A', '0'}};
  for (int b = 0; b < 4; ++b) {
    BufferAt(b).op_mode = modes[b].mode;
    BufferAt(b).sub_mode = modes[b].subMode;
    BufferAt(b).Group_id = b;
  }
  g_currentBuffer = 0;
  scanFrame.show();
  servoFrame.show();
  ASSERT_EQ(scanFrame.windowTitle(), QStringLiteral("Scan and Approach Control STM"));
  const struct {
    int16_t n;
    const char* scan;
    const char* servo;
  } picks[] = {{3, "Scan and Approach Control ACAFM", "Servo Control ACAFM"},
               {4, "Scan and Approach Control AFM", "Servo Control AFM"},
               {2, "Scan and Approach Control STM", "Servo Control STM"}};
  for (const auto& p : picks) {
    SCOPED_TRACE(p.n);
    log.clear();
    std::vector<Value> args{Value::MakeShort(p.n)};
    EXPECT_EQ(Call("SelectBuffer", args).result, Value::MakeBool(true));
    EXPECT_EQ(g_currentBuffer, p.n - 1);
    EXPECT_EQ(scanFrame.windowTitle(), QString::fromLatin1(p.scan));
    EXPECT_EQ(servoFrame.windowTitle(), QString::fromLatin1(p.servo));
    EXPECT_EQ(ReadPumpSnapshot().currentBuffer, p.n - 1);
    EXPECT_TRUE(log.empty()) << log.front();
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  ResetWindowRegistry();
}

TEST_F(ControlWindowMembers, IncrementBuffersIsTheBufferPlusPlusBoxAndItsHandler)
{
  ScopedController useController(logger);
  g_scanSettings.incr_scan_buf = 0;
  g_scanSettings.buffer_mode = 0;

  // Without the Buffer Assignment window the setter does nothing.
  Put("incrementBuffers", Value::MakeBool(true));
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(false));
  EXPECT_EQ(g_scanSettings.incr_scan_buf, 0);
  EXPECT_TRUE(log.empty());

  BuildWindows();
  auto* box = qobject_cast<QAbstractButton*>(Control(WindowId::BufferAssignment, 164));
  ASSERT_NE(box, nullptr);
  // A box ticked by the mouse reads true, and unticked reads false.
  box->click();
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(true));
  box->click();
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(false));
  log.clear();

  // A script's true during a scan ticks the box, leaves the controller going on after the frame
  // and steps the buffers from then on, as the click does.
  StoreScanning(1);
  g_scanSettings.file_auto_nbr = 0;
  Put("incrementBuffers", Value::MakeBool(true));
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(g_scanSettings.incr_scan_buf, 1);
  EXPECT_EQ(g_scanSettings.increment_active, 1);
  EXPECT_EQ(g_scanSettings.file_auto_nbr, 1);
  EXPECT_EQ(log, std::vector<std::string>{"DefineBoolParameter(3, 0)"});
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(true));

  // A stop ends this scan's stepping but not the operator's choice.
  StopScan(1);
  StoreScanning(0);
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(true));
  EXPECT_TRUE(box->isChecked());

  Put("incrementBuffers", Value::MakeBool(false));
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(g_scanSettings.incr_scan_buf, 0);
  EXPECT_EQ(Get("incrementBuffers").result, Value::MakeBool(false));
}

TEST_F(ControlWindowMembers, ScanSettersAreTheScanPagesCommandsAndNeedThePage)
{
  ScopedController useController(logger);
  auto reset = [] {
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      r.range_x = r.range_y = 10000.0f;  // 1000 nm
      r.start_x = r.start_y = 4500.0f;   // a 100 nm area about the middle, at 500 nm
      r.length_x = r.length_y = 100.0f;
      r.square_scan = 0;
      r.scan_rot = 0.0f;
      r.line_freq = 1.0f;
      r.nextscan_dir = 0;
    }
    g_scanSettings.OverscanXPrcnt = g_scanSettings.OverscanYPrcnt = 0.0f;
    g_scanSettings.Origin_lowleft = 0;
    g_scanSettings.Scanrange_log = 0;
    g_scanSettings.up_dwn_toggle = 0;
    g_scanSettings.SingleScan = 0;
    g_scanSettings.ScanPreset = 7;
  };
  using Sent = std::vector<std::string>;
  const std::vector<SetterCase> cases = {
      // The centre stays at 500 nm.
      {"ScanLengthXnm", Value::MakeSingle(200), [] { return CurrentRecord().length_x; }, 100, 200, Sent{}},
      {"ScanLengthXnm", Value::MakeSingle(200), [] { return CurrentRecord().start_x; }, 4500, 4000, Sent{}},
      {"ScanLengthYnm", Value::MakeSingle(300), [] { return CurrentRecord().length_y; }, 100, 300, Sent{}},
      {"ScanLengthSquareNm", Value::MakeSingle(150), [] { return CurrentRecord().length_y; }, 100, 150, Sent{}},
      // 64 points there and back at 25 MHz: 156 ticks a point for 2 lines/s, 1e6 / (128 x 25 x 156).
      {"ScanLinesPerSecond", Value::MakeSingle(2), [] { return CurrentRecord().line_freq; }, 1, 2.0032051f,
       Sent{"DefineScan(-1)", "DefineFloatParameter(0, 'n', 2.00321)"}},
      {"ScanRotation", Value::MakeSingle(30), [] { return CurrentRecord().scan_rot; }, 0, 30,
       Sent{"DefineFloatParameter(0, 'r', 30)"}},
      {"scanup", Value::MakeBool(false), [] { return float(CurrentRecord().nextscan_dir); }, 0, 1, Sent{}},
      {"Toggle", Value::MakeBool(true), [] { return float(g_scanSettings.up_dwn_toggle); }, 0, 1,
       Sent{"DefineBoolParameter(1, 1)"}},
      // The flag is set either way; the page's "1" sets the number of scans.
      {"SingleScan", Value::MakeBool(true), [] { return float(g_scanSettings.ScanPreset); }, 7, 1, Sent{}},
      {"MaximizeScanArea", std::nullopt, [] { return CurrentRecord().length_x; }, 100, 1000, std::nullopt},
  };
  CheckSetters(cases, reset, [this] { BuildWindows(); });

  reset();
  Put("SingleScan", Value::MakeBool(true));
  EXPECT_EQ(Get("SingleScan").result, Value::MakeBool(true));
  EXPECT_EQ(Get("NrScans").result, Value::MakeShort(1));
  Put("Toggle", Value::MakeBool(true));
  EXPECT_EQ(Get("Toggle").result, Value::MakeBool(true));
  Put("ScanLengthSquareNm", Value::MakeSingle(150));
  EXPECT_EQ(CurrentRecord().square_scan, 1);
  EXPECT_FLOAT_EQ(CurrentRecord().length_x, 150);
}

TEST_F(ControlWindowMembers, ScanSizeSwitchedOffStaysOffThroughThePagesRefreshes)
{
  ScopedController useController(logger);
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = BufferAt(b);
    r.range_x = r.range_y = 10000.0f;
    r.start_x = r.start_y = 4500.0f;
    r.length_x = r.length_y = 100.0f;
  }
  BuildWindows();
  // The Scan page on show, as the operator has it: the page's refreshes reach it.
  sheet->setCurrentWidget(qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage)));
  sheet->show();
  EXPECT_EQ(Switch("EnableScanSize", false), Value::MakeBool(true));
  // A script that then sets the lengths, of a plain and of a square area: each refreshes the page.
  Put("ScanLengthXnm", Value::MakeSingle(200));
  Put("ScanLengthSquareNm", Value::MakeSingle(150));
  Put("ScanLengthYnm", Value::MakeSingle(120));
  for (int id : {219, 220, 223, 224, 1195, 1093, 1096, 129, 258}) {
    ASSERT_NE(Control(WindowId::ScanPage, id), nullptr) << id;
    EXPECT_FALSE(Control(WindowId::ScanPage, id)->isEnabled()) << id;
  }
  EXPECT_EQ(Switch("EnableScanSize", true), Value::MakeBool(true));
  for (int id : {219, 220, 223, 224, 1195, 1093, 1096, 129, 258})
    EXPECT_TRUE(Control(WindowId::ScanPage, id)->isEnabled()) << id;
}

TEST_F(ControlWindowMembers, RevolveBuffersIsTheRevolveBoxAndItsHandler)
{
  g_scanSettings.revolve_buf = 0;
  Put("RevolveBuffers", Value::MakeBool(true));
  EXPECT_EQ(Get("RevolveBuffers").result, Value::MakeBool(false)) << "no Buffer Assignment window";

  BuildWindows();
  auto* box = qobject_cast<QAbstractButton*>(Control(WindowId::BufferAssignment, 165));
  ASSERT_NE(box, nullptr);
  const struct {
    bool viewOnly, given, read;
  } cases[] = {
      {false, true, true},
      {false, false, false},
      {false, true, true},
      {true, false, true},  // view-only: the handler leaves the flag, the box shows it again
  };
  for (const auto& c : cases) {
    g_viewOnly = c.viewOnly ? 1 : 0;
    Put("RevolveBuffers", Value::MakeBool(c.given));
    EXPECT_EQ(Get("RevolveBuffers").result, Value::MakeBool(c.read)) << c.viewOnly << c.given;
    EXPECT_EQ(box->isChecked(), c.read) << c.viewOnly << c.given;
  }
  g_viewOnly = 0;
  box->click();
  EXPECT_EQ(Get("RevolveBuffers").result, Value::MakeBool(false)) << "unticked by the mouse";
}

TEST_F(ControlWindowMembers, ServoSettersGoThroughTheServoPageAndNeedIt)
{
  ScopedController useController(logger);
  // STM buffers: a 20 V Z range at 50 A/V (5 nm a volt) whose offset counts from 50 % of 20 V, a
  // maximum bias of 10 V.
  auto reset = [] {
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferRecord& r = BufferAt(b);
      r.op_mode = 'S';
      r.sub_mode = '0';
      r.range_z = 20.0f;
      r.calibration.values[kCalMaxBias] = 10.0f;
      r.calibration.values[kCalServoSense] = 1.0f;
      r.calibration.values[kCalZSens] = 50.0f;
      r.calibration.values[kCalScanPercent] = 50.0f;
      r.calibration.values[kCalMaxZVolt] = 20.0f;
      r.i_servo_gain = r.p_servo_gain = 1.0f;
      r.tip_bias = 0.5f;
      r.servo_range = 2.0f;
      r.z_bias = 10.0f;
      r.setpoint = 1.0f;
      r.force_setpnt = 0.0f;
    }
  };
  const std::vector<SetterCase> cases = {
      {"TipBias", Value::MakeSingle(1.25f), [] { return CurrentRecord().tip_bias; }, 0.5f, 1.25f},
      {"ServoRange", Value::MakeSingle(20), [] { return CurrentRecord().servo_range; }, 2, 4},  // 20 nm: 4 V
      {"ServoOffset", Value::MakeSingle(5), [] { return CurrentRecord().z_bias; }, 10, 11},     // 1 V above 10 V
      {"CurrentSetpoint", Value::MakeSingle(5), [] { return CurrentRecord().setpoint; }, 1, 5},
      {"ForceSetpoint", Value::MakeSingle(2.5f), [] { return CurrentRecord().force_setpnt; }, 0, 2.5f},
  };
  std::unique_ptr<CServoControlFrame> frame;
  auto build = [&frame] {
    frame = std::make_unique<CServoControlFrame>(nullptr);
    InstallControlServices();
    EditMark::Of(ServoPage())->Take();
  };
  // Each value is sent, and shown by the page's own setter, which marks the page edited.
  CheckSetters(cases, reset, build,
               [](const SetterCase& c) { EXPECT_TRUE(EditMark::Of(ServoPage())->Take()) << c.member; });
}

TEST_F(ControlWindowMembers, ServoLoopSwitchesServoOffAndSuspendsTheScriptForTwoTicks)
{
  ScopedController useController(logger);
  automation::ScriptTicker& ticker = automation::ScriptTicker::Instance();
  ticker.Reset();
  for (int b = 0; b < MaxBuffers; ++b) {
    BufferRecord& r = BufferAt(b);
    r.op_mode = 'S';
    r.range_z = 20.0f;
    r.i_servo_gain = 2.0f;
    r.p_servo_gain = 3.0f;
    r.z_bias = 7.5f;
  }
  // Without the Servo page: nothing is switched, sent or paused.
  Put("ZServoLoop", Value::MakeBool(false));
  EXPECT_EQ(object.TakeHoldRequest(), automation::AutomationObject::Hold::None);
  EXPECT_EQ(Get("ZServoLoop").result, Value::MakeBool(true));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(ticker.Suspended());

  auto frame = std::make_unique<CServoControlFrame>(nullptr);
  InstallControlServices();
  auto* servoOff = ServoPage()->findChild<QAbstractButton*>(QStringLiteral("326"));
  ASSERT_NE(servoOff, nullptr);
  log.clear();
  Put("ZServoLoop", Value::MakeBool(false));
  // The script waits for the answer until the second tick of the 100 ms timer.
  EXPECT_EQ(object.TakeHoldRequest(), automation::AutomationObject::Hold::WhileSuspended);
  EXPECT_TRUE(servoOff->isChecked());
  EXPECT_EQ(Get("ZServoLoop").result, Value::MakeBool(false));
  EXPECT_EQ(CurrentRecord().i_servo_gain + CurrentRecord().p_servo_gain, 0.0f);
  // The offset goes out again after the switch.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[log.size() - 2], "DefineFloatParameter(0, 'z', 7.5)");
  EXPECT_TRUE(ticker.Suspended());
  ticker.Tick();
  EXPECT_TRUE(ticker.Suspended()) << "after 100 ms";
  ticker.Tick();
  EXPECT_FALSE(ticker.Suspended()) << "after 200 ms";

  Put("ZServoLoop", Value::MakeBool(true));
  EXPECT_FALSE(servoOff->isChecked());
  EXPECT_EQ(Get("ZServoLoop").result, Value::MakeBool(true));
  EXPECT_EQ(CurrentRecord().i_servo_gain, 2.0f) << "the gains come back";
  ticker.Reset();
}

// While the program only views data, the script's switch leaves the group's gains in the buffers
// and the greyed box as they were, both ways.
TEST_F(ControlWindowMembers, ServoLoopChangesNoGainsWhileViewOnly)
{
  // Buffers 0 to 2 are one group of STM buffers, each with gains of its own.
  for (int b = 0; b < 4; ++b) {
    BufferAt(b).Group_id = b < 3 ? 5 : 6;
    BufferAt(b).op_mode = 'S';
    BufferAt(b).i_servo_gain = 2.0f + b;
    BufferAt(b).p_servo_gain = 3.0f + b;
  }
  ScopedController useController(logger);
  automation::ScriptTicker& ticker = automation::ScriptTicker::Instance();
  ticker.Reset();
  auto frame = std::make_unique<CServoControlFrame>(nullptr);
  InstallControlServices();
  auto* servoOff = ServoPage()->findChild<QAbstractButton*>(QStringLiteral("326"));
  ASSERT_NE(servoOff, nullptr);
  g_viewOnly = 1;
  Put("ZServoLoop", Value::MakeBool(false));
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(BufferAt(b).i_servo_gain, 2.0f + b) << b;
    EXPECT_EQ(BufferAt(b).p_servo_gain, 3.0f + b) << b;
  }
  EXPECT_FALSE(servoOff->isChecked());
  EXPECT_EQ(Get("ZServoLoop").result, Value::MakeBool(true));

  // Gains that are off stay off when the script asks for the servo.
  for (int b = 0; b < 3; ++b) BufferAt(b).i_servo_gain = BufferAt(b).p_servo_gain = 0.0f;
  ServoPage()->ShowServoOffBox();
  ASSERT_TRUE(servoOff->isChecked());
  Put("ZServoLoop", Value::MakeBool(true));
  for (int b = 0; b < 3; ++b) EXPECT_EQ(BufferAt(b).i_servo_gain + BufferAt(b).p_servo_gain, 0.0f) << b;
  EXPECT_TRUE(servoOff->isChecked());
  g_viewOnly = 0;
  ticker.Reset();
}

TEST_F(ControlWindowMembers, ANewBufferSizeMarksTheScanValuesChangedForTheHeartbeat)
{
  ScopedController useController(logger);
  BuildWindows();
  control().TakeEditedFlags();
  Put("ScanResolution", Value::MakeLong(64));  // the size the buffers have: nothing
  EXPECT_FALSE(control().TakeEditedFlags());
  Put("ScanResolution", Value::MakeLong(100));
  EXPECT_TRUE(EditMark::Of(RegisteredWindow(WindowId::ScanPage))->IsSet()) << "the Scan page's mark";
  EXPECT_TRUE(control().TakeEditedFlags());
  std::vector<Value> args{Value::MakeShort(60), Value::MakeShort(40)};
  Call("BufferArrayDimensions", args);
  EXPECT_TRUE(control().TakeEditedFlags());
}

}  // namespace
}  // namespace quorra::test
