// The Cross Section Analysis window as the operator uses it: a profile along a row, the cursors
// placed by clicks and stepped, their read-outs and the integral between them, the overlay of a
// second buffer in the export, and redraws asked for from the acquisition worker.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLineEdit>

#include "../../app/app_test_env.h"
#include "../../display/tile_layout_support.h"
#include "../../file_write_failure.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../platform/ui/typed_save_check.h"
#include "../analysis_test_support.h"
#include "analysis/services.h"
#include "analysis/ui/cross_section_dlg.h"
#include "analysis/ui/filter_toolbox.h"
#include "analysis_ui_support.h"
#include "data/data_folder.h"
#include "display/tile_drawing.h"
#include "platform/file_dialog_service.h"
#include "platform/ui_calls.h"
#include "platform/window_registry.h"

namespace quorra {
namespace {

std::string Text(const CCrossSectionDlg& window, int id)
{
  const QLineEdit* edit = window.Readout(id);
  return edit ? edit->text().toStdString() : "<missing>";
}

class CrossSectionWindowTest : public test::AnalysisBuffers {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApp();
    test::AnalysisBuffers::SetUp();
    DiscardUiCalls();
    g_crossSectionLine = CrossSectionLine{};
    StoreBufferCount(2);
    // Two 8 x 4 count images (a code is its own value) 8 nm wide, the display window 0 .. 1000;
    // row 1 of buffer 0 rises by 100 a column, buffer 1 holds 7 everywhere.
    for (int b = 0; b < 2; ++b) {
      std::vector<uint16_t> samples(32, 7);
      if (b == 0)
        for (int c = 0; c < 8; ++c) samples[size_t(8 + c)] = uint16_t(100 * (c + 1));
      BufferRecord& r = Fill(b, 8, 4, samples);
      r.source_mode = 11;
      r.fft_flag = 0;
      r.drawmode = 0;
      r.length_x = 8.0f;
      r.length_y = 4.0f;
      r.co_window_lo = 0.0f;
      r.co_window_hi = 1000.0f;
      std::snprintf(r.buffername, sizeof r.buffername, "image%d", b);
    }
    window_ = std::make_unique<CCrossSectionDlg>(nullptr);
  }
  void TearDown() override
  {
    window_.reset();
    ResetAllServices();
    DiscardUiCalls();
    test::AnalysisBuffers::TearDown();
  }
  // The whole of row 1 (the end one past the last column), as the live row profile takes it.
  // The request names the buffer as the Data Buffers window's request for it does.
  void ShowRow(int buffer)
  {
    g_crossSectionLine.buffer = buffer;
    ASSERT_EQ(window_->ShowLine(&g_crossSectionLine, buffer, 0, 0, 1, 8, 1), 1);
  }
  int PlotXOf(int index) const { return ProfilePoints()[size_t(index)].plotX; }

  std::unique_ptr<CCrossSectionDlg> window_;
};

// Activated, the window brings the main window up behind it: an already visible main window is
// raised, and then the window itself again, so that it stays above the main window. The offscreen
// platform keeps no stacking order; each raise is seen as the z-order change it sends the window.
TEST_F(CrossSectionWindowTest, ActivatedItBringsTheMainWindowUpBehindIt)
{
  QWidget main;
  RegisterWindow(WindowId::MainFrame, &main);
  main.show();
  window_->show();
  std::vector<std::string> raised;
  struct RaiseLog : QObject {
    std::vector<std::string>& log;
    std::map<QObject*, std::string> names;
    explicit RaiseLog(std::vector<std::string>& log) : log(log) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
      if (event->type() == QEvent::ZOrderChange && names.count(watched)) log.push_back(names[watched]);
      return false;
    }
  } raiseLog(raised);
  raiseLog.names = {{&main, "main"}, {window_.get(), "cross section"}};
  main.installEventFilter(&raiseLog);
  window_->installEventFilter(&raiseLog);
  main.activateWindow();  // the operator was working in the main window
  ASSERT_TRUE(quorra_test::ServeEventsUntil([&] { return main.isActiveWindow(); }));
  raised.clear();
  window_->activateWindow();
  EXPECT_TRUE(quorra_test::ServeEventsUntil([&] { return !raised.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(raised, (std::vector<std::string>{"main", "cross section"}));
  EXPECT_TRUE(main.isVisible());
  window_->removeEventFilter(&raiseLog);
  RegisterWindow(WindowId::MainFrame, nullptr);
}

TEST_F(CrossSectionWindowTest, RowProfileCursorsReadTheirSamplesDifferencesAndIntegral)
{
  ShowRow(0);
  EXPECT_EQ(window_->PointCount(), 8);
  EXPECT_EQ(PlotXOf(8), -1);
  // Cursor 1 a little right of point 2, cursor 2 on point 5.
  window_->PlaceCursor(0, PlotXOf(2) + 5);
  window_->PlaceCursor(1, PlotXOf(5) + 2);
  ASSERT_EQ(window_->CursorIndex(0), 2);
  ASSERT_EQ(window_->CursorIndex(1), 5);
  struct Case {
    int id;
    const char* text;
  } const cases[] = {
      {1017, " 20.00"},
      {1023, "300.00"},  // cursor 1: column 2 of 1 nm columns, in Angstrom; the code
      {1018, " 50.00"},
      {1024, "600.00"},  // cursor 2
      {1019, " 30.00"},
      {1026, "300.00"},   // differences
      {1036, "301.50"},   // sqrt(30^2 + 300^2)
      {1039, "1800.00"},  // 300 + 400 + 500 + 600, points 1 nm apart
      {1672, "Integral between cursors"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(*window_, c.id), c.text) << c.id;
  // Both cursors mark their sample on the image.
  EXPECT_EQ(window_->CursorBuffer(0), 0);
  EXPECT_EQ(window_->CursorBuffer(1), 0);
}

TEST_F(CrossSectionWindowTest, ClicksAndStepsStayOnTheProfile)
{
  ShowRow(0);
  struct Case {
    const char* what;
    int clickX;     // -1: no click
    int step;       // the up-down's delta after the click
    int32_t index;  // where cursor 1 stands
  } const cases[] = {
      {"left of the plot", 10, 0, 0},          {"right of the last point", 2000, 0, 7},
      {"stepped below 0", 10, 1, 0},           {"stepped onto the end marker", 2000, -1, 7},
      {"stepped one to the right", 10, -1, 1}, {"stepped one to the left", 2000, 1, 6},
  };
  for (const Case& c : cases) {
    window_->PlaceCursor(0, c.clickX);
    if (c.step != 0) window_->StepCursor(0, c.step);
    EXPECT_EQ(window_->CursorIndex(0), c.index) << c.what;
  }
  // Same point for both cursors: read-outs but no integral.
  window_->PlaceCursor(0, 10);
  window_->PlaceCursor(1, 10);
  EXPECT_EQ(Text(*window_, 1023), "100.00");
  EXPECT_EQ(Text(*window_, 1039), "");
}

TEST_F(CrossSectionWindowTest, OverlayOfTheNextBufferReachesTheFileOnlyWhenThatBufferIsLive)
{
  std::string folder = QDir::tempPath().toStdString() + "/cross_section_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  Q_EMIT window_->OverlayList()->activated(1);  // "next"
  struct Case {
    int buffer;
    bool overlay;
  } const cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    ShowRow(c.buffer);
    const std::string chosen = std::string(folder) + "/profile.dat";
    dialogs.QueueAccept({chosen});
    window_->OnSaveAsText();
    std::ifstream file(std::string(folder) + "/profile.txt", std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    EXPECT_EQ(text.find("Overlay Horizontal Cross Section of Image 'image1'\r\n") != std::string::npos, c.overlay)
        << c.buffer;
    if (c.overlay) {
      // The overlay's values are buffer 1's row: 7 at every point.
      EXPECT_NE(text.find("0.000000e+000\t7.000000e+000\r\n", text.find("Overlay")), std::string::npos);
    }
    // The clipboard copy never holds the overlay.
    window_->OnCopyData();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.find("Overlay"), std::string::npos);
    EXPECT_NE(copied.find("All x,y units: \xC3\x85"), std::string::npos);
  }
  ASSERT_FALSE(dialogs.requests.empty());
  EXPECT_EQ(dialogs.requests[0].title, "Save Cross-section");
  std::filesystem::remove_all(folder);
}

// A profile that cannot be saved as text is said with the file and the system's reason, and a
// file that was there stays byte for byte.
TEST_F(CrossSectionWindowTest, AProfileThatCannotBeSavedIsSaidAndTheOldFileStays)
{
  std::string folder = QDir::tempPath().toStdString() + "/cross_section_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string base = folder;
  {
    std::ofstream(base + "/plain") << "a file, not a folder";
  }
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  ShowRow(0);
  struct Case {
    const char* what;
    std::string chosen, written;
    bool oldFile;
    std::string reason;
  } cases[] = {
      {"a folder that is a file", base + "/plain/profile.dat", base + "/plain/profile.txt", false, "Not a directory"},
      {"a full disk", base + "/profile.dat", base + "/profile.txt", true, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    if (c.oldFile) std::ofstream(c.written) << "old profile";
    dialogs.QueueAccept({c.chosen});
    {
      std::unique_ptr<test::FileSizeLimit> full = c.oldFile ? std::make_unique<test::FileSizeLimit>(16) : nullptr;
      window_->OnSaveAsText();
    }
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Unable to save file\nUnable to write " + c.written + ": " + c.reason});
    if (c.oldFile) {
      EXPECT_EQ(test::FileBytes(c.written), "old profile");
    }
  }
  std::filesystem::remove_all(folder);
}

// Save as text takes the file a name stands for: a name typed without ".txt" and the file's name
// in another letter case with and without its suffix all reach cut1.TXT (the dialog proposes no
// name). The dialog asks once, naming cut1.TXT, and Yes replaces it without a second file.
TEST_F(CrossSectionWindowTest, SaveAsTextReplacesTheFileANameStandsFor)
{
  std::string folder = QDir::tempPath().toStdString() + "/cross_section_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const DataFolder keptFolder = g_dataFolder;
  std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
  std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s/", folder.c_str());
  const std::string file = folder + "/cut1.TXT";
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  ShowRow(0);
  for (const char* typed : {"cut1", "CUT1.txt", "Cut1"}) {
    SCOPED_TRACE(typed);
    std::ofstream(file) << "old profile";
    boxes_.Clear();
    dialogs.QueueTyped(QString::fromLatin1(typed), {QMessageBox::Yes});
    window_->OnSaveAsText();
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Save Cross-section");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"cut1.TXT already exists.\nDo you want to replace it?"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_NE(test::FileBytes(file).find("Horizontal Cross Section of Image 'image0'\r\n"), std::string::npos);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"cut1.TXT"});
  }
  g_dataFolder = keptFolder;
  std::filesystem::remove_all(folder);
}

// Save as text asks about the file its write replaces, named as it stands, and Yes changes that
// file and no other: an extension of up to three characters is cut and ".txt" put on, so "cs5.dat"
// and "line.01" replace cs5.txt and line.txt, while "line.2024" keeps its ending and writes
// line.2024.txt; a name in the exact case of a file, or ending in ".txt", is that file even where
// another spelling stands beside it. No leaves every byte of both folders as it was.
TEST_F(CrossSectionWindowTest, SaveAsTextAsksAboutAndReplacesTheFileItWrites)
{
  std::string folder = QDir::tempPath().toStdString() + "/cross_section_XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string shown = folder + "/";
  const QString other = QString::fromStdString(shown + "other");
  const DataFolder keptFolder = g_dataFolder;
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  ShowRow(0);
  struct Row {
    quorra_test::TypedSave save;
    std::vector<std::string> files;
  } const rows[] = {
      {{"cs5.dat", {}, "cs5.txt", true}, {"cs5.txt"}},
      {{"cs5", {}, "cs5.txt", true}, {"cs5.txt"}},
      {{"line.01", {}, "line.txt", true}, {"line.txt"}},
      {{"line.2024", {}, "line.2024.txt", true}, {"line.2024", "line.2024.txt"}},
      {{"line.TXT", {}, "line.txt", true}, {"line.txt"}},
      {{"LINE", {}, "line.txt", true}, {"line.txt"}},
      {{"CS4.TXT", {}, "CS4.TXT", true}, {"CS4.TXT", "CS4.txt"}},
      {{"CS4", {}, "CS4.txt", true}, {"CS4.TXT", "CS4.txt"}},
      {{"mv.dat", other, "other/mv.txt", true}, {"mv.txt", "other/mv.txt"}},
      {{"fresh.dat", {}, "fresh.txt", false}, {"fresh.dat"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.save.typed);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    ASSERT_TRUE(std::filesystem::create_directory(shown + "other"));
    for (const std::string& name : row.files) std::ofstream(shown + name, std::ios::binary) << "old " << name;
    std::snprintf(g_dataFolder.drive, sizeof g_dataFolder.drive, "%s", "");
    std::snprintf(g_dataFolder.directory, sizeof g_dataFolder.directory, "%s", shown.c_str());
    boxes_.Clear();

    quorra_test::CheckTypedSave(
        dialogs, [&] { window_->OnSaveAsText(); }, folder, row.save, "Horizontal Cross Section of Image 'image0'\r\n");

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  }
  g_dataFolder = keptFolder;
  std::filesystem::remove_all(folder);
}

TEST_F(CrossSectionWindowTest, RedrawFromTheWorkerIsCarriedOutOnTheUiThread)
{
  InstallAnalysisServices();
  RegisterWindow(WindowId::CrossSection, window_.get());
  window_->show();
  ShowRow(0);
  // A list item shown but never chosen: the redraw puts back the chosen one ("none").
  window_->OverlayList()->setCurrentIndex(5);
  std::thread worker([] { analysis().RedrawCrossSection(); });
  worker.join();
  // Nothing of the window was touched on the worker.
  EXPECT_EQ(window_->OverlayList()->currentIndex(), 5);
  EXPECT_EQ(DrainUiCalls(), 1);
  EXPECT_EQ(window_->OverlayList()->currentIndex(), 0);
  window_->hide();
  RegisterWindow(WindowId::CrossSection, nullptr);
}

// A row (kind 3) or column (kind 5) power spectrum asked of the shown window. Buffer 0 holds
// 30000 + 4000 (-1)^column + 1000 (-1)^row on 256 x 256 samples, its tile 256 pixels wide and 512
// high (a row every two pixels). Each line is divided by 256 and transformed: the level X(0) at
// index 128 and the alternation at the highest frequency, index 0 after the halves are swapped,
// nothing elsewhere. So p = 100 ln(X^2) + 16384 at 128 and at 0, 0 elsewhere, and a point's value is
// its p as a percentage of the largest; x = |k - 128| x bin width, y = the row under the start point.
TEST_F(CrossSectionWindowTest, PowerSpectraOfTheChosenRowAndColumn)
{
  test::HideAllWindows();
  test::ShowWindow(0, 0, 512, 256, 512);
  std::vector<uint16_t> samples(256 * 256);
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 256; ++c)
      samples[size_t(r) * 256 + size_t(c)] = uint16_t(30000 + (c % 2 ? -4000 : 4000) + (r % 2 ? -1000 : 1000));
  BufferRecord& record = Fill(0, 256, 256, samples);
  record.line_freq = 3.0f;
  MarkBuffersOnScreen(0, 0);
  InstallAnalysisServices();
  RegisterWindow(WindowId::CrossSection, window_.get());
  window_->show();
  auto p = [](double x) { return 100.0 * std::log(x * x) + 16384.0; };
  const ProfilePoint untouched{};
  auto ask = [&](int kind, int x, int y, int drawmode) {
    record.drawmode = drawmode;
    ProfilePoints().assign(kProfilePointCount, untouched);
    analysis().TakeCrossSectionRequest(kind, 0, x, y, x, y);
  };
  const struct {
    const char* what;
    int kind, x, y;
    double level, alternation, binWidth;
    float row;
  } cases[] = {
      // y 311 is row (512 - 311) x 256 / 512 = 100, even: the level 30000 + 1000.
      {"row 100", kHorizontalSpectrum, 40, 311, 31000, 4000, 2 * 3.0, 100},
      // x 41 is column 41, odd: the level 30000 - 4000; the row under the point is 100 again.
      {"column 41", kVerticalSpectrum, 41, 311, 26000, 1000, 3.0 / 128, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int drawmode : {0, 4, 6}) {
      ask(c.kind, c.x, c.y, drawmode);
      const std::vector<ProfilePoint>& points = ProfilePoints();
      for (int k = 0; k < 256; ++k) {
        const double value = k == 128 ? 100.0 : k == 0 ? 100.0 * p(c.alternation) / p(c.level) : 0.0;
        ASSERT_NEAR(points[size_t(k)].value, value, 1e-3) << drawmode << " " << k;
        ASSERT_FLOAT_EQ(points[size_t(k)].x, float(std::abs(k - 128) * c.binWidth)) << k;
        ASSERT_EQ(points[size_t(k)].y, c.row) << k;
      }
      EXPECT_EQ(points[256].plotX, -1) << "the end marker";
    }
    // Other renderings draw no spectrum.
    for (int drawmode : {1, 3, 5, 7}) {
      ask(c.kind, c.x, c.y, drawmode);
      EXPECT_EQ(ProfilePoints()[128].value, 0.0f) << drawmode;
      EXPECT_EQ(ProfilePoints()[256].plotX, untouched.plotX) << drawmode;
    }
  }
  // Refused lines: row 0 (y 511 is row 1 x 256 / 512 = 0) and column 0.
  for (const auto& [kind, x, y] : {std::tuple{kHorizontalSpectrum, 40, 511}, std::tuple{kVerticalSpectrum, 0, 311}}) {
    ask(kind, x, y, 0);
    EXPECT_EQ(ProfilePoints()[128].value, 0.0f) << kind;
    EXPECT_EQ(ProfilePoints()[256].plotX, untouched.plotX) << kind;
  }
  // Row 1 and column 1 are the first taken.
  ask(kHorizontalSpectrum, 40, 509, 0);
  EXPECT_EQ(ProfilePoints()[128].value, 100.0f);
  ask(kVerticalSpectrum, 1, 311, 0);
  EXPECT_EQ(ProfilePoints()[128].value, 100.0f);
  RegisterWindow(WindowId::CrossSection, nullptr);
}

}  // namespace
}  // namespace quorra
