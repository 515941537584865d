// The Scan page on the offscreen platform: START shown only when a scan can start, a refused start
// leaving the button as it was, an accepted one sending the scan and waiting, and a typed line rate
// rounded to whole controller clock units.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "../../app/ui/ui_test_env.h"
#include "../../value_field_said.h"
#include "../command_log_controller.h"
#include "../control_fixture.h"
#include "../scan_area_fixture.h"
#include "commands/deferred_actions.h"
#include "control/advanced_scan_logic.h"
#include "control/group_enable.h"
#include "control/scan_area.h"
#include "control/services.h"
#include "control/ui/advanced_scan_page.h"
#include "control/ui/control_services.h"
#include "control/ui/page_controls.h"
#include "control/ui/scan_control_sheet.h"
#include "control/ui/scan_page.h"
#include "data/calibration_file.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/services.h"
#include "platform/cformat.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "scripting/script_process.h"
#include "spectroscopy/spectroscopy_page.h"

namespace quorra::testing {
namespace {

class ScanPageWindowTest : public ControlTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    ControlTest::SetUp();
    PrepareScanBuffers(1000.0f);
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).line_freq = 2.0f;
    g_calibrationFileBlock = BufferAt(0).calibration;
    g_hardwareInfo.frequency = 25.0f;
    g_highVoltageOn = 1;
    g_controller = &recorder;
    InstallControlServices();
    sheet = std::make_unique<QTabWidget>();
    BuildScanControlSheet(sheet.get());
    page = qobject_cast<CScanCntrlPage2*>(RegisteredWindow(WindowId::ScanPage));
    ASSERT_NE(page, nullptr);
    start = page->findChild<QPushButton*>(QStringLiteral("1111"));
    ASSERT_NE(start, nullptr);
  }
  void TearDown() override
  {
    sheet.reset();
    ResetWindowRegistry();
    g_highVoltageOn = 0;
    ControlTest::TearDown();
  }

  bool Sent(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  CScanCntrlPage3* Advanced() const
  {
    return qobject_cast<CScanCntrlPage3*>(RegisteredWindow(WindowId::AdvancedScanPage));
  }
  // A control of the Advanced Scan page by its id.
  template <typename W>
  W* AdvancedControl(int id) const
  {
    CScanCntrlPage3* advanced = Advanced();
    return advanced ? advanced->findChild<W*>(QString::number(id)) : nullptr;
  }

  // The pages write their scales through the window service, as in the program.
  QtWindowService windows;
  ScopedWindowService windowScope{windows};
  std::vector<std::string> log;
  CommandLogController recorder{log};
  std::unique_ptr<QTabWidget> sheet;
  CScanCntrlPage2* page = nullptr;
  QPushButton* start = nullptr;
};

// The boxes and options of the Scan and Advanced Scan pages take an assistive tool's toggle as a click,
// send what a click sends, and the pages' own refresh shows them without taking them again.
TEST_F(ScanPageWindowTest, BoxesTakeAnAssistiveToolsToggleAndIgnoreTheirOwnRefresh)
{
  auto* advanced = qobject_cast<CScanCntrlPage3*>(RegisteredWindow(WindowId::AdvancedScanPage));
  ASSERT_NE(advanced, nullptr);
  g_scanSettings.up_dwn_toggle = 0;
  g_scanSettings.tip_lift = 0;
  g_scanSettings.hold_slow = 0;
  g_scanSettings.smooth_scan = 0;
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).nextscan_dir = 0;
  EnableGroupOnController(0);
  page->UpdateControls();
  advanced->UpdateControls();
  struct Case {
    QWidget* window;
    int id;
    std::function<int()> setting;
    int after;
    const char* sent;  // nullptr: nothing is sent
  };
  const Case cases[] = {
      {page, 172, [] { return int(g_scanSettings.up_dwn_toggle); }, 1, "DefineBoolParameter(1, 1)"},    // Toggle
      {page, 1047, [] { return int(BufferAt(0).nextscan_dir); }, 1, "DefineBoolParameter(5, 1)"},       // Down
      {advanced, 170, [] { return int(g_scanSettings.tip_lift); }, 1, nullptr},                         // Tip Lift
      {advanced, 1009, [] { return int(g_scanSettings.hold_slow); }, 1, "DefineBoolParameter(10, 1)"},  // Hold Slow
      {advanced, 1012, [] { return int(g_scanSettings.smooth_scan); }, 1, nullptr},                     // Smooth Scan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* box = c.window->findChild<QAbstractButton*>(QString::number(c.id));
    ASSERT_NE(box, nullptr);
    log.clear();
    ASSERT_TRUE(quorra_test::ToggleAsAssistiveTool(box));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(c.setting(), c.after);
    if (c.sent) {
      EXPECT_TRUE(Sent(c.sent));
    }
    page->UpdateControls();
    advanced->UpdateControls();
    EXPECT_EQ(c.setting(), c.after);
    EXPECT_TRUE(box->isChecked());
  }
}

// The Advanced Scan page's refresh shows the program-wide Hold X&Y state with Hold Slow held under it,
// and while a script runs leaves the overscan fields and the Tip Home box's enabling alone.
TEST_F(ScanPageWindowTest, AdvancedScanRefreshShowsHoldXYAndLeavesARunningScriptsControls)
{
  auto* advanced = qobject_cast<CScanCntrlPage3*>(RegisteredWindow(WindowId::AdvancedScanPage));
  ASSERT_NE(advanced, nullptr);
  auto box = [&](int id) { return advanced->findChild<QAbstractButton*>(QString::number(id)); };
  auto* overscan = advanced->findChild<QLineEdit*>(QStringLiteral("1398"));
  ASSERT_NE(overscan, nullptr);
  EXPECT_NE(advanced->findChild<QWidget*>(QStringLiteral("1557")), nullptr);

  g_scanSettings.hold_slow = 0;
  g_holdXY = 1;  // set while another window showed the page
  advanced->UpdateControls();
  EXPECT_TRUE(box(1010)->isChecked());
  EXPECT_TRUE(box(1009)->isChecked());
  EXPECT_FALSE(box(1009)->isEnabled());
  log.clear();
  box(1010)->click();  // Hold X&Y off
  EXPECT_EQ(g_holdXY, 0);
  EXPECT_TRUE(Sent("DefineBoolParameter(9, 0)"));
  advanced->UpdateControls();
  EXPECT_FALSE(box(1010)->isChecked());
  EXPECT_FALSE(box(1009)->isChecked());
  EXPECT_TRUE(box(1009)->isEnabled());

  // A tilted plane: without a script Tip Home is ticked and locked, and a running scan locks the
  // overscan; a running script leaves both as they were and the box shows the setting.
  BufferAt(0).tilt_angle_zx = 1.0f;
  g_scanSettings.tip_restore = 0;
  StoreScanning(1);
  ASSERT_TRUE(TheScriptProcess().Start(QStringLiteral("sleep"), {QStringLiteral("30")}));
  advanced->UpdateControls();
  EXPECT_FALSE(box(171)->isChecked());
  EXPECT_TRUE(box(171)->isEnabled());
  EXPECT_TRUE(overscan->isEnabled());
  TheScriptProcess().Abort();
  advanced->UpdateControls();
  EXPECT_TRUE(box(171)->isChecked());
  EXPECT_FALSE(box(171)->isEnabled());
  EXPECT_FALSE(overscan->isEnabled());
  StoreScanning(0);
  BufferAt(0).tilt_angle_zx = 0.0f;
}

// Scan Square on the Advanced Scan page: the X length shrinks to the room above the area in y, the Y
// length to the room right of it in x, both take the smaller; a centred origin keeps the centre; the
// group gets the flag, the lengths and (centred) the starts. Switching it off changes no length.
TEST_F(ScanPageWindowTest, ScanSquareShrinksToTheRoomKeepsACentreAndCopiesToTheGroup)
{
  CScanCntrlPage3* advanced = Advanced();
  auto* square = AdvancedControl<QAbstractButton>(159);
  ASSERT_TRUE(advanced && square);
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).Group_id = b < 2 ? 0 : b;
  struct Case {
    const char* name;
    int lowerLeft, squareBefore;
    float startX, startY, lengthX, lengthY;  // Angstrom, nm; range 10000 Angstrom
    float newStartX, newStartY, newLength;
  };
  const Case cases[] = {
      // Room above: 1000 - 700 = 300 nm, right: 600 nm; lengths 300 and 200, square 200; x centre kept.
      {"centred", 0, 0, 4000, 7000, 400, 200, 5000, 7000, 200},
      // Room above: 150 nm limits the X length; the lower-left corner stays.
      {"lower left", 1, 0, 4000, 8500, 300, 300, 4000, 8500, 150},
      {"switched off", 0, 1, 4000, 7000, 400, 200, 4000, 7000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scanSettings.Origin_lowleft = c.lowerLeft;
    for (int b = 0; b < 3; ++b) {
      BufferRecord& r = BufferAt(b);
      r.square_scan = c.squareBefore;
      r.start_x = b == 0 ? c.startX : 1000.0f;
      r.start_y = b == 0 ? c.startY : 1000.0f;
      r.length_x = c.lengthX;
      r.length_y = c.lengthY;
    }
    advanced->UpdateControls();
    log.clear();
    square->click();
    for (int b = 0; b < 2; ++b) {
      SCOPED_TRACE(b);
      const BufferRecord& r = BufferAt(b);
      EXPECT_EQ(r.square_scan, c.squareBefore ? 0 : 1);
      EXPECT_FLOAT_EQ(r.length_x, c.newLength < 0 ? c.lengthX : c.newLength);
      EXPECT_FLOAT_EQ(r.length_y, c.newLength < 0 ? c.lengthY : c.newLength);
      const bool startsCopied = b == 0 || !c.lowerLeft;
      EXPECT_FLOAT_EQ(r.start_x, startsCopied ? c.newStartX : 1000.0f);
      EXPECT_FLOAT_EQ(r.start_y, startsCopied ? c.newStartY : 1000.0f);
    }
    EXPECT_EQ(BufferAt(2).square_scan, c.squareBefore);  // another group
    EXPECT_FLOAT_EQ(BufferAt(2).length_x, c.lengthX);
    EXPECT_TRUE(Sent("DefineScan(-1)"));
    EXPECT_EQ(square->isChecked(), c.squareBefore == 0);
  }
  g_scanSettings.Origin_lowleft = 0;
}

// An overscan typed into the Advanced Scan page that pushes a scan area out of the range moves the
// area and says so; an area that still fits, or no overscan, moves nothing and says nothing.
TEST_F(ScanPageWindowTest, AnOverscanThatPushesTheAreaOutMovesItWithAWarning)
{
  CScanCntrlPage3* advanced = Advanced();
  auto* overscanX = AdvancedControl<QLineEdit>(1398);
  ASSERT_TRUE(advanced && overscanX);
  struct Case {
    float startX;  // Angstrom; length 100 nm, so 1 % is 10 Angstrom on each side
    const char* typed;
    bool warned;
  };
  const Case cases[] = {{50.0f, "10", true}, {50.0f, "5", false}, {1000.0f, "10", false}, {50.0f, "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startX) + " " + c.typed);
    g_scanSettings.OverscanXPrcnt = 3.0f;
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).start_x = c.startX;
    advanced->UpdateControls();
    boxes.Clear();
    overscanX->setText(QString::fromLatin1(c.typed));
    Q_EMIT overscanX->editingFinished();
    EXPECT_FLOAT_EQ(g_scanSettings.OverscanXPrcnt, std::stof(c.typed));
    std::vector<std::string> shown;
    for (const MessageBoxRequest& box : boxes.Boxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.warned ? std::vector<std::string>{"Scan area moved\nto accommodate overscan."}
                              : std::vector<std::string>{});
    if (c.warned) {
      EXPECT_GE(BufferAt(0).start_x, 100.0f - 1e-3f);  // the overscan starts at 0 or later
    } else
      EXPECT_FLOAT_EQ(BufferAt(0).start_x, c.startX);
  }
  g_scanSettings.OverscanXPrcnt = 0.0f;
}

// Tip Home on the Advanced Scan page: switching it off while no scan runs ends the offer to continue
// the last scan; switching it on, or off during a scan, leaves that offer alone.
TEST_F(ScanPageWindowTest, SwitchingTipHomeOffOutsideAScanBlocksContinue)
{
  CScanCntrlPage3* advanced = Advanced();
  auto* tipHome = AdvancedControl<QAbstractButton>(171);
  ASSERT_TRUE(advanced && tipHome);
  struct Case {
    int before, scanning, blocked;
  };
  const Case cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " scanning " + std::to_string(c.scanning));
    g_scanSettings.tip_restore = c.before;
    g_scanSettings.scan_restart_flag = 0;
    StoreScanning(c.scanning);
    advanced->UpdateControls();
    log.clear();
    tipHome->click();
    EXPECT_EQ(g_scanSettings.tip_restore, c.before ? 0 : 1);
    EXPECT_EQ(g_scanSettings.scan_restart_flag, c.blocked);
    EXPECT_EQ(log, std::vector<std::string>{"DefineBoolParameter(2, " + std::to_string(c.before ? 0 : 1) + ")"});
  }
  StoreScanning(0);
}

// Hold X&Y ticks and locks Hold Slow and, when switched off, gives Hold Slow back the state it had,
// whether Hold X&Y was ticked on this page or had been set while another window showed it.
TEST_F(ScanPageWindowTest, HoldXYOffGivesHoldSlowBackItsState)
{
  CScanCntrlPage3* advanced = Advanced();
  auto* holdSlow = AdvancedControl<QAbstractButton>(1009);
  auto* holdXY = AdvancedControl<QAbstractButton>(1010);
  ASSERT_TRUE(advanced && holdSlow && holdXY);
  for (int holdSlowBefore : {0, 1}) {
    for (bool elsewhere : {true, false}) {
      SCOPED_TRACE(std::to_string(holdSlowBefore) + (elsewhere ? " set elsewhere" : " ticked here"));
      g_scanSettings.hold_slow = holdSlowBefore;
      g_holdXY = 0;
      advanced->UpdateControls();
      if (elsewhere) {
        g_holdXY = 1;
        advanced->UpdateControls();
      } else {
        log.clear();
        holdXY->click();
        EXPECT_EQ(log, (std::vector<std::string>{"DefineBoolParameter(9, 1)", "DefineBoolParameter(10, 1)"}));
      }
      EXPECT_TRUE(holdSlow->isChecked());
      EXPECT_FALSE(holdSlow->isEnabled());
      log.clear();
      holdXY->click();
      const std::string restored = "DefineBoolParameter(10, " + std::to_string(holdSlowBefore) + ")";
      EXPECT_EQ(log, (std::vector<std::string>{"DefineBoolParameter(9, 0)", restored}));
      EXPECT_EQ(holdSlow->isChecked(), holdSlowBefore == 1);
      EXPECT_TRUE(holdSlow->isEnabled());
      EXPECT_EQ(g_scanSettings.hold_slow, holdSlowBefore);
    }
  }
  g_holdXY = 0;
}

// Picking a resolution on the Advanced Scan page ends the offer to continue the last scan even when
// the operator declines the change; a declined change keeps the buffers' size and the stored tip
// positions as they were (they still point at the image's own pixels).
TEST_F(ScanPageWindowTest, APickedResolutionBlocksContinueAndADeclinedOneKeepsTheStoredPoints)
{
  auto* advanced = qobject_cast<CScanCntrlPage3*>(RegisteredWindow(WindowId::AdvancedScanPage));
  ASSERT_NE(advanced, nullptr);
  auto* list = advanced->findChild<QComboBox*>(QStringLiteral("133"));
  ASSERT_NE(list, nullptr);
  g_scanSettings.buffer_mode = 1;  // the change would destroy the data: it is asked first
  g_scanSettings.scan_restart_flag = 0;
  g_storedPoints[0] = {100, 51};
  boxes.QueueAnswer(kIdNo);
  list->setCurrentIndex(0);  // "128"
  Q_EMIT list->activated(0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Change in resolution will destroy all data. Do you want to continue ?");
  EXPECT_EQ(g_scanSettings.scan_restart_flag, 1);
  EXPECT_EQ(BufferAt(0).samples_x, 256);
  EXPECT_EQ(g_storedPoints[0].x, 100);
  EXPECT_EQ(g_storedPoints[0].y, 51);
  g_storedPoints[0] = {-1, 0};
}

// A resolution typed as "user" points per line, leaving the field or picking "user" in the list, is
// held at 50 to 1024 and made even, each with its own warning, however far beyond an int's range
// the typed number lies; a number no float holds is refused as in every field, and the resolution stays.
TEST_F(ScanPageWindowTest, AUserResolutionBeyondTheLargestIsAdjustedToTheMaximum)
{
  auto* list = AdvancedControl<QComboBox>(133);
  auto* user = AdvancedControl<QLineEdit>(4108);
  ASSERT_TRUE(list && user);
  const struct {
    const char* typed;
    bool picked;  // picked "user" in the list after typing, else left the field
    int points;
    const char* said;
  } cases[] = {
      {"1e12", false, 1024, "Input adjusted to maximum resolution."},
      {"400", false, 400, nullptr},
      {"1e39", false, 300,
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 300."},
      {"5000", false, 1024, "Input adjusted to maximum resolution."},
      {"-1e39", false, 300,
       "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 300."},
      {"51", false, 52, "Input adjusted: only even # allowed."},
      {"1e12", true, 1024, "Input adjusted to maximum resolution."},
      {"600", true, 600, nullptr},
      {"-1e12", true, 50, "Input adjusted to minimum resolution."},
  };
  // Types into the field, then picks "user" in the list.
  const auto pickUser = [list, user](const char* typed) {
    test::PressKey(user, Qt::Key_A, {}, Qt::ControlModifier);
    test::TypeKeys(user, typed);
    list->setCurrentIndex(4);
    Q_EMIT list->activated(4);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.picked ? " picked" : " left"));
    // "user" shown with 300 points, as after a resolution typed before.
    pickUser("300");
    ASSERT_EQ(BufferAt(0).samples_x, 300);
    ASSERT_EQ(list->currentIndex(), 4);
    boxes.Clear();
    if (c.picked) {
      pickUser(c.typed);
    } else {
      test::TypeKeysIntoField(user, c.typed);
    }
    EXPECT_EQ(BufferAt(0).samples_x, c.points);
    // The resolution's own warnings and a refusal (a change of resolution may tell of the groups besides).
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes())
      if (box.text.starts_with("Input adjusted") || box.text.find(" is refused (") != std::string::npos)
        said.push_back(box.text);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

// What the operator does on the Scan page and what stays: a preset that is no positive whole number is
// not taken, the old one shows again and a line says why, one beyond 32767 scans is limited to that,
// shown and said, View
// mode leaves the direction radios alone, and each refresh words the origin fields' tips after the
// origin choice made since.
TEST_F(ScanPageWindowTest, PresetDirectionAndOriginTipsFollowTheOperatorsRules)
{
  auto* preset = page->findChild<QLineEdit*>(QStringLiteral("1914"));
  auto* up = page->findChild<QAbstractButton*>(QStringLiteral("1046"));
  auto* down = page->findChild<QAbstractButton*>(QStringLiteral("1047"));
  auto* originX = page->findChild<QLineEdit*>(QStringLiteral("213"));
  auto* originY = page->findChild<QLineEdit*>(QStringLiteral("214"));
  ASSERT_TRUE(preset && up && down && originX && originY);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"preset 7",
       [&] {
         preset->setText("7");
         Q_EMIT preset->editingFinished();
       },
       [&] { EXPECT_EQ(g_scanSettings.ScanPreset, 7); }},
      {"preset 0",
       [&] {
         boxes.Clear();
         preset->setText("0");
         Q_EMIT preset->editingFinished();
       },
       [&] {
         EXPECT_EQ(g_scanSettings.ScanPreset, 7);
         EXPECT_EQ(preset->text(), "7");
         ASSERT_EQ(boxes.Boxes().size(), 1u);
         EXPECT_EQ(boxes.Boxes()[0].text, "\"0\" is refused (a number of scans is at least 1): the field keeps 7.");
       }},
      {"preset -3",
       [&] {
         boxes.Clear();
         preset->setText("-3");
         Q_EMIT preset->editingFinished();
       },
       [&] {
         EXPECT_EQ(g_scanSettings.ScanPreset, 7);
         EXPECT_EQ(preset->text(), "7");
         ASSERT_EQ(boxes.Boxes().size(), 1u);
         EXPECT_EQ(boxes.Boxes()[0].text, "\"-3\" is refused (a number of scans is at least 1): the field keeps 7.");
       }},
      {"preset 2.5",
       [&] {
         boxes.Clear();
         preset->setText("2.5");
         Q_EMIT preset->editingFinished();
       },
       [&] {
         EXPECT_EQ(g_scanSettings.ScanPreset, 7);
         EXPECT_EQ(preset->text(), "7");
         ASSERT_EQ(boxes.Boxes().size(), 1u);
         EXPECT_EQ(boxes.Boxes()[0].text, "\"2.5\" is refused (a number of scans is whole): the field keeps 7.");
       }},
      // A count no script could read back as a 16-bit number is limited, and the field shows it.
      {"preset 1e12",
       [&] {
         boxes.Clear();
         preset->setText("1e12");
         Q_EMIT preset->editingFinished();
       },
       [&] {
         EXPECT_EQ(g_scanSettings.ScanPreset, 32767);
         EXPECT_EQ(preset->text(), "32767");
         ASSERT_EQ(boxes.Boxes().size(), 1u);
         EXPECT_EQ(boxes.Boxes()[0].text,
                   "\"1e12\" is limited (a number of scans is at most 32767): the number of scans is set to 32767.");
       }},
      {"Down in View mode",
       [&] {
         g_viewOnly = 1;
         down->click();
         g_viewOnly = 0;
       },
       [&] {
         EXPECT_EQ(BufferAt(0).nextscan_dir, 0);
         control().RefreshScanControlPages();
         EXPECT_TRUE(up->isChecked());
       }},
      {"origin at the lower-left corner",
       [&] {
         g_scanSettings.Origin_lowleft = 1;
         control().RefreshScanControlPages();
       },
       [&] {
         EXPECT_EQ(originX->toolTip(), "enter value for X position\nof lower left corner of scan");
         EXPECT_EQ(originY->toolTip(), "enter value for Y position\nof lower left corner of scan");
       }},
      {"origin at the centre",
       [&] {
         g_scanSettings.Origin_lowleft = 0;
         control().RefreshScanControlPages();
       },
       [&] {
         EXPECT_EQ(originX->toolTip(), "enter value for X position of scan center");
         EXPECT_EQ(originY->toolTip(), "enter value for Y position of scan center");
       }},
  };
  sheet->show();
  sheet->setCurrentWidget(page);
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).nextscan_dir = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    c.check();
  }
}

// The scan-area picture: an area beyond the range is drawn clipped with "SCAN CLIPPED !" written
// above the range; an area inside shows no such text; without overscan and hysteresis there is no
// margin outline and no margin text (nothing in the margin colour), with overscan there is.
TEST_F(ScanPageWindowTest, ScanAreaPictureShowsClippingAndMarginsOnlyWhenThereAreAny)
{
  QWidget* picture = page->findChild<QWidget*>(QStringLiteral("123"));
  ASSERT_NE(picture, nullptr);
  ColorTableEntry saved[256];
  std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved);
  SetFixedColors();  // the program's own colours of the picture
  const QRgb area = ColorTableRgb(251) & 0xFFFFFF, margin = ColorTableRgb(246) & 0xFFFFFF;
  ASSERT_NE(area, margin);
  // The range rectangle starts 15 pixels below the picture's top: above it only the text can be.
  auto pixels = [&](QRgb colour, int belowY) {
    const QImage image = picture->grab().toImage();
    int count = 0;
    for (int y = 0; y < std::min(belowY, image.height()); ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == colour ? 1 : 0;
    return count;
  };
  struct Case {
    const char* what;
    float lengthNm, startA, overscan;
    bool clippedText, marginDrawn;
  };
  const Case cases[] = {
      {"inside, no margins", 100.0f, 1000.0f, 0.0f, false, false},
      {"larger than the range", 3000.0f, 0.0f, 0.0f, true, false},
      {"inside, 5 % overscan", 100.0f, 1000.0f, 5.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferAt(b).length_x = BufferAt(b).length_y = c.lengthNm;
      BufferAt(b).start_x = BufferAt(b).start_y = c.startA;
      BufferAt(b).calibration.values[kCalHysteresisX] = BufferAt(b).calibration.values[kCalHysteresisY] = 0.0f;
    }
    g_scanSettings.OverscanXPrcnt = g_scanSettings.OverscanYPrcnt = c.overscan;
    EXPECT_EQ(pixels(area, 14) > 0, c.clippedText);
    EXPECT_EQ(pixels(margin, 1000) > 0, c.marginDrawn);
  }
  g_scanSettings.OverscanXPrcnt = g_scanSettings.OverscanYPrcnt = 0.0f;
  std::copy(std::begin(saved), std::end(saved), g_colorTable);
}

// Dragging in the scan-area picture moves the area while the pointer lies over the range rectangle
// (x 40 to 170, y 15 to 145 of the picture) or its labels below, up to x 179 and y 163: x 41 to 179
// and y 26 to 174 of a dialog where the picture stood 11 px down. Where the layout puts the picture
// on the page changes nothing: the range's far corner drags and the blank strip left of it does not.
TEST_F(ScanPageWindowTest, DraggingMovesTheAreaOnlyOverTheRangeItDraws)
{
  sheet->resize(700, 600);
  sheet->show();
  sheet->setCurrentWidget(page);
  QWidget* picture = page->findChild<QWidget*>(QStringLiteral("123"));
  ASSERT_NE(picture, nullptr);
  // The cases tell the picture's limits from the page's only with the picture off the page's corner.
  const QPoint offset = picture->mapTo(page, QPoint(0, 0));
  ASSERT_GT(offset.x(), 10);
  ASSERT_GT(offset.y(), 20);
  const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), picture->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(picture, &e);
  };
  struct {
    QPoint from, to;  // picture coordinates
    bool moves;
  } cases[] = {{{100, 100}, {104, 96}, true},     // the middle of the range
               {{166, 141}, {170, 145}, true},    // the range's lower right corner
               {{45, 19}, {41, 15}, true},        // its upper left corner
               {{175, 160}, {179, 163}, true},    // the far end of the labels below it
               {{45, 100}, {39, 100}, false},     // the blank strip left of the range
               {{100, 20}, {100, 14}, false},     // above it
               {{170, 100}, {180, 100}, false},   // right of the labels
               {{100, 160}, {100, 164}, false}};  // below the labels
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.to.x() << ", " << c.to.y());
    PrepareScanBuffers(4000.0f);
    mouse(QEvent::MouseButtonPress, c.from, Qt::LeftButton);
    mouse(QEvent::MouseMove, c.to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, c.to, Qt::NoButton);
    const bool moved = BufferAt(0).start_x != 4000.0f || BufferAt(0).start_y != 4000.0f;
    EXPECT_EQ(moved, c.moves);
  }
}

// START is offered only when a scan can start; in its place the page says why none can (a locked
// controller left the page without START and without a word).
TEST_F(ScanPageWindowTest, StartIsOfferedOnlyWhenAScanCanStartAndItsPlaceSaysWhyNot)
{
  const auto shownReasons = [this] {
    std::vector<std::string> texts;
    for (QLabel* label : page->findChildren<QLabel*>())
      if (!label->isHidden() && label->text().contains(QLatin1Char(' '))) texts.push_back(label->text().toStdString());
    return texts;
  };
  page->UpdateStartButtons(0);
  EXPECT_FALSE(start->isHidden());
  EXPECT_EQ(start->text(), QStringLiteral("START"));
  const std::vector<std::string> whenStartable = shownReasons();

  struct Case {
    const char* reason;
    std::function<void()> set, reset;
  };
  const Case cases[] = {
      {"View only: File > Live to scan", [] { g_viewOnly = 1; }, [] { g_viewOnly = 0; }},
      {"Controller Not Ready", [] { g_viewMode.store(1); }, [] { g_viewMode.store(0); }},
      {"Approach in progress", [] { g_approachState.store(1); }, [] { g_approachState.store(0); }},
      {"HV off - Approach to turn on", [] { g_highVoltageOn = 0; }, [] { g_highVoltageOn = 1; }},
      {"Controller Locked: press Enable", [] { BufferAt(0).controller_enabled = 0; },
       [] { BufferAt(0).controller_enabled = 1; }},
      {"Script data in this buffer: no scan", [] { BufferAt(0).source_mode = kScriptDataType; },
       [] { BufferAt(0).source_mode = 0; }},
      {"Scripted Scan: its script starts it", [] { BufferAt(0).source_mode = 10; },
       [] { BufferAt(0).source_mode = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    c.set();
    page->UpdateStartButtons(0);
    EXPECT_TRUE(start->isHidden());
    std::vector<std::string> withReason = whenStartable;
    withReason.push_back(c.reason);
    EXPECT_EQ(shownReasons(), withReason);
    c.reset();
    page->UpdateStartButtons(0);
    EXPECT_FALSE(start->isHidden());
    EXPECT_EQ(shownReasons(), whenStartable) << "the reason goes with START back";
  }
}

TEST_F(ScanPageWindowTest, StartSendsTheScanAndWaitsARefusalLeavesTheButton)
{
  page->UpdateStartButtons(0);
  g_scanSettings.OverscanXPrcnt = 10.0f;
  BufferAt(0).start_x = 50.0f;
  start->click();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Unable to START scan: X scan start < 0!");
  EXPECT_EQ(start->text(), QStringLiteral("START"));
  EXPECT_FALSE(Sent("DefineScan(1)"));

  g_scanSettings.OverscanXPrcnt = 0.0f;
  start->click();
  EXPECT_TRUE(Sent("DefineScan(1)"));
  EXPECT_EQ(start->text(), QStringLiteral("WAIT"));
}

// A controller that notes the cursor on top each time a scan is started or stopped.
class CursorNotingController : public CommandLogController {
 public:
  using CommandLogController::CommandLogController;
  void DefineScan(int32_t command) override
  {
    const QCursor* shown = QGuiApplication::overrideCursor();
    cursors.push_back(shown ? int(shown->shape()) : -1);
    CommandLogController::DefineScan(command);
  }
  std::vector<int> cursors;
};

// START and STOP hold the controller for a while: the controller is asked under the wait cursor,
// and afterwards the cursor before is back on top, also when START returns early (view-only, a
// start refused with a message).
TEST_F(ScanPageWindowTest, StartAndStopRunUnderTheWaitCursor)
{
  CursorNotingController noting{log};
  g_controller = &noting;
  QGuiApplication::setOverrideCursor(Qt::CrossCursor);
  const auto crossOnTop = [] {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::CrossCursor;
  };
  page->UpdateStartButtons(0);
  start->click();  // START
  EXPECT_TRUE(Sent("DefineScan(1)"));
  EXPECT_TRUE(crossOnTop());
  StoreScanning(1);
  page->UpdateStartButtons(0);
  start->click();  // STOP
  EXPECT_TRUE(Sent("DefineScan(0)"));
  EXPECT_TRUE(crossOnTop());
  EXPECT_EQ(noting.cursors, (std::vector<int>{int(Qt::WaitCursor), int(Qt::WaitCursor)}));
  StoreScanning(0);

  // Early returns: nothing asked of the controller, the cursor put back all the same.
  noting.cursors.clear();
  g_viewOnly = 1;
  start->click();
  g_viewOnly = 0;
  EXPECT_TRUE(crossOnTop());
  g_scanSettings.OverscanXPrcnt = 10.0f;
  BufferAt(0).start_x = 50.0f;
  page->UpdateStartButtons(0);
  start->click();
  std::vector<std::string> told;
  for (const MessageBoxRequest& box : boxes.Boxes()) told.push_back(box.text);
  EXPECT_EQ(told, std::vector<std::string>{"Unable to START scan: X scan start < 0!"});
  EXPECT_TRUE(crossOnTop());
  EXPECT_TRUE(noting.cursors.empty());
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  g_controller = &recorder;
}

TEST_F(ScanPageWindowTest, ATypedLineRateIsRoundedToWholeClockUnits)
{
  auto* speed = page->findChild<QLineEdit*>(QStringLiteral("112"));
  ASSERT_NE(speed, nullptr);
  speed->setText(QStringLiteral("10"));
  Q_EMIT speed->editingFinished();
  EXPECT_FLOAT_EQ(BufferAt(3).line_freq, 9.765625f);  // 8 units per point, the whole group
  EXPECT_EQ(speed->text(), QStringLiteral("9.8"));
  EXPECT_TRUE(Sent("DefineFloatParameter(0, 'n', 9.76562)"));
}

// A typed size or line rate beyond what the scanner and the controller's clock allow is limited and
// said: the field shows the value kept and a line names the limit. The clock of 25 MHz over 512
// points a line trip makes at most 1 / (512 x 25e-6) = 78.125 lines per second; the least rate is
// 0.1 and the least size on the logarithmic size scale 1 nm. A rate within the range is only
// rounded to whole clock units. Each limited value changed the setting: the line says what was set.
TEST_F(ScanPageWindowTest, NumbersBeyondTheRangeAreLimitedAndSaid)
{
  g_scanSettings.Scanrange_log = 1;
  page->UpdateControls();
  auto field = [this](int id) { return page->findChild<QLineEdit*>(QString::number(id)); };
  struct Case {
    int id;
    const char* typed;
    std::function<float()> stored;
    float kept;  // NaN: the scanner's largest size, below the typed one
    std::string reason;
    const char* set = "";  // what the line says was set, before the field's text
    const char* unit = "";
  };
  const float largest = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {112, "1e9", [] { return BufferAt(0).line_freq; }, 78.125f, "a scan speed is at most 78.1 lines/s here",
       "the scan speed is set to ", " lines/s"},
      {112, "0.01", [] { return BufferAt(0).line_freq; }, 0.1f, "a scan speed is at least 0.1 lines/s",
       "the scan speed is set to ", " lines/s"},
      {112, "10", [] { return BufferAt(0).line_freq; }, 9.765625f, ""},
      // A rate below 0 is said as any rate below the least; it is asked as 0.1 lines/s, which whole
      // clock units make 1e6 / (512 x 25 x 781) lines/s.
      {112, "-3", [] { return BufferAt(0).line_freq; }, 1e6f / (12800.0f * 781.0f),
       "a scan speed is at least 0.1 lines/s", "the scan speed is set to ", " lines/s"},
      {223, "1e12", [] { return BufferAt(0).length_x; }, largest, "an X size is at most ", "the X size is set to ",
       " nm"},
      {223, "-50", [] { return BufferAt(0).length_x; }, 1.0f, "an X size is at least 1 nm", "the X size is set to ",
       " nm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* edit = field(c.id);
    ASSERT_NE(edit, nullptr);
    boxes.Clear();
    test::TypeIntoField(edit, c.typed);
    const auto shown = boxes.Boxes();
    if (std::isnan(c.kept)) {
      EXPECT_LT(c.stored(), 1e12f);
      EXPECT_GT(c.stored(), 0.0f);
    } else {
      EXPECT_FLOAT_EQ(c.stored(), c.kept);
    }
    if (c.reason.empty()) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    const std::string start = "\"" + std::string(c.typed) + "\" is limited (" + c.reason;
    EXPECT_EQ(shown[0].text.substr(0, start.size()), start);
    EXPECT_TRUE(shown[0].text.ends_with(std::string("): ") + c.set + edit->text().toStdString() + c.unit + "."))
        << shown[0].text;
  }
}

// An origin typed beyond the scanner's range is held where the area stays inside it: the field shows
// the origin kept, and a line names it as the end reached and the origin set, in nm as the label
// beside the field shows. An origin
// inside the range is taken without a word.
TEST_F(ScanPageWindowTest, AnOriginBeyondTheRangeIsHeldAtItsEdgeAndSaid)
{
  const struct {
    int id;
    const char* typed;
    const char* said;  // nullptr: nothing; else the limit's words before the kept origin
    const char* set;   // what was set, before the field's text
  } cases[] = {
      {213, "1e12", "an X origin is at most ", "the X origin is set to "},
      {214, "-1e12", "a Y origin is at least ", "the Y origin is set to "},
      {213, "0", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    auto* edit = page->findChild<QLineEdit*>(QString::number(c.id));
    ASSERT_NE(edit, nullptr);
    boxes.Clear();
    test::TypeIntoField(edit, c.typed);
    const ScanOrigin origin = ScanOriginOf(0);
    const double kept = c.id == 213 ? origin.x : origin.y;
    EXPECT_LT(std::fabs(kept), 1e6);
    const auto shown = boxes.Boxes();
    if (!c.said) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    const std::string text = edit->text().toStdString();
    EXPECT_NEAR(edit->text().toDouble(), kept, 0.01);
    ASSERT_EQ(shown.size(), 1u);
    // In the unit beside the field.
    EXPECT_EQ(shown[0].text, "\"" + std::string(c.typed) + "\" is limited (" + c.said + FormatC("%g", kept) +
                                 " nm in the scanner's range): " + c.set + text + " nm.");
  }
}

// The Advanced Scan page's tilt is held within 45 degrees either side, and said when a typed one is
// limited with what was set, or with the tilt the field keeps when it was already at that end; an overscan outside 0 to
// 10 % is not taken, nor a drift beyond any number: the field shows the one kept and says why. Typed key by key.
TEST_F(ScanPageWindowTest, ATiltIsLimitedAndAnOverscanOutsideItsRangeRefusedAndSaid)
{
  g_scanSettings.OverscanXPrcnt = 3.0f;
  const struct {
    int id;
    const char* typed;
    std::function<float()> stored;
    float kept;
    const char* said;           // the message before the field's text, or nullptr
    const char* set = nullptr;  // what was set, before the field's text; nullptr: the field keeps it
    const char* unit = "";
  } cases[] = {
      {147, "90", [] { return BufferAt(0).tilt_angle_zx; }, 45.0f, "\"90\" is limited (a tilt is at most 45 degrees)",
       "the tilt is set to ", " degrees"},
      {147, "99", [] { return BufferAt(0).tilt_angle_zx; }, 45.0f, "\"99\" is limited (a tilt is at most 45 degrees)",
       nullptr, " degrees"},
      {148, "-90", [] { return BufferAt(0).tilt_angle_zy; }, -45.0f,
       "\"-90\" is limited (a tilt is at least -45 degrees)", "the tilt is set to ", " degrees"},
      {147, "10", [] { return BufferAt(0).tilt_angle_zx; }, 10.0f, nullptr},
      {1398, "25", [] { return g_scanSettings.OverscanXPrcnt; }, 3.0f, "\"25\" is refused (an overscan is 0 to 10 %)"},
      {1398, "-1", [] { return g_scanSettings.OverscanXPrcnt; }, 3.0f, "\"-1\" is refused (an overscan is 0 to 10 %)"},
      {1398, "0", [] { return g_scanSettings.OverscanXPrcnt; }, 0.0f, nullptr},
      // A drift has no limit of its own: digits beyond what a float holds are refused, not kept as
      // the largest float.
      {1482, "1e39", [] { return BufferAt(0).driftcorrectX; }, 0.0f,
       "\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)"},
      {1483, "-1e39", [] { return BufferAt(0).driftcorrectY; }, 0.0f,
       "\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38)"},
      {1482, "12.5", [] { return BufferAt(0).driftcorrectX; }, 12.5f, nullptr},
  };
  // The drift fields take typing while drift correction is on.
  BufferAt(0).driftcorrectO = 1;
  Advanced()->UpdateControls();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    QLineEdit* edit = AdvancedControl<QLineEdit>(c.id);
    ASSERT_NE(edit, nullptr);
    boxes.Clear();
    test::TypeKeysIntoField(edit, c.typed);
    EXPECT_FLOAT_EQ(c.stored(), c.kept);
    EXPECT_FLOAT_EQ(edit->text().toFloat(), c.kept);
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    test::ExpectFieldSaid(said, c.said, edit->text(), c.set, c.unit);
  }
}

// Letters in any value field of the Scan and Advanced Scan pages are refused alike: the stored value
// stays (no 1 nm scan, no 0.1 lines/s, no zero preset), the field shows it again, nothing goes to the
// controller and a message names the text and the kept value. A number is still taken.
TEST_F(ScanPageWindowTest, TextThatIsNoNumberIsRefusedInEveryValueFieldAndTheValueKept)
{
  page->UpdateControls();
  if (CScanCntrlPage3* advanced = Advanced()) advanced->UpdateControls();
  g_scanSettings.ScanPreset = 3;
  page->UpdateControls();
  struct Field {
    const char* name;
    QLineEdit* edit;
    std::function<double()> stored;
    const char* unit = "";  // the kept value's unit
  };
  auto scanField = [this](int id) { return page->findChild<QLineEdit*>(QString::number(id)); };
  const Field fields[] = {
      {"origin X", scanField(213), [] { return ScanOriginOf(0).x; }, " nm"},
      {"origin Y", scanField(214), [] { return ScanOriginOf(0).y; }, " nm"},
      {"rotation", scanField(217), [] { return double(BufferAt(0).scan_rot); }, " degrees"},
      {"size X", scanField(223), [] { return double(BufferAt(0).length_x); }, " nm"},
      {"size Y", scanField(224), [] { return double(BufferAt(0).length_y); }, " nm"},
      {"speed", scanField(112), [] { return double(BufferAt(0).line_freq); }, " lines/s"},
      {"preset", scanField(1914), [] { return double(g_scanSettings.ScanPreset); }},
      {"tilt X", AdvancedControl<QLineEdit>(147), [] { return double(BufferAt(0).tilt_angle_zx); }, " degrees"},
      {"drift X", AdvancedControl<QLineEdit>(1482), [] { return double(BufferAt(0).driftcorrectX); }},
      {"overscan X", AdvancedControl<QLineEdit>(1398), [] { return double(g_scanSettings.OverscanXPrcnt); }},
  };
  for (const Field& f : fields) {
    ASSERT_NE(f.edit, nullptr) << f.name;
    for (const char* typed : {"abc", "fast", "", "1.5x"}) {
      SCOPED_TRACE(std::string(f.name) + " \"" + typed + "\"");
      const QString shown = f.edit->text();
      const double before = f.stored();
      log.clear();
      boxes.Clear();
      f.edit->setText(QString::fromLatin1(typed));
      Q_EMIT f.edit->editingFinished();
      EXPECT_EQ(f.stored(), before);
      EXPECT_EQ(f.edit->text(), shown);
      EXPECT_EQ(log, std::vector<std::string>{});
      const auto shownBoxes = boxes.Boxes();
      ASSERT_EQ(shownBoxes.size(), 1u);
      EXPECT_EQ(shownBoxes[0].text, "\"" + std::string(typed) + "\" is not a number: the field keeps " +
                                        shown.trimmed().toStdString() + f.unit + ".");
    }
  }
  // Picking the resolution list's "user" entry takes the user text alike: letters leave the
  // resolution as it is, the field shows it again and a message says so.
  auto* resolutions = AdvancedControl<QComboBox>(133);
  auto* userResolution = AdvancedControl<QLineEdit>(4108);
  ASSERT_TRUE(resolutions && userResolution);
  const int points = BufferAt(0).samples_x;
  log.clear();
  boxes.Clear();
  userResolution->setText(QStringLiteral("abc"));
  resolutions->setCurrentIndex(4);
  Q_EMIT resolutions->activated(4);
  EXPECT_EQ(BufferAt(0).samples_x, points);
  EXPECT_EQ(userResolution->text(), QString::number(points));
  EXPECT_EQ(log, std::vector<std::string>{});
  const auto resolutionBoxes = boxes.Boxes();
  ASSERT_EQ(resolutionBoxes.size(), 1u);
  EXPECT_EQ(resolutionBoxes[0].text, "\"abc\" is not a number: the field keeps " + std::to_string(points) + ".");
  // A number is taken, and one beyond the largest scan shows the size it was limited to.
  boxes.Clear();
  QLineEdit* sizeX = scanField(223);
  sizeX->setText(QStringLiteral("99999999"));
  Q_EMIT sizeX->editingFinished();
  EXPECT_LT(BufferAt(0).length_x, 99999999.0f);
  EXPECT_GT(BufferAt(0).length_x, 0.0f);
  EXPECT_EQ(sizeX->text(), GeneralNumberText(BufferAt(0).length_x));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text.rfind("\"99999999\" is limited (an X size is at most ", 0), 0u);
}

// The Data Buffers window's tool states, counted: a rotation refreshes them.
class ToolStateCount : public DisplayServicesStandIn {
 public:
  void UpdateToolStates() override { ++count; }
  int count = 0;
};

// Rotation from the edit, the "0" button and the spin: a magnitude below 0.001 is 0, the value stops
// at -360 and 360 (the spin turns a result there into 0; a typed one beyond is said), the edit shows
// one decimal, the whole group turns and the controller and the Data Buffers window's tools hear of it.
TEST_F(ScanPageWindowTest, RotationIsLimitedShownWithOneDecimalAndTurnsTheGroup)
{
  auto* edit = page->findChild<QLineEdit*>(QStringLiteral("217"));
  auto* zero = page->findChild<QPushButton*>(QStringLiteral("1293"));
  auto* spin = page->findChild<PageSpin*>(QStringLiteral("1028"));
  ASSERT_TRUE(edit && zero && spin);
  const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  const bool firstIsUp = arrows[0]->accessibleName().endsWith(QStringLiteral(" up"));
  QToolButton* up = firstIsUp ? arrows[0] : arrows[1];
  QToolButton* down = firstIsUp ? arrows[1] : arrows[0];
  ToolStateCount tools;
  RegisterDisplayServices(&tools);
  for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).Group_id = b < 2 ? 0 : b;
  auto type = [edit](const char* text) {
    return [edit, text] {
      edit->setText(QString::fromLatin1(text));
      Q_EMIT edit->editingFinished();
    };
  };
  struct Case {
    const char* name;
    float before;
    std::function<void()> act;
    float after;
    const char* shown;
    const char* sent;
    const char* said = nullptr;
  };
  const Case cases[] = {
      {"typed", 0.0f, type("12.34"), 12.34f, "12.3", "DefineFloatParameter(0, 'r', 12.34)"},
      {"typed below 0.001", 5.0f, type("-0.0009"), 0.0f, "0.0", "DefineFloatParameter(0, 'r', 0)"},
      {"typed beyond 360", 0.0f, type("400"), 360.0f, "360.0", "DefineFloatParameter(0, 'r', 360)",
       "\"400\" is limited (a rotation is at most 360 degrees): the rotation is set to 360.0 degrees."},
      {"typed beyond -360", 0.0f, type("-1000"), -360.0f, "-360.0", "DefineFloatParameter(0, 'r', -360)",
       "\"-1000\" is limited (a rotation is at least -360 degrees): the rotation is set to -360.0 degrees."},
      {"typed beyond 360 at 360", 360.0f, type("400"), 360.0f, "360.0", "DefineFloatParameter(0, 'r', 360)",
       "\"400\" is limited (a rotation is at most 360 degrees): the field keeps 360.0 degrees."},
      {"zero button", 45.0f, [zero] { zero->click(); }, 0.0f, "0.0", "DefineFloatParameter(0, 'r', 0)"},
      {"spin up", 10.0f, [up] { up->click(); }, 10.1f, "10.1", "DefineFloatParameter(0, 'r', 10.1)"},
      {"spin down", 10.0f, [down] { down->click(); }, 9.9f, "9.9", "DefineFloatParameter(0, 'r', 9.9)"},
      {"spin up to 360", 359.95f, [up] { up->click(); }, 0.0f, "0.0", "DefineFloatParameter(0, 'r', 0)"},
      {"spin down to -360", -359.95f, [down] { down->click(); }, 0.0f, "0.0", "DefineFloatParameter(0, 'r', 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).scan_rot = c.before;
    page->UpdateControls();
    log.clear();
    tools.count = 0;
    boxes.Clear();
    c.act();
    std::vector<std::string> said;
    for (const auto& box : boxes.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    EXPECT_NEAR(BufferAt(0).scan_rot, c.after, 1e-4);
    EXPECT_NEAR(BufferAt(1).scan_rot, c.after, 1e-4);
    EXPECT_EQ(BufferAt(2).scan_rot, c.before);  // another group
    EXPECT_EQ(edit->text().toStdString(), c.shown);
    EXPECT_EQ(log, std::vector<std::string>{c.sent});
    EXPECT_EQ(tools.count, 1);
  }
}

// The speed spin's up arrow scans faster (fewer clock units per point); in View mode it does nothing.
TEST_F(ScanPageWindowTest, SpeedSpinStepsTheLineRateExceptInViewMode)
{
  auto* spin = page->findChild<PageSpin*>(QStringLiteral("1097"));
  ASSERT_NE(spin, nullptr);
  const QList<QToolButton*> arrows = spin->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  QToolButton* up = arrows[0]->accessibleName().endsWith(QStringLiteral(" up")) ? arrows[0] : arrows[1];
  const float before = BufferAt(0).line_freq;
  g_viewOnly = 1;
  up->click();
  EXPECT_FLOAT_EQ(BufferAt(0).line_freq, before);
  g_viewOnly = 0;
  up->click();
  EXPECT_GT(BufferAt(0).line_freq, before);
}

}  // namespace
}  // namespace quorra::testing

namespace quorra::testing {
namespace {

// The size scale draws its ruler under the sliders; the hidden "turn scan on" button gives the
// group a 100 nm square.
TEST_F(ScanPageWindowTest, SizeScaleDrawsItsRulerAndTurnScanOnSetsAHundredNanometres)
{
  auto* ruler = qobject_cast<PixelMapWidget*>(page->findChild<QWidget*>(QStringLiteral("129")));
  ASSERT_NE(ruler, nullptr);
  ruler->resize(120, 18);
  ruler->Image().fill(Qt::white);
  page->UpdateControls();
  const QImage& drawn = ruler->Image();
  int marks = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) marks += drawn.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(marks, 0) << "no ruler drawn";
  auto* turnOn = page->findChild<QPushButton*>(QStringLiteral("160"));
  ASSERT_NE(turnOn, nullptr);
  EXPECT_TRUE(turnOn->isHidden());
  BufferAt(0).length_x = BufferAt(0).length_y = 20.0f;
  turnOn->click();
  for (int b : {0, 3}) {
    EXPECT_FLOAT_EQ(BufferAt(b).length_x, 100.0f) << b;
    EXPECT_FLOAT_EQ(BufferAt(b).length_y, 100.0f) << b;
  }
  EXPECT_TRUE(turnOn->isHidden()) << "the refresh hides it again";
}

}  // namespace
}  // namespace quorra::testing

namespace quorra::testing {
namespace {

// "Single Scan" on the Scan page: ticked during an incrementing scan, the frame's end moves on to
// the next group, switches the controller's continuous scanning off and starts nothing more; clear,
// the scan goes on in the next group. The box is read as it stands, however it was ticked.
TEST_F(ScanPageWindowTest, SingleScanBoxStopsAnIncrementingScanInItsNextGroup)
{
  auto* box = page->findChild<QCheckBox*>(QStringLiteral("261"));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("Single Scan"));
  EXPECT_FALSE(box->isChecked());
  struct Case {
    const char* how;
    std::function<void()> tick;  // nothing: the box stays clear
    std::vector<std::string> sent;
    int32_t singleScan, incrementActive, scanStarted;
  };
  const Case cases[] = {
      {"clear", nullptr, {"DefineScan(1)"}, 1, 1, 1},
      {"clicked", [&] { box->click(); }, {"DefineBoolParameter(3, 0)"}, 0, 0, 0},
      {"toggled by an assistive tool",
       [&] { EXPECT_TRUE(quorra_test::ToggleAsAssistiveTool(box)); },
       {"DefineBoolParameter(3, 0)"},
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    box->setChecked(false);
    for (int b = 0; b < MaxBuffers; ++b) BufferAt(b).Group_id = b / 2;
    g_currentBuffer = 0;
    EnableGroupOnController(0);
    g_scanSettings.increment_active = 1;
    g_scanSettings.ScanPreset = -1;
    g_scanSettings.SingleScan = 1;
    g_scanSettings.frames_done = 0;
    g_scanStartPending = 1;
    StoreScanning(1);
    if (c.tick) c.tick();
    EXPECT_EQ(box->isChecked(), c.tick != nullptr);
    log.clear();
    g_frameComplete = 1;
    AdvanceScanFrame();
    // What starts or stops a scan; the group change sends its enables and sources besides.
    std::vector<std::string> sent;
    for (const std::string& line : log)
      if (line.rfind("DefineScan", 0) == 0 || line.rfind("DefineBoolParameter(3,", 0) == 0) sent.push_back(line);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(g_currentBuffer, 2) << "the next group";
    EXPECT_TRUE(BufferAt(2).controller_enabled && !BufferAt(0).controller_enabled);
    EXPECT_EQ(g_scanSettings.SingleScan, c.singleScan);
    EXPECT_EQ(g_scanSettings.increment_active, c.incrementActive);
    EXPECT_EQ(g_scanStartPending.load(), c.scanStarted);
    EXPECT_EQ(g_scanSettings.frames_done, 1);
  }
  StoreScanning(0);
}

}  // namespace
}  // namespace quorra::testing
namespace quorra::testing {
namespace {

// Whether an edit shows its whole text: with the cursor at the text's end the text has not scrolled
// out on the left, so the cursor stands one text width right of where it stands at the start.
::testing::AssertionResult ShowsTextWhole(QLineEdit* edit)
{
  const auto cursor = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
  edit->setCursorPosition(0);
  (void)edit->grab();  // the edit places its text as it paints
  const int start = cursor().center().x();
  edit->setCursorPosition(int(edit->text().size()));
  (void)edit->grab();
  const int end = cursor().center().x();
  const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
  if (end - start == advance && cursor().right() <= edit->width()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << edit->text().toStdString() << "' in " << edit->width()
                                       << " pixels: the cursor moves " << end - start << " of " << advance;
}

// The delivered desktop gives the Scan and Approach Control window 640 pixels beside the Data
// Buffers window. The Scan page fits them in the tests' font and in the larger ones a desktop sets
// (up to two points more): choosing its tab leaves the window as wide as it was, so that it does not
// grow over the Data Buffers window's tools, and the one-sign buttons ("+", "0") stay narrow.
TEST_F(ScanPageWindowTest, TheScanPageFitsTheWindowsDeliveredWidthInLargerFonts)
{
  CScanCntrlPropertyFrame frame(nullptr);
  QTabWidget* frameSheet = frame.Sheet();
  auto* scan = qobject_cast<CScanCntrlPage2*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_TRUE(scan && frameSheet->indexOf(scan) >= 0);
  const QFont font = frame.font();
  for (int larger : {0, 1, 2}) {
    QFont shown = font;
    shown.setPointSizeF(font.pointSizeF() + larger);
    SCOPED_TRACE(shown.pointSizeF());
    frame.setFont(shown);
    frameSheet->setCurrentIndex(0);
    frame.resize(640, 538);
    frame.show();
    QApplication::processEvents();
    frameSheet->setCurrentWidget(scan);
    QApplication::processEvents();
    EXPECT_EQ(frame.width(), 640) << "the Scan page needs " << scan->minimumSizeHint().width();
    frame.hide();
  }
}

// The Preset field takes at most 32767 scans and Done counts up to the preset: each shows that
// count whole, typed or counted.
TEST_F(ScanPageWindowTest, PresetAndDoneShowTheLargestCountWhole)
{
  auto* preset = page->findChild<QLineEdit*>(QStringLiteral("1914"));
  auto* done = page->findChild<QLineEdit*>(QStringLiteral("1092"));
  ASSERT_TRUE(preset && done);
  programState.Keep(g_scanSettings);
  sheet->setCurrentWidget(page);
  sheet->show();
  QApplication::processEvents();
  preset->setText("99999");
  Q_EMIT preset->editingFinished();
  EXPECT_EQ(g_scanSettings.ScanPreset, 32767);
  g_scanSettings.frames_done = 32767;
  page->UpdateControls();
  for (QLineEdit* field : {preset, done}) {
    SCOPED_TRACE(field->accessibleName().toStdString());
    EXPECT_EQ(field->text(), QStringLiteral("32767"));
    EXPECT_TRUE(ShowsTextWhole(field));
  }
}

}  // namespace
}  // namespace quorra::testing
