#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWidget>

#include "../../control/control_fixture.h"
#include "app/shell_state.h"
#include "app/ui/main_app.h"
#include "app/ui/main_frame.h"
#include "control/controller_base.h"
#include "control/lib_controller.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "data/startup_file.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/frame_tools.h"
#include "display/mouse_tool_state.h"
#include "display/ui/buffer_window.h"
#include "platform/program_folder.h"
#include "platform/service_stand_in.h"
#include "platform/ui/tool_band.h"
#include "platform/window_registry.h"
#include "program_folder_fixture.h"
#include "resources/program_folder_defaults.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "ui_test_env.h"

using namespace quorra;
using quorra::testing::AsInt;
using quorra::testing::FakeLibrary;

namespace {

// The program started as the desktop starts it, in this process: a freshly laid-out program folder
// on the simulated controller, a configuration of its own, and the controller library replaced by
// one that records every call. Boxes are answered unattended. The exit sequence ends it.
struct ProgramStart {
  QTemporaryDir root;
  QString folder = root.path() + "/Tarvix";
  QString log = root.path() + "/log.txt";
  void* savedEntries[ControllerLibraryBinding::kExportCount] = {};
  CMainApp app;
  QString savedWorkingFolder;
  DataFolder savedDataFolder = g_dataFolder;  // the preference set names its own

  // `delivered`: the program folder as the build lays it out for a fresh installation, with its
  // desktop; otherwise the test's own.
  explicit ProgramStart(bool delivered = false)
  {
    quorra_test::EnsureWidgetsApp();
    savedWorkingFolder = QDir::currentPath();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.path() + "/user");
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, root.path() + "/machine");
    // Unattended boxes, and no running copy of anyone else's is looked for or found.
    qputenv("QUORRA_TEST_LOG", log.toLocal8Bit());
    qputenv("QUORRA_INSTANCE_NAME",
            QStringLiteral("quorra-start-%1").arg(QCoreApplication::applicationPid()).toLocal8Bit());
    g_showNoEnvList = 1;  // the start-up file asks no preference set
    if (delivered) {
      g_showNoEnvList = 0;
      EXPECT_TRUE(WriteDefaultProgramFolder((folder + "/").toStdString(), false, QUORRA_DELIVERED_FILES_DIR));
    } else {
      quorra_test::WriteProgramFolder(folder);
    }
    g_showNoEnvList = 0;
    // A start from the desktop runs in the program folder.
    QDir::setCurrent(folder);
    // A start from the desktop has left the program folder in the profile.
    WriteProfileString(QStringLiteral("quorra2002"), QStringLiteral("InitialDir"), folder + "/");
    ControllerLibraryBinding& b = g_libController.Binding();
    for (int i = 0; i < ControllerLibraryBinding::kExportCount; ++i) savedEntries[i] = b.EntryAt(i);
    FakeLibrary::Install(b);
    g_controllerAbsent = 0;
    g_viewOnly = 0;  // as a program that has just been loaded
  }
  ~ProgramStart()
  {
    if (g_mainFrame) {
      g_mainFrame->OnToolClick(124, {}, {});
      if (g_mainFrame && g_mainFrame->ExitStarted()) QCoreApplication::exec();
    }
    app.ExitInstance();
    ControllerLibraryBinding& b = g_libController.Binding();
    for (int i = 0; i < ControllerLibraryBinding::kExportCount; ++i) b.SetEntry(i, savedEntries[i]);
    ResetWindowRegistry();
    ResetAllServices();
    g_controller = &g_nullController;
    g_startupStage = 0;
    g_viewOnly = 0;
    g_viewMode = 0;
    theApp.m_startupComplete = 0;
    g_showNoEnvList = 0;
    QDir::setCurrent(savedWorkingFolder);
    g_dataFolder = savedDataFolder;
  }

  // Starts as from the desktop, on the connected controller.
  void StartOnline()
  {
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_EQ(g_viewMode.load(), 0);
    ASSERT_EQ(g_viewOnly, 0);
  }

  // Sets a flag of every live page's settings file, as an operator's last session left it.
  void SetInPageSettings(const char* key, const char* value) const
  {
    const QDir set(folder + "/Preferences/default");
    for (const QString& name : set.entryList({"*.ivs", "*.ech"})) {
      QFile f(set.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      QByteArray text = f.readAll();
      f.close();
      const QByteArray line = QByteArray(key).leftJustified(14, ' ');
      const qsizetype at = text.indexOf("\n" + line);
      ASSERT_GE(at, 0) << name.toStdString() << " " << key;
      const qsizetype end = text.indexOf('\n', at + 1);
      text.replace(at + 1, end - at - 1, line + value);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(text);
    }
  }

  // Puts a tool window's place and shown flag ("left top right bottom flag") into the preference
  // file, as the operator's last session left them.
  void SetWindowSlot(int slot, const char* values) const
  {
    QFile f(folder + "/Preferences/default/Preferences.env");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    int seen = 0;
    for (QByteArray& line : lines)
      if (line.startsWith("winpos ") && seen++ == slot) line = QByteArray("winpos").leftJustified(14, ' ') + values;
    ASSERT_GT(seen, slot);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
  }

  static int Count(const std::string& name, int firstWord = -1)
  {
    return static_cast<int>(std::count_if(FakeLibrary::calls.begin(), FakeLibrary::calls.end(), [&](const auto& c) {
      return c.name == name && (firstWord < 0 || (!c.words.empty() && AsInt(c.words[0]) == firstWord));
    }));
  }
};

}  // namespace

// A start by a data file runs view-only from before the live pages read their settings files: the
// controller, connected all the same, is sent no cell switching by those files, and the files'
// automatic saving and numbering are not taken over.
TEST(ProgramStart, DataFileStartLoadsTheLivePagesViewOnly)
{
  ProgramStart start;
  start.SetInPageSettings("auto_save", "TRUE");
  start.SetInPageSettings("file_incr", "TRUE");
  const QString file = start.root.path() + "/scan.STP";
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORRA_TEST_DATA_DIR "/../data/datafiles/one_file_binary.STP"), file));

  ASSERT_TRUE(start.app.InitInstance({file}));

  EXPECT_EQ(g_viewMode.load(), 0);  // the controller answered
  EXPECT_EQ(g_viewOnly, 1);
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    const SpectroscopyPage* page = g_spectroscopyPages[slot];
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->viewOnly, 1);
    EXPECT_EQ(page->auto_save, 0);
    EXPECT_EQ(page->file_incr, 0);
  }
  // No cell switching goes out for the pages' files: the one cell word is the controller
  // start-up's own, which switches the cell on.
  std::vector<int> cellWords;
  for (const auto& c : FakeLibrary::calls)
    if (c.name == "acq_def_bool_single_par" && AsInt(c.words[0]) == 19) cellWords.push_back(AsInt(c.words[1]));
  ASSERT_EQ(cellWords.size(), 1u);
  EXPECT_EQ(cellWords[0] & 2, 2);
}

// A start by a data file takes the file's kind from anywhere in its path: an image kept in a folder
// named "runs.IVS" opens in the point-spectroscopy viewer, not in the image windows.
TEST(ProgramStart, DataFileKindComesFromAnywhereInThePath)
{
  ProgramStart start;
  ASSERT_TRUE(QDir(start.root.path()).mkdir("runs.IVS"));
  const QString file = start.root.path() + "/runs.IVS/scan.STP";
  ASSERT_TRUE(QFile::copy(QStringLiteral(QUORRA_TEST_DATA_DIR "/../data/datafiles/one_file_binary.STP"), file));

  ASSERT_TRUE(start.app.InitInstance({file}));

  // The point-spectroscopy page was given the file (its buffer takes the name) and, as it cannot
  // show an image, no empty viewer opens for it.
  const SpectroscopyPage* page = g_spectroscopyPages[0];
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page->fileNames[page->currentBuffer], "scan");
  EXPECT_FALSE(spectroscopy().IsViewerVisible(0));
  EXPECT_FALSE(spectroscopy().IsViewerVisible(1));
  EXPECT_STREQ(g_bufferTable[0]->buffername, "");  // the image windows were not given the file
}

// A start on a connected controller switches the electrochemistry cell on: every cell word the
// controller is sent during start-up has the cell's bit set, and the first goes out with the
// controller start-up, before the preference start-up stops the scan on the enabled group.
TEST(ProgramStart, OnlineStartSwitchesTheCellOn)
{
  ProgramStart start;

  ASSERT_TRUE(start.app.InitInstance({}));

  ASSERT_EQ(g_viewMode.load(), 0);
  ASSERT_NE(g_spectroscopyPages[1], nullptr);
  EXPECT_EQ(g_spectroscopyPages[1]->digitalStates[1], '1');
  std::vector<int> cellWords;
  for (const auto& c : FakeLibrary::calls)
    if (c.name == "acq_def_bool_single_par" && AsInt(c.words[0]) == 19) cellWords.push_back(AsInt(c.words[1]));
  ASSERT_FALSE(cellWords.empty());
  for (int word : cellWords) EXPECT_EQ(word & 2, 2) << word;  // the cell's bit
  const auto first = [](auto match) {
    return std::find_if(FakeLibrary::calls.begin(), FakeLibrary::calls.end(), match) - FakeLibrary::calls.begin();
  };
  const auto firstCellWord = first(
      [](const auto& c) { return c.name == "acq_def_bool_single_par" && !c.words.empty() && AsInt(c.words[0]) == 19; });
  const auto firstScanStop = first([](const auto& c) { return c.name == "acq_def_scan"; });
  ASSERT_LT(firstScanStop, static_cast<std::ptrdiff_t>(FakeLibrary::calls.size()));
  EXPECT_LT(firstCellWord, firstScanStop);
}

// The live viewers come back as the operator left them: the point-spectroscopy viewer, open at
// (300, 200) in the last session, is shown there at the end of start-up; the electrochemistry
// viewer, closed at (40, 60), stays hidden but waits at its place. A viewer that a data file on the
// command line brought up stays up although its slot remembers it closed.
TEST(ProgramStart, TheLiveViewersComeBackWhereAndAsTheOperatorLeftThem)
{
  {
    ProgramStart start;
    start.SetWindowSlot(15, "300 200 1146 844 9");
    start.SetWindowSlot(20, "40 60 886 704 0");

    ASSERT_TRUE(start.app.InitInstance({}));

    const auto* sps = qobject_cast<QWidget*>(RegisteredWindow(WindowId::PointSpectroscopyViewer));
    const auto* ec = qobject_cast<QWidget*>(RegisteredWindow(WindowId::EcViewer));
    ASSERT_NE(sps, nullptr);
    ASSERT_NE(ec, nullptr);
    EXPECT_TRUE(sps->isVisible());
    EXPECT_EQ(sps->frameGeometry().topLeft(), QPoint(300, 200));
    EXPECT_FALSE(ec->isVisible());
    EXPECT_EQ(ec->frameGeometry().topLeft(), QPoint(40, 60));
  }
  {
    ProgramStart start;
    start.SetWindowSlot(15, "300 200 1146 844 0");
    const QString file = start.root.path() + "/curve.ivs";
    ASSERT_TRUE(QFile::copy(start.folder + "/Preferences/default/STM IV spectroscopy.ivs", file));

    ASSERT_TRUE(start.app.InitInstance({file}));

    const auto* sps = qobject_cast<QWidget*>(RegisteredWindow(WindowId::PointSpectroscopyViewer));
    ASSERT_NE(sps, nullptr);
    EXPECT_TRUE(sps->isVisible());
    EXPECT_EQ(sps->frameGeometry().topLeft(), QPoint(300, 200));
  }
}

// The electrochemistry cell belongs to no buffer group: its tool switches it on a connected
// controller while no group is enabled, where a group's own words are held back.
TEST(ProgramStart, CellToolReachesTheControllerWithNoGroupEnabled)
{
  ProgramStart start;
  ASSERT_NO_FATAL_FAILURE(start.StartOnline());
  ASSERT_NE(g_mainFrame, nullptr);
  ASSERT_NE(g_spectroscopyPages[1], nullptr);
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->controller_enabled = 0;
  const char before = g_spectroscopyPages[1]->digitalStates[1];
  FakeLibrary::calls.clear();

  g_mainFrame->OnToolClick(61, {}, {});

  EXPECT_NE(g_spectroscopyPages[1]->digitalStates[1], before);
  const bool on = g_spectroscopyPages[1]->digitalStates[1] == '1';
  ASSERT_EQ(ProgramStart::Count("acq_def_bool_single_par"), 1);
  ASSERT_EQ(ProgramStart::Count("acq_def_bool_single_par", 19), 1);
  for (const auto& c : FakeLibrary::calls)
    if (c.name == "acq_def_bool_single_par") {
      EXPECT_EQ(AsInt(c.words[1]) & 2, on ? 2 : 0);  // the cell's bit follows the tool
    }
}

// The servo page starts with no gains put aside: "Servo Off" after a start keeps the gains the
// buffer had, and clearing it gives them back.
TEST(ProgramStart, ServoOffAfterStartGivesTheGainsBack)
{
  ProgramStart start;
  ASSERT_NO_FATAL_FAILURE(start.StartOnline());
  QWidget* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ServoPage));
  ASSERT_NE(page, nullptr);
  QCheckBox* servoOff = page->findChild<QCheckBox*>(QStringLiteral("326"));
  ASSERT_NE(servoOff, nullptr);
  ASSERT_FALSE(servoOff->isChecked());
  BufferRecord& live = *g_bufferTable[g_currentBuffer];
  live.i_servo_gain = 2.5f;
  live.p_servo_gain = 1.5f;

  servoOff->click();
  EXPECT_EQ(live.i_servo_gain, 0.0f);
  EXPECT_EQ(live.p_servo_gain, 0.0f);
  servoOff->click();

  EXPECT_EQ(live.i_servo_gain, 2.5f);
  EXPECT_EQ(live.p_servo_gain, 1.5f);
}

// View ends the mouse tool of the Data Buffers window and leaves the marking frames where the
// operator put them: the view of the files is marked as the live images were.
TEST(ProgramStart, ViewEndsTheMouseToolAndLeavesTheMarkingFrames)
{
  ProgramStart start;
  ASSERT_NO_FATAL_FAILURE(start.StartOnline());
  auto* window = dynamic_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < kMarkingFrameCount; ++i) g_markingFrames[i] = {200 + 10 * i, 150, 260 + 10 * i, 210};
  g_activeMarkingFrame = 3;
  g_singleFrame = {300, 120, 340, 170};
  window->ClickTool(6);
  ASSERT_EQ(g_mouseTool, 6);

  g_mainFrame->OnToolClick(38, {}, {});

  EXPECT_EQ(g_viewOnly, 1);
  EXPECT_EQ(g_mouseTool, -1);
  for (int i = 0; i < kMarkingFrameCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_markingFrames[i].left, 200 + 10 * i);
    EXPECT_EQ(g_markingFrames[i].top, 150);
    EXPECT_EQ(g_markingFrames[i].right, 260 + 10 * i);
    EXPECT_EQ(g_markingFrames[i].bottom, 210);
  }
  EXPECT_EQ(g_activeMarkingFrame, 3);
  EXPECT_EQ(g_singleFrame.left, 300);
  EXPECT_EQ(g_singleFrame.bottom, 170);
}

// Each marking-frame tool of the bar is ticked while its frames are the mouse tool; View ends the
// mouse tool, so the button comes up again although the mode and its frames stay for processing.
TEST(ProgramStart, ViewReleasesTheMarkingFrameToolButtons)
{
  const struct {
    int tool;
    const char* text;
    int32_t FrameModes::*mode;
  } cases[] = {{76, "Marking Frames", &FrameModes::five},
               {77, "Marking Frame", &FrameModes::single},
               {243, "Marking Frames Alike", &FrameModes::fiveAlike}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ProgramStart start;
    ASSERT_NO_FATAL_FAILURE(start.StartOnline());
    auto* window = dynamic_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
    ASSERT_NE(window, nullptr);
    QAction* button = window->findChild<QAction*>(QString::number(c.tool));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->text(), QString::fromLatin1(c.text));
    button->trigger();
    ASSERT_EQ(g_frameModes.*c.mode, 1);
    ASSERT_TRUE(button->isChecked());

    g_mainFrame->OnToolClick(38, {}, {});

    ASSERT_EQ(g_viewOnly, 1);
    EXPECT_EQ(g_mouseTool, -1);
    EXPECT_EQ(g_frameModes.*c.mode, 1);
    EXPECT_FALSE(button->isChecked());
  }
}

// A fresh installation's desktop on the screen it runs on (the tests run it on 1366 x 768,
// 1600 x 1000 and 1920 x 1080 besides their own screen): the Cross Section Analysis window, opened
// by its tool beside the Scan page, leaves in view the image it profiles with its colour bar, the
// Scan page's START and continue buttons with the line that says why a scan cannot start, and the
// main window's status field and Enable; it lies wholly on the screen.
TEST(ProgramStart, CrossSectionWindowLeavesTheImageStartAndTheStatusFieldInView)
{
  ProgramStart start(true);
  ASSERT_TRUE(start.app.InitInstance({}));
  ASSERT_NE(g_mainFrame, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()));
  auto* scanPage = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  ASSERT_NE(scanPage, nullptr);
  auto* sheet = qobject_cast<QTabWidget*>(scanPage->parentWidget()->parentWidget());
  ASSERT_NE(sheet, nullptr);
  sheet->setCurrentWidget(scanPage);
  g_mainFrame->OnToolClick(64, {}, {});
  QApplication::processEvents();
  auto* section = qobject_cast<QWidget*>(RegisteredWindow(WindowId::CrossSection));
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->isVisible());
  const QRect covered = section->frameGeometry();
  EXPECT_TRUE(screen.contains(covered)) << "at " << covered.x() << ", " << covered.y();

  const auto onScreen = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  std::vector<std::pair<std::string, QRect>> inView;
  // Each shown image of the current composition with its colour bar and captions.
  auto* buffers = dynamic_cast<CBufferWindowDlg*>(RegisteredWindow(WindowId::DataBuffers));
  ASSERT_NE(buffers, nullptr);
  ASSERT_TRUE(buffers->isVisible());
  for (int w = 0; w < kWindowsPerComposition; ++w) {
    const float* e = g_windowCompositions.windows[g_scanSettings.comp_entry * kWindowsPerComposition + w];
    if (e[0] != 1.0f) continue;
    const QPoint topLeft = buffers->Canvas()->mapToGlobal(QPoint(int(e[2]), int(e[3] - e[5])));
    inView.emplace_back("image " + std::to_string(w), QRect(topLeft, QSize(int(e[4]), int(e[5]))));
  }
  ASSERT_FALSE(inView.empty());
  // START and continue share their row with the line that takes their place when a scan cannot start.
  auto* startButton = scanPage->findChild<QAbstractButton*>(QStringLiteral("1111"));
  ASSERT_NE(startButton, nullptr);
  std::vector<QWidget*> row = {startButton, scanPage->findChild<QAbstractButton*>(QStringLiteral("1115"))};
  for (QLabel* label : startButton->parentWidget()->findChildren<QLabel*>())
    if (label->wordWrap()) row.push_back(label);
  ASSERT_EQ(row.size(), 3u);
  int shown = 0;
  for (QWidget* w : row) {
    ASSERT_NE(w, nullptr);
    if (!w->isVisible()) continue;
    ++shown;
    inView.emplace_back(w->property("text").toString().toStdString(), onScreen(w));
  }
  EXPECT_GE(shown, 1) << "START or the line in its place";
  QToolBar* info = g_mainFrame->m_activeBar->ToolBar(QStringLiteral("B1"));
  ASSERT_NE(info, nullptr);
  for (QLineEdit* box : info->findChildren<QLineEdit*>())
    if (box->accessibleName() == QStringLiteral("Info Field")) inView.emplace_back("status field", onScreen(box));
  QWidget* enable = info->widgetForAction(g_mainFrame->m_activeBar->Action(QStringLiteral("B1"), 93));
  ASSERT_NE(enable, nullptr);
  inView.emplace_back("Enable", onScreen(enable));
  for (const auto& [what, place] : inView) {
    EXPECT_FALSE(covered.intersects(place)) << what << " at " << place.x() << ", " << place.y() << " " << place.width()
                                            << " x " << place.height() << " under the window at " << covered.x() << ", "
                                            << covered.y() << " " << covered.width() << " x " << covered.height();
  }
}
