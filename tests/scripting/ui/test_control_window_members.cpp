// The members that reach the instrument-control windows, against the real windows on the
// offscreen platform: the Enable* switches on the Scan pages and the Buffer Assignment window, the
// approach script's labels and arguments on the approach page, and the AC-mode controller.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

#include "../../app/ui/ui_test_env.h"
#include "../../control/command_log_controller.h"
#include "../scripting_test_support.h"
#include "control/ac_mode_controller.h"
#include "control/ui/ac_mode_window.h"
#include "control/ui/buffer_assign_window.h"
#include "control/ui/control_services.h"
#include "control/controller_state.h"
#include "control/scan_start.h"
#include "control/ui/scan_control_sheet.h"
#include "data/microscope_file.h"
#include "data/view_only_state.h"
#include "platform/message_service.h"
#include "platform/service_stand_in.h"
#include "platform/window_registry.h"

namespace quorra::test {
namespace {

using automation::Value;

class ControlWindowMembers : public AutomationBuffers {
 protected:
  void SetUp() override {
    quorra_test::EnsureWidgetsApp();
    AutomationBuffers::SetUp();
    g_viewOnly = 0;
  }
  void TearDown() override {
    delete acMode;
    sheet.reset();
    delete assign;
    ResetAllServices();
    ResetWindowRegistry();
    AutomationBuffers::TearDown();
  }
  void BuildWindows() {
    sheet = std::make_unique<QTabWidget>();
    BuildScanControlSheet(sheet.get());
    assign = CreateBufferAssignWindow(nullptr);
    InstallControlServices();
  }
  QWidget* Control(WindowId window, int id) {
    auto* w = qobject_cast<QWidget*>(RegisteredWindow(window));
    return w ? w->findChild<QWidget*>(QString::number(id)) : nullptr;
  }
  Value Switch(const char* member, bool on) {
    std::vector<Value> args{Value::MakeBool(on)};
    return Call(member, args).result;
  }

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
    {"EnableScanSize", WindowId::ScanPage, {219, 220, 223, 224, 1195}, false, false},
    {"EnableScanRotation", WindowId::ScanPage, {217, 1028, 1293}, false, false},
    {"EnableSingleScan", WindowId::ScanPage, {}, false, true},
    {"EnableIncrementBuffer", WindowId::BufferAssignment, {164}, false, true},
    {"EnableBufferSelect", WindowId::BufferAssignment, {1351}, true, true},
    {"EnableExpandGroup", WindowId::BufferAssignment, {118}, false, true},
    {"EnableScanSpeed", WindowId::ScanPage, {112, 1097}, false, true},
};

TEST_F(ControlWindowMembers, SwitchesEnableOrHideTheirControlsAndAnswerWithoutTheirWindows) {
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

TEST_F(ControlWindowMembers, ApproachRowsTakeTheScriptsLabelsAndArguments) {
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
                          Value::MakeString(""),      Value::MakeString("Amp")};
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

TEST_F(ControlWindowMembers, AcModeMembersReachTheControllerOnlyWithItsWindow) {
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

TEST_F(ControlWindowMembers, IncrementBuffersIsTheBufferPlusPlusBoxAndItsHandler) {
  std::vector<std::string> log;
  testing::CommandLogController controller(log);
  ScopedController useController(controller);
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

}  // namespace
}  // namespace quorra::test
