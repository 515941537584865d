// Viewer frames on the offscreen platform: a new viewer's place and menus, closing, compact view
// and back, and the printed page of a viewer.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include "../../app/ui/ui_test_env.h"
#include "../../control/command_log_controller.h"
#include "../../platform/ui/modal_helpers.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../value_field_said.h"
#include "../file_fixture.h"
#include "app/data_file_open.h"
#include "app/services.h"
#include "app/ui/desktop_windows.h"
#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "commands/deferred_actions.h"
#include "commands/setup_sheet_sequence.h"
#include "commands/unsaved_work.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/private_message.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "data/settings_io.h"
#include "data/setup_sheet.h"
#include "data/ui/setup_sheet.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"
#include "platform/dialog_service.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/message_dlg.h"
#include "platform/pixel_font.h"
#include "platform/print_service.h"
#include "platform/service_stand_in.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "resources/program_folder_defaults.h"
#include "scripting/automation_object.h"
#include "scripting/automation_protocol.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/derived_curves.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/spectroscopy_plot_frame.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/ui/viewer_services.h"
#include "spectroscopy/ui/xt_recorder_window.h"
#include "spectroscopy/xt_recorder_file.h"

namespace quorra::test {
namespace {

// The shown button of a window with this caption, or null.
QAbstractButton* ShownButton(QWidget* window, const char* caption)
{
  QAbstractButton* found = nullptr;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->text() == caption && button->isVisible()) found = button;
  return found;
}

class ViewerFrameTest : public FileTest {
 protected:
  void SetUp() override
  {
    quorra_test::EnsureWidgetsApp();
    FileTest::SetUp();
    std::memcpy(savedSet, g_settingsFileNames.preferenceSet, sizeof savedSet);
    savedViewOnly = g_viewOnly;
  }
  void TearDown() override
  {
    if (viewersOccupied)
      for (int slot = 2; slot < kSpectroscopySlots; slot += 2)
        if (g_spectroscopyPages[slot]) g_spectroscopyPages[slot]->buffers[0].points[0].valid = 0;
    std::memcpy(g_settingsFileNames.preferenceSet, savedSet, sizeof savedSet);
    // A file shown by a live page leaves the program view-only; the next test starts live again.
    g_viewOnly = savedViewOnly;
    // A viewer's page outlives its frame in the slot table: put it back as a new program has it, or
    // the next viewer made in the slot starts with this test's profile and file.
    const auto fresh = std::make_unique<SpectroscopyPage>();
    for (int slot = 2; slot < kSpectroscopySlots; ++slot)
      if (QPointer<CIVFrameNew> frame = ViewerFrame(slot)) {
        SpectroscopyPage& shown = frame->Page();
        delete frame;
        shown = *fresh;
      }
    g_printDlg = PrintDialogRecord{};
    ResetAllServices();
    FileTest::TearDown();
  }
  // Slots 2 to 30: fifteen point-spectroscopy viewers, shown and holding a point, so that no viewer
  // is free. The viewers' pages outlive their frames: the point goes again when the test ends.
  void OccupyEveryViewer()
  {
    for (int slot = 2; slot < kSpectroscopySlots; slot += 2) {
      ASSERT_EQ(CreateViewerSlot(slot, 0, 1), 1);
      ViewerFrame(slot)->Page().buffers[0].points[0].valid = 1;
      ViewerFrame(slot)->show();
    }
    viewersOccupied = true;
  }
  static QStringList MenuTitles(CIVFrameNew* frame)
  {
    QStringList titles;
    for (QAction* action : frame->menuBar()->actions()) titles << action->text();
    return titles;
  }
  // The live point-spectroscopy viewer of the default preference set, as start-up builds it; a
  // settings line given replaces the line of its key in the page's settings file.
  CIVFrameNew* OpenLivePointPage(const std::string& settingsLine = {})
  {
    if (!WriteDefaultSpectroscopyFiles(root, false)) return nullptr;
    if (!settingsLine.empty()) {
      const std::string settings = root + "Preferences/default/STM IV spectroscopy.ivs";
      std::string bytes = ReadBytes(settings);
      const size_t at = bytes.find(settingsLine.substr(0, 14));
      if (at == std::string::npos) return nullptr;
      WriteBytes(settings, bytes.replace(at, bytes.find('\n', at) - at, settingsLine));
    }
    std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "default");
    InitBufferRecords();
    CreatePointSpectroscopyPage(nullptr);
    if (!ViewerFrame(0)) return nullptr;
    InitSpectroscopyWindow();
    return ViewerFrame(0);
  }
  // The texts of the recorder's channel list.
  static QStringList ListedChannels(const CxtSpectroscopy* recorder)
  {
    QStringList texts;
    for (QComboBox* box : recorder->findChildren<QComboBox*>())
      if (box->accessibleName() == "channel")
        for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  // The recorder lists the current input and the first board input, filled before the controller
  // has said which boards it has.
  static void ListCurrentAndBoardInput(CxtSpectroscopy* recorder)
  {
    g_hardwareInfo.received = 0;
    recorder->Recorder().selected[4] = 1;
    recorder->Recorder().selected[16] = 1;
    recorder->FillChannelCombo();
  }
  static bool Offered(CIVFrameNew* frame, const char* title)
  {
    QMenu* menu = frame->TopMenu(title);
    return menu && menu->menuAction()->isEnabled();
  }
  // The program live with an image in the buffers, so that a switch to View asks about it; the live
  // page shows buffer C, named "keep".
  static void LiveProgramWithAnImage(SpectroscopyPage& live)
  {
    InitBufferRecords();
    StoreBufferCount(1);
    StoreValidCount(*g_bufferTable[0], 16);
    g_bufferTable[0]->controller_enabled = 1;
    g_viewOnly = 0;
    live.currentBuffer = 2;
    std::strcpy(live.fileNames[2], "keep");
  }
  // Opens a file into the live viewer as the operator does: "Open Data..." with every viewer busy,
  // or a file handed to the program. The log holds each box and notice the operator sees and each
  // operation the controller is sent, in order; "Do you want to keep data currently in buffers" is
  // answered with `keepAnswer`, every other box with OK.
  std::vector<std::string> OpenIntoLivePage(CIVFrameNew* frame, const std::string& path, bool viewersBusy,
                                            int keepAnswer)
  {
    std::vector<std::string> log;
    struct Boxes : MessageService {
      Boxes(std::vector<std::string>& log, int keepAnswer) : log(log), keepAnswer(keepAnswer) {}
      int Show(const MessageBoxRequest& request) override
      {
        log.push_back("box: " + request.text);
        return request.text == "Do you want to keep data currently in buffers" ? keepAnswer : kIdOk;
      }
      std::vector<std::string>& log;
      int keepAnswer;
    } boxes(log, keepAnswer);
    struct Notices : TestDialogService {
      explicit Notices(std::vector<std::string>& log) : log(log) {}
      int RunMessageDialog(const MessageDialogContent& content, const std::function<void(bool)>&) override
      {
        log.push_back("notice: " + content.text);
        return kIdOk;
      }
      std::vector<std::string>& log;
    } notices(log);
    quorra::testing::CommandLogController logger(log);
    TestFileDialogService dialogs;
    ScopedFileDialogService scoped(dialogs);
    if (viewersBusy) OccupyEveryViewer();
    InstallMessageService(&boxes);
    InstallDialogService(&notices);
    g_controller = &logger;
    if (viewersBusy) {
      dialogs.QueueAccept({path});
      frame->OpenInNewViewer(-1);
    } else {
      ViewerFrameServices().OpenDataFile(0, path.c_str());
    }
    g_controller = &controller;
    InstallDialogService(nullptr);
    InstallMessageService(&messages);
    return log;
  }
  // Every file below `folder` (named from there) and its bytes.
  static std::map<std::string, std::string> FilesBelow(const std::string& folder)
  {
    return quorra_test::FilesBelow(QString::fromStdString(folder));
  }
  char savedSet[sizeof g_settingsFileNames.preferenceSet] = {};
  int32_t savedViewOnly = 0;
  bool viewersOccupied = false;
};

TEST_F(ViewerFrameTest, ANewViewerSitsByItsSlotAndShowsOnlyFileAndOptions)
{
  ASSERT_EQ(CreateViewerSlot(6, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(6);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pos(), QPoint(42, 104));
  EXPECT_EQ(frame->windowTitle(), "Spectroscopy");
  EXPECT_EQ(MenuTitles(frame), (QStringList{"File", "Options"}));
  ASSERT_NE(frame->MenuItem(kCmdFilenameIncrement), nullptr);
  EXPECT_FALSE(frame->MenuItem(kCmdFilenameIncrement)->isEnabled());
  EXPECT_FALSE(frame->MenuItem(kCmdAutoSave)->isEnabled());
  EXPECT_EQ(frame->Page().viewerSlot, 6);
  EXPECT_EQ(frame->Page().viewOnly, 1);
  EXPECT_EQ(g_spectroscopyPages[6], &frame->Page());
  EXPECT_EQ(frame->Sheet()->count(), 3);
  EXPECT_EQ(frame->Sheet()->currentIndex(), 0) << "the spectroscopy page is shown";

  frame->show();
  frame->close();
  EXPECT_TRUE(frame->isHidden()) << "closing only hides a viewer";
  EXPECT_EQ(ViewerFrame(6), frame);
}

// The live point-spectroscopy viewer grows as it is shown, as its page lays out the profile it
// loads on its first show: it is kept on the screen after growing too, its bottom (the sweep
// options and the status) inside the screen, however near the bottom it was shown.
TEST_F(ViewerFrameTest, TheLiveViewerStaysOnTheScreenWhenItGrowsAfterItIsShown)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  KeepShownWindowsOnScreen(true);
  const QSize beforeShow = frame->frameGeometry().size();
  frame->move(room.left() + 100, room.bottom() - beforeShow.height() - 10);
  frame->show();
  QApplication::processEvents();
  const QRect after = frame->frameGeometry();
  EXPECT_GT(after.height(), beforeShow.height()) << "the viewer grows as it is shown";
  EXPECT_TRUE(room.contains(after)) << after.top() << ".." << after.bottom() << " on " << room.bottom();
  const QAbstractButton* multiple = ShownButton(frame, "Multiple Sweeps");
  ASSERT_NE(multiple, nullptr);
  EXPECT_LE(multiple->mapToGlobal(QPoint(0, multiple->height())).y(), room.bottom() + 1);
  KeepShownWindowsOnScreen(false);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// On a screen lower than the page (1366 x 768) the viewer can be smaller than its page: the page
// scrolls inside it, and START and the sweep options at its bottom are brought into view.
TEST_F(ViewerFrameTest, AViewerSmallerThanItsPageScrollsToTheSweepControls)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  frame->show();
  QApplication::processEvents();
  frame->resize(1250, 708);
  QApplication::processEvents();
  EXPECT_EQ(frame->height(), 708);
  auto* scroll = frame->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  for (const char* caption : {"START", "Multiple Sweeps"}) {
    QAbstractButton* control = ShownButton(frame, caption);
    ASSERT_NE(control, nullptr) << caption;
    scroll->ensureWidgetVisible(control);
    const QRect onViewport(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(onViewport)) << caption;
  }
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// On a 1600 x 1000 screen the viewer has the 949 pixels below the main window's rows: its whole
// page fits without scrolling, START, the sweep options and the sweep status included.
TEST_F(ViewerFrameTest, TheWholePageFitsBelowTheMainWindowsRowsOfA1000PixelScreen)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  frame->show();
  QApplication::processEvents();
  frame->resize(1250, 949);
  QApplication::processEvents();
  auto* scroll = frame->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the page scrolls";
  for (const char* caption : {"START", "Multiple Sweeps", "Buffer ++"}) {
    QAbstractButton* control = ShownButton(frame, caption);
    ASSERT_NE(control, nullptr) << caption;
    const QRect onViewport(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(onViewport)) << caption;
  }
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// On a 1366 x 768 screen a viewer has the 717 pixels below the main window's rows. The sweep page
// of the point-spectroscopy viewer and of the electrochemistry viewer fits without scrolling, every
// control in sight: START, STOP, the sweep options, the sweep state, the channel inputs and the sweep
// information among them (and the pulse outputs on the electrochemistry page); and so does each
// viewer's signal-versus-time page, both cursor rows under its plot. The page "Spectroscopy Buffers
// A to Y" shows the small plots of all five rows with their colour patches and the hint under them,
// without scrolling.
TEST_F(ViewerFrameTest, EveryPageFitsBelowTheMainWindowsRowsOfA768PixelScreen)
{
  QPointer<CxtSpectroscopy> recorders[2] = {CreateLiveRecorder(0, nullptr), CreateLiveRecorder(1, nullptr)};
  QPointer<CIVFrameNew> frames[2] = {OpenLivePointPage(), nullptr};
  ASSERT_NE(frames[0], nullptr);
  CreateElectrochemistryPage(nullptr);
  frames[1] = ViewerFrame(1);
  ASSERT_NE(frames[1], nullptr);
  InitSpectroscopyWindow();
  InitECWindow();
  // Each viewer as the program places it on that screen: the point-spectroscopy viewer 1250 pixels
  // wide, the electrochemistry viewer 1264.
  struct Kind {
    const char* name;
    int width;
    std::vector<const char*> buttons;
    QStringList named;
  };
  const Kind kinds[2] = {
      {"point spectroscopy",
       1250,
       {"START", "STOP", "Single Sweep", "Multiple Sweeps", "Buffer ++"},
       {"Acquiring Data", "2nd Channel", "3rd Channel", "Sweep information"}},
      {"electrochemistry",
       1264,
       {"START", "STOP", "Single Sweep", "Multiple Sweeps", "Buffer ++"},
       {"Acquiring Data", "2nd Channel", "3rd Channel", "Sweep information", "Pulse output 1", "Pulse duration"}}};
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(kinds[slot].name);
    CIVFrameNew* frame = frames[slot];
    CxtSpectroscopy* recorder = recorders[slot];
    ASSERT_EQ(ViewerRecorder(slot), recorder);
    frame->show();
    QApplication::processEvents();
    const int width = kinds[slot].width;
    frame->resize(width, 717);
    QApplication::processEvents();
    EXPECT_EQ(frame->height(), 717) << "the viewer grows beyond the screen";
    auto* scroll = frame->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Every shown control of the page lies inside the viewer's view and inside the 717 pixels.
    const auto expectAllInView = [&](QWidget* page) {
      EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the page scrolls";
      const QRect view =
          QRect(scroll->viewport()->mapTo(frame, QPoint(0, 0)), scroll->viewport()->size()) & QRect(0, 0, width, 717);
      int controls = 0;
      for (QWidget* control : page->findChildren<QWidget*>()) {
        if (!control->isVisible() ||
            !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
              qobject_cast<QLineEdit*>(control) || qobject_cast<QLabel*>(control) || qobject_cast<QTextEdit*>(control)))
          continue;
        ++controls;
        const QRect onFrame(control->mapTo(frame, QPoint(0, 0)), control->size());
        EXPECT_TRUE(view.contains(onFrame))
            << control->metaObject()->className() << " '" << control->accessibleName().toStdString() << "' '"
            << control->property("text").toString().toStdString() << "' bottom " << onFrame.bottom() << " of "
            << view.bottom();
      }
      return controls;
    };
    CIVSpectroscopyXY* sweepPage = frame->PageWindow();
    for (const char* caption : kinds[slot].buttons) EXPECT_NE(ShownButton(sweepPage, caption), nullptr) << caption;
    for (const QString& name : kinds[slot].named) {
      bool shown = false;
      for (QWidget* control : sweepPage->findChildren<QWidget*>())
        shown = shown || (control->accessibleName() == name && control->isVisible());
      EXPECT_TRUE(shown) << name.toStdString();
    }
    EXPECT_GT(expectAllInView(sweepPage), 50);
    frame->Sheet()->setCurrentWidget(recorder);
    QApplication::processEvents();
    ASSERT_TRUE(recorder->isVisible());
    EXPECT_NE(ShownButton(recorder, "START"), nullptr);
    for (const char* caption : {"Cursor (Left Button)", "Cursor (Right Button)"}) {
      bool shown = false;
      for (QLabel* label : recorder->findChildren<QLabel*>())
        shown = shown || (label->text() == caption && label->isVisible());
      EXPECT_TRUE(shown) << caption;
    }
    EXPECT_GT(expectAllInView(recorder), 30);
    auto* buffers = frame->findChild<CSpectMultBuffer*>();
    ASSERT_NE(buffers, nullptr);
    frame->Sheet()->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_TRUE(buffers->isVisible());
    auto* buffersScroll = qobject_cast<QScrollArea*>(buffers->parentWidget()->parentWidget());
    ASSERT_NE(buffersScroll, nullptr);
    EXPECT_EQ(buffersScroll->verticalScrollBar()->maximum(), 0) << "the page scrolls";
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the sheet scrolls";
    BufferMatrix matrix;
    buffers->CurrentMatrix(matrix);
    const MatrixRect lastPatch = PatchRect(matrix[24]);
    EXPECT_LE(lastPatch.bottom, buffersScroll->viewport()->height()) << "buffer Y's patch";
    EXPECT_GE(matrix[24].bottom - matrix[24].top, 60) << "the small plots keep a readable height";
  }
  delete frames[1];
  delete frames[0];
  delete recorders[0];
  delete recorders[1];
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
}

TEST_F(ViewerFrameTest, ANewViewerStartsWithItsCursorsApartWhateverItsSettingsFileHeld)
{
  ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "default");
  // Settings saved with both cursors on the first point: the page's read-outs would name one point
  // twice and draw no line between them.
  const std::string settings = root + "Preferences/default/STM IV spectroscopy.ivs";
  std::string bytes = ReadBytes(settings);
  const size_t at = bytes.find("cursor_channel");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, bytes.find('\n', at) - at, "cursor_channel2 0 0");
  WriteBytes(settings, bytes);
  ASSERT_EQ(CreateViewerSlot(6, 0, 1), 1);
  const SpectroscopyPage& page = ViewerFrame(6)->Page();
  ASSERT_STREQ(page.profileName, "STM IV spectroscopy");
  EXPECT_EQ(page.cursors[0], 10);
  EXPECT_EQ(page.cursors[1], 20);
  EXPECT_EQ(page.baselineCursors[0], 10);
  EXPECT_EQ(page.baselineCursors[1], 20);
}

TEST_F(ViewerFrameTest, CompactViewKeepsOnlyFileAndRestoringBringsBackTheSlotsMenus)
{
  // Viewers are owned by the main window, which takes the ones it owns with it.
  QWidget owner;
  RegisterWindow(WindowId::MainFrame, &owner);
  ASSERT_EQ(CreateViewerSlot(5, 1, 1), 1);
  CIVFrameNew* frame = ViewerFrame(5);
  EXPECT_EQ(frame->parentWidget(), &owner);
  frame->resize(1240, 950);
  const QSize before = frame->size();
  frame->OnCompactView();
  EXPECT_TRUE(frame->IsCompact());
  EXPECT_EQ(MenuTitles(frame), QStringList{"File"});
  EXPECT_EQ(frame->MenuItem(kCmdCompactView)->text(), "Restore View");
  EXPECT_EQ(frame->size(), QSize(270, 227));
  EXPECT_EQ(frame->windowType(), Qt::Tool);
  frame->OnCompactView();
  EXPECT_FALSE(frame->IsCompact());
  EXPECT_TRUE(frame->isWindow()) << "a restored viewer is a window of its own again";
  EXPECT_EQ(frame->windowType(), Qt::Window);
  EXPECT_EQ(frame->size(), before) << "restored to the size its pages are laid out for";
  EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
  EXPECT_EQ(MenuTitles(frame), (QStringList{"File", "Options"}));
  EXPECT_EQ(frame->MenuItem(kCmdCompactView)->text(), "Compact View");
  EXPECT_EQ(frame->MenuItem(kCmdModifyProfile), nullptr);
}

// View mode makes the live page show files: it offers compact view, greys the menus that set up
// sweeps, and a profile chosen through Mode leaves the preference set's settings files as they were
// (saving the shown file's settings over them would lose the operator's).
TEST_F(ViewerFrameTest, ALivePageShowingAFileGreysItsSweepMenusAndKeepsThePreferenceSet)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  ASSERT_STREQ(live.profileName, "STM IV spectroscopy");
  auto offered = [&](const char* title) { return Offered(frame, title); };
  // The file options stay: their own items follow the view-only layout.
  const char* const sweepMenus[] = {"Mode", "2nd Channel", "3rd Channel"};
  EXPECT_FALSE(frame->MenuItem(kCmdCompactView)->isEnabled()) << "a live page that sweeps";
  for (const char* title : sweepMenus) EXPECT_TRUE(offered(title)) << title;
  EXPECT_TRUE(offered("Options"));

  spectroscopy().SetViewOnlyLayout(true);
  // The saving options follow the layout at once, whatever page was shown before.
  EXPECT_FALSE(frame->MenuItem(kCmdAutoSave)->isEnabled());
  EXPECT_FALSE(frame->MenuItem(kCmdFilenameIncrement)->isEnabled());
  // A file of another profile, with a curve, shown on the page.
  for (int i = 0; i < page->data_channels; ++i) page->buffers[0].points[i] = {0.01f * i, 0.25f, 0, 0, {}, 1};
  page->dwell_time = 7.5f;
  ASSERT_EQ(SaveDataFile(*page, root + "viewed.ivs", true, 0, false), 0);
  ASSERT_GE(LoadDataFile(live, root + "viewed.ivs", 0, nullptr, nullptr, false), 0);
  ASSERT_TRUE(HasData(live, 0));
  const std::string shownProfile = live.profileName;
  EXPECT_TRUE(frame->MenuItem(kCmdCompactView)->isEnabled());
  for (const char* title : sweepMenus) EXPECT_FALSE(offered(title)) << title;
  EXPECT_TRUE(offered("Options"));

  auto preferenceSet = [&] {
    std::map<std::string, std::string> files;
    for (const QString& name : QDir(QString::fromStdString(root + "Preferences/default")).entryList(QDir::Files))
      files[name.toStdString()] = ReadBytes(root + "Preferences/default/" + name.toStdString());
    return files;
  };
  const auto before = preferenceSet();
  ASSERT_TRUE(before.count("STM IV spectroscopy.ivs"));
  frame->FillPlotMenu({"STM IV spectroscopy", "STM Frequency Plot"}, 10000);
  for (const char* choice : {"STM IV spectroscopy", "STM Frequency Plot"})
    for (QAction* item : frame->TopMenu("Mode")->actions())
      if (item->text() == choice) item->trigger();
  EXPECT_TRUE(preferenceSet() == before) << "the preference set's settings files were written";
  EXPECT_EQ(live.profileName, shownProfile) << "the page goes on showing the file";
  EXPECT_TRUE(HasData(live, 0));

  spectroscopy().SetViewOnlyLayout(false);
  EXPECT_TRUE(frame->MenuItem(kCmdAutoSave)->isEnabled());
  EXPECT_TRUE(frame->MenuItem(kCmdFilenameIncrement)->isEnabled());
  EXPECT_FALSE(frame->MenuItem(kCmdCompactView)->isEnabled());
  for (const char* title : sweepMenus) EXPECT_TRUE(offered(title)) << title;
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// Showing files, a live viewer's signal-versus-time recorder offers no START, STOP or CONT., not even
// after its own refresh; back in acquisition START is offered again.
TEST_F(ViewerFrameTest, TheLiveRecorderFollowsThePageIntoAndOutOfTheViewOnlyState)
{
  CreateLiveRecorder(0, nullptr);  // start-up makes the live recorders before the viewers
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  CxtSpectroscopy* recorder = LiveRecorder(0);
  ASSERT_NE(recorder, nullptr);
  auto button = [&](const char* caption) {
    for (QPushButton* b : recorder->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(caption)) return b;
    ADD_FAILURE() << caption;
    return static_cast<QPushButton*>(nullptr);
  };
  QPushButton* start = button("START");
  QPushButton* stop = button("STOP");
  QPushButton* cont = button("CONT.");
  ASSERT_TRUE(start && stop && cont);
  g_viewMode = 0;       // a controller answers
  recorder->OnTimer();  // the recorder's own tick shows its buttons
  ASSERT_TRUE(start->isEnabled());

  spectroscopy().SetViewOnlyLayout(true);
  EXPECT_EQ(recorder->Recorder().viewOnly, 1);
  recorder->OnTimer();
  EXPECT_FALSE(start->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(cont->isEnabled());

  spectroscopy().SetViewOnlyLayout(false);
  EXPECT_EQ(recorder->Recorder().viewOnly, 0);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(stop->isEnabled());  // nothing records
  g_viewMode = 1;
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// A program started with a data file is view-only before its live pages show anything: a file that
// the live page refuses makes the page view-only with its menus, as entering View does.
TEST_F(ViewerFrameTest, AFileRefusedByALivePageOfAViewOnlyProgramGreysItsSweepMenus)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  auto offered = [&](const char* title) { return Offered(frame, title); };
  const char* const sweepMenus[] = {"Mode", "2nd Channel", "3rd Channel"};
  for (const char* title : sweepMenus) ASSERT_TRUE(offered(title)) << title;

  // A file of another scanner than the live page's.
  for (int i = 0; i < page->data_channels; ++i) page->buffers[0].points[i] = {0.01f * i, 0.25f, 0, 0, {}, 1};
  ASSERT_EQ(SaveDataFile(*page, root + "viewed.ivs", true, 0, false), 0);
  const int32_t wasViewOnly = g_viewOnly;
  g_viewOnly = 1;
  g_messageDlgs[kViewModeMessageDlg].m_text[0] = '\0';
  EXPECT_EQ(OpenPageDataFile(live, -1, root + "viewed.ivs", nullptr, nullptr), 0);
  g_viewOnly = wasViewOnly;
  EXPECT_STREQ(g_messageDlgs[kViewModeMessageDlg].m_text,
               "Scanner parameter in spectroscopy file differ from currently used scanner. Switching to View Mode.");
  ASSERT_TRUE(HasData(live, 0));
  EXPECT_NE(live.viewOnly, 0);
  EXPECT_TRUE(frame->MenuItem(kCmdCompactView)->isEnabled());
  for (const char* title : sweepMenus) EXPECT_FALSE(offered(title)) << title;
  // The live page outlives its frame: leave it live, as leaving View does, or the next test that
  // builds the live viewer gets a view-only page behind menus built for a live one.
  spectroscopy().SetViewOnlyLayout(false);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// From the live state, a file that the live page refuses flashes its notice and then asks whether to
// keep the images (the switch to View). Cancel ends the command with nothing changed: the program and
// the page stay live, the page keeps its buffer name, settings, curve, recent files and folder, and
// nothing goes to the controller. Both ways the operator opens a file into the live page: the
// viewer's "Open Data..." with every viewer busy, and a file of the kind handed to the program.
TEST_F(ViewerFrameTest, CancellingTheSwitchForARefusedFileLeavesTheLivePageAndTheControllerAlone)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  // A file of another profile and scanner than the live page's, and one of the live page's scanner
  // (the current image's calibration) but another profile.
  FillY(0, {0.75f, 0.5f});
  ASSERT_EQ(SaveDataFile(*page, root + "foreign.ivs", true, 0, false), 0);
  InitBufferRecords();
  const float* calibration = g_bufferTable[g_currentBuffer]->calibration.values;
  page->z_v_to_angs = calibration[kCalZSens];
  page->max_z_volt = calibration[kCalMaxZVolt];
  page->convers_coeff = calibration[kCalConversion];
  page->Parameter_11 = calibration[kCalScanPercent];
  page->Parameter_22 = calibration[kCalMaxBias];
  std::snprintf(page->profileName, sizeof page->profileName, "%s", "Other IV");
  ASSERT_STRCASENE(live.profileName, page->profileName);
  ASSERT_EQ(SaveDataFile(*page, root + "otherprofile.ivs", true, 0, false), 0);
  const std::string otherFolder = root + "elsewhere/";

  const std::string otherScanner =
      "notice: Scanner parameter in spectroscopy file differ from currently used scanner. Switching to View Mode.";
  const std::string otherProfile =
      "notice: Parameters in file don't match currently used ones. Switching to View Mode.";
  const std::string question = "box: Do you want to keep data currently in buffers";
  const std::string busy =
      "box: Unable to Open a New Spectroscopy Viewer Window.\nData are loaded into Current Window.";
  struct Case {
    const char* way;
    bool viewersBusy;
    const char* file;
    std::vector<std::string> seen;
  } cases[] = {
      {"Open Data... with every viewer busy", true, "foreign.ivs", {busy, otherScanner, question}},
      {"a file handed to the program", false, "foreign.ivs", {otherScanner, question}},
      {"Open Data... of another profile with every viewer busy",
       true,
       "otherprofile.ivs",
       {busy, otherProfile, question}},
      {"a file of another profile handed to the program", false, "otherprofile.ivs", {otherProfile, question}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    LiveProgramWithAnImage(live);
    live.IVservo_on = live.IntegrateOn = live.toggle_sweep = 1;
    live.buffers[2].points[0] = {0.125f, 0.25f, 0.125f, 0, {}, 1};
    std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", otherFolder.c_str());

    EXPECT_EQ(OpenIntoLivePage(frame, root + c.file, c.viewersBusy, kIdCancel), c.seen);
    EXPECT_EQ(g_viewOnly, 0) << "the program stays live";
    EXPECT_EQ(live.viewOnly, 0);
    EXPECT_STREQ(live.fileNames[2], "keep");
    EXPECT_EQ(live.IVservo_on, 1);
    EXPECT_EQ(live.IntegrateOn, 1);
    EXPECT_EQ(live.toggle_sweep, 1);
    EXPECT_FLOAT_EQ(live.buffers[2].points[0].y, 0.25f);
    EXPECT_EQ(live.buffers[2].points[0].valid, 1);
    EXPECT_STREQ(g_spectroscopyRecentFiles[0][0], "") << "the file was not opened";
    EXPECT_EQ(std::string(g_spectroscopyLastFolder[0]), otherFolder);
  }
  std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// Opening a data file into the live page, the three ways the operator does it. The folder of the
// file becomes the kind's last folder. A file handed to the program opens into the current buffer
// (C): the buffer takes the file's name and the stop definition goes out before the file is read
// (the read sends its own after it); "Open Data..." with every viewer busy reads the file as it
// stands and names no buffer. A file of another profile is read only after the operator agreed to
// the switch, by the page that is view-only by then: the controller hears only the stop of the
// running sweep that the switch brings. Read, each channel in use gets its derived curve from the
// file's raw curve: dY/dX forward differences over the step (1 - (-1)) / 200 = 0.01, so y = 0,
// 0.5, 2, 4.5 gives 50, 150, 250; 1, 1, 2, 4 gives 0, 100, 200; 3, 2, 1, 0 gives -100 three times.
// The file carries second- and third-channel curves: both channels show the sweep range -1 to 1,
// whatever display limits the file stored.
TEST_F(ViewerFrameTest, AnOpenedFileSetsTheFolderTheBufferTheDerivedCurvesAndTheChannelLimits)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  const std::string folder = root + "elsewhere/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));

  // The files: written by the live page from buffer C, with the scanner of the current image.
  InitBufferRecords();
  const float* calibration = g_bufferTable[g_currentBuffer]->calibration.values;
  live.z_v_to_angs = calibration[kCalZSens];
  live.max_z_volt = calibration[kCalMaxZVolt];
  live.convers_coeff = calibration[kCalConversion];
  live.Parameter_11 = calibration[kCalScanPercent];
  live.Parameter_22 = calibration[kCalMaxBias];
  live.data_channels = 200;
  live.output_low = -1.0f;
  live.output_high = 1.0f;
  live.store_aux = live.ch3_enabled = 1;
  SetDisplayModeCode(live, 1);  // dY/dX
  live.aux_displ_lo = -5.0f;
  live.aux_displ_hi = 5.0f;
  live.ch3_displ_lo = -7.0f;
  live.ch3_displ_hi = 7.0f;
  const float raw[3][4] = {{0.0f, 0.5f, 2.0f, 4.5f}, {1.0f, 1.0f, 2.0f, 4.0f}, {3.0f, 2.0f, 1.0f, 0.0f}};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 4; ++i) live.buffers[2 + 26 * c].points[i] = {0.5f * i - 1.0f, raw[c][i], 0, 0, {}, 1};
  live.currentBuffer = 2;
  ASSERT_EQ(SaveDataFile(live, folder + "curve.ivs", true, 2, false), 0);
  // Without a buffer name of its own, so that only the opening names the buffer.
  std::string bytes = ReadBytes(folder + "curve.ivs");
  const size_t named = bytes.find("\nfilename ");
  ASSERT_NE(named, std::string::npos);
  bytes.erase(named, bytes.find('\n', named + 1) - named);
  WriteBytes(folder + "curve.ivs", bytes);
  // The same curves under the fixture's profile "iv": a file the live page refuses.
  const size_t line = bytes.find("\nprofile_name");
  ASSERT_NE(line, std::string::npos);
  const size_t end = bytes.find('\n', line + 1);
  const std::string oldLine = bytes.substr(line, end - line);
  const bool crlf = oldLine.back() == '\r';
  bytes.replace(line, end - line, "\nprofile_name  iv" + std::string(crlf ? "\r" : ""));
  WriteBytes(folder + "foreign.ivs", bytes);
  const std::vector<float> derived[3] = {{50.0f, 150.0f, 250.0f}, {0.0f, 100.0f, 200.0f}, {-100.0f, -100.0f, -100.0f}};

  const std::string stop = "DefineSpectroscopy(0)";
  struct Case {
    const char* way;
    const char* file;
    bool viewersBusy, sweeping;
    const char* bufferName;  // of C afterwards
    int viewOnly;
    std::vector<std::string> seen;
  } cases[] = {
      {"a file handed to the program", "curve.ivs", false, false, "curve", 0, {stop, stop}},
      {"Open Data... with every viewer busy",
       "curve.ivs",
       true,
       false,
       "keep",
       0,
       {"box: Unable to Open a New Spectroscopy Viewer Window.\nData are loaded into Current Window.", stop}},
      {"a file of another profile handed to the program while the page sweeps",
       "foreign.ivs",
       false,
       true,
       "foreign",
       1,
       {"notice: Parameters in file don't match currently used ones. Switching to View Mode.",
        "box: Do you want to keep data currently in buffers", stop, "SendBufferParameters(0)", "DefineDataSources()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    LiveProgramWithAnImage(live);
    for (int b : {2, 28, 54}) ClearBuffer(live, b);
    live.aux_displ_lo = live.ch3_displ_lo = -9.0f;
    live.aux_displ_hi = live.ch3_displ_hi = 9.0f;
    live.dataSaved[0] = live.dataSaved[1] = 1;
    live.sweepRunning = c.sweeping ? 1 : 0;
    std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());

    // The fixture's image is a record without samples, which cannot be kept in a file: the
    // operator lets it go.
    EXPECT_EQ(OpenIntoLivePage(frame, folder + c.file, c.viewersBusy, kIdNo), c.seen);
    EXPECT_EQ(live.viewOnly, c.viewOnly);
    EXPECT_EQ(std::string(g_spectroscopyLastFolder[0]), folder);
    EXPECT_STREQ(live.fileNames[2], c.bufferName);
    for (int ch = 0; ch < 3; ++ch) {
      const SpectroscopyPoint* points = live.buffers[2 + 26 * ch].points;
      EXPECT_FLOAT_EQ(points[1].y, raw[ch][1]) << "channel " << ch;
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(points[kMaxSweepPoints + i].y, derived[ch][i], 1e-3f) << "channel " << ch << ", point " << i;
    }
    EXPECT_FLOAT_EQ(live.aux_displ_lo, -1.0f);
    EXPECT_FLOAT_EQ(live.aux_displ_hi, 1.0f);
    EXPECT_FLOAT_EQ(live.ch3_displ_lo, -1.0f);
    EXPECT_FLOAT_EQ(live.ch3_displ_hi, 1.0f);
    // Live again for the next way.
    spectroscopy().SetViewOnlyLayout(false);
    live.viewOnly = 0;
    live.sweepRunning = 0;
  }
  std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// The access code appends "Modify Profile" to the Mode menu; refilling the menu's profile entries
// (start-up, a profile switch) keeps it below them instead of deleting it under the frame's record.
TEST_F(ViewerFrameTest, RefillingTheProfileEntriesKeepsModifyProfile)
{
  ASSERT_EQ(CreateViewerSlot(0, 0, 0), 1);
  CIVFrameNew* frame = ViewerFrame(0);
  QMenu* mode = frame->TopMenu("Mode");
  ASSERT_NE(mode, nullptr);
  frame->AddModifyProfileItem();
  auto texts = [&] {
    QStringList list;
    for (QAction* action : mode->actions()) list << action->text();
    return list;
  };
  frame->FillPlotMenu({"STM IV", "My IV"}, 40000);
  EXPECT_EQ(texts(), (QStringList{"STM IV", "My IV", "Modify Profile"}));
  frame->FillPlotMenu({"AFM IV"}, 40000);
  EXPECT_EQ(texts(), (QStringList{"AFM IV", "Modify Profile"}));
  ASSERT_NE(frame->MenuItem(kCmdModifyProfile), nullptr);
  EXPECT_EQ(frame->MenuItem(kCmdModifyProfile)->text(), "Modify Profile");
  delete frame;
}

// The close box of a live viewer closes its page: while it sweeps the operator is asked first, and
// a sweep kept runs on in the hidden viewer.
TEST_F(ViewerFrameTest, ClosingALiveViewerWhileItSweepsAsksFirst)
{
  ASSERT_EQ(CreateViewerSlot(0, 0, 0), 1);
  CIVFrameNew* frame = ViewerFrame(0);
  SpectroscopyPage& live = frame->Page();
  frame->show();
  live.sweepRunning = 1;
  messages.Clear();
  messages.QueueAnswer(kIdNo);
  frame->close();
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "Do you want to stop sweeping ?");
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(live.sweepRunning, 1) << "No keeps the sweep";
  frame->show();
  messages.QueueAnswer(kIdYes);
  frame->close();
  EXPECT_EQ(live.sweepRunning, 0) << "Yes stops it";
  frame->show();
  messages.Clear();
  frame->close();
  EXPECT_TRUE(messages.Boxes().empty()) << "an idle viewer closes without a question";
  delete frame;
}

// The live page's start stops the controller's sweep with the sweep of the settings file it
// loads and once more when its plot state is set up; with no settings file to load the second stop
// still goes out. A slot made again forgets the readings of its earlier use.
TEST_F(ViewerFrameTest, TheLivePointSpectroscopyViewerStopsTheSweepWithAndWithoutItsSettings)
{
  struct Case {
    bool settingsFiles;
    std::vector<int> commands;
    const char* why;
  };
  const Case cases[] = {
      {true, {0, 0}, "the settings file's stop, then the plot state's"},
      {false, {0}, "the plot state's stop, with both settings files missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "%s",
                  c.settingsFiles ? "default" : "none");
    if (c.settingsFiles) {
      ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
    }
    ASSERT_EQ(CreateViewerSlot(0, 0, 0), 1);
    SpectroscopyPage& live = ViewerFrame(0)->Page();
    live.sweep.liveReadings[0] = 1.5f;
    live.sweep.liveReadings[1] = -2.5f;
    live.sweep.averagingWord = 7;
    live.sweep.sweepCounters[3] = 4;
    ASSERT_EQ(CreateViewerSlot(0, 0, 0), 1);
    EXPECT_EQ(live.sweep.liveReadings[0], 0.0f);
    EXPECT_EQ(live.sweep.liveReadings[1], 0.0f);
    EXPECT_EQ(live.sweep.averagingWord, 0);
    EXPECT_EQ(live.sweep.sweepCounters[3], 0);

    controller.calls = 0;
    controller.commands.clear();
    messages.Clear();
    InitSpectroscopyWindow();
    EXPECT_STREQ(live.profileName, "STM IV spectroscopy");
    EXPECT_EQ(controller.commands, c.commands);
    EXPECT_EQ(messages.Boxes().size(), c.settingsFiles ? 0u : 2u) << "each missing file is named";
    delete ViewerFrame(0);
  }
}

// "Copy" puts the page on the clipboard as it stands now: the live read-outs of the inputs read the
// meter at that moment, and the signal-versus-time page shows its present elapsed time.
TEST_F(ViewerFrameTest, CopyTakesThePageWithItsReadoutsOfNow)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  live.store_aux = live.ch3_enabled = 1;
  live.aux_input_id = live.ch3_input_id = 5;  // In6, the auxiliary input
  std::strcpy(live.inputChannels[5].unit, "V");
  MeterState meter{};
  meter.auxVolts = -2.5f;
  PublishMeterState(meter);
  const auto text = [&](const char* name) {
    for (QLabel* label : frame->findChildren<QLabel*>())
      if (label->accessibleName() == name && label->isVisibleTo(frame->PageWindow())) return label->text();
    return QString("(none)");
  };
  frame->MenuItem(kCmdCopy)->trigger();
  EXPECT_EQ(text("Live second input"), "-2.50 V");
  EXPECT_EQ(text("Live third input"), "-2.50 V");
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());

  PublishMeterState(MeterState{});
  delete frame;
  g_spectroscopyPages[0] = nullptr;

  // A viewer's signal-versus-time page shown: it is brought up to date before it is copied.
  ASSERT_EQ(CreateViewerSlot(8, 0, 1), 1);
  CIVFrameNew* viewer = ViewerFrame(8);
  viewer->Sheet()->setCurrentIndex(2);
  auto* recorder = qobject_cast<CxtSpectroscopy*>(viewer->Sheet()->RecorderPage());
  ASSERT_NE(recorder, nullptr);
  recorder->Recorder().elapsedSeconds = 12.5f;
  viewer->MenuItem(kCmdCopy)->trigger();
  QLabel* elapsed = nullptr;
  for (QLabel* label : recorder->findChildren<QLabel*>())
    if (label->accessibleName() == "Elapsed Time") elapsed = label;
  ASSERT_NE(elapsed, nullptr);
  EXPECT_EQ(elapsed->text().trimmed(), "12.5 sec");
}

TEST_F(ViewerFrameTest, TheLiveViewerStartsWithTheRecentFilesOfItsKindInItsFileMenu)
{
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  std::snprintf(g_spectroscopyRecentFiles[0][0], sizeof g_spectroscopyRecentFiles[0][0], "%s", "C:\\data\\iv001.ivs");
  std::snprintf(g_spectroscopyRecentFiles[1][0], sizeof g_spectroscopyRecentFiles[1][0], "%s", "C:\\data\\ec001.ech");
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->MenuItem(kCmdRecentFirst)->text(), "C:\\data\\iv001.ivs");
  EXPECT_TRUE(frame->MenuItem(kCmdRecentFirst)->isVisible());
  // The File menu keeps its four places: an empty entry is an empty item.
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(frame->MenuItem(kCmdRecentFirst + i)->isVisible()) << "empty entry " << i;
    EXPECT_EQ(frame->MenuItem(kCmdRecentFirst + i)->text(), "") << "empty entry " << i;
  }
  std::memset(g_spectroscopyRecentFiles, 0, sizeof g_spectroscopyRecentFiles);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(ViewerFrameTest, PrintDataDrawsThePageOnThePrinterOfTheDialog)
{
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(2);
  SpectroscopyPage& shown = frame->Page();
  std::strcpy(shown.fileNames[0], "curve007");
  for (int i = 0; i < shown.data_channels; ++i) shown.buffers[0].points[i] = {0.01f * i, 0.5f, 0, 0, {}, 1};
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  TestPrinter printer;
  printer.name = "pages";
  printers.AddPrinter(printer);

  printers.QueueDialogAnswer(false);
  PrintData(*frame);
  EXPECT_TRUE(printers.log->pages.empty()) << "a cancelled dialog prints nothing";

  PrintData(*frame);
  ASSERT_EQ(printers.log->pages.size(), 1u);
  EXPECT_EQ(printers.log->documentsEnded, 1);
  const QImage& page = printers.log->pages[0];
  int dark = 0;
  for (int y = 0; y < page.height(); y += 2)
    for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100) << "header, plot frame and cursor lines are drawn";
  // Nothing is drawn left of the logical origin x = 240 + 60 units of margin.
  int leftMargin = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width() * 50 / 660; ++x) leftMargin += qGray(page.pixel(x, y)) < 128;
  EXPECT_EQ(leftMargin, 0);
}

TEST_F(ViewerFrameTest, PrintedPlotShowsBothEndLabelsOfItsXAxisWhole)
{
  // A plot drawn off screen at a printout's size, over a sweep from -1 to 1: the first label is
  // centred on the axis start in the margin, the last one set right-aligned at the axis end.
  page->out_dspl_low = -1.0f;
  page->out_dspl_high = 1.0f;
  CSpectroscopyPlotArea plot(*page, 0, nullptr);
  plot.resize(560, 170);
  QImage image(plot.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  plot.render(&image);
  const QFontMetrics metrics(PixelFont(plot.font()));
  // Columns of the label row (below the axis at 30 pixels over the bottom) with label ink.
  std::vector<int> inked;
  for (int x = 0; x < image.width(); ++x)
    for (int y = image.height() - 29; y < image.height(); ++y)
      if (image.pixel(x, y) == qRgb(0, 200, 0)) {
        inked.push_back(x);
        break;
      }
  ASSERT_FALSE(inked.empty());
  const int first = metrics.horizontalAdvance("-1.0"), last = metrics.horizontalAdvance("1.0");
  EXPECT_LT(inked.front(), 48) << "the minus of -1.0 stands left of the axis start";
  EXPECT_GE(inked.front(), 50 - first / 2) << "the first label is centred near the axis start";
  EXPECT_GE(inked.back(), plot.width() - 4) << "1.0 ends at the axis end";
  const long endColumns =
      std::count_if(inked.begin(), inked.end(), [&](int x) { return x >= plot.width() - last - 2; });
  EXPECT_GE(endColumns, last * 2 / 3) << "1.0 is not cut in half at the right edge";
}

TEST_F(ViewerFrameTest, WithXvsTTheSecondPlotShowsTheViewersRecording)
{
  ASSERT_EQ(CreateViewerSlot(8, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(8);
  auto* recorder = qobject_cast<CxtSpectroscopy*>(frame->Sheet()->RecorderPage());
  ASSERT_NE(recorder, nullptr);
  XtRecorder& rec = recorder->Recorder();
  rec.selected[0] = 1;
  rec.currentChannel = 0;
  rec.colors[0] = 0x00C8C8;  // RGB 200, 200, 0
  rec.meterFactors[2] = 1.0f;
  rec.recording = 1;
  for (int i = 0; i < 40; ++i) {
    XtTickInput in;
    in.meter.values[2] = float(i % 10) - 5.0f;
    RecordTick(rec, in);
  }
  SpectroscopyPage& shown = frame->Page();
  shown.split_plot_id = 1;
  shown.selectedPlot = 0;
  CSpectroscopyPlotArea plot(shown, 1, nullptr);
  plot.resize(560, 170);
  auto traceInk = [&] {
    QImage image(plot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    plot.render(&image);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 51; x < image.width(); ++x) ink += image.pixel(x, y) == qRgb(200, 200, 0);
    return ink;
  };
  struct Case {
    int input;
    bool recording;
  } cases[] = {{99, true}, {2, false}};
  for (const Case& c : cases) {
    shown.aux_input_id = c.input;
    EXPECT_EQ(traceInk() > 20, c.recording) << "second input " << c.input;
  }
}

TEST_F(ViewerFrameTest, PlotFramePlacesThePlotsOfEachLayoutOneUnderTheOther)
{
  // The compact view's frame of 266 x 178: one plot, two plots of (178 - 4) / 2, three of (178 - 10) / 3.
  struct Case {
    int split;
    QRect channel[3];  // an empty rectangle: the plot is hidden
  } cases[] = {
      {0, {QRect(0, 0, 266, 180), QRect(), QRect()}},
      {1, {QRect(0, 93, 266, 87), QRect(0, 0, 266, 87), QRect()}},
      {3, {QRect(0, 124, 266, 56), QRect(0, 62, 266, 56), QRect(0, 0, 266, 56)}},
  };
  CSpectroscopyPlotFrame frame(*page, nullptr);
  QWidget* plots[3];
  for (int channel = 0; channel < 3; ++channel) {
    plots[channel] = new QWidget;
    frame.AddPlot(channel, plots[channel]);
  }
  frame.resize(266, 178);
  for (const Case& c : cases) {
    page->split_plot_id = c.split;
    frame.Arrange();
    for (int channel = 0; channel < 3; ++channel) {
      if (c.channel[channel].isNull()) {
        EXPECT_TRUE(plots[channel]->isHidden()) << "split " << c.split << " channel " << channel;
        continue;
      }
      EXPECT_FALSE(plots[channel]->isHidden()) << "split " << c.split << " channel " << channel;
      EXPECT_EQ(plots[channel]->geometry(), c.channel[channel]) << "split " << c.split << " channel " << channel;
    }
  }
}

TEST_F(ViewerFrameTest, CompactViewShowsThePlotsAloneOverEachPage)
{
  ASSERT_EQ(CreateViewerSlot(4, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(4);
  frame->show();
  QApplication::processEvents();
  CIVSpectroscopyXY* window = frame->PageWindow();
  auto* recorder = qobject_cast<CxtSpectroscopy*>(frame->Sheet()->RecorderPage());
  ASSERT_NE(recorder, nullptr);
  ASSERT_LT(window->PlotFrame()->width(), window->width()) << "the controls stand beside the plots";
  // Every shown plot fits its frame: a plot wider than the frame is cut off at its right side.
  auto plotsFitTheirFrame = [&] {
    const QWidget* plotFrame = window->PlotFrame();
    for (const QWidget* plot : plotFrame->findChildren<CSpectroscopyPlotArea*>())
      if (!plot->isHidden()) {
        EXPECT_EQ(plot->width(), plotFrame->width()) << plot->accessibleName().toStdString();
      }
  };
  plotsFitTheirFrame();

  frame->OnCompactView();
  QApplication::processEvents();
  EXPECT_TRUE(frame->Sheet()->tabBar()->isHidden());
  EXPECT_EQ(window->PlotFrame()->geometry(), window->rect());
  plotsFitTheirFrame();
  // The whole plot is in view in the small frame, with no scroll bar to reach a part of it.
  auto* scroll = qobject_cast<QScrollArea*>(frame->centralWidget());
  ASSERT_NE(scroll, nullptr);
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
  const QRect plotInView(window->PlotFrame()->mapTo(scroll->viewport(), QPoint()), window->PlotFrame()->size());
  EXPECT_TRUE(scroll->viewport()->rect().contains(plotInView))
      << plotInView.x() << "," << plotInView.y() << " " << plotInView.width() << "x" << plotInView.height();
  EXPECT_GE(plotInView.width(), scroll->viewport()->width() - 8) << "the plot fills the frame";
  EXPECT_GE(plotInView.height(), scroll->viewport()->height() - 8) << "the plot fills the frame";
  frame->Sheet()->setCurrentIndex(2);
  QApplication::processEvents();
  EXPECT_EQ(recorder->PlotArea()->geometry(), recorder->rect());

  frame->OnCompactView();
  frame->Sheet()->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_FALSE(frame->Sheet()->tabBar()->isHidden());
  EXPECT_LT(window->PlotFrame()->width(), window->width()) << "the plots are back in the page's layout";
  EXPECT_LT(recorder->PlotArea()->width(), recorder->width());
}

TEST_F(ViewerFrameTest, OpeningSeveralFilesCompactsAndTilesTheViewers)
{
  FillY(0, {1, 2, 3});
  ASSERT_EQ(SaveDataFile(*page, root + "one.ivs", true, 0, false), 0);
  ASSERT_EQ(SaveDataFile(*page, root + "two.ivs", true, 0, false), 0);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  ShellServicesStandInObject().ClearCalls();

  dialogs.QueueAccept({root + "one.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(ShellServicesStandInObject().CallCount("TileSpectroscopyWindows"), 0) << "one file is not tiled";

  dialogs.QueueAccept({root + "one.ivs", root + "two.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(ShellServicesStandInObject().CallCount("TileSpectroscopyWindows"), 1);
}

// Open proposes the current buffer's file name, which is kept without its suffix: the proposed
// name, or one typed without ".ivs", in another case or as a full path, opens the file the dialog
// lists, as a click on it does.
TEST_F(ViewerFrameTest, OpenTakesTheProposedNameOrOneTypedWithoutItsSuffix)
{
  FillY(0, {1, 2, 3});
  ASSERT_EQ(SaveDataFile(*page, root + "sweep1.ivs", true, 0, false), 0);
  state.Keep(g_spectroscopyLastFolder);
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  for (const QString& typed :
       {QString(), QStringLiteral("SWEEP1"), QString::fromStdString(root + "sweep1"), QStringLiteral("Sweep1.IVS")}) {
    SCOPED_TRACE(typed.toStdString());
    std::snprintf(ViewerFrame(2)->Page().fileNames[ViewerFrame(2)->Page().currentBuffer],
                  sizeof ViewerFrame(2)->Page().fileNames[0], "%s", "sweep1");
    const auto viewers = [] {
      std::vector<CIVFrameNew*> frames;
      for (int slot = 2; slot < kSpectroscopySlots; slot += 2)
        if (ViewerFrame(slot)) frames.push_back(ViewerFrame(slot));
      return frames;
    };
    for (CIVFrameNew* frame : viewers()) frame->setWindowTitle(QStringLiteral("Spectroscopy"));
    if (typed.isEmpty())
      dialogs.QueueProposed();
    else
      dialogs.QueueTyped(typed);
    ViewerFrame(2)->OpenInNewViewer(-1);
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.initialName, "sweep1");
    EXPECT_TRUE(dialogs.runs.back().boxes.empty()) << dialogs.runs.back().boxes.front();
    EXPECT_EQ(dialogs.runs.back().result.paths, std::vector<std::string>{root + "sweep1.ivs"});
    const std::vector<CIVFrameNew*> frames = viewers();
    EXPECT_EQ(
        std::count_if(frames.begin(), frames.end(),
                      [](CIVFrameNew* f) { return f->windowTitle() == QStringLiteral("SPS Viewer: ..\\sweep1"); }),
        1);
  }
}

// Save Data As proposes the buffer's file name: that name, one typed without ".ivs", and the name
// of the file in another letter case with and without its suffix all reach sweep1.IVS. The dialog
// asks once, naming sweep1.IVS; Yes replaces it without a second file.
TEST_F(ViewerFrameTest, SaveDataAsReplacesTheFileANameStandsFor)
{
  state.Keep(g_spectroscopyLastFolder);
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(2);
  SpectroscopyPage& shown = frame->Page();
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const std::string file = root + "sweep1.IVS";
  const char* const typedNames[] = {nullptr, "sweep1", "SWEEP1.ivs", "Sweep1"};  // nullptr: the proposed name
  for (const char* typed : typedNames) {
    SCOPED_TRACE(typed ? typed : "the proposed name");
    WriteBytes(file, "an older sweep");
    messages.Clear();
    std::snprintf(shown.fileNames[shown.currentBuffer], sizeof shown.fileNames[0], "%s", typed ? "other" : "sweep1");
    if (typed)
      dialogs.QueueTyped(QString::fromLatin1(typed), {QMessageBox::Yes});
    else
      dialogs.QueueProposed({QMessageBox::Yes});
    frame->MenuItem(kCmdSaveDataAs)->trigger();
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Save Spectroscopy Files");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"sweep1.IVS already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
    EXPECT_NE(ReadBytes(file), "an older sweep");
    EXPECT_STREQ(shown.fileNames[shown.currentBuffer], "sweep1");
    EXPECT_EQ(QDir(QString::fromStdString(root)).entryList({QStringLiteral("*.ivs")}, QDir::Files),
              QStringList{"sweep1.IVS"});
  }
}

// Save Data As keeps the name a buffer takes (cut at a dot among its last four characters) and
// puts the page's extension on it; the dialog asks about that file, named as it stands, and the
// save writes exactly the file asked about: a name typed in the case of a file there wins over a
// file of another spelling, and the buffer takes the spelling of the file. No changes no byte in
// any folder; a file the save does not write is never asked about. The electrochemistry viewer
// saves its ".ech" files the same way.
TEST_F(ViewerFrameTest, SaveDataAsAsksAboutTheFileItWritesAndWritesOnlyThat)
{
  state.Keep(g_spectroscopyLastFolder);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  ASSERT_EQ(CreateViewerSlot(3, 1, 1), 1);
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const std::string box = root + "box/";
  const struct {
    int slot;
    const char* moveTo;  // the folder below the box the dialog is moved to; null: the box itself
    const char* typed;   // null: the proposed name, "tip3"
    std::vector<const char*> files;
    const char* written;  // below the box
    bool asked;           // about the written file, by its name alone
    const char* bufferName;
  } rows[] = {
      {2, nullptr, nullptr, {"tip3.ivs"}, "tip3.ivs", true, "tip3"},
      {2, nullptr, "tip3", {"tip3.ivs"}, "tip3.ivs", true, "tip3"},
      {2, nullptr, "tip3.01", {"tip3.ivs", "tip3.02"}, "tip3.ivs", true, "tip3"},
      {2, nullptr, "sweep2.dat", {"sweep2.ivs"}, "sweep2.ivs", true, "sweep2"},
      {2, nullptr, "run.2024", {"run.2024.ivs"}, "run.2024.ivs", true, "run.2024"},
      {2, nullptr, "run.2024", {"run.2024"}, "run.2024.ivs", false, "run.2024"},
      {2, nullptr, "SW3.IVS", {"SW3.IVS", "SW3.ivs"}, "SW3.IVS", true, "SW3"},
      {2, nullptr, "SW3", {"SW3.IVS", "SW3.ivs"}, "SW3.ivs", true, "SW3"},
      {2, nullptr, "sw3", {"SW3.IVS"}, "SW3.IVS", true, "SW3"},
      {2, nullptr, "sw3.ivs", {"SW3.IVS"}, "SW3.IVS", true, "SW3"},
      {2, "a.ivs", "x", {"a.ivs/x.ivs"}, "a.ivs/x.ivs", true, "x"},
      {2, "a.ivs", "x.01", {"x.ivs"}, "a.ivs/x.ivs", false, "x"},
      {3, nullptr, "tip3.01", {"tip3.ech", "tip3.ivs"}, "tip3.ech", true, "tip3"},
      {3, nullptr, "SW3.ECH", {"SW3.ECH", "SW3.ech"}, "SW3.ECH", true, "SW3"},
  };
  for (const auto& row : rows) {
    const std::string shown = row.moveTo ? box + row.moveTo : box.substr(0, box.size() - 1);
    SCOPED_TRACE(std::string(row.typed ? row.typed : "the proposed name") + " in " + shown);
    SpectroscopyPage& page = ViewerFrame(row.slot)->Page();
    for (const bool yes : {false, true}) {
      ASSERT_TRUE(QDir(QString::fromStdString(box)).removeRecursively());
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(box + "a.ivs")));
      for (const char* file : row.files) WriteBytes(box + file, std::string("kept ") + file);
      const std::map<std::string, std::string> before = FilesBelow(box);
      std::snprintf(g_spectroscopyLastFolder[page.pageKind], kLastFolderSize, "%s", box.c_str());
      std::snprintf(page.fileNames[page.currentBuffer], sizeof page.fileNames[0], "%s", "tip3");
      messages.Clear();
      std::vector<QMessageBox::StandardButton> answers;
      if (row.asked) answers = {yes ? QMessageBox::Yes : QMessageBox::No};
      if (row.moveTo)
        dialogs.QueueTypedIn(QString::fromStdString(shown), QString::fromLatin1(row.typed), answers);
      else if (row.typed)
        dialogs.QueueTyped(QString::fromLatin1(row.typed), answers);
      else
        dialogs.QueueProposed(answers);

      ViewerFrame(row.slot)->MenuItem(kCmdSaveDataAs)->trigger();

      ASSERT_FALSE(dialogs.runs.empty());
      EXPECT_EQ(dialogs.runs.back().request.title, row.slot == 3 ? "Save EC Files" : "Save Spectroscopy Files");
      const std::string writtenName = QFileInfo(QString::fromLatin1(row.written)).fileName().toStdString();
      EXPECT_EQ(dialogs.runs.back().boxes,
                row.asked ? std::vector<std::string>{writtenName + " already exists.\nDo you want to replace it?"}
                          : std::vector<std::string>{});
      EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
      std::map<std::string, std::string> expected = before;
      const std::map<std::string, std::string> after = FilesBelow(box);
      if (!yes && row.asked) {
        EXPECT_EQ(after, before) << "No changes no file";
        EXPECT_STREQ(page.fileNames[page.currentBuffer], "tip3");
        continue;
      }
      EXPECT_EQ(after.count(row.written), 1u);
      if (after.count(row.written) == 0) continue;
      EXPECT_EQ(after.at(row.written).rfind("ZU RORA\n", 0), 0u) << "the page's data file is written";
      expected[row.written] = after.at(row.written);
      EXPECT_EQ(after, expected) << "only " << row.written << " changed";
      EXPECT_STREQ(page.fileNames[page.currentBuffer], row.bufferName);
      if (!row.asked) break;  // nothing was there to refuse
    }
  }
}

// A save under the buffer's own name asks about the file it writes: the buffer's name with the
// page's extension, in the kind's last folder (also one whose name holds that extension), spelt as
// the file there is. The tool bar's Save asks before it writes; the Auto Save command's name dialog
// asks about the file the automatic save after the sweep then writes. Yes replaces exactly the file
// asked about; No, and the name dialog cancelled, change no byte.
TEST_F(ViewerFrameTest, SavesUnderTheBuffersNameAskAboutTheFileTheyWrite)
{
  state.Keep(g_spectroscopyLastFolder);
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& page = frame->Page();
  QAction* saveTool = nullptr;
  for (WrappingBand* bar : frame->PageWindow()->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions())
      if (action->data().toInt() == kToolSave) saveTool = action;
  ASSERT_NE(saveTool, nullptr);
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const std::string box = root + "box/";
  const struct {
    bool autoSave;       // the Auto Save command names the buffer, the save after the sweep writes
    const char* folder;  // the kind's last folder, below the box
    const char* typed;   // into the Auto Save command's dialog; the tool bar's Save saves "x"
    std::vector<const char*> files;
    const char* written;  // below the box
  } rows[] = {
      {false, "a.ivs/", nullptr, {"a.ivs/x.ivs", "x.ivs"}, "a.ivs/x.ivs"},
      {false, "", nullptr, {"X.IVS"}, "X.IVS"},
      {true, "", "tip3.01", {"tip3.ivs", "tip3.01"}, "tip3.ivs"},
      {true, "", "SW3.IVS", {"SW3.IVS", "SW3.ivs"}, "SW3.ivs"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.autoSave ? "Auto Save " : "Save ") + row.folder + (row.typed ? row.typed : "x"));
    for (const bool yes : {false, true}) {
      ASSERT_TRUE(QDir(QString::fromStdString(box)).removeRecursively());
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(box + "a.ivs")));
      for (const char* file : row.files) WriteBytes(box + file, std::string("kept ") + file);
      const std::map<std::string, std::string> before = FilesBelow(box);
      std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", (box + row.folder).c_str());
      std::snprintf(page.fileNames[page.currentBuffer], sizeof page.fileNames[0], "%s", "x");
      page.auto_save = 0;
      page.file_incr = 0;
      messages.Clear();
      const size_t runs = dialogs.runs.size();
      const std::string written = QFileInfo(QString::fromLatin1(row.written)).fileName().toStdString();
      if (row.autoSave) {
        dialogs.QueueTyped(QString::fromLatin1(row.typed), {yes ? QMessageBox::Yes : QMessageBox::No});
        frame->MenuItem(kCmdAutoSave)->trigger();
        ASSERT_EQ(dialogs.runs.size(), runs + 1);
        EXPECT_EQ(dialogs.runs.back().boxes,
                  std::vector<std::string>{written + " already exists.\nDo you want to replace it?"});
        EXPECT_EQ(page.auto_save, yes ? 1 : 0);
        EXPECT_EQ(FilesBelow(box), before) << "the name alone is taken";
        if (!yes) continue;
        // The sweep has ended: its automatic save asks before it replaces the file, and Auto Save stays.
        messages.QueueAnswer(kIdYes);
        messages.QueueAnswer(kIdNo);
        EXPECT_TRUE(ViewerFrameServices().SaveData(0, page.currentBuffer, false));
        page.auto_save = 0;
      } else {
        messages.QueueAnswer(yes ? kIdYes : kIdNo);
        saveTool->trigger();
        // A No asks for another name, here cancelled.
        EXPECT_EQ(dialogs.runs.size(), runs + (yes ? 0 : 1));
      }
      EXPECT_EQ(messages.Boxes().empty() ? std::string() : messages.Boxes().front().text,
                box + row.written + " already exists! Overwrite ?");
      const std::map<std::string, std::string> after = FilesBelow(box);
      if (!yes) {
        EXPECT_EQ(after, before) << "No changes no file";
        continue;
      }
      std::map<std::string, std::string> expected = before;
      EXPECT_EQ(after.count(row.written), 1u);
      if (after.count(row.written) == 0) continue;
      EXPECT_EQ(after.at(row.written).rfind("ZU RORA\n", 0), 0u) << "the page's data file is written";
      expected[row.written] = after.at(row.written);
      EXPECT_EQ(after, expected) << "only " << row.written << " changed";
    }
  }
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(ViewerFrameTest, AFileWithCurvesNamesItsViewerAndASettingsFileDoesNot)
{
  FillY(0, {1, 2, 3});
  ASSERT_EQ(SaveDataFile(*page, root + "curves.v2.ivs", true, 0, false), 0);
  ASSERT_EQ(SaveDataFile(*page, root + "settings.ivs", false, -1, false), 0);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "settings.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(ViewerFrame(2)->windowTitle(), "Spectroscopy");
  dialogs.QueueAccept({root + "curves.v2.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(ViewerFrame(2)->windowTitle(), "SPS Viewer: ..\\curves.v2");
}

// A file's curves smoothed in its viewer differ from the file: the program's end names them as it
// names a live page's; the file just read asks nothing, and a save from the viewer clears it.
TEST_F(ViewerFrameTest, CurvesAToolChangedInAViewerAreNamedAtTheProgramsEnd)
{
  state.Keep(g_spectroscopyPages);
  g_spectroscopyPages[0] = page.get();
  g_spectroscopyPages[1] = nullptr;
  page->data_channels = 4;
  FillY(0, {1, 5, 2, 8});
  ASSERT_EQ(SaveDataFile(*page, root + "curves.ivs", true, 0, false), 0);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "curves.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  SpectroscopyPage& viewer = ViewerFrame(2)->Page();
  ASSERT_TRUE(HasData(viewer, 0));
  EXPECT_EQ(CloseQuestion(), "Terminate Program?");

  const auto triggerSmooth = [] {
    int found = 0;
    for (WrappingBand* bar : ViewerFrame(2)->PageWindow()->findChildren<WrappingBand*>())
      for (QAction* action : bar->actions())
        if (action->data().toInt() == kToolSmooth && !action->text().isEmpty()) {
          action->trigger();
          ++found;
        }
    ASSERT_EQ(found, 1);
  };
  triggerSmooth();
  EXPECT_EQ(CloseQuestion(),
            "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS "
            "buffers, EC buffers, and image buffers)");
  EXPECT_EQ(FindUnsavedWork(kModeSwitchLoses), 0u) << "a mode switch leaves the viewer's curves alone";

  // Closed, the viewer is the one the next file goes into: it asks first, and Cancel keeps the
  // smoothed curve and shows it again.
  const float smoothed = viewer.buffers[0].points[1].y;
  ASSERT_NE(smoothed, 5.0f);
  const std::string question = "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nOpen the file anyway ?";
  for (const int answer : {kIdCancel, kIdOk}) {
    SCOPED_TRACE(answer);
    ViewerFrame(2)->close();
    ASSERT_TRUE(ViewerFrame(2)->isHidden());
    messages.Clear();
    messages.QueueAnswer(answer);
    dialogs.QueueAccept({root + "curves.ivs"});
    ViewerFrame(2)->OpenInNewViewer(-1);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, question);
    EXPECT_EQ(viewer.buffers[0].points[1].y, answer == kIdOk ? 5.0f : smoothed);
    EXPECT_FALSE(ViewerFrame(2)->isHidden());
  }
  EXPECT_EQ(CloseQuestion(), "Terminate Program?") << "the file read again";

  triggerSmooth();
  ASSERT_EQ(SaveDataFile(viewer, root + "smoothed.ivs", true, viewer.currentBuffer, false), 0);
  EXPECT_EQ(CloseQuestion(), "Terminate Program?");
}

// In the view-only state the live window's slot takes files as a viewer does: closed, it is the one
// the next file goes into, and curves a tool changed there are asked about before they are replaced.
TEST_F(ViewerFrameTest, AFileOpenedIntoTheClosedLiveWindowOfTheViewOnlyStateAsksFirst)
{
  state.Keep(g_spectroscopyPages);
  page->data_channels = 4;
  FillY(0, {1, 5, 2, 8});
  ASSERT_EQ(SaveDataFile(*page, root + "curves.ivs", true, 0, false), 0);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  g_viewOnly = 1;
  ASSERT_EQ(CreateViewerSlot(0, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(0);
  SpectroscopyPage& shown = frame->Page();
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "curves.ivs"});
  frame->OpenInNewViewer(-1);
  ASSERT_TRUE(HasData(shown, 0));
  int found = 0;
  for (WrappingBand* bar : frame->PageWindow()->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions())
      if (action->data().toInt() == kToolSmooth && !action->text().isEmpty()) {
        action->trigger();
        ++found;
      }
  ASSERT_EQ(found, 1);
  const float smoothed = shown.buffers[0].points[1].y;
  ASSERT_NE(smoothed, 5.0f);

  const std::string question = "Unsaved spectroscopy curves (SPS or EC buffers) will be lost.\nOpen the file anyway ?";
  for (const int answer : {kIdCancel, kIdOk}) {
    SCOPED_TRACE(answer);
    frame->close();
    ASSERT_TRUE(frame->isHidden());
    messages.Clear();
    messages.QueueAnswer(answer);
    dialogs.QueueAccept({root + "curves.ivs"});
    frame->OpenInNewViewer(-1);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, question);
    EXPECT_EQ(shown.buffers[0].points[1].y, answer == kIdOk ? 5.0f : smoothed);
  }
  delete frame;
}

// A file whose log axis has a lower limit of 0.5, opened as the program opens files by kind, is
// shown on the live viewer with that limit, and the axis drawn says "invalid" for it.
TEST_F(ViewerFrameTest, AFilesLogLimitThatIsNoDecadeIsShownAndReported)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyProfile logAxis = DefaultIvProfile();
  logAxis.options[11] = 1;  // B12: a log y axis
  ASSERT_EQ(SaveProfile(logAxis, root + "Plots/iv.pro"), 0);
  ASSERT_EQ(LoadProfile(*page, "iv"), 0);
  FillY(0, {1, 2, 3});
  page->ylogaxis[0] = 1;
  page->input_low_log[0] = 0.5f;
  page->input_hi_log[0] = 100;
  ASSERT_EQ(SaveDataFile(*page, root + "log.ivs", true, 0, false), 0);
  OpenDataFileByKind(QString::fromStdString(root + "log.ivs"), false);
  const SpectroscopyPage& live = frame->Page();
  EXPECT_TRUE(frame->isVisible());
  ASSERT_EQ(live.ylogaxis[0], 1);
  EXPECT_EQ(live.input_low_log[0], 0.5f);
  int invalids = 0;
  for (const auto& box : messages.Boxes()) invalids += box.text == "invalid";
  EXPECT_GE(invalids, 1);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// A curve file printed from the command line or handed over by a second copy prints through the
// dialog before the call returns: a start that prints and then exits ends at the next tick, and
// nothing may be left for that tick to print (and to start the timer again after the shutdown).
TEST_F(ViewerFrameTest, AFilePrintedAtStartPrintsAtOnceAndLeavesNothingForTheTick)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  FillY(0, {1, 2, 3});
  ASSERT_EQ(SaveDataFile(*page, root + "printed.ivs", true, 0, false), 0);
  TestPrintService printers;
  ScopedPrintService scoped(printers);
  TestPrinter printer;
  printer.name = "pages";
  printers.AddPrinter(printer);

  OpenDataFileByKind(QString::fromStdString(root + "printed.ivs"), true);
  ASSERT_EQ(printers.dialogOwners.size(), 1u) << "the print dialog is shown once";
  EXPECT_EQ(printers.dialogOwners[0], frame->Sheet()->widget(0));
  ASSERT_EQ(printers.log->pages.size(), 1u) << "printed before the exit can run";
  EXPECT_EQ(printers.log->documentsEnded, 1);
  EXPECT_FALSE(PrintPendingWindow()) << "the next tick finds nothing to print";
  EXPECT_EQ(printers.log->pages.size(), 1u);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// "Auto Save" switches the page's file tools and the viewer's saving items at once: while it saves
// by itself "save", "saveas", "Save Data As..." and "Filename ++" are greyed and "NamePP" and
// "Filename ++" are checked; so also when the settings file the page starts with, or a script,
// switched it.
TEST_F(ViewerFrameTest, AutoSaveSwitchesThePagesFileToolsAtOnce)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage("auto_save     TRUE");
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  live.file_incr = 0;
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
  std::map<int, QAction*> tools;
  for (WrappingBand* bar : frame->PageWindow()->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions())
      if (int id = action->data().toInt(); id == kToolSave || id == kToolSaveAs || id == kToolNamePP)
        tools[id] = action;
  ASSERT_EQ(tools.size(), 3u);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  struct Case {
    const char* how;
    int autoSave;
  } cases[] = {{"settings file at start", 1}, {"menu off", 0}, {"menu on", 1}, {"script off", 0}, {"script on", 1}};
  for (const Case& c : cases) {
    const std::string how = c.how;
    if (how.rfind("menu", 0) == 0) {
      if (c.autoSave) dialogs.QueueAccept({root + "auto001.ivs"});
      frame->MenuItem(kCmdAutoSave)->trigger();
    } else if (how.rfind("script", 0) == 0) {
      live.auto_save = c.autoSave;
      frame->PageWindow()->OnRefresh();
    }
    ASSERT_EQ(live.auto_save, c.autoSave) << how;
    const bool on = c.autoSave != 0;
    EXPECT_EQ(tools[kToolSave]->isEnabled(), !on) << how;
    EXPECT_EQ(tools[kToolSaveAs]->isEnabled(), !on) << how;
    EXPECT_EQ(tools[kToolNamePP]->isChecked(), on) << how;
    EXPECT_EQ(frame->MenuItem(kCmdAutoSave)->isChecked(), on) << how;
    EXPECT_TRUE(frame->MenuItem(kCmdAutoSave)->isEnabled()) << how;
    EXPECT_EQ(frame->MenuItem(kCmdSaveDataAs)->isEnabled(), !on) << how;
    EXPECT_EQ(frame->MenuItem(kCmdFilenameIncrement)->isEnabled(), !on) << how;
    EXPECT_EQ(frame->MenuItem(kCmdFilenameIncrement)->isChecked(), on) << how;
  }
  std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// The recorder's save and open dialogs start in the data folder, and the folder chosen in them
// becomes the data folder, the name chosen the recorder's file name. Saving asks for a folder that
// exists and takes a new file; opening asks for an existing file.
TEST_F(ViewerFrameTest, RecorderFileDialogsMakeTheChosenFolderTheDataFolder)
{
  CreateLiveRecorder(0, nullptr);  // start-up makes the live recorders before the viewers
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  auto* recorder = qobject_cast<CxtSpectroscopy*>(frame->Sheet()->RecorderPage());
  ASSERT_NE(recorder, nullptr);
  frame->show();
  frame->Sheet()->setCurrentIndex(2);
  ASSERT_EQ(frame->Sheet()->VisiblePage(), ViewerPage::Recorder);
  const DataFolder kept = g_dataFolder;
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", root.c_str());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "saved")));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root + "opened")));
  XtRecorder& rec = recorder->Recorder();
  rec.selected[2] = 1;
  rec.recording = 1;
  recorder->OnTimer();
  rec.recording = 0;
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "saved/trace.xt1"});
  frame->MenuItem(kCmdSaveDataAs)->trigger();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Save SPS Signal vs Time File");
  EXPECT_EQ(dialogs.requests[0].initialFolder, root);
  EXPECT_TRUE(dialogs.requests[0].saveDialog);
  EXPECT_TRUE(dialogs.requests[0].folderMustExist) << "the chosen folder must exist";
  EXPECT_FALSE(dialogs.requests[0].mustExist) << "the file need not";
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "saved/trace.xt1")));
  EXPECT_EQ(std::string(g_dataFolder.directory), root + "saved/");
  EXPECT_STREQ(rec.fileName, "trace");

  ASSERT_TRUE(
      QFile::copy(QString::fromStdString(root + "saved/trace.xt1"), QString::fromStdString(root + "opened/other.xt1")));
  ClearSamples(rec);
  dialogs.QueueAccept({root + "opened/other.xt1"});
  recorder->OnOpen();
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_EQ(dialogs.requests[1].title, "Open SPS Signal vs Time File");
  EXPECT_TRUE(dialogs.requests[1].mustExist) << "folder and file";
  EXPECT_EQ(dialogs.requests[1].initialFolder, root + "saved/");
  EXPECT_EQ(std::string(g_dataFolder.directory), root + "opened/");
  EXPECT_STREQ(rec.fileName, "other");
  EXPECT_TRUE(HasData(rec, 2));
  g_dataFolder = kept;
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// A recording opened into a viewer of its own goes to that viewer's signal-versus-time page, which
// keeps the viewer busy, saves from its File menu and takes its text form from the Options menu.
TEST_F(ViewerFrameTest, ARecordingOpensIntoTheNewViewersOwnRecorder)
{
  auto source = std::make_unique<XtRecorder>();
  source->selected[2] = 1;
  source->recording = 1;
  XtTickInput in;
  in.meter.values[0] = 3276.8f;  // In3: 1 V
  RecordTick(*source, in);
  ASSERT_EQ(SaveXtFile(*source, root + "trace.xt1", true), 0);
  CreateLiveRecorder(0, nullptr);
  QPointer<CIVFrameNew> live = OpenLivePointPage();
  ASSERT_NE(live, nullptr);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "trace.xt1"});
  live->OpenInNewViewer(-1);
  int slot = -1;
  for (int s = 2; s < kSpectroscopySlots; s += 2)
    if (ViewerFrame(s) && ViewerFrame(s)->Sheet()->VisiblePage() == ViewerPage::Recorder) slot = s;
  ASSERT_GE(slot, 2);
  auto* recorder = qobject_cast<CxtSpectroscopy*>(ViewerFrame(slot)->Sheet()->RecorderPage());
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(HasData(recorder->Recorder(), 2)) << "the recording is in the viewer's recorder";
  EXPECT_TRUE(spectroscopy().HasRecording(slot)) << "a viewer holding a recording is not free";

  const DataFolder kept = g_dataFolder;
  dialogs.QueueAccept({root + "copy.xt1"});
  ViewerFrame(slot)->MenuItem(kCmdSaveDataAs)->trigger();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "copy.xt1")));
  g_dataFolder = kept;

  // "Save Data As Text" switches the recorder's own text form and checks it while its page is shown.
  QAction* asText = ViewerFrame(slot)->MenuItem(kCmdSaveAsText);
  const int pageText = ViewerFrame(slot)->Page().ascii_format;
  asText->trigger();
  EXPECT_EQ(recorder->Recorder().asciiFormat, 1);
  EXPECT_EQ(ViewerFrame(slot)->Page().ascii_format, pageText);
  EXPECT_TRUE(asText->isChecked());
  ViewerFrame(slot)->Sheet()->setCurrentIndex(0);
  EXPECT_EQ(asText->isChecked(), pageText != 0) << "the X vs. Y page's own flag";
  ViewerFrame(slot)->Sheet()->setCurrentIndex(2);
  EXPECT_TRUE(asText->isChecked());
  delete live;
  g_spectroscopyPages[0] = nullptr;
}

// The live electrochemistry page starts after the preference set is read: its Mode menu offers the
// profiles found by then.
TEST_F(ViewerFrameTest, TheLiveElectrochemistryViewerStartsWithTheProfilesFoundThen)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  CreateElectrochemistryPage(nullptr);
  QPointer<CIVFrameNew> ec = ViewerFrame(1);
  ASSERT_NE(ec, nullptr);
  InitSpectroscopyWindow();
  ASSERT_EQ(SaveProfile(DefaultEcProfile(), root + "Plots/STM Late cell.pec"), 0);
  g_bufferTable[0]->op_mode = 'S';  // an STM: the profiles named STM are offered
  // Without its settings file the page loads no profile, which would have rebuilt the menus too.
  QDir preferences(QString::fromStdString(root + "Preferences/default"));
  const QStringList settings = preferences.entryList({"*.ech"}, QDir::Files);
  ASSERT_FALSE(settings.isEmpty());
  for (const QString& name : settings) ASSERT_TRUE(preferences.remove(name));
  InitECWindow();
  QStringList entries;
  for (QAction* item : ec->TopMenu("Mode")->actions()) entries << item->text();
  EXPECT_TRUE(entries.contains("STM Late cell")) << entries.join(", ").toStdString();
  RegisterSpectroscopyServices(nullptr);
  delete ec;
  delete frame;
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
}

// A file that names no buffer to show leaves the viewer's current buffer; one naming C shows C.
TEST_F(ViewerFrameTest, OpeningAFileSelectsOnlyTheBufferItNames)
{
  ASSERT_EQ(SaveDataFile(*page, root + "settings30.ivs", false, 30, false), 0);
  FillY(0, {1, 2, 3});
  page->multiBufferCount = 3;
  ASSERT_EQ(SaveDataFile(*page, root + "three.ivs", true, 2, true), 0);  // buffer_id_sel 2
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  SpectroscopyPage& viewer = ViewerFrame(2)->Page();
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  viewer.currentBuffer = 3;
  dialogs.QueueAccept({root + "settings30.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(viewer.currentBuffer, 3);
  dialogs.QueueAccept({root + "three.ivs"});
  ViewerFrame(2)->OpenInNewViewer(-1);
  EXPECT_EQ(viewer.currentBuffer, 2);
  EXPECT_EQ(viewer.overlayFlags[2], 1);
}

TEST_F(ViewerFrameTest, EpilogEndsTheViewersWindowsAndKeepsItsData)
{
  ASSERT_EQ(CreateViewerSlot(6, 0, 1), 1);
  CIVFrameNew* frame = ViewerFrame(6);
  const QPointer<QWidget> window = frame->PageWindow();
  const QPointer<QWidget> buffers = frame->Sheet()->MultiBufferPage();
  SpectroscopyPage* data = g_spectroscopyPages[6];
  ViewerFrameServices services;
  services.SaveEpilog(6);
  EXPECT_EQ(ViewerFrame(6), nullptr);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(buffers.isNull());
  EXPECT_EQ(g_spectroscopyPages[6], data);
  services.SaveEpilog(6);  // nothing left to end
}

TEST_F(ViewerFrameTest, WithEveryViewerBusyAFileGoesIntoTheViewerWhoseMenuWasUsed)
{
  OccupyEveryViewer();
  FillY(0, {1, 2, 3});
  ASSERT_EQ(SaveDataFile(*page, root + "one.ivs", true, 0, false), 0);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({root + "one.ivs"});
  messages.Clear();
  ViewerFrame(6)->OpenInNewViewer(-1);
  ASSERT_FALSE(messages.Boxes().empty());
  EXPECT_EQ(messages.Boxes()[0].text,
            "Unable to Open a New Spectroscopy Viewer Window.\nData are loaded into Current Window.");
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].owner, ViewerFrame(6)->PageWindow())
      << "the dialog asks for the viewer whose menu was used";
}

}  // namespace
}  // namespace quorra::test

namespace quorra::test {
namespace {

// The comment box of a viewer's page.
QTextEdit* CommentBox(CIVFrameNew* frame)
{
  for (QTextEdit* box : frame->PageWindow()->findChildren<QTextEdit*>())
    if (box->accessibleName() == "Comment") return box;
  return nullptr;
}

// A comment may hold the words of any key of the header, blank-padded as in the file ("output_low
// was -3 V in the morning run"): typed into the live viewer, saved with "Save Data As..." and
// opened with "Open Data...", the file shows in its viewer with every header value and the comment
// as they were.
TEST_F(ViewerFrameTest, ACommentHoldingAHeaderKeyComesBackWithTheFileUnchanged)
{
  QPointer<CIVFrameNew> live = OpenLivePointPage();
  ASSERT_NE(live, nullptr);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  SpectroscopyPage& page = live->Page();
  // A sweep from -10 to 10 over four points in buffer C, values that no header line leaves as
  // they were when it is misread.
  page.output_low = -10.0f;
  page.output_high = 10.0f;
  page.data_channels = page.user_channels = 4;
  page.dwell_time = 250.0f;
  page.input_limit = 5.0f;
  page.sweep_dir = kSweepDown;
  page.out_dspl_low = -8.0f;
  page.out_dspl_high = 8.0f;
  page.input_low = -4.0f;
  page.input_high = 6.0f;
  page.store_aux = page.ch3_enabled = 0;
  page.currentBuffer = 2;
  for (int i = 0; i < 4; ++i) page.buffers[2].points[i] = {-10.0f + 5.0f * i, 0.25f * i, 0, 0, {}, 1};
  std::snprintf(page.fileNames[2], sizeof page.fileNames[2], "morning");
  live->show();
  live->Sheet()->setCurrentIndex(0);
  QApplication::processEvents();
  QTextEdit* box = CommentBox(live);
  ASSERT_NE(box, nullptr);

  // Each value of the header as the page holds it, by its key.
  struct Value {
    const char* key;
    std::function<double(const SpectroscopyPage&)> of;
  };
  const std::vector<Value> values = {
      {"output_low", [](const SpectroscopyPage& p) { return p.output_low; }},
      {"output_high", [](const SpectroscopyPage& p) { return p.output_high; }},
      {"out_dspl_low", [](const SpectroscopyPage& p) { return p.out_dspl_low; }},
      {"out_dspl_high", [](const SpectroscopyPage& p) { return p.out_dspl_high; }},
      {"input_low", [](const SpectroscopyPage& p) { return p.input_low; }},
      {"input_high", [](const SpectroscopyPage& p) { return p.input_high; }},
      {"input_limit", [](const SpectroscopyPage& p) { return p.input_limit; }},
      {"dwell_time", [](const SpectroscopyPage& p) { return p.dwell_time; }},
      {"accu_factor_0", [](const SpectroscopyPage& p) { return p.accu_factor_0; }},
      {"accu_factor_1", [](const SpectroscopyPage& p) { return p.accu_factor_1; }},
      {"sweep_dir", [](const SpectroscopyPage& p) { return p.sweep_dir; }},
      {"sweep_index", [](const SpectroscopyPage& p) { return p.sweep_index; }},
      {"fixed_index", [](const SpectroscopyPage& p) { return p.fixed_index; }},
      {"cycle_preset", [](const SpectroscopyPage& p) { return p.cycle_preset; }},
      {"mult_sweep", [](const SpectroscopyPage& p) { return p.mult_sweep; }},
      {"iv_log_scale", [](const SpectroscopyPage& p) { return p.iv_log_scale; }},
      {"ascii_format", [](const SpectroscopyPage& p) { return p.ascii_format; }},
      {"iv_sub_mode", [](const SpectroscopyPage& p) { return p.displayMode[0]; }},
      {"aux_input_id", [](const SpectroscopyPage& p) { return p.aux_input_id; }},
      {"aux_input_lo", [](const SpectroscopyPage& p) { return p.aux_input_lo; }},
      {"aux_input_hi", [](const SpectroscopyPage& p) { return p.aux_input_hi; }},
      {"aux_displ_lo", [](const SpectroscopyPage& p) { return p.aux_displ_lo; }},
      {"aux_displ_hi", [](const SpectroscopyPage& p) { return p.aux_displ_hi; }},
      {"ch3_input_id", [](const SpectroscopyPage& p) { return p.ch3_input_id; }},
      {"ch3_input_lo", [](const SpectroscopyPage& p) { return p.ch3_input_lo; }},
      {"ch3_input_hi", [](const SpectroscopyPage& p) { return p.ch3_input_hi; }},
      {"ch3_displ_lo", [](const SpectroscopyPage& p) { return p.ch3_displ_lo; }},
      {"ch3_displ_hi", [](const SpectroscopyPage& p) { return p.ch3_displ_hi; }},
      {"z_v_to_angs", [](const SpectroscopyPage& p) { return p.z_v_to_angs; }},
      {"max_z_volt", [](const SpectroscopyPage& p) { return p.max_z_volt; }},
      {"convers_coeff", [](const SpectroscopyPage& p) { return p.convers_coeff; }},
      {"Parameter_11", [](const SpectroscopyPage& p) { return p.Parameter_11; }},
      {"Parameter_22", [](const SpectroscopyPage& p) { return p.Parameter_22; }},
      {"buffer_id", [](const SpectroscopyPage& p) { return p.currentBuffer; }},
  };
  // The header keys that were found anywhere in a line, the three of the reports first.
  const std::vector<std::string> comments = {
      "output_low    was -3 V in the morning run",
      "profile_name  chosen by hand",
      "software      tip cleaned first",
      "first line\nsoftware      RA1999R on the second line",
      "FileVersion   FileVersion   twice",
      "output1_value output2_value output3_value y_gain        buffer_id_sel ",
  };
  std::vector<std::string> cases = comments;
  for (const Value& v : values) cases.push_back(FormatC("%-14styped by hand", v.key));

  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  int n = 0;
  for (const std::string& typed : cases) {
    SCOPED_TRACE(typed);
    // Typed as the operator types it: the box has the focus, each character a key press.
    box->clear();
    box->setFocus();
    for (const char c : typed) {
      QKeyEvent press(QEvent::KeyPress, c == '\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                      c == '\n' ? QString() : QString(QChar::fromLatin1(c)));
      QApplication::sendEvent(box, &press);
    }
    std::string stored = typed;
    for (size_t at = 0; (at = stored.find('\n', at)) != std::string::npos; at += 2) stored.insert(at, "\r");
    ASSERT_STREQ(page.comments, stored.c_str()) << "the box gave the page the typed text";

    const std::string path = root + FormatC("comment%d.ivs", n++);
    dialogs.QueueAccept({path});
    live->MenuItem(kCmdSaveDataAs)->trigger();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    messages.Clear();
    dialogs.QueueAccept({path});
    live->MenuItem(kCmdOpenData)->trigger();
    std::vector<std::string> said;
    for (const MessageBoxRequest& shown : messages.Boxes()) said.push_back(shown.text);
    EXPECT_EQ(said, std::vector<std::string>{});
    CIVFrameNew* viewer = nullptr;
    for (int s = 2; s < kSpectroscopySlots; ++s)
      if (ViewerFrame(s) && ViewerFrame(s)->isVisible()) viewer = ViewerFrame(s);
    ASSERT_NE(viewer, nullptr) << "the file opened";
    const SpectroscopyPage& shown = viewer->Page();
    EXPECT_STREQ(shown.comments, stored.c_str());
    EXPECT_EQ(CommentBox(viewer)->toPlainText().toStdString(), typed);
    EXPECT_STREQ(shown.profileName, page.profileName);
    EXPECT_EQ(shown.fileVersion, 7);
    EXPECT_FLOAT_EQ(shown.softwareNumber, 5.3f);
    for (const Value& v : values) EXPECT_EQ(v.of(shown), v.of(page)) << v.key;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(shown.buffers[2].points[i].x, page.buffers[2].points[i].x) << "point " << i;
      EXPECT_EQ(shown.buffers[2].points[i].y, page.buffers[2].points[i].y) << "point " << i;
    }
    EXPECT_EQ(viewer->windowTitle().toStdString(), FormatC("SPS Viewer: ..\\comment%d", n - 1));
    viewer->close();
  }
  RegisterSpectroscopyServices(nullptr);
  delete live;
  g_spectroscopyPages[0] = nullptr;
}

// The "Limit" tool's text is taken as every typed number is, when Enter finishes it or when
// "SetZero" is clicked while it is still being typed: a text that is no number, or a number no
// float holds, is refused and the limit kept (the box shows it again and the message says so), so
// "SetZero" clears only what lies below the kept limit and "Save Data As..." writes the kept limit.
TEST_F(ViewerFrameTest, ATypedZeroLimitIsTakenOrRefusedAndTheFileCarriesTheKeptLimit)
{
  QPointer<CIVFrameNew> live = OpenLivePointPage();
  ASSERT_NE(live, nullptr);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  SpectroscopyPage& page = live->Page();
  live->show();
  live->Sheet()->setCurrentIndex(0);
  QApplication::processEvents();
  // After the first show, which lays out the profile: B4 offers "SetZero" and "Limit".
  page.profile.options[3] = 1;
  page.data_channels = page.user_channels = 4;
  page.currentBuffer = 0;
  QLineEdit* limit = nullptr;
  QAction* setZero = nullptr;
  for (WrappingBand* bar : live->PageWindow()->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions()) {
      if (action->data().toInt() == kToolLimit) limit = qobject_cast<QLineEdit*>(bar->WidgetFor(action));
      if (action->data().toInt() == kToolSetZero && !action->text().isEmpty()) setZero = action;
    }
  ASSERT_NE(limit, nullptr);
  ASSERT_NE(setZero, nullptr);

  const std::string keeps = ": the field keeps 0.50.";
  const std::string beyond = " is refused (a number is within -3.40282e+38 to 3.40282e+38)" + keeps;
  const struct {
    const char* typed;
    bool enter;  // finished with Enter; else "SetZero" is clicked while it is typed
    float kept;
    const char* shown;
    std::string said;      // empty: nothing said
    std::vector<float> y;  // the curve after "SetZero"
    const char* written;   // the limit's line in the saved file
  } cases[] = {
      {"1e39", true, 0.5f, "0.50", "\"1e39\"" + beyond, {0, 0, 0.6f, 2}, "zero_interval 0.500000"},
      {"-1e39", true, 0.5f, "0.50", "\"-1e39\"" + beyond, {0, 0, 0.6f, 2}, "zero_interval 0.500000"},
      {"abc", true, 0.5f, "0.50", "\"abc\" is not a number" + keeps, {0, 0, 0.6f, 2}, "zero_interval 0.500000"},
      {"", true, 0.5f, "0.50", "\"\" is not a number" + keeps, {0, 0, 0.6f, 2}, "zero_interval 0.500000"},
      {"1.5", true, 1.5f, "1.5", "", {0, 0, 0, 2}, "zero_interval 1.500000"},
      {"-1", true, -1.0f, "-1", "", {0.3f, -0.4f, 0.6f, 2}, "zero_interval -1.000000"},
      {"1e39", false, 0.5f, "0.50", "\"1e39\"" + beyond, {0.3f, -0.4f, 0.6f, 2}, "zero_interval 0.500000"},
      {"1.5", false, 1.5f, "1.5", "", {0, 0, 0, 2}, "zero_interval 1.500000"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + (c.enter ? "\" Enter" : "\" SetZero"));
    limit->clearFocus();
    page.zero_interval = 0.5f;
    const float ys[4] = {0.3f, -0.4f, 0.6f, 2};
    for (int i = 0; i < 4; ++i) page.buffers[0].points[i] = {float(i), ys[i], float(i), 0, {}, 1};
    live->PageWindow()->OnRefresh();
    ASSERT_EQ(limit->text(), "0.50");
    // Typed as the operator types it: the box has the focus, the text goes key by key.
    ASSERT_TRUE(TypeOverFocusedField(live, limit, c.typed));
    messages.Clear();
    if (c.enter) {
      PressKey(limit, Qt::Key_Return);
      EXPECT_EQ(limit->text().toStdString(), c.shown);
    }
    setZero->trigger();
    if (!c.enter) {
      EXPECT_EQ(limit->text().toStdString(), c.shown);
    }
    std::vector<std::string> said;
    for (const MessageBoxRequest& shown : messages.Boxes()) said.push_back(shown.text);
    EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    EXPECT_EQ(page.zero_interval, c.kept);
    std::vector<float> y;
    for (int i = 0; i < 4; ++i) y.push_back(page.buffers[0].points[i].y);
    EXPECT_EQ(y, c.y);

    const std::string path = root + FormatC("limit%d.ivs", n++);
    dialogs.QueueAccept({path});
    live->MenuItem(kCmdSaveDataAs)->trigger();
    const std::string bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.empty()) << "the file was written";
    EXPECT_NE(bytes.find(std::string("\n") + c.written + "\n"), std::string::npos)
        << bytes.substr(bytes.find("zero_interval"), 30);
  }
  RegisterSpectroscopyServices(nullptr);
  delete live;
  g_spectroscopyPages[0] = nullptr;
}

// The text of the "comments" line of a written file.
std::string CommentLine(const std::string& bytes)
{
  const size_t at = bytes.find("\ncomments      ");
  if (at == std::string::npos) return "(no comments line)";
  const size_t from = at + 15;
  return bytes.substr(from, bytes.find('\n', from) - from);
}

// The operator's text cursor is in the live page's comment box, which holds "x" typed there. A
// load of a file (Open Data... with every viewer busy, a script's LoadSPfile) shows the file's
// comment in the box, and the next save writes what the box shows; typing on adds to the shown
// text. A refresh of the page while the operator types leaves the text and its cursor alone.
// The comment box takes what a data file keeps and no more: 489 bytes, a line break counting as
// two, and characters of the file's 8-bit code page. Typing or pasting past it is taken back at
// once with the reason shown, so the saved file holds exactly what the box shows.
TEST_F(ViewerFrameTest, TheCommentBoxTakesOnlyWhatTheFileKeeps)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  InitBufferRecords();
  const float* calibration = g_bufferTable[g_currentBuffer]->calibration.values;
  live.z_v_to_angs = calibration[kCalZSens];
  live.max_z_volt = calibration[kCalMaxZVolt];
  live.convers_coeff = calibration[kCalConversion];
  live.Parameter_11 = calibration[kCalScanPercent];
  live.Parameter_22 = calibration[kCalMaxBias];
  frame->show();
  frame->Sheet()->setCurrentIndex(0);
  QApplication::processEvents();
  QTextEdit* box = CommentBox(frame);
  ASSERT_NE(box, nullptr);
  box->setFocus();
  const auto type = [box](const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(box, &press);
    }
  };
  const auto paste = [box](const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    box->paste();
  };
  automation::AutomationObject script;
  const auto save = [&script](const std::string& path) {
    return script
        .Dispatch(
            {automation::Kind::Call, 0, "SaveSPFile", {automation::Value::MakeString(QString::fromStdString(path))}})
        .result;
  };

  const QString full = QString(486, 'a') + "\nb";  // 486 + 2 + 1 = 489 bytes
  box->clear();
  paste(full);
  ASSERT_EQ(box->toPlainText(), full);
  ASSERT_EQ(std::strlen(live.comments), 489u);
  type("c");
  EXPECT_EQ(box->toPlainText(), full) << "a 490th byte is not taken";
  EXPECT_TRUE(QToolTip::text().contains("489")) << QToolTip::text().toStdString();
  paste("\n");
  EXPECT_EQ(box->toPlainText(), full) << "nor a line break that takes two";
  EXPECT_EQ(std::string(live.comments), std::string(486, 'a') + "\r\nb");

  box->clear();
  type(QString::fromUtf8("cost \u20AC "));
  type(QString::fromUtf8("\u0394"));
  paste(QString::fromUtf8("x \u0394 y"));
  EXPECT_EQ(box->toPlainText(), QString::fromUtf8("cost \u20AC ")) << "a character the file cannot hold is refused";
  EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf8("\u0394"))) << QToolTip::text().toStdString();
  ASSERT_EQ(save(root + "cost.ivs"), automation::Value::MakeShort(0));
  EXPECT_EQ(CommentLine(ReadBytes(root + "cost.ivs")), "cost \x80 ") << "the euro sign is kept as the code page's byte";
  box->clear();
  ASSERT_EQ(script
                .Dispatch({automation::Kind::Call,
                           0,
                           "LoadSPfile",
                           {automation::Value::MakeString(QString::fromStdString(root + "cost.ivs"))}})
                .result,
            automation::Value::MakeShort(0));
  frame->PageWindow()->OnRefresh();
  EXPECT_EQ(box->toPlainText(), QString::fromUtf8("cost \u20AC ")) << "and comes back as it was typed";
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(ViewerFrameTest, ALoadShowsItsCommentInTheBoxBeingTypedInAndASaveWritesWhatTheBoxShows)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  InitBufferRecords();
  const float* calibration = g_bufferTable[g_currentBuffer]->calibration.values;
  live.z_v_to_angs = calibration[kCalZSens];
  live.max_z_volt = calibration[kCalMaxZVolt];
  live.convers_coeff = calibration[kCalConversion];
  live.Parameter_11 = calibration[kCalScanPercent];
  live.Parameter_22 = calibration[kCalMaxBias];
  live.currentBuffer = 0;
  live.buffers[0].points[0] = {0.5f, 2.0f, 0.5f, 0, {}, 1};
  std::snprintf(live.comments, sizeof live.comments, "tip cleaned first");
  ASSERT_EQ(SaveDataFile(live, root + "keep0.ivs", true, 0, false), 0);
  frame->show();
  frame->Sheet()->setCurrentIndex(0);
  QApplication::processEvents();
  QTextEdit* box = CommentBox(frame);
  ASSERT_NE(box, nullptr);
  const auto type = [box](const char* text) {
    for (const char* c = text; *c; ++c) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar::fromLatin1(*c)));
      QApplication::sendEvent(box, &press);
    }
  };

  automation::AutomationObject script;
  const auto call = [&script](const char* member, const std::string& path) {
    const automation::Reply r = script.Dispatch(
        {automation::Kind::Call, 0, member, {automation::Value::MakeString(QString::fromStdString(path))}});
    return r.result;
  };
  struct Case {
    const char* way;
    std::function<void()> load;
  } cases[] = {
      {"a script's LoadSPfile",
       [&] { EXPECT_EQ(call("LoadSPfile", root + "keep0.ivs"), automation::Value::MakeShort(0)); }},
      {"Open Data... with every viewer busy", [&] { OpenIntoLivePage(frame, root + "keep0.ivs", true, kIdNo); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    box->clearFocus();
    std::memset(live.comments, 0, sizeof live.comments);
    box->clear();
    box->setFocus();
    type("x");
    ASSERT_STREQ(live.comments, "x");
    ASSERT_TRUE(box->hasFocus());

    c.load();
    EXPECT_STREQ(live.comments, "tip cleaned first");
    EXPECT_EQ(box->toPlainText().toStdString(), "tip cleaned first") << "the box shows the file's comment";
    const std::string saved = root + FormatC("saved%d.ivs", n++);
    EXPECT_EQ(call("SaveSPFile", saved), automation::Value::MakeShort(0));
    EXPECT_EQ(CommentLine(ReadBytes(saved)), box->toPlainText().toStdString()) << "the file has what the box shows";

    type(" twice");
    EXPECT_EQ(box->toPlainText().toStdString(), "tip cleaned first twice");
    EXPECT_STREQ(live.comments, "tip cleaned first twice");
    // The page refreshes (a live tick) while the operator types in the middle of the text.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(3);
    box->setTextCursor(cursor);
    frame->PageWindow()->OnRefresh();
    type("!");
    EXPECT_EQ(box->toPlainText().toStdString(), "tip! cleaned first twice");
    const std::string again = root + FormatC("saved%d.ivs", n++);
    EXPECT_EQ(call("SaveSPFile", again), automation::Value::MakeShort(0));
    EXPECT_EQ(CommentLine(ReadBytes(again)), "tip! cleaned first twice");
  }
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// A live point-spectroscopy page that finds no settings file of its preference set starts as a new
// page is: a sweep range of -10 .. 10, the first plot's x range 0 .. 100, the second channel on and
// the third off, both on In1.
TEST_F(ViewerFrameTest, APointPageWithoutSettingsStartsWithTheNewPagesRangesAndChannels)
{
  ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
  std::snprintf(g_settingsFileNames.preferenceSet, sizeof g_settingsFileNames.preferenceSet, "default");
  QDir preferences(QString::fromStdString(root + "Preferences/default"));
  for (const QString& name : preferences.entryList({"*.ivs"}, QDir::Files)) ASSERT_TRUE(preferences.remove(name));
  InitBufferRecords();
  CreatePointSpectroscopyPage(nullptr);
  QPointer<CIVFrameNew> frame = ViewerFrame(0);
  ASSERT_NE(frame, nullptr);
  InitSpectroscopyWindow();
  SpectroscopyPage& live = frame->Page();
  EXPECT_EQ(live.output_low, -10.0f);
  EXPECT_EQ(live.output_high, 10.0f);
  const auto shown = [&](const char* name) {
    for (QLineEdit* e : frame->PageWindow()->findChildren<QLineEdit*>())
      if (e->accessibleName() == QLatin1String(name)) return e->text().toStdString();
    return std::string("(no edit)");
  };
  const std::string shownLow = shown("From"), shownHigh = shown("To");
  EXPECT_EQ(std::stof(shownLow), -10.0f) << shownLow;
  EXPECT_EQ(std::stof(shownHigh), 10.0f) << shownHigh;
  EXPECT_EQ(live.out_dspl_low, 0.0f);
  EXPECT_EQ(live.out_dspl_high, 100.0f);
  EXPECT_EQ(live.aux_input_id, 0);
  EXPECT_EQ(live.ch3_input_id, 0);
  EXPECT_TRUE(frame->MenuItem(kCmdEnable2ndChannel)->isChecked());
  EXPECT_FALSE(frame->MenuItem(kCmdEnable3rdChannel)->isChecked());
  EXPECT_TRUE(frame->MenuItem(32883)->isChecked()) << "In1 of the second channel";
  EXPECT_TRUE(frame->MenuItem(32899)->isChecked()) << "In1 of the third channel";
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// The controller's hardware information arrives (no interface or auxiliary board) while the
// current image's input gain has gone from 1 to 4: the next tick's reply action leaves the
// recorder's channel list without the board inputs and gives the page the second channel's
// limits of the new gain, +-10 x 1.5 / 4 on input 4 ("Current", nA).
TEST_F(ViewerFrameTest, TheControllersRepliesReachTheLivePagesLimitsAndItsRecordersChannelsAtTheNextTick)
{
  // The live recorder as start-up makes it, before the page and its viewer.
  QPointer<CxtSpectroscopy> recorder = CreateLiveRecorder(0, nullptr);
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  frame->show();
  SpectroscopyPage& live = frame->Page();
  ASSERT_EQ(ViewerRecorder(0), recorder);
  const HardwareInfo savedHardware = g_hardwareInfo;
  ListCurrentAndBoardInput(recorder);
  live.convers_coeff = 1.5f;
  SelectChannelInput(live, 1, 4);
  g_bufferTable[g_currentBuffer]->Prog_inp_gain = 0;
  spectroscopy().UpdateScaleFactors(0);
  ASSERT_FLOAT_EQ(live.yLimitHigh[1], 15.0f);
  const auto listed = [&] { return ListedChannels(recorder); };
  ASSERT_TRUE(listed().contains("Aux 3")) << listed().join(',').toStdString();

  g_hardwareInfo.received = 1;
  g_hardwareInfo.interfaceBoard = 0;
  g_hardwareInfo.auxiliaryBoard = 0;
  g_bufferTable[g_currentBuffer]->Prog_inp_gain = 2;
  PostDeferredAction(1, 13);
  ProcessDeferredAction(1);
  EXPECT_FALSE(listed().contains("Aux 3")) << listed().join(',').toStdString();
  EXPECT_TRUE(listed().contains("Current")) << listed().join(',').toStdString();
  EXPECT_EQ(recorder->Recorder().selected[16], 0);
  EXPECT_FLOAT_EQ(live.yLimitLow[1], -3.75f);
  EXPECT_FLOAT_EQ(live.yLimitHigh[1], 3.75f);
  g_hardwareInfo = savedHardware;
  delete frame;
  delete recorder;
  g_spectroscopyPages[0] = nullptr;
}

// The controller has answered that neither extra board is there, and no tick has passed since:
// the live recorder still lists the board input it listed before. A microscope edit on the setup
// sheet and OK reload the live page and list the recorder's inputs anew, without the board input.
TEST_F(ViewerFrameTest, SetupSheetOkAfterAMicroscopeEditListsTheLiveRecordersInputsAnew)
{
  QPointer<CxtSpectroscopy> recorder = CreateLiveRecorder(0, nullptr);
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  frame->show();
  ASSERT_EQ(ViewerRecorder(0), recorder);
  const HardwareInfo savedHardware = g_hardwareInfo;
  ListCurrentAndBoardInput(recorder);
  const auto listed = [&] { return ListedChannels(recorder); };
  ASSERT_TRUE(listed().contains("Aux 3")) << listed().join(',').toStdString();
  g_hardwareInfo.received = 1;
  g_hardwareInfo.interfaceBoard = 0;
  g_hardwareInfo.auxiliaryBoard = 0;

  CopyField(g_settingsFileNames.microscopeDefinition, "head");
  QDir(folder.path()).mkdir("Hardware");  // where OK writes head.mic, as in an installed program folder
  InstallSetupSheetWindow();
  quorra_test::OnModal<CPrefSheet>([&](CPrefSheet* sheet) {
    sheet->Tabs()->setCurrentIndex(1);
    auto* speed = sheet->Tabs()->widget(1)->findChild<QLineEdit*>("ctl130");
    ASSERT_NE(speed, nullptr);
    speed->setText("5");
    Q_EMIT speed->textEdited("5");
    Q_EMIT speed->editingFinished();  // the box left for OK
    sheet->findChild<QPushButton*>("sheetOk")->click();
  });
  RunSetupSheet();
  EXPECT_FALSE(listed().contains("Aux 3")) << listed().join(',').toStdString();
  EXPECT_TRUE(listed().contains("Current")) << listed().join(',').toStdString();
  EXPECT_EQ(recorder->Recorder().selected[16], 0);
  g_hardwareInfo = savedHardware;
  delete frame;
  delete recorder;
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(ViewerFrameTest, ChannelMenusCheckTheChannelsInputAloneAndOfferTheUpperInputsWithTheBoard)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  const HardwareInfo savedHardware = g_hardwareInfo;
  g_hardwareInfo.interfaceBoard = 0;
  // The entries of each menu, In1 to In14 (and "x vs t" on the second channel).
  const std::vector<int> second = {32883, 32884, 32885, 32886, 32887, 32889, 32890, 32891,
                                   32892, 32893, 32896, 32894, 32895, 32913, 32912};
  const std::vector<int> third = {32899, 32900, 32901, 32902, 32903, 32904, 32905,
                                  32906, 32907, 32908, 32909, 32910, 32911, 32914};
  const auto checked = [&](const std::vector<int>& ids) {
    std::vector<int> on;
    for (int id : ids)
      if (frame->MenuItem(id)->isChecked()) on.push_back(id);
    return on;
  };
  for (int id : second) ASSERT_NE(frame->MenuItem(id), nullptr) << id;
  for (int id : third) ASSERT_NE(frame->MenuItem(id), nullptr) << id;
  if (live.store_aux) frame->MenuItem(kCmdEnable2ndChannel)->trigger();
  ASSERT_EQ(live.store_aux, 0);
  for (int id : second) EXPECT_FALSE(frame->MenuItem(id)->isEnabled()) << id << " needs the channel";

  frame->MenuItem(kCmdEnable2ndChannel)->trigger();
  for (size_t k = 0; k < second.size(); ++k)
    EXPECT_EQ(frame->MenuItem(second[k])->isEnabled(), k < 6 || k == 14) << second[k] << " without the board";
  EXPECT_EQ(frame->MenuItem(32887)->text(), "Current") << "In5 is named after input 4";
  EXPECT_EQ(frame->MenuItem(32890)->text(), "Aux 3") << "In7 is named after input 16";
  frame->MenuItem(32885)->trigger();  // In3
  EXPECT_EQ(live.aux_input_id, 2);
  EXPECT_EQ(checked(second), std::vector<int>{32885});
  frame->MenuItem(32887)->trigger();  // In5
  EXPECT_EQ(live.aux_input_id, 4);
  EXPECT_EQ(checked(second), std::vector<int>{32887}) << "one check at a time";
  frame->MenuItem(32891)->trigger();  // In8, greyed without the board
  EXPECT_EQ(live.aux_input_id, 4);
  EXPECT_EQ(checked(second), std::vector<int>{32887});

  // The board reported; the page's refresh brings the menus up to date, also for an input chosen
  // elsewhere (a script).
  g_hardwareInfo.interfaceBoard = 1;
  live.aux_input_id = 5;
  frame->PageWindow()->OnRefresh();
  EXPECT_TRUE(frame->MenuItem(32891)->isEnabled());
  EXPECT_EQ(checked(second), std::vector<int>{32889}) << "In6 is input 5";
  frame->MenuItem(32891)->trigger();
  EXPECT_EQ(live.aux_input_id, 17);
  EXPECT_EQ(checked(second), std::vector<int>{32891});
  frame->MenuItem(32912)->trigger();  // x vs t
  EXPECT_EQ(live.aux_input_id, 99);
  EXPECT_EQ(checked(second), std::vector<int>{32912});

  // The third channel: its entries follow its own switch and input.
  if (live.ch3_enabled) frame->MenuItem(kCmdEnable3rdChannel)->trigger();
  for (int id : third) EXPECT_FALSE(frame->MenuItem(id)->isEnabled()) << id;
  frame->MenuItem(kCmdEnable3rdChannel)->trigger();
  for (int id : third) EXPECT_TRUE(frame->MenuItem(id)->isEnabled()) << id << " with the board";
  frame->MenuItem(32914)->trigger();  // In14
  EXPECT_EQ(live.ch3_input_id, 23);
  EXPECT_EQ(checked(third), std::vector<int>{32914});
  frame->MenuItem(32899)->trigger();  // In1
  EXPECT_EQ(live.ch3_input_id, 0);
  EXPECT_EQ(checked(third), std::vector<int>{32899});
  EXPECT_EQ(checked(second), std::vector<int>{32912}) << "the second channel keeps its input";

  g_hardwareInfo = savedHardware;
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// The plot layout tools are always offered and lay the plots out their way, the tool of the layout
// in use checked; switching the second channel off goes back to the single plot.
TEST_F(ViewerFrameTest, SplitPlotToolsLayOutThePlotsAndAreCheckedByTheLayout)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  SpectroscopyPage& live = frame->Page();
  std::map<int, QAction*> tools;
  for (WrappingBand* bar : frame->PageWindow()->findChildren<WrappingBand*>())
    for (QAction* action : bar->actions())
      if (int id = action->data().toInt(); id == kToolSinglePlot || id == kToolSplitPlot || id == kToolSplitPlot3)
        tools[id] = action;
  ASSERT_EQ(tools.size(), 3u);
  // {single, split, three-way}: offered, checked.
  const auto states = [&] {
    std::vector<std::pair<bool, bool>> shown;
    for (int id : {kToolSinglePlot, kToolSplitPlot, kToolSplitPlot3})
      shown.emplace_back(tools[id]->isEnabled(), tools[id]->isChecked());
    return shown;
  };
  using S = std::vector<std::pair<bool, bool>>;
  if (live.store_aux) frame->MenuItem(kCmdEnable2ndChannel)->trigger();
  ASSERT_EQ(live.store_aux, 0);
  EXPECT_EQ(states(), (S{{true, true}, {true, false}, {true, false}})) << "both channels off";
  tools[kToolSplitPlot]->trigger();
  EXPECT_EQ(live.split_plot_id, 2) << "the split is laid out whatever the channel";
  EXPECT_EQ(states(), (S{{true, false}, {true, true}, {true, false}}));
  tools[kToolSinglePlot]->trigger();
  EXPECT_EQ(live.split_plot_id, 0);

  frame->MenuItem(kCmdEnable2ndChannel)->trigger();
  tools[kToolSplitPlot]->trigger();
  EXPECT_EQ(live.split_plot_id, 2);
  frame->MenuItem(kCmdEnable3rdChannel)->trigger();
  tools[kToolSplitPlot3]->trigger();
  EXPECT_EQ(live.split_plot_id, 3);
  EXPECT_EQ(states(), (S{{true, false}, {true, false}, {true, true}}));

  // The second channel off takes the third with it and goes back to the single plot.
  frame->MenuItem(kCmdEnable2ndChannel)->trigger();
  EXPECT_EQ(states(), (S{{true, true}, {true, false}, {true, false}}));
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

TEST_F(ViewerFrameTest, AutoSaveWithBufferIncrementNumbersTheSeriesOnFromTheLastCurvesName)
{
  QPointer<CIVFrameNew> frame = OpenLivePointPage();
  ASSERT_NE(frame, nullptr);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  SpectroscopyPage& live = frame->Page();
  std::snprintf(g_spectroscopyLastFolder[0], kLastFolderSize, "%s", root.c_str());
  g_viewMode.store(0);
  live.slowSweep = 0;
  live.mult_sweep = 0;
  live.auto_save = 1;
  live.buffer_incr = 1;
  live.store_aux = 0;  // one curve per sweep: the first channel's
  live.currentBuffer = 0;
  std::strcpy(live.fileNames[0], "iv001.ivs");
  std::strcpy(live.fileNames[1], "buffer_b");
  std::strcpy(live.fileNames[2], "buffer_c");
  // Two sweeps from START, each curve arriving from the pump as a fast curve.
  for (int sweep = 0; sweep < 2; ++sweep) {
    SCOPED_TRACE(sweep);
    const int b = live.currentBuffer;
    ASSERT_EQ(b, sweep);
    frame->PageWindow()->OnStart();
    ASSERT_EQ(live.sweepRunning, 1);
    for (int i = 0; i < live.data_channels; ++i) live.buffers[b].points[i] = {0.01f * i, 0.5f, 0.01f * i, 0, {}, 1};
    live.sweep.curvePending[b] = 1;
    PrivateMessage message;
    message.wParam = 0;
    message.lParam = b;
    PostPrivateMessage(PrivateMessageTarget::PointSpectroscopyPage, message);
    QApplication::processEvents();
    EXPECT_EQ(live.sweepRunning, 0);
    EXPECT_EQ(live.currentBuffer, b + 1);
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "iv001.ivs")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(root + "iv002.ivs")));
  EXPECT_STREQ(live.fileNames[1], "iv002");
  EXPECT_STREQ(live.fileNames[2], "iv003") << "the next curve is saved under the next number";
  const QStringList written = QDir(QString::fromStdString(root)).entryList({"*.ivs"}, QDir::Files);
  EXPECT_EQ(written, (QStringList{"iv001.ivs", "iv002.ivs"}));

  std::memset(g_spectroscopyLastFolder, 0, sizeof g_spectroscopyLastFolder);
  RegisterSpectroscopyServices(nullptr);
  delete frame;
  g_spectroscopyPages[0] = nullptr;
}

// A viewer shows what its file holds and nothing more: opening a file from a live viewer's File
// menu sends nothing to the controller, neither while the new viewer reads its settings nor for
// the outputs the file holds (the cell's output 1 at 1.5 V).
TEST_F(ViewerFrameTest, AFileOpenedFromALiveViewerSendsNothingToTheController)
{
  QPointer<CIVFrameNew> point = OpenLivePointPage();
  ASSERT_NE(point, nullptr);
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  CreateElectrochemistryPage(nullptr);
  QPointer<CIVFrameNew> cell = ViewerFrame(1);
  ASSERT_NE(cell, nullptr);
  InitECWindow();
  struct Case {
    CIVFrameNew* live;
    const char* file;
    const char* title;
  } cases[] = {{point, "curve.ivs", "SPS Viewer: ..\\curve"}, {cell, "cell.ech", "EC Viewer: ..\\cell"}};
  for (const Case& c : cases) {
    SpectroscopyPage& live = c.live->Page();
    for (int i = 0; i < live.data_channels; ++i) live.buffers[0].points[i] = {0.01f * i, 0.25f, 0.01f * i, 0, {}, 1};
    live.controlValues[1] = 1.5f;
    ASSERT_EQ(SaveDataFile(live, root + c.file, true, 0, false), 0) << c.file;
  }

  std::vector<std::string> sent;
  quorra::testing::CommandLogController logger(sent);
  g_controller = &logger;
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    dialogs.QueueAccept({root + c.file});
    c.live->OpenInNewViewer(-1);
    CIVFrameNew* viewer = nullptr;
    for (int s = 2; s < kSpectroscopySlots; ++s)
      if (ViewerFrame(s) && ViewerFrame(s)->windowTitle() == c.title) viewer = ViewerFrame(s);
    ASSERT_NE(viewer, nullptr) << "the file is shown in a viewer of its own";
    EXPECT_EQ(viewer->Page().viewOnly, 1);
    EXPECT_TRUE(HasData(viewer->Page(), 0));
    if (c.live == cell) {
      EXPECT_FLOAT_EQ(viewer->Page().controlValues[1], 1.5f) << "the viewer holds the cell's output";
    }
    std::string log;
    for (const std::string& line : sent) log += line + "\n";
    EXPECT_TRUE(sent.empty()) << log;
    sent.clear();
  }
  g_controller = &controller;
  RegisterSpectroscopyServices(nullptr);
  delete cell;
  delete point;
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
}

// A file that cannot be shown opens no empty viewer, and its messages say what is wrong with it; a
// file cut short inside a curve is shown with what was read and a warning that it is cut short, and
// one with a sweep direction its profile does not offer is shown with the page's own direction.
// Open Data shows the viewer it chose for the file whether the file loads or not: the message
// says why it holds no curves.
TEST_F(ViewerFrameTest, AFileThatCannotBeShownSaysWhyAndItsViewerOpens)
{
  // A program folder as delivered: the new viewer's own profile is there to show.
  ASSERT_TRUE(WriteDefaultSpectroscopyFiles(root, false));
  FillY(0, {1, 2, 3, 4});
  ASSERT_EQ(SaveDataFile(*page, root + "whole.ivs", true, 0, false), 0);
  const std::string whole = ReadBytes(root + "whole.ivs");
  const auto lineOf = [&](const char* key) {
    const size_t at = whole.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    return std::make_pair(at, whole.find('\n', at) + 1 - at);
  };
  const auto replaced = [&](const char* key, const std::string& line) {
    const auto [at, length] = lineOf(key);
    return std::string(whole).replace(at, length, line);
  };
  WriteBytes(root + "cut.ivs", whole.substr(0, whole.find("last_entry") - 30));
  WriteBytes(root + "notes.ivs", "Shopping list\nmilk\n");
  WriteBytes(root + "old.ivs", replaced("software      ", "software      RA1999R 5.3\n"));
  WriteBytes(root + "unnamed.ivs", replaced("profile_name  ", ""));
  WriteBytes(root + "loop.ivs", replaced("sweep_dir     ", "sweep_dir     5\n"));
  ViewerFrameServices services;
  RegisterSpectroscopyServices(&services);
  ASSERT_EQ(CreateViewerSlot(2, 0, 1), 1);
  ASSERT_EQ(page->profile.options[5], 0) << "the profile offers no Loop direction";
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  struct Case {
    const char* file;
    std::vector<std::string> said;
    const char* shownTitle;
  } cases[] = {
      {"notes.ivs", {"SPS file is unreadable."}, "Spectroscopy"},
      {"old.ivs", {"SPS file has invalid software format."}, "Spectroscopy"},
      {"unnamed.ivs", {"NO PROFILE ENRTY - ABORTING", "error loading : " + root + "unnamed.ivs"}, "Spectroscopy"},
      {"cut.ivs", {"SPS file is cut short; its last curve is incomplete:\n" + root + "cut.ivs"}, "SPS Viewer: ..\\cut"},
      {"loop.ivs",
       {"Sweep direction not supported: Verify .pro file then reselect sweep direction"},
       "SPS Viewer: ..\\loop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    messages.Clear();
    dialogs.QueueAccept({root + c.file});
    ViewerFrame(2)->OpenInNewViewer(-1);
    QStringList shown;
    CIVFrameNew* viewer = nullptr;
    for (int s = 2; s < kSpectroscopySlots; ++s)
      if (ViewerFrame(s) && ViewerFrame(s)->isVisible()) {
        shown << ViewerFrame(s)->windowTitle();
        viewer = ViewerFrame(s);
      }
    EXPECT_EQ(shown, QStringList{c.shownTitle});
    std::vector<std::string> said;
    for (const MessageBoxRequest& box : messages.Boxes()) said.push_back(box.text);
    EXPECT_EQ(said, c.said);
    if (viewer && std::string(c.file) == "loop.ivs") {
      EXPECT_EQ(viewer->Page().sweep_dir, kSweepUp);
    }
    if (viewer) viewer->close();
  }

  // A file named to the program (at start, or handed over) leaves the live viewer hidden likewise.
  QPointer<CIVFrameNew> live = OpenLivePointPage();
  ASSERT_NE(live, nullptr);
  live->hide();
  messages.Clear();
  OpenDataFileByKind(QString::fromStdString(root + "notes.ivs"), false);
  EXPECT_FALSE(live->isVisible());
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].text, "SPS file is unreadable.");
  RegisterSpectroscopyServices(nullptr);
  delete live;
  g_spectroscopyPages[0] = nullptr;
}

}  // namespace
}  // namespace quorra::test
