// The inchworm and ESD approach pages in the Scan and Approach Control sheet on the offscreen
// platform: the page of the approach device placed last and shown, the main window's keys reaching
// the visible inchworm page only, and the ESD page: a typed voltage or ramp end outside the
// limits, its scroll bar's steps, its scale and its following a ramp the controller runs.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>

#include "../../app/ui/ui_test_env.h"
#include "../../value_field_said.h"
#include "../command_log_controller.h"
#include "../servo_fixture.h"
#include "app/gdi_primitives.h"
#include "control/controller_state.h"
#include "control/drivers/in_program_drivers.h"
#include "control/esd_approach.h"
#include "control/inchworm_approach.h"
#include "control/services.h"
#include "control/ui/control_services.h"
#include "control/ui/inchworm_page.h"
#include "control/ui/motor_approach_page.h"
#include "control/ui/page_controls.h"
#include "control/ui/scan_control_sheet.h"
#include "data/color_table.h"
#include "data/header_values.h"
#include "data/microscope_file.h"
#include "data/settings_names.h"
#include "data/view_only_state.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "scripting/services.h"

namespace quorra::testing {
namespace {

// A line edit shows its whole text when the text, with the two pixels the edit keeps on either side
// of it, fits in the room its style leaves for text; otherwise the edit shows a part only.
bool ShowsItsTextWhole(const QLineEdit* edit)
{
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QRect room =
      edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
  return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * 2 <= room.width();
}

class ApproachPageWindowTest : public ServoFixture {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ServoFixture::SetUp();
    g_approachParameters[0] = kDefaultApproachParameters;
    g_approachState = 0;
    g_approachDirection = 0;
    g_esd = EsdState{};
    ResetEsdWarnings();
    g_bufferTable[0]->calibration.values[kCalMaxZVolt] = 150.0f;
    g_bufferTable[0]->controller_enabled = 1;
    g_currentBuffer = 0;
    InstallControlServices();
  }
  void TearDown() override
  {
    sheet.reset();
    ResetWindowRegistry();
    RegisterControlServices(nullptr);
    ServoFixture::TearDown();
  }
  // As start-up does: the sheet first, then the microscope definition names the device.
  void Build(int device)
  {
    sheet = std::make_unique<QTabWidget>();
    BuildScanControlSheet(sheet.get());
    g_approachParameters[0].values[0] = static_cast<float>(device);
    control().UpdateApproachPages(1, device);
    sheet->show();
    log.clear();
  }
  QWidget* Page(WindowId id) { return qobject_cast<QWidget*>(RegisteredWindow(id)); }

  std::unique_ptr<QTabWidget> sheet;
};

TEST_F(ApproachPageWindowTest, TheDevicesApproachPageIsPlacedLastAndShown)
{
  struct {
    int device;
    WindowId shown, absent;
  } cases[] = {{6, WindowId::ApproachPage, WindowId::EsdApproachPage},
               {1, WindowId::InchwormApproachPage, WindowId::EsdApproachPage},
               {4, WindowId::InchwormApproachPage, WindowId::EsdApproachPage},
               {5, WindowId::EsdApproachPage, WindowId::InchwormApproachPage}};
  for (const auto& c : cases) {
    Build(c.device);
    QWidget* page = Page(c.shown);
    ASSERT_NE(page, nullptr) << c.device;
    // The motor page stays first, where the sheet was built with it; the others go last.
    EXPECT_EQ(sheet->indexOf(page), c.device == 6 ? 0 : sheet->count() - 1) << c.device;
    EXPECT_EQ(sheet->count(), 3) << c.device;
    EXPECT_EQ(sheet->currentWidget(), page) << c.device;
    EXPECT_EQ(sheet->tabText(sheet->indexOf(page)), QStringLiteral("Approach")) << c.device;
    EXPECT_LT(sheet->indexOf(Page(c.absent)), 0) << c.device;
    // Another device's page takes its place.
    g_approachParameters[0].values[0] = c.device == 5 ? 4.0f : 5.0f;
    ShowApproachPageOfDevice();
    EXPECT_LT(sheet->indexOf(page), 0) << c.device;
    EXPECT_EQ(sheet->indexOf(Page(c.absent)), sheet->count() - 1) << c.device;
    sheet.reset();
    ResetWindowRegistry();
  }
}

// A mode switch without a change of devices only refreshes the approach pages: the page in the
// sheet stays even when the live device code names another; with a change the device's page
// takes its place.
TEST_F(ApproachPageWindowTest, OnlyADeviceChangeChoosesTheApproachPageAnew)
{
  Build(3);
  QWidget* motor = Page(WindowId::ApproachPage);
  ASSERT_NE(motor, nullptr);
  g_approachParameters[0].values[0] = 5.0f;
  control().UpdateApproachPages(0, 5);
  EXPECT_GE(sheet->indexOf(motor), 0);
  EXPECT_LT(sheet->indexOf(Page(WindowId::EsdApproachPage)), 0);
  control().UpdateApproachPages(1, 5);
  EXPECT_LT(sheet->indexOf(motor), 0);
  EXPECT_GE(sheet->indexOf(Page(WindowId::EsdApproachPage)), 0);
  sheet.reset();
  ResetWindowRegistry();
}

// A device change brings the device's approach page to the front even when that page is in the
// sheet already (another device of the same kind): page 0 for the motors, the last page otherwise.
TEST_F(ApproachPageWindowTest, ADeviceChangeBringsTheApproachPageToTheFrontWhenItIsInTheSheet)
{
  struct {
    int from, to;
    WindowId page;
    int index;
  } cases[] = {{2, 3, WindowId::ApproachPage, 0},
               {3, 6, WindowId::ApproachPage, 0},
               {1, 4, WindowId::InchwormApproachPage, 2},
               {5, 5, WindowId::EsdApproachPage, 2}};
  for (const auto& c : cases) {
    Build(c.from);
    QWidget* page = Page(c.page);
    ASSERT_NE(page, nullptr) << c.from;
    int scan = -1;
    for (int i = 0; i < sheet->count(); ++i)
      if (sheet->tabText(i) == QStringLiteral("Scan")) scan = i;
    ASSERT_GE(scan, 0);
    sheet->setCurrentIndex(scan);  // the operator is on "Scan"
    g_approachParameters[0].values[0] = static_cast<float>(c.to);
    control().UpdateApproachPages(1, c.to);
    EXPECT_EQ(sheet->indexOf(page), c.index) << c.from << " -> " << c.to;
    EXPECT_EQ(sheet->currentIndex(), c.index) << c.from << " -> " << c.to;
    EXPECT_EQ(sheet->count(), 3) << c.from << " -> " << c.to;
    // Without a device change the operator's page stays in front.
    sheet->setCurrentIndex(scan);
    control().UpdateApproachPages(0, c.to);
    EXPECT_EQ(sheet->currentIndex(), scan) << c.from << " -> " << c.to;
    sheet.reset();
    ResetWindowRegistry();
  }
}

// A motor device after another kind: its approach page joins the end of the tab row, and the sheet
// activates page 0, which is then the "Scan" page.
TEST_F(ApproachPageWindowTest, AMotorPageSwappedInJoinsTheEndAndTheSheetShowsPageZero)
{
  for (const int from : {5, 1}) {
    Build(from);
    QWidget* motor = Page(WindowId::ApproachPage);
    ASSERT_NE(motor, nullptr);
    ASSERT_LT(sheet->indexOf(motor), 0) << from;
    sheet->setCurrentIndex(2);  // the operator is on the approach page of the old device
    g_approachParameters[0].values[0] = 2.0f;
    control().UpdateApproachPages(1, 2);
    EXPECT_EQ(sheet->count(), 3) << from;
    EXPECT_EQ(sheet->indexOf(motor), 2) << from;
    EXPECT_EQ(sheet->tabText(2), QStringLiteral("Approach")) << from;
    EXPECT_EQ(sheet->currentIndex(), 0) << from;
    EXPECT_EQ(sheet->tabText(0), QStringLiteral("Scan")) << from;
    sheet.reset();
    ResetWindowRegistry();
  }
}

// The motor and inchworm approach pages' boxes take an assistive tool's toggle as a click, and the
// page's own refresh shows them without taking them again.
TEST_F(ApproachPageWindowTest, BoxesTakeAnAssistiveToolsToggleAndIgnoreTheirOwnRefresh)
{
  struct Case {
    int device;  // 2 stepper motor, 1 inchworm
    int id;
    std::function<int()> setting;
    int after;
  };
  float* approach = g_approachParameters[0].values;
  const Case cases[] = {
      {2, 1686, [approach] { return int(approach[3]); }, 1},          // motor 2
      {2, 1688, [approach] { return int(approach[3]); }, 3},          // all 3 motors
      {2, 1009, [] { return int(g_scanSettings.apr_switch_d); }, 1},  // Open Scan Tab
      {2, 1007, [] { return int(g_scanSettings.apr_autostart); }, 1},
      {2, 1008, [] { return int(g_scanSettings.apr_center); }, 1},
      {1, 1393, [approach] { return int(approach[6]); }, 1},  // Incremental
      {1, 1007, [] { return int(g_scanSettings.apr_autostart); }, 1},
      {1, 1008, [] { return int(g_scanSettings.apr_center); }, 1},
      {1, 189, [] { return int(g_remoteOff); }, 1},  // enable remote, shown ticked while the remote is on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.id));
    Build(c.device);
    approach[3] = 0.0f;
    approach[6] = 0.0f;
    g_scanSettings.apr_autostart = g_scanSettings.apr_center = g_scanSettings.apr_switch_d = 0;
    g_remoteOff = 0;
    std::function<void()> refresh;
    QWidget* page = nullptr;
    if (c.device == 2) {
      auto* motor = qobject_cast<CScanCntrlPage1*>(Page(WindowId::ApproachPage));
      refresh = [motor] { motor->UpdateControls(); };
      page = motor;
    } else {
      auto* inchworm = qobject_cast<CScanCntrlPageIW*>(Page(WindowId::InchwormApproachPage));
      refresh = [inchworm] { inchworm->UpdateControls(); };
      page = inchworm;
    }
    ASSERT_NE(page, nullptr);
    refresh();
    auto* box = page->findChild<QCheckBox*>(QString::number(c.id));
    ASSERT_NE(box, nullptr);
    const bool shownBefore = box->isChecked();
    ASSERT_TRUE(quorra_test::ToggleAsAssistiveTool(box));
    EXPECT_EQ(c.setting(), c.after);
    refresh();
    EXPECT_EQ(c.setting(), c.after);
    EXPECT_NE(box->isChecked(), shownBefore);
  }
  g_remoteOff = 0;
}

// The "0" button of either approach page resets the controller's coarse Z count ('V') and the coarse
// Z position itself: the next status tick shows 0 on the page, not the position before.
TEST_F(ApproachPageWindowTest, TheZeroButtonMakesTheCoarseZPositionZero)
{
  for (int device : {3, 1}) {
    SCOPED_TRACE(device);
    Build(device);
    QWidget* page = Page(device == 3 ? WindowId::ApproachPage : WindowId::InchwormApproachPage);
    ASSERT_NE(page, nullptr);
    MeterState m{};
    m.readout = 1234.5f;
    PublishMeterState(m);
    control().ShowApproachStatus(0);
    auto* readout = page->findChild<QLabel*>(QStringLiteral("1578"));
    ASSERT_NE(readout, nullptr);
    ASSERT_EQ(readout->text(), QStringLiteral("01234.5"));
    page->findChild<QPushButton*>(QStringLiteral("1579"))->click();
    EXPECT_EQ(log.back(), "DefineApproach(0, 86)");
    EXPECT_EQ(ReadMeterState().readout, 0.0f);
    control().ShowApproachStatus(1);
    EXPECT_EQ(readout->text(), QStringLiteral("00000.0"));
    sheet.reset();
    ResetWindowRegistry();
  }
  PublishMeterState(MeterState{});
}

// The status tick comes twice a second while the program sits idle; a tick that changes nothing on
// an approach page (same coarse Z) restyles nothing: a style sheet set again restyles and repaints
// the read-out each time. A new position is still shown.
TEST_F(ApproachPageWindowTest, AStatusTickWithoutAChangeRestylesNothing)
{
  struct Restyles : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
      count += event->type() == QEvent::StyleChange ? 1 : 0;
      return false;
    }
    int count = 0;
  };
  for (int device : {3, 1}) {
    SCOPED_TRACE(device);
    Build(device);
    QWidget* page = Page(device == 3 ? WindowId::ApproachPage : WindowId::InchwormApproachPage);
    ASSERT_NE(page, nullptr);
    auto* readout = page->findChild<QLabel*>(QStringLiteral("1578"));
    ASSERT_NE(readout, nullptr);
    MeterState m{};
    m.readout = 12.5f;
    PublishMeterState(m);
    control().ShowApproachStatus(0);
    Restyles restyled;
    readout->installEventFilter(&restyled);
    for (int tick = 1; tick <= 4; ++tick) control().ShowApproachStatus(tick);
    QCoreApplication::processEvents();
    EXPECT_EQ(restyled.count, 0);
    m.readout = 13.0f;
    PublishMeterState(m);
    control().ShowApproachStatus(5);
    EXPECT_EQ(readout->text(), QStringLiteral("00013.0"));
    readout->removeEventFilter(&restyled);
    sheet.reset();
    ResetWindowRegistry();
  }
  PublishMeterState(MeterState{});
}

TEST_F(ApproachPageWindowTest, KeysMoveTheTipOnlyWhileTheInchwormPageIsVisible)
{
  Build(1);
  ASSERT_TRUE(control().IsApproachPageVisible());
  control().ApproachManualClose();
  control().ApproachManualOpen();
  g_approachDirection = 1;
  control().ApproachStop();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(
      std::vector<std::string>(log.begin(), log.begin() + 5),
      (std::vector<std::string>{"CenterZ(1, 7, 0, 0, 0, 0, 0)", "DefineApproach(0, 49)", "CenterZ(1, 7, 0, 0, 0, 0, 0)",
                                "DefineApproach(0, 50)", "DefineApproach(1, 48)"}));
  log.clear();
  sheet->setCurrentIndex(0);  // the Scan page in front
  EXPECT_FALSE(control().IsApproachPageVisible());
  control().ApproachManualClose();
  EXPECT_TRUE(log.empty());
}

// The USB driver's waveform approach takes the second waveform table while the stick-slip page
// exists with its "Besocke Approach" box ticked, shown or not, and never without the page.
TEST_F(ApproachPageWindowTest, TheBesockeBoxAddsTheSecondWaveformToAUsbApproach)
{
  struct UsbLink : WordStreamDriver {
    UsbLink() : WordStreamDriver(SteadyDriverClock(), true, 1024) {}
    int32_t SendBlock(const uint32_t* w, int32_t n) override
    {
      codes.push_back(w[0]);
      (void)n;
      return 1;
    }
    std::vector<uint32_t> codes;
  } usb;
  usb.approachWave = 2;                       // one chunk per table
  g_approachParameters[0].values[5] = 12.0f;  // waveform-driven
  auto approachCodes = [&] {
    usb.codes.clear();
    usb.DefineApproach(0, '1');
    return usb.codes;
  };
  const std::vector<uint32_t> firstOnly = {30, 18}, withSecond = {30, 36, 18};
  Build(4);
  auto* besocke = Page(WindowId::InchwormApproachPage)->findChild<QCheckBox*>(QStringLiteral("1911"));
  ASSERT_NE(besocke, nullptr);
  EXPECT_EQ(approachCodes(), firstOnly);
  besocke->click();
  ASSERT_TRUE(besocke->isChecked());
  EXPECT_EQ(approachCodes(), withSecond);
  sheet->setCurrentIndex(0);  // the page hidden behind the Scan page still exists
  EXPECT_EQ(approachCodes(), withSecond);
  sheet->setCurrentWidget(Page(WindowId::InchwormApproachPage));
  besocke->click();
  EXPECT_EQ(approachCodes(), firstOnly);
  besocke->click();
  sheet.reset();
  ResetWindowRegistry();
  EXPECT_EQ(approachCodes(), firstOnly) << "no approach page";
}

// A script argument set with its spin is a change like a typed one: "Apply" is offered, a refresh
// keeps the new value in the field, and Apply stores it and runs the approach script with it. Text
// that is no number is refused by the spin as by Apply.
TEST_F(ApproachPageWindowTest, AnArgumentSetWithItsSpinIsAppliedAndKeptOverARefresh)
{
  struct ScriptRuns : ScriptingServicesStandIn {
    int RunScript(const char* name, int) override
    {
      runs.push_back(std::string(name) + " with " + std::to_string(g_approachScriptArgs[0]).substr(0, 3));
      return 0;
    }
    std::vector<std::string> runs;
  } editor;
  RegisterScriptingServices(&editor);
  std::snprintf(g_settingsFileNames.approachScript, sizeof g_settingsFileNames.approachScript, "appr.scr");
  for (float& a : g_approachScriptArgs) a = 0.0f;
  g_approachParameters[0].values[5] = 12.0f;  // a scripted stick-slip approach
  Build(4);
  QWidget* page = Page(WindowId::InchwormApproachPage);
  auto* arg = page->findChild<QLineEdit*>(QStringLiteral("1536"));
  auto* spin = page->findChild<PageSpin*>(QStringLiteral("1090"));
  auto* apply = page->findChild<QPushButton*>(QStringLiteral("1543"));
  ASSERT_TRUE(arg && spin && apply);
  ASSERT_EQ(arg->text(), QStringLiteral("0.0"));
  ASSERT_FALSE(apply->isEnabled());

  Q_EMIT spin->Stepped(1);
  EXPECT_EQ(arg->text(), QStringLiteral("0.1"));
  EXPECT_TRUE(apply->isEnabled());
  control().RefreshScanControlPages();
  EXPECT_EQ(arg->text(), QStringLiteral("0.1")) << "the refresh put the stored value back";
  EXPECT_TRUE(apply->isEnabled());
  EXPECT_EQ(g_approachScriptArgs[0], 0.0f) << "nothing is stored before Apply";

  apply->click();
  EXPECT_FLOAT_EQ(g_approachScriptArgs[0], 0.1f);
  EXPECT_EQ(editor.runs, std::vector<std::string>{"appr.scr with 0.1"});
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(arg->text(), QStringLiteral("0.1"));

  // Letters are refused by the spin as by Apply: no step from 0, the argument shows the stored 0.1
  // again, a message says so and there is nothing to apply.
  boxes.Clear();
  arg->setText(QStringLiteral("abc"));
  Q_EMIT spin->Stepped(1);
  EXPECT_EQ(arg->text(), QStringLiteral("0.1"));
  EXPECT_FALSE(apply->isEnabled());
  std::vector<std::string> shown;
  for (const MessageBoxRequest& box : boxes.Boxes()) shown.push_back(box.text);
  EXPECT_EQ(shown, std::vector<std::string>{"\"abc\" is not a number: the field keeps 0.1."});
  EXPECT_FLOAT_EQ(g_approachScriptArgs[0], 0.1f);
  EXPECT_EQ(editor.runs, std::vector<std::string>{"appr.scr with 0.1"});

  // An argument has no range of its own; a number beyond a float's is refused on Apply as by the
  // spin, and the argument keeps 0.1.
  const struct {
    const char* typed;
    bool byApply;
    const char* said;
  } beyond[] = {
      {"1e39", true, "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 0.1."},
      {"-1e39", false, "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 0.1."},
      {"nan", true, "\"nan\" is not a number: the field keeps 0.1."},
  };
  for (const auto& c : beyond) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    test::TypeKeysIntoField(arg, c.typed);
    ASSERT_TRUE(apply->isEnabled());
    if (c.byApply)
      apply->click();
    else
      Q_EMIT spin->Stepped(1);
    EXPECT_EQ(arg->text(), QStringLiteral("0.1"));
    shown.clear();
    for (const MessageBoxRequest& box : boxes.Boxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, std::vector<std::string>{c.said});
    EXPECT_FLOAT_EQ(g_approachScriptArgs[0], 0.1f);
  }
  RegisterScriptingServices(nullptr);
  g_settingsFileNames.approachScript[0] = 0;
}

// The motor page passes the speed on whenever it shows the stored speeds (a refresh shows both), and
// while the motor approaches every speed the operator sets goes out, the same one again too.
TEST_F(ApproachPageWindowTest, TheMotorPageSendsTheSpeedWhenItShowsItAndOnEachSettingWhileMoving)
{
  Build(2);
  g_approachParameters[0].values[19] = 200.0f;
  QWidget* page = Page(WindowId::ApproachPage);
  ASSERT_NE(page, nullptr);
  auto* slider = page->findChild<QSlider*>(QStringLiteral("1552"));
  auto* field = page->findChild<QLineEdit*>(QStringLiteral("1553"));
  ASSERT_TRUE(slider && field);
  auto approachCommands = [&] {
    std::vector<std::string> sent;
    for (const std::string& line : log)
      if (line.rfind("DefineApproach", 0) == 0) sent.push_back(line);
    log.clear();
    return sent;
  };
  g_approachDirection = 1;
  control().RefreshScanControlPages();
  EXPECT_EQ(approachCommands(), (std::vector<std::string>{"DefineApproach(1, 0)", "DefineApproach(1, 0)"}));

  g_approachState = 1;  // approaching
  slider->setValue(40);
  EXPECT_EQ(approachCommands(), std::vector<std::string>{"DefineApproach(1, 0)"});
  EXPECT_FLOAT_EQ(g_approachParameters[0].values[1], 1e6f / 81.0f);  // 1e6 / (0.4 x 200 + 1)
  EXPECT_EQ(field->text(), QStringLiteral("40"));
  Q_EMIT field->editingFinished();  // the same 40 % again
  EXPECT_EQ(approachCommands(), std::vector<std::string>{"DefineApproach(1, 0)"});
  g_approachState = 0;
}

// The motor page's speeds are held within 0 to 100 %, a travel below one step (stepper) or below 0
// (DC motor) is raised, one beyond what the controller counts or the move's timer holds is held
// there, and the stop-at value is held within the buffer's range (plus or minus the
// maximum bias in AFM, 0 to 0.999 in AC-AFM); each field shows the value kept and a message says why
// and what was set, or that the field keeps a value already at that end.
TEST_F(ApproachPageWindowTest, TheMotorPageSaysASpeedTravelOrStopAtItLimits)
{
  const struct {
    int device;
    char sub;  // the AFM sub-mode of buffer 0
    const char* id;
    const char* typed;
    std::function<float()> stored;
    float kept;
    const char* said;           // the message before the field's text, or nullptr
    float perStep = 0.5f;       // µm
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
    const char* unit = "";
  } cases[] = {
      {2, 'A', "1553", "150", [] { return g_approachParameters[0].values[17]; }, 1e6f / 201.0f,
       "\"150\" is limited (a motor speed is at most 100 %)", 0.5f, "the motor speed is set to ", " %"},
      {2, 'A', "1553", "200", [] { return g_approachParameters[0].values[17]; }, 1e6f / 201.0f,
       "\"200\" is limited (a motor speed is at most 100 %)", 0.5f, nullptr, " %"},
      {2, 'A', "1554", "-5", [] { return g_approachParameters[0].values[18]; }, 1e6f,
       "\"-5\" is limited (a motor speed is at least 0 %)", 0.5f, "the motor speed is set to ", " %"},
      {2, 'A', "1553", "40", [] { return g_approachParameters[0].values[17]; }, 1e6f / 81.0f, nullptr},
      {2, 'A', "1015", "0.1", [] { return g_approachParameters[0].values[8]; }, 1.0f,
       "\"0.1\" is limited (a travel is at least 0.5 \xB5m (one step))", 0.5f, "the travel is set to ", " \xB5m"},
      {2, 'A', "1611", "3", [] { return g_approachParameters[0].values[9]; }, 6.0f, nullptr},
      {2, 'A', "1014", "25", [] { return g_scanSettings.pzd_stop_na; }, 10.0f,
       "\"25\" is limited (the stop-at value is at most 10 V)", 0.5f, "the stop-at value is set to ", " V"},
      {2, 'A', "1014", "-25", [] { return g_scanSettings.pzd_stop_na; }, -10.0f,
       "\"-25\" is limited (the stop-at value is at least -10 V)", 0.5f, "the stop-at value is set to ", " V"},
      {2, 'A', "1014", "-30", [] { return g_scanSettings.pzd_stop_na; }, -10.0f,
       "\"-30\" is limited (the stop-at value is at least -10 V)", 0.5f, nullptr, " V"},
      {2, 'A', "1014", "2.5", [] { return g_scanSettings.pzd_stop_na; }, 2.5f, nullptr},
      {2, 'M', "1014", "1.5", [] { return g_scanSettings.pzd_stop_na; }, 0.999f,
       "\"1.5\" is limited (the stop-at value is at most 0.999)", 0.5f, "the stop-at value is set to "},
      {3, 'A', "1015", "-2", [] { return g_approachParameters[0].values[8]; }, 1.0f,
       "\"-2\" is limited (a travel below 0 s is taken as 1 s)", 0.5f, nullptr,
       " s"},  // 1 already, from the stepper's least
      {3, 'A', "1015", "2.5", [] { return g_approachParameters[0].values[8]; }, 2.5f, nullptr},
      // The most a travel can be: steps the controller counts in 32 bits, seconds whose
      // milliseconds the move's timer holds; nothing wraps round to a short or negative count.
      {3, 'A', "1015", "1e12", [] { return g_approachParameters[0].values[8]; }, 2147483.0f,
       "\"1e12\" is limited (a travel is at most 2147483 s)", 0.5f, "the travel is set to ", " s"},
      {2, 'A', "1015", "1e12", [] { return g_approachParameters[0].values[8]; }, 2147483520.0f,
       "\"1e12\" is limited (a travel is at most 1073741760.0 \xB5m (2147483520 steps of 0.5 \xB5m))", 0.5f,
       "the travel is set to ", " \xB5m"},
      {2, 'A', "1611", "-1e12", [] { return g_approachParameters[0].values[9]; }, 1.0f,
       "\"-1e12\" is limited (a travel is at least 0.5 \xB5m (one step))", 0.5f, "the travel is set to ", " \xB5m"},
      // 200 µm x 2147483520 steps is 429496696832 µm in single precision: twelve digits and the
      // decimal, all in sight. The most steps are stored already (the row above): the field keeps them.
      {6, 'A', "1015", "1e12", [] { return g_approachParameters[0].values[8]; }, 2147483520.0f,
       "\"1e12\" is limited (a travel is at most 429496696832.0 \xB5m (2147483520 steps of 200 \xB5m))", 200.0f,
       nullptr, " \xB5m"},
      {6, 'A', "1611", "-5", [] { return g_approachParameters[0].values[9]; }, 1.0f,
       "\"-5\" is limited (a travel is at least 200 \xB5m (one step))", 200.0f, nullptr, " \xB5m"},
      // Steps of 1e30 µm: the least travel is said as the C library writes it, and the field shows
      // and names the travel kept readably, not in its 31 digits.
      {6, 'A', "1611", "-5", [] { return g_approachParameters[0].values[9]; }, 1.0f,
       "\"-5\" is limited (a travel is at least 1e+30 \xB5m (one step))", 1e30f, nullptr, " \xB5m"},
      // Steps of 1e30 µm: the most steps are beyond a float, so a number beyond a float is refused.
      {6, 'A', "1611", "2e30", [] { return g_approachParameters[0].values[9]; }, 2.0f, nullptr, 1e30f},
      {6, 'A', "1611", "1e39", [] { return g_approachParameters[0].values[9]; }, 2.0f,
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)", 1e30f, nullptr, " \xB5m"},
  };
  int built = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.typed);
    if (c.device != built) {
      sheet.reset();
      ResetWindowRegistry();
      Build(c.device);
      built = c.device;
      g_approachParameters[0].values[19] = 200.0f;
    }
    g_approachParameters[0].values[2] = c.perStep;
    g_bufferTable[0]->op_mode = 'A';
    g_bufferTable[0]->sub_mode = c.sub;
    control().RefreshScanControlPages();
    auto* edit = Page(WindowId::ApproachPage)->findChild<QLineEdit*>(QString::fromLatin1(c.id));
    ASSERT_NE(edit, nullptr);
    boxes.Clear();
    test::TypeIntoField(edit, c.typed);
    EXPECT_FLOAT_EQ(c.stored(), c.kept);
    EXPECT_TRUE(ShowsItsTextWhole(edit)) << edit->text().toStdString() << " in " << edit->width() << " pixels";
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    if (c.said) {
      EXPECT_NE(edit->text(), QString::fromLatin1(c.typed));
    }
    test::ExpectFieldSaid(said, c.said, edit->text(), c.set, c.unit);
  }
}

// The inchworm page holds the manual speed within 0.1 to 1000 Hz, the stop-at value within the
// set-point range (0.1 to 1000 nA on this buffer), the approach bias within the maximum bias (10 V),
// the approach gain within 0.0002 x Parameter_21 (0.01) to 100, the approach servo range within 1 V
// to half the z range (5 to 50 in the z unit) and the Z offset within max_z_volt (150 V); each field
// shows the value kept and a message says why and what was set, or that the field keeps a value
// already at that end.
TEST_F(ApproachPageWindowTest, TheInchwormPageSaysAValueItLimits)
{
  g_approachParameters[0].values[5] = 12.0f;  // a scripted stick-slip approach shows its Z offset
  g_bufferTable[0]->calibration.values[21] = 50.0f;
  Build(4);
  const auto approach = [](int i) { return [i] { return g_approachParameters[0].values[i]; }; };
  const struct {
    const char* id;
    const char* typed;
    std::function<float()> stored;
    float kept;
    const char* said;           // the message before the field's text, or nullptr
    float perStep = 0.5f;       // µm
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
    const char* unit = "";
  } cases[] = {
      {"1567", "2000", approach(1), 1000.0f, "\"2000\" is limited (a manual speed is at most 1000 Hz)", 0.5f,
       "the manual speed is set to ", " Hz"},
      {"1567", "5000", approach(1), 1000.0f, "\"5000\" is limited (a manual speed is at most 1000 Hz)", 0.5f, nullptr,
       " Hz"},
      {"1567", "0.01", approach(1), 1e7f, "\"0.01\" is limited (a manual speed is at least 0.1 Hz)", 0.5f,
       "the manual speed is set to ", " Hz"},
      {"1567", "50", approach(1), 20000.0f, nullptr},
      {"1014", "5000", [] { return g_scanSettings.pzd_stop_na; }, 1000.0f,
       "\"5000\" is limited (the stop-at value is at most 1000)", 0.5f, "the stop-at value is set to "},
      {"1014", "6000", [] { return g_scanSettings.pzd_stop_na; }, 1000.0f,
       "\"6000\" is limited (the stop-at value is at most 1000)"},
      {"1014", "0.01", [] { return g_scanSettings.pzd_stop_na; }, 0.1f,
       "\"0.01\" is limited (the stop-at value is at least 0.1)", 0.5f, "the stop-at value is set to "},
      {"1014", "2", [] { return g_scanSettings.pzd_stop_na; }, 2.0f, nullptr},
      {"121", "25", approach(13), 10.0f, "\"25\" is limited (an approach bias is at most 10 V)", 0.5f,
       "the approach bias is set to +", " V"},
      {"121", "-25", approach(13), -10.0f, "\"-25\" is limited (an approach bias is at least -10 V)", 0.5f,
       "the approach bias is set to ", " V"},
      {"121", "-99", approach(13), -10.0f, "\"-99\" is limited (an approach bias is at least -10 V)", 0.5f, nullptr,
       " V"},
      {"123", "500", approach(15), 100.0f, "\"500\" is limited (an approach gain is at most 100)", 0.5f,
       "the approach gain is set to "},
      {"123", "0", approach(15), 0.01f, "\"0\" is limited (an approach gain is at least 0.01)", 0.5f,
       "the approach gain is set to "},
      {"123", "-1", approach(15), 0.01f, "\"-1\" is limited (an approach gain is at least 0.01)"},
      {"124", "100", approach(14), 10.0f, "\"100\" is limited (an approach servo range is at most 50)", 0.5f,
       "the approach servo range is set to "},
      {"124", "1", approach(14), 1.0f, "\"1\" is limited (an approach servo range is at least 5)", 0.5f,
       "the approach servo range is set to "},
      {"124", "2", approach(14), 1.0f, "\"2\" is limited (an approach servo range is at least 5)"},
      {"124", "20", approach(14), 4.0f, nullptr},
      {"1569", "200", [] { return g_scriptZOffset; }, 150.0f, "\"200\" is limited (a Z offset is at most 150 V)", 0.5f,
       "the Z offset is set to ", " V"},
      {"1569", "300", [] { return g_scriptZOffset; }, 150.0f, "\"300\" is limited (a Z offset is at most 150 V)", 0.5f,
       nullptr, " V"},
      {"1569", "-30", [] { return g_scriptZOffset; }, -30.0f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.typed);
    auto* edit = Page(WindowId::InchwormApproachPage)->findChild<QLineEdit*>(QString::fromLatin1(c.id));
    ASSERT_NE(edit, nullptr);
    boxes.Clear();
    test::TypeIntoField(edit, c.typed);
    EXPECT_FLOAT_EQ(c.stored(), c.kept);
    EXPECT_TRUE(ShowsItsTextWhole(edit)) << edit->text().toStdString() << " in " << edit->width() << " pixels";
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    test::ExpectFieldSaid(said, c.said, edit->text(), c.set, c.unit);
  }
  g_scriptZOffset = 0.0f;
}

// The motor buttons are off while the current buffer's group is not live on the controller (after
// the preference set is read again with the high voltage on, say); the page says why under them.
TEST_F(ApproachPageWindowTest, TheMotorButtonsOffSayWhyUnderThem)
{
  Build(2);
  QWidget* page = Page(WindowId::ApproachPage);
  ASSERT_NE(page, nullptr);
  auto* approach = page->findChild<QPushButton*>(QStringLiteral("187"));
  ASSERT_NE(approach, nullptr);
  const auto shownTexts = [page] {
    std::vector<std::string> texts;
    for (QLabel* label : page->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts.push_back(label->text().toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  control().RefreshScanControlPages();
  ASSERT_TRUE(approach->isEnabled());
  const std::vector<std::string> live = shownTexts();

  struct Case {
    const char* name;
    uint8_t enabled;
    int32_t viewOnly;
    const char* reason;  // nullptr: no reason shown
  };
  const Case cases[] = {
      {"locked", 0, 0, "Controller Locked: press Enable"},
      {"view only", 0, 1, "View only: File > Live to approach"},
      {"live again", 1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_bufferTable[0]->controller_enabled = c.enabled;
    g_viewOnly = c.viewOnly;
    control().RefreshScanControlPages();
    EXPECT_EQ(approach->isEnabled(), c.enabled != 0);
    std::vector<std::string> expected = live;
    if (c.reason) expected.push_back(c.reason);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shownTexts(), expected);
  }
  g_viewOnly = 0;
}

// The DC motor's Close and Open run for the typed travel in seconds and the page's timer stops the
// motor then; a travel under a millisecond (0 is kept as typed) still ends the move, at once.
TEST_F(ApproachPageWindowTest, ADcMotorManualMoveStopsAfterItsTravelTime)
{
  Build(3);
  QWidget* page = Page(WindowId::ApproachPage);
  ASSERT_NE(page, nullptr);
  auto* travel = page->findChild<QLineEdit*>(QStringLiteral("1015"));
  ASSERT_NE(travel, nullptr);
  struct {
    const char* typed;
    const char* button;
    int ms;
    const char* start;
  } cases[] = {{"2.5", "1043", 2500, "DefineApproach(0, 117)"},
               {"0", "1043", 0, "DefineApproach(0, 117)"},
               {"0.0004", "1044", 0, "DefineApproach(0, 50)"}};
  // The page's refreshes pass the stored speed on (direction 0, command 0); the motor commands remain.
  const auto moves = [this] {
    std::vector<std::string> sent;
    for (const std::string& line : log)
      if (line != "DefineApproach(0, 0)") sent.push_back(line);
    return sent;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    travel->setText(QString::fromLatin1(c.typed));
    Q_EMIT travel->editingFinished();
    log.clear();
    QElapsedTimer clock;
    clock.start();
    page->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    EXPECT_EQ(moves(), std::vector<std::string>{c.start});
    QCoreApplication::processEvents();
    if (c.ms > 0) {
      EXPECT_EQ(moves().size(), 1u);  // still moving
    }
    while (moves().size() < 2 && clock.elapsed() < c.ms + 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(moves(), (std::vector<std::string>{c.start, "DefineApproach(0, 48)"}));
    EXPECT_GE(clock.elapsed(), c.ms);
  }
}

// Output 6 holds one value: a Z offset set on the stick-slip page is what the ESD page then shows
// and sends again at a reached set-point, not the voltage it set itself before.
TEST_F(ApproachPageWindowTest, TheEsdPageShowsAndResendsWhatOutputSixHolds)
{
  const auto type = [this](WindowId page, const char* id, const char* text) {
    auto* field = Page(page)->findChild<QLineEdit*>(QString::fromLatin1(id));
    ASSERT_NE(field, nullptr);
    field->setText(QString::fromLatin1(text));
    Q_EMIT field->editingFinished();
  };
  const auto rebuild = [this](int device) {
    sheet.reset();
    ResetWindowRegistry();
    Build(device);
  };
  Build(5);
  type(WindowId::EsdApproachPage, "105", "75");
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 1024)"});
  g_approachParameters[0].values[5] = 12.0f;  // a scripted stick-slip approach shows its Z offset
  rebuild(4);
  type(WindowId::InchwormApproachPage, "1569", "30");
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 409)"});  // trunc(30 x 2048 / 150)
  rebuild(5);
  EXPECT_EQ(Page(WindowId::EsdApproachPage)->findChild<QLineEdit*>(QStringLiteral("105"))->text().toDouble(), 30.0);
  ReapplyEsdVoltageAtSetpoint();
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 409)"});
}

TEST_F(ApproachPageWindowTest, TypedEsdVoltageOutsideTheLimitsSendsNothingAndShowsTheKeptOne)
{
  Build(5);
  QWidget* page = Page(WindowId::EsdApproachPage);
  auto* field = page->findChild<QLineEdit*>(QStringLiteral("105"));
  auto* scroll = page->findChild<QScrollBar*>(QStringLiteral("104"));
  ASSERT_NE(field, nullptr);
  ASSERT_NE(scroll, nullptr);
  field->setText(QStringLiteral("75"));
  Q_EMIT field->editingFinished();
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 1024)"});
  EXPECT_EQ(scroll->value(), 750);
  for (const char* typed : {"151", "abc"}) {
    log.clear();
    field->setText(QString::fromLatin1(typed));
    Q_EMIT field->editingFinished();
    EXPECT_TRUE(log.empty()) << typed;
    EXPECT_EQ(field->text().toDouble(), 75.0) << typed;
  }
}

// The ESD page as the operator handles it, on ±150 V limits with a ramp from 10 to 110 V: ramp
// ends outside the limits or no number are refused and the kept ones shown again; a page step of
// the scroll bar changes nothing, nor does any step while only viewing.
class EsdPageTest : public ApproachPageWindowTest {
 protected:
  void SetUp() override
  {
    ApproachPageWindowTest::SetUp();
    CreateDisplayFont();
    std::copy(std::begin(g_esdRamp), std::end(g_esdRamp), savedRamp);
    const float ramp[4] = {10.0f, 110.0f, 10.0f, 0.0f};
    std::copy(std::begin(ramp), std::end(ramp), g_esdRamp);
    Build(5);
    page = Page(WindowId::EsdApproachPage);
    ASSERT_NE(page, nullptr);
    scroll = page->findChild<QScrollBar*>(QStringLiteral("104"));
    voltage = page->findChild<QLineEdit*>(QStringLiteral("105"));
    indicator = page->findChild<QPushButton*>(QStringLiteral("1580"));
    ASSERT_TRUE(scroll && voltage && indicator);
  }
  void TearDown() override
  {
    g_viewOnly = 0;
    std::copy(std::begin(savedRamp), std::end(savedRamp), g_esdRamp);
    PublishMeterState(MeterState{});
    g_acAmplitudeChanged = 0;
    ApproachPageWindowTest::TearDown();
  }
  void Type(int id, const char* text)
  {
    auto* field = page->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(field, nullptr) << id;
    field->setText(QString::fromLatin1(text));
    Q_EMIT field->editingFinished();
  }
  std::string Text(int id) { return page->findChild<QLineEdit*>(QString::number(id))->text().toStdString(); }
  QImage Picture(int id)
  {
    auto* picture = qobject_cast<PixelMapWidget*>(CurrentWindowService().Control(page, id));
    return picture ? picture->Image() : QImage();
  }

  QtWindowService windows;
  ScopedWindowService windowScope{windows};
  float savedRamp[4] = {};
  QWidget* page = nullptr;
  QScrollBar* scroll = nullptr;
  QLineEdit* voltage = nullptr;
  QPushButton* indicator = nullptr;
};

TEST_F(EsdPageTest, RampEndsOutsideTheLimitsAreRefusedAndShownAgain)
{
  const struct {
    int id;
    const char* typed;
    float from, to;
    const char* shown;
  } cases[] = {
      {106, "200", 10.0f, 110.0f, "  10"},    {106, "abc", 10.0f, 110.0f, "  10"},
      {106, "-20", -20.0f, 110.0f, "-20"},    {107, "-151", -20.0f, 110.0f, " 110"},
      {107, "1.2.3", -20.0f, 110.0f, " 110"}, {107, "150", -20.0f, 150.0f, "150"},
  };
  for (const auto& c : cases) {
    Type(c.id, c.typed);
    EXPECT_EQ(g_esdRamp[0], c.from) << c.typed;
    EXPECT_EQ(g_esdRamp[1], c.to) << c.typed;
    EXPECT_EQ(Text(c.id), c.shown) << c.typed;
  }
  EXPECT_TRUE(log.empty()) << "typing the ramp sends nothing";
}

// A voltage or ramp end beyond the ±150 V limits is not taken: the field shows the one kept and a
// message says why; one within them is taken without a word.
TEST_F(EsdPageTest, AVoltageOrRampEndBeyondTheLimitsIsRefusedAndSaid)
{
  Type(105, "75");
  const struct {
    int id;
    const char* typed;
    std::function<float()> stored;
    float kept;
    const char* said;      // the message before the field's text, or nullptr
    float perStep = 0.5f;  // µm
  } cases[] = {
      {105, "151", [] { return g_dacOutputVolts[6]; }, 75.0f, "\"151\" is refused (the ESD voltage is -150 to 150 V)"},
      {105, "-200", [] { return g_dacOutputVolts[6]; }, 75.0f,
       "\"-200\" is refused (the ESD voltage is -150 to 150 V)"},
      {105, "-150", [] { return g_dacOutputVolts[6]; }, -150.0f, nullptr},
      {106, "200", [] { return g_esdRamp[0]; }, 10.0f, "\"200\" is refused (a ramp end is -150 to 150 V)"},
      {107, "-151", [] { return g_esdRamp[1]; }, 110.0f, "\"-151\" is refused (a ramp end is -150 to 150 V)"},
      {107, "150", [] { return g_esdRamp[1]; }, 150.0f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    boxes.Clear();
    Type(c.id, c.typed);
    EXPECT_FLOAT_EQ(c.stored(), c.kept);
    EXPECT_FLOAT_EQ(QString::fromStdString(Text(c.id)).toFloat(), c.kept);
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    test::ExpectFieldSaid(said, c.said, QString::fromStdString(Text(c.id)), nullptr, " V");
  }
}

TEST_F(EsdPageTest, OnlyLineStepsAndTheThumbMoveTheVoltage)
{
  Type(105, "75");
  ASSERT_EQ(scroll->value(), 750);
  log.clear();
  for (const auto action : {QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub,
                            QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMaximum}) {
    scroll->triggerAction(action);
    EXPECT_EQ(scroll->value(), 750) << action;
    EXPECT_EQ(EsdVoltage(), 75.0f) << action;
  }
  EXPECT_TRUE(log.empty());
  // A line step: 74.9 V are trunc(74.9 x 2048 / 150) = 1022 counts, at position 749.
  scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 1022)"});
  EXPECT_EQ(scroll->value(), 749);
  log.clear();
  g_viewOnly = 1;
  for (const auto action : {QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderPageStepSub}) {
    scroll->triggerAction(action);
    EXPECT_EQ(scroll->value(), 749) << "view only " << action;
  }
  EXPECT_TRUE(log.empty());
}

// The scale is the value-scale ruler under its caption "ESD voltage [V]" (caption colour 252); the
// indicator shows the still picture until the controller reports a moving ESD voltage during an
// approach: the page then shows that voltage and the indicator alternates at each report.
TEST_F(EsdPageTest, ScaleAndIndicatorArePictures)
{
  const QImage caption = Picture(102), scale = Picture(101);
  ASSERT_FALSE(caption.isNull());
  ASSERT_FALSE(scale.isNull());
  auto count = [](const QImage& image, QRgb rgb) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
    return n;
  };
  EXPECT_GT(count(caption, ColorTableRgb(252)), 10) << "caption text";
  EXPECT_GT(scale.width() * scale.height() - count(scale, g_dialogColor), 10) << "ruler";
  EXPECT_FALSE(indicator->icon().isNull());
}

TEST_F(EsdPageTest, APageOnScreenFollowsARampTheControllerRuns)
{
  const QImage still = indicator->icon().pixmap(16).toImage();
  g_approachState = 1;
  MeterState m{};
  m.acAmplitude = 42.0f;
  PublishMeterState(m);
  control().ShowApproachStatus(0);
  EXPECT_EQ(scroll->value(), 500) << "no report yet";
  g_acAmplitudeChanged = 1;
  control().ShowApproachStatus(1);
  EXPECT_EQ(g_acAmplitudeChanged.load(), 0);
  EXPECT_EQ(voltage->text().toDouble(), 42.0);
  EXPECT_EQ(scroll->value(), 640);  // (42 + 150) x 1000 / 300
  EXPECT_NE(indicator->icon().pixmap(16).toImage(), still);
  m.acAmplitude = 43.5f;
  PublishMeterState(m);
  g_acAmplitudeChanged = 1;
  control().ShowApproachStatus(0);
  EXPECT_EQ(scroll->value(), 645);
  EXPECT_EQ(indicator->icon().pixmap(16).toImage(), still);
  EXPECT_TRUE(log.empty()) << "the controller's own ramp is not sent back to it";
}

// The voltage a ramp reports is where the controller drove output 6: it is kept as that output's
// value, so a reached set-point sends the ramp's voltage again rather than the one before the ramp.
TEST_F(EsdPageTest, AReportedRampVoltageIsKeptAsOutputSixAndSentAgainAtTheSetpoint)
{
  Type(105, "30");
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 409)"});  // trunc(30 x 2048 / 150)
  log.clear();
  g_approachState = 1;
  MeterState m{};
  m.acAmplitude = 42.0f;
  PublishMeterState(m);
  g_acAmplitudeChanged = 1;
  control().ShowApproachStatus(1);
  EXPECT_EQ(voltage->text().toDouble(), 42.0);
  EXPECT_EQ(EsdVoltage(), 42.0f);
  ReapplyEsdVoltageAtSetpoint();
  EXPECT_EQ(log, std::vector<std::string>{"SetDac(6, 573)"});  // trunc(42 x 2048 / 150)
  g_approachState = 0;
}

// A stop value typed on the motor approach page while approaching goes out as the set-point: its
// count is v x 3276.7 truncated toward zero (v the value over the conversion coefficient / input
// gain), held at -32768 .. 32767, and the logarithm of that product is sent with it. A force
// buffer's stop value can be negative: it keeps its negative count, with the logarithm a zero
// set-point would have (0.0001 x 3276.7), never one that is no number.
TEST_F(ApproachPageWindowTest, SetpointOfZeroOrBelowNeverGivesANaNLogarithm)
{
  struct Case {
    char sub;
    float coefficient;
    int32_t gainIndex;
    const char* typed;
    int32_t count;
    float logarithm;
  } cases[] = {
      {'0', 100.0f, 0, "-5", -163, -0.4845633f},   // -0.05 x 3276.7 = -163.835
      {'0', 100.0f, 4, "-5", -2621, -0.4845633f},  // gain 16: -0.8 x 3276.7 = -2621.36
      {'0', 0.1f, 0, "-10", -32768, -0.4845633f},  // -100 x 3276.7 lies below -32768
      {'0', 0.1f, 0, "10", 32767, 5.5154367f},     // 100 x 3276.7 = 327670
      {'0', 0.1f, 0, "0.000005", 0, -0.7855933f},  // 0.00005 x 3276.7 = 0.163835
      {'M', 100.0f, 0, "0", 0, 0.0f},              // a zero set-point sends both as 0
  };
  Build(3);
  g_controller = &controller;
  g_approachState = 1;
  auto* field = Page(WindowId::ApproachPage)->findChild<QLineEdit*>(QStringLiteral("1014"));
  ASSERT_NE(field, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    BufferRecord& r = *g_bufferTable[0];
    r.op_mode = 'A';
    r.sub_mode = c.sub;
    r.calibration.values[kCalConversion] = c.coefficient;
    r.Prog_inp_gain = c.gainIndex;
    FakeLibrary::calls.clear();
    field->setText(QString::fromLatin1(c.typed));
    Q_EMIT field->editingFinished();
    std::vector<int32_t> counts;
    std::vector<float> logarithms;
    for (const LibraryCall& call : FakeLibrary::calls) {
      if (call.name == "acq_def_single_par_int" && call.words[0] == 'l') counts.push_back(AsInt(call.words[1]));
      if (call.name == "acq_def_single_par_float" && call.words[0] == 's') logarithms.push_back(AsFloat(call.words[1]));
    }
    ASSERT_EQ(counts.size(), 1u);
    ASSERT_EQ(logarithms.size(), 1u);
    EXPECT_EQ(counts[0], c.count);
    EXPECT_NEAR(logarithms[0], c.logarithm, 1e-5);
  }
  g_approachState = 0;
}

}  // namespace
}  // namespace quorra::testing
