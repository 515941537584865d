// The Filter Toolbox pages as the operator uses them: the Matrix page shows the weights the filter
// engine applies, the Filter page keeps scope, order and the pending filter, and its tools run the
// filters on the current buffer.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "../../display/tile_layout_support.h"
#include "../../display/undo_folder_support.h"
#include "../../file_write_failure.h"
#include "../../platform/ui/typed_file_dialog.h"
#include "../../program_state.h"
#include "../analysis_test_support.h"
#include "analysis/cross_section_plots.h"
#include "analysis/filter_commands.h"
#include "analysis/fourier_page.h"
#include "analysis/services.h"
#include "analysis/ui/coverage_page.h"
#include "analysis/ui/filter_toolbox.h"
#include "analysis_ui_support.h"
#include "app/rich_text_dlgs.h"
#include "app/services.h"
#include "app/work_blocks.h"
#include "commands/deferred_actions.h"
#include "control/acquisition_timers.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/color_table.h"
#include "data/setup_sheet.h"
#include "display/buffer_window_commands.h"
#include "display/frame_tools.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/ui/buffer_window.h"
#include "display/ui/display_services.h"
#include "display/undo_files.h"
#include "platform/file_dialog_service.h"
#include "platform/ui/tool_band.h"
#include "platform/ui/wrapping_band.h"
#include "platform/window_registry.h"
#include "spectroscopy/grid_maps.h"

namespace quorra {
namespace {

class FilterToolboxTest : public test::AnalysisBuffers {
 protected:
  void SetUp() override
  {
    test::EnsureWidgetsApp();
    test::AnalysisBuffers::SetUp();
    ResetFilterCommands();
    ResetFftPage();
    g_currentBuffer = 0;
    frame_ = std::make_unique<CToolboxFrame>(nullptr);
  }
  void TearDown() override
  {
    RegisterAnalysisServices(nullptr);
    RegisterWindow(WindowId::FilterToolbox, nullptr);
    frame_.reset();
    ResetFilterCommands();
    if (ownMemory_) FreeBufferMemory();
    g_undoCount = 0;
    test::AnalysisBuffers::TearDown();
  }
  // Buffers with sample memory of the program's own, as the undo files are written from it and
  // read into it: one buffer per image, all of one size, each in a group of its own.
  void Own(int32_t columns, int32_t rows, const std::vector<std::vector<uint16_t>>& images)
  {
    for (int b = 0; b < MaxBuffers; ++b) {
      BufferAt(b).samples_x = columns;
      BufferAt(b).samples_y = rows;
    }
    StoreBufferCount(int(images.size()));
    ownMemory_ = true;
    ASSERT_EQ(AllocateBufferMemory(), 1);
    for (size_t b = 0; b < images.size(); ++b) Put(int(b), images[b]);
    g_undoCount = 0;
  }
  void Put(int b, const std::vector<uint16_t>& image)
  {
    BufferRecord& r = BufferAt(b);
    std::copy(image.begin(), image.end(), r.samples);
    StoreValidCount(r, r.samples_x * r.samples_y);
    r.on_screen = 0;
    r.fft_flag = 0;
    r.filter_history_index = 0;
  }
  std::vector<uint16_t> Image(int b) const
  {
    const BufferRecord& r = BufferAt(b);
    return std::vector<uint16_t>(r.samples, r.samples + size_t(r.samples_x) * size_t(r.samples_y));
  }
  bool ownMemory_ = false;
  // The tool box registered and serving, as the program runs it: a filter reads its texts.
  void Serve()
  {
    InstallAnalysisServices();
    RegisterWindow(WindowId::FilterToolbox, frame_.get());
  }
  void Click(ToolBandBar& bar, const char* band, int id)
  {
    QAction* action = bar.Action(QString::fromLatin1(band), id);
    ASSERT_NE(action, nullptr) << band << " " << id;
    action->trigger();
  }
  // The "user" kind chosen with all 25 cells 0, the multiplier and offset typed, percent 100.
  // The messages the value fields gave (a filter run also reports on its undo copy).
  std::vector<std::string> FieldMessages() const
  {
    std::vector<std::string> texts;
    for (const std::string& text : BoxTexts())
      if (text.find("the field keeps") != std::string::npos || text.find(" is set to ") != std::string::npos)
        texts.push_back(text);
    return texts;
  }
  void TypeZeroUserMatrix(const char* multiplier, const char* offset)
  {
    ToolBandBar& bar = frame_->MatrixBar();
    Click(bar, "EdgeKinds", 1150 + 11);
    for (int i = 0; i < 25; ++i)
      bar.SetText(QStringLiteral("MatrixRow%1").arg(i / 5 + 1), 200 + i, QStringLiteral("0"));
    bar.SetText(QStringLiteral("Matrix"), 226, QString::fromLatin1(multiplier));
    bar.SetText(QStringLiteral("Matrix"), 225, QString::fromLatin1(offset));
    bar.SetText(QStringLiteral("Matrix"), 235, QStringLiteral("100"));
  }
  std::vector<int> Cells()
  {
    std::vector<int> cells;
    for (int i = 0; i < 25; ++i)
      cells.push_back(frame_->MatrixBar().Text(QStringLiteral("MatrixRow%1").arg(i / 5 + 1), 200 + i).toInt());
    return cells;
  }
  std::unique_ptr<CToolboxFrame> frame_;
};

// The centre 3 x 3 of the 25 cells, the outer ring 0.
std::vector<int> Framed(std::vector<int> w)
{
  std::vector<int> cells(25, 0);
  for (int i = 0; i < 9; ++i) cells[size_t((i / 3 + 1) * 5 + i % 3 + 1)] = w[size_t(i)];
  return cells;
}

TEST_F(FilterToolboxTest, MatrixPageShowsTheWeightsTheEngineApplies)
{
  struct Case {
    int entry;
    const char* caption;
    std::vector<int> weights;
  } const cases[] = {
      {0, "North", {-1, -1, -1, 1, -2, 1, 1, 1, 1}},
      {2, "East", {-1, 1, 1, -1, -2, 1, -1, 1, 1}},
      {3, "West", {1, 1, -1, 1, -2, -1, 1, 1, -1}},
      {4, "NE", {-1, -1, 1, -1, -2, 1, 1, 1, 1}},
      {6, "SE", {1, 1, 1, -1, -2, 1, -1, -1, 1}},
      {9, "Y", {-1, 0, 1, -2, 0, 2, -1, 0, 1}},
      // The engine's Laplace operator has no diagonal weights.
      {10, "LaPlace", {0, 1, 0, 1, -4, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    Click(frame_->MatrixBar(), "EdgeKinds", 1150 + c.entry);
    EXPECT_EQ(Cells(), Framed(c.weights)) << c.caption;
    EXPECT_EQ(frame_->MatrixBar().Caption(QStringLiteral("Matrix"), 115), QString::fromLatin1(c.caption));
    EXPECT_FALSE(frame_->MatrixBar().IsEnabled(QStringLiteral("MatrixRow2"), 206)) << c.caption;
  }
  Click(frame_->MatrixBar(), "EdgeKinds", 1150 + 11);
  EXPECT_TRUE(frame_->MatrixBar().IsEnabled(QStringLiteral("MatrixRow2"), 206)) << "user cells are editable";
}

TEST_F(FilterToolboxTest, UserMatrixRunsWithTheTypedCellsAndRefusesTextThatIsNoNumber)
{
  Serve();
  Fill(0, 2, 2, {100, 200, 300, 400});
  // All cells 0: the samples times the multiplier plus the offset.
  TypeZeroUserMatrix("2", "5");
  Click(frame_->MatrixBar(), "Matrix", 104);
  EXPECT_EQ(Samples(0), (std::vector<uint16_t>{205, 405, 605, 805}));

  // Text that is no number in the multiplier, the offset or a cell is refused as in every value
  // field: the filter runs with the kept value, the text shows it again and a message says so. The
  // texts hold whole numbers: a typed 2.7 runs as 2 and the text shows 2.
  struct Case {
    const char* band;
    int id;
    const char* typed;
    const char* shown;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Matrix", 226, "abc", "2", {"\"abc\" is not a number: the field keeps 2."}},
      {"Matrix", 225, "5x", "5", {"\"5x\" is not a number: the field keeps 5."}},
      {"MatrixRow3", 212, "", "0", {"\"\" is not a number: the field keeps 0."}},
      {"Matrix", 226, "2.7", "2", {}},
  };
  ToolBandBar& bar = frame_->MatrixBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.band) + " " + c.typed);
    Fill(0, 2, 2, {100, 200, 300, 400});
    boxes_.Clear();
    bar.SetText(QString::fromLatin1(c.band), c.id, QString::fromLatin1(c.typed));
    Click(bar, "Matrix", 104);
    EXPECT_EQ(Samples(0), (std::vector<uint16_t>{205, 405, 605, 805}));
    EXPECT_EQ(bar.Text(QString::fromLatin1(c.band), c.id), c.shown);
    EXPECT_EQ(FieldMessages(), c.messages);
  }
  // A whole number beyond what the texts keep exactly is held at the nearer end and said.
  const Case limited[] = {
      {"Matrix",
       226,
       "1e12",
       "1000000000",
       {"\"1e12\" is limited (a multiplier is at most 1000000000): the multiplier is set to 1000000000."}},
      {"Matrix",
       226,
       "2e12",
       "1000000000",
       {"\"2e12\" is limited (a multiplier is at most 1000000000): the field keeps 1000000000."}},
      {"Matrix",
       225,
       "-3e9",
       "-1000000000",
       {"\"-3e9\" is limited (an offset is at least -1000000000): the offset is set to -1000000000."}},
      {"Matrix",
       235,
       "5e20",
       "1000000000",
       {"\"5e20\" is limited (a percentage is at most 1000000000): the percentage is set to 1000000000."}},
      {"MatrixRow3",
       212,
       "-1e12",
       "-1000000000",
       {"\"-1e12\" is limited (a matrix cell is at least -1000000000): the matrix cell is set to -1000000000."}},
  };
  for (const Case& c : limited) {
    SCOPED_TRACE(std::string(c.band) + " " + c.typed);
    boxes_.Clear();
    bar.SetText(QString::fromLatin1(c.band), c.id, QString::fromLatin1(c.typed));
    Click(bar, "Matrix", 104);
    EXPECT_EQ(bar.Text(QString::fromLatin1(c.band), c.id), c.shown);
    EXPECT_EQ(FieldMessages(), c.messages);
  }
}

TEST_F(FilterToolboxTest, FilterPageKeepsScopeOrderAndPendingFilter)
{
  ToolBandBar& bar = frame_->FilterBar();
  Click(bar, "Toolbox11", 81);
  EXPECT_EQ(g_filterScope & 0xFF, 3);
  Click(bar, "Toolbox11", 83);
  EXPECT_EQ(g_filterScope, 0x103);
  EXPECT_TRUE(bar.IsChecked(QStringLiteral("Toolbox11"), 81));
  Click(bar, "Toolbox11", 84);
  Click(bar, "Toolbox11", 83);
  EXPECT_EQ(g_filterScope, 1);
  Click(bar, "Toolbox12", 241);
  EXPECT_EQ(bar.Caption(QStringLiteral("Toolbox12"), 70), QStringLiteral("3rd\nOrder"));

  // A 3 x 3 spike: the pending median removes it, and Execute Filter repeats it.
  Fill(0, 3, 3, {0, 0, 0, 0, 90, 0, 0, 0, 0});
  Click(bar, "TwoStepTools", 101);
  EXPECT_TRUE(bar.IsChecked(QStringLiteral("TwoStepTools"), 101));
  EXPECT_TRUE(bar.IsEnabled(QStringLiteral("Filter"), 96)) << "Percent belongs to the median";
  EXPECT_FALSE(bar.IsEnabled(QStringLiteral("Filter"), 98)) << "Period does not";
  EXPECT_EQ(Samples(0)[4], 90) << "choosing a filter runs nothing";
  Click(bar, "TwoStepTools", 104);
  EXPECT_EQ(Samples(0)[4], 0);
  EXPECT_EQ(g_filterSettings.pendingTool, kMedianTool) << "the pending filter stays";

  // Immediate tools run at once and clear the pending filter.
  Fill(0, 2, 1, {1, 0});
  Click(bar, "OneStepTools", 93);
  EXPECT_EQ(Samples(0), (std::vector<uint16_t>{65535, 0}));
  EXPECT_EQ(g_filterSettings.pendingTool, 0);
  EXPECT_FALSE(bar.IsChecked(QStringLiteral("TwoStepTools"), 101));
}

TEST_F(FilterToolboxTest, FftPageTransformsThereAndBackAndRefusesForeignSpectra)
{
  std::vector<uint16_t> image(256 * 256);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint16_t(20000 + (i % 256) * 40 + (i / 256) * 17);
  BufferRecord& r = Fill(0, 256, 256, image);
  ToolBandBar& bar = frame_->FftBar();
  EXPECT_FALSE(bar.IsEnabled(QStringLiteral("FFTFilter"), 320)) << "no spectrum yet";
  Click(bar, "FFTFilter", 232);
  EXPECT_EQ(r.fft_flag, 1);
  EXPECT_TRUE(bar.IsEnabled(QStringLiteral("FFTFilter"), 320));
  EXPECT_EQ(bar.Text(QStringLiteral("FFTFilter"), 304), QStringLiteral("99"));
  Click(bar, "FFTFilter", 232);
  EXPECT_EQ(r.fft_flag, 0);
  int worst = 0;
  for (size_t i = 0; i < image.size(); ++i) worst = std::max(worst, std::abs(int(Samples(0)[i]) - int(image[i])));
  EXPECT_LE(worst, 1);

  // A buffer that shows a spectrum it did not transform itself (read from a file) cannot go back.
  Fill(1, 256, 256, image).fft_flag = 1;
  g_currentBuffer = 1;
  Click(bar, "FFTFilter", 232);
  EXPECT_EQ(BufferAt(1).fft_flag, 1);
  EXPECT_EQ(Samples(1), image);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "The complex spectrum of this buffer is not available:\nuse Undo instead.");
}

// "FFT" on an image that is not square refuses it before anything is kept for Undo: the image
// stays, no undo level is taken, and the Undo tool stays off.
TEST_F(FilterToolboxTest, FftRefusesANonSquareImageWithoutAnUndoLevel)
{
  Serve();
  test::TempProgramFolder folder("quorra_fft_oblong_");
  const std::vector<uint16_t> oblong{100, 200, 300, 400, 500, 600, 700, 800};
  Own(4, 2, {oblong});
  g_currentBuffer = 0;
  ToolBandBar& fft = frame_->FftBar();
  Click(fft, "FFTFilter", 232);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "Only square images can be transformed.");
  EXPECT_EQ(Image(0), oblong);
  EXPECT_EQ(BufferAt(0).fft_flag, 0);
  EXPECT_EQ(g_undoCount, 0);
  EXPECT_FALSE(fft.IsEnabled(QStringLiteral("FFTMiscellaneous"), 20012)) << "nothing to undo";
}

// "All" after a filtered transform of a square image passes over an image of the scope that is not
// square without keeping it for Undo: that image stays, and Undo then gives back the square image
// as it was before its "FFT", the last change made.
TEST_F(FilterToolboxTest, ApplySameFilterPassesOverANonSquareImageWithoutAnUndoLevel)
{
  Serve();
  test::TempProgramFolder folder("quorra_fft_apply_oblong_");
  const std::vector<uint16_t> square{100, 900, 100, 900, 900, 100, 900, 100, 100, 900, 100, 900, 900, 100, 900, 100};
  const std::vector<uint16_t> oblong{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
  Own(4, 4, {square, oblong});
  BufferAt(1).samples_x = 8;  // the same 16 samples, as 8 columns of 2 rows
  BufferAt(1).samples_y = 2;
  g_currentBuffer = 0;
  g_fftPage.slots[0] = {1, 128, 128, 3, 0};  // a band-reject circle at the centre
  ToolBandBar& fft = frame_->FftBar();
  Click(fft, "FFTMiscellaneous", 332);  // "All"
  Click(fft, "FFTFilter", 232);         // FFT: the spectrum, kept for Undo
  ASSERT_EQ(BufferAt(0).fft_flag, 1);
  ASSERT_EQ(g_undoCount, 1);
  Click(fft, "FFTFilter", 232);  // FFT: back through the mask
  ASSERT_EQ(BufferAt(0).fft_flag, 0);
  ASSERT_TRUE(fft.IsEnabled(QStringLiteral("FFTMiscellaneous"), 312));
  const size_t boxesBefore = BoxTexts().size();
  Click(fft, "FFTMiscellaneous", 312);
  EXPECT_EQ(Image(1), oblong);
  EXPECT_EQ(BufferAt(1).fft_flag, 0);
  EXPECT_EQ(g_undoCount, 1) << "nothing kept for the image that was passed over";
  EXPECT_EQ(BoxTexts().size(), boxesBefore);
  Click(fft, "FFTMiscellaneous", 20012);  // Undo
  EXPECT_EQ(Image(0), square);
  EXPECT_EQ(g_undoCount, 0);
}

// A buffer's kept complex spectrum goes with the spectrum it shows: once "2 c 2 -> 1" has copied
// buffer 2's spectrum with its display parameters into buffer 1 (whether or not an Undo first gave
// buffer 1 its image back), "FFT" on buffer 1 refuses to transform back instead of bringing back
// the image buffer 1 held before.
TEST_F(FilterToolboxTest, FftRefusesTheSpectrumOfAnImageTheBufferNoLongerShows)
{
  Serve();
  test::TempProgramFolder folder("quorra_fft_kept_");
  std::vector<uint16_t> image(256 * 256), other(256 * 256);
  for (size_t i = 0; i < image.size(); ++i) {
    image[i] = uint16_t(20000 + (i % 256) * 40 + (i / 256) * 17);
    other[i] = uint16_t(30000 + ((i % 256) / 8) * 300);
  }
  ToolBandBar& fft = frame_->FftBar();
  ToolBandBar& filter = frame_->FilterBar();
  Own(256, 256, {image, other});
  g_currentBuffer = 1;
  Click(fft, "FFTFilter", 232);
  ASSERT_EQ(BufferAt(1).fft_flag, 1);
  const std::vector<uint16_t> otherSpectrum = Image(1);
  for (bool undo : {false, true}) {
    SCOPED_TRACE(undo ? "after an Undo" : "without an Undo");
    Put(0, image);
    g_currentBuffer = 0;
    Click(fft, "FFTFilter", 232);
    ASSERT_EQ(BufferAt(0).fft_flag, 1);
    if (undo) {
      Click(fft, "FFTMiscellaneous", 20012);
      ASSERT_EQ(Image(0), image);
      ASSERT_EQ(BufferAt(0).fft_flag, 0);
    }
    Click(filter, "TwoStepTools", 109);
    filter.SetText(QStringLiteral("Filter"), 110, QStringLiteral("c"));
    filter.SetText(QStringLiteral("Filter"), 111, QStringLiteral("2"));
    filter.SetText(QStringLiteral("Filter"), 112, QStringLiteral("2"));
    filter.SetText(QStringLiteral("Filter"), 113, QStringLiteral("1"));
    Click(filter, "TwoStepTools", 104);
    ASSERT_EQ(Image(0), otherSpectrum);
    ASSERT_EQ(BufferAt(0).fft_flag, 1) << "the copied display parameters say spectrum";
    const size_t boxes = BoxTexts().size();
    g_currentBuffer = 0;
    Click(fft, "FFTFilter", 232);
    EXPECT_EQ(Image(0), otherSpectrum) << "no image comes back";
    EXPECT_EQ(BufferAt(0).fft_flag, 1);
    EXPECT_EQ(BoxTexts().size(), boxes + 1);
    if (BoxTexts().size() == boxes + 1) {
      EXPECT_EQ(BoxTexts().back(), "The complex spectrum of this buffer is not available:\nuse Undo instead.");
    }
  }
  // Buffer 2 still transforms back from its own spectrum.
  g_currentBuffer = 1;
  Click(fft, "FFTFilter", 232);
  EXPECT_EQ(BufferAt(1).fft_flag, 0);
  int worst = 0;
  const std::vector<uint16_t> back = Image(1);
  for (size_t i = 0; i < other.size(); ++i) worst = std::max(worst, std::abs(int(back[i]) - int(other[i])));
  EXPECT_LE(worst, 1);
}

// "1 - 1 -> 2" started on buffer 1 writes buffer 2, which the scope of buffer 1 leaves out: one
// Undo gives buffer 2 back its image and its name, and buffer 1 stays as it was.
TEST_F(FilterToolboxTest, UndoOfArithmeticGivesTheDestinationBackItsImageAndName)
{
  Serve();
  test::TempProgramFolder folder("quorra_arith_undo_");
  const std::vector<uint16_t> terrace{100, 200, 300, 400}, step{11, 22, 33, 44};
  Own(2, 2, {terrace, step});
  CopyText(BufferAt(0).buffername, "terrace");
  CopyText(BufferAt(1).buffername, "step");
  const int32_t groups[2] = {BufferAt(0).Group_id, BufferAt(1).Group_id};
  ASSERT_NE(groups[0], groups[1]) << "two groups of one buffer each";
  ToolBandBar& bar = frame_->FilterBar();
  Click(bar, "TwoStepTools", 109);
  const QString band = QStringLiteral("Filter");
  bar.SetText(band, 110, QStringLiteral("-"));
  bar.SetText(band, 111, QStringLiteral("1"));
  bar.SetText(band, 112, QStringLiteral("1"));
  bar.SetText(band, 113, QStringLiteral("2"));
  ASSERT_EQ(g_filterScope & 0xFF, 1) << "the scope is the current buffer alone";
  g_currentBuffer = 0;
  Click(bar, "TwoStepTools", 104);
  // a - a + 32767 in every sample, and buffer 1's parameters with its name.
  ASSERT_EQ(Image(1), (std::vector<uint16_t>{32767, 32767, 32767, 32767}));
  ASSERT_STREQ(BufferAt(1).buffername, "terrace");
  ASSERT_EQ(g_undoCount, 1) << (BoxTexts().empty() ? "" : BoxTexts().back());
  ASSERT_TRUE(bar.IsEnabled(QStringLiteral("Miscellaneous"), 20012)) << "Undo is offered";
  Click(bar, "Miscellaneous", 20012);
  EXPECT_EQ(Image(1), step);
  EXPECT_STREQ(BufferAt(1).buffername, "step");
  EXPECT_EQ(Image(0), terrace);
  EXPECT_STREQ(BufferAt(0).buffername, "terrace");
  EXPECT_EQ(g_undoCount, 0);
  // The undo file of both buffers gives back their images, not one group of them.
  EXPECT_EQ(BufferAt(0).Group_id, groups[0]);
  EXPECT_EQ(BufferAt(1).Group_id, groups[1]);
}

// "1 - 2 -> 3" started on buffer 1 makes buffer 3 current, and the Data Buffers window (one tile)
// shows it; Undo makes buffer 1 current again, and the window shows buffer 1, not buffer 3.
TEST_F(FilterToolboxTest, UndoOfArithmeticShowsTheBufferCurrentAfterIt)
{
  Serve();
  test::TempProgramFolder folder("quorra_arith_undo_shown_");
  Own(2, 2, {{100, 200, 300, 400}, {11, 22, 33, 44}, {0, 0, 0, 0}});
  test::HideAllWindows();
  test::ShowWindow(0, 0, 0, 200, 200);
  ResetDeferredActions();
  const int32_t displayWas = g_acquisitionTimers.displayActive;
  g_acquisitionTimers.displayActive = 1;
  // What the window shows once the acquisition timer has run its next tick.
  auto shown = [] {
    ProcessDeferredAction(1);
    std::vector<int> on;
    for (int b = 0; b < 3; ++b)
      if (BufferAt(b).on_screen) on.push_back(b);
    return on;
  };
  ToolBandBar& bar = frame_->FilterBar();
  Click(bar, "TwoStepTools", 109);
  const QString band = QStringLiteral("Filter");
  bar.SetText(band, 110, QStringLiteral("-"));
  bar.SetText(band, 111, QStringLiteral("1"));
  bar.SetText(band, 112, QStringLiteral("2"));
  bar.SetText(band, 113, QStringLiteral("3"));
  g_currentBuffer = 0;
  Click(bar, "TwoStepTools", 104);
  ASSERT_EQ(g_undoCount, 1) << (BoxTexts().empty() ? "" : BoxTexts().back());
  ASSERT_EQ(g_currentBuffer, 2);
  ASSERT_EQ(shown(), std::vector<int>{2});
  Click(bar, "Miscellaneous", 20012);
  EXPECT_EQ(g_currentBuffer, 0);
  EXPECT_EQ(shown(), std::vector<int>{0}) << "the current buffer's tile, not the destination's";
  g_acquisitionTimers.displayActive = displayWas;
  ResetDeferredActions();
}

TEST_F(FilterToolboxTest, FftPageStoresAndLoadsShapeFiles)
{
  Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  g_fftPage.slots[0] = {0, 100, 100, 1, 0};
  g_fftPage.slots[1] = {3, 10, 20, 30, 40};
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorra_toolbox_" + std::to_string(::getpid()) + ".FFT")).string();
  dialogs.QueueAccept({path});
  Click(bar, "FFTFilter", 20003);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Store FFT Filter File");
  EXPECT_TRUE(dialogs.requests[0].saveDialog);
  EXPECT_FALSE(dialogs.requests[0].mustExist);

  ResetFftPage();
  g_fftPage.fftBuffer = 0;
  dialogs.QueueAccept({path});
  Click(bar, "FFTFilter", 20001);
  EXPECT_EQ(dialogs.requests.back().title, "Load FFT Filter File");
  EXPECT_EQ(g_fftPage.slots[1].kind, 3);
  EXPECT_EQ(g_fftPage.slots[1].d, 40);
  EXPECT_EQ(bar.Text(QStringLiteral("FFTFilter"), 304), QStringLiteral("97"));
  EXPECT_EQ(g_fftPage.folder, std::filesystem::temp_directory_path().string() + "/");
  std::filesystem::remove(path);
}

// Store and Open take the filter file a name stands for: a name typed without ".FFT" and the
// file's name in another letter case with and without its suffix all reach shapes.FFT (the
// dialogs propose no name). Store asks once, naming shapes.FFT, and Yes replaces it without a
// second file; Open reads the shapes back without a word.
TEST_F(FilterToolboxTest, StoreAndOpenTakeTheFilterFileANameStandsFor)
{
  Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorra_toolbox_typed_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string shapes = (dir / "shapes.FFT").string();
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const struct {
    const char* typed;
    int d;  // the last value of the second shape stored
  } cases[] = {{"shapes", 41}, {"SHAPES.fft", 42}, {"Shapes", 43}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::ofstream(shapes) << "0 0 0 0 0\n";
    g_fftPage.folder = dir.string() + "/";
    g_fftPage.slots[1] = {3, 10, 20, 30, c.d};
    boxes_.Clear();
    dialogs.QueueTyped(QString::fromLatin1(c.typed), {QMessageBox::Yes});
    Click(bar, "FFTFilter", 20003);  // Store
    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().request.title, "Store FFT Filter File");
    EXPECT_EQ(dialogs.runs.back().boxes,
              std::vector<std::string>{"shapes.FFT already exists.\nDo you want to replace it?"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

    ResetFftPage();
    g_fftPage.fftBuffer = 0;
    g_fftPage.folder = dir.string() + "/";
    dialogs.QueueTyped(QString::fromLatin1(c.typed));
    Click(bar, "FFTFilter", 20001);  // Open
    EXPECT_EQ(dialogs.runs.back().request.title, "Load FFT Filter File");
    EXPECT_EQ(dialogs.runs.back().boxes, std::vector<std::string>{});
    EXPECT_EQ(dialogs.runs.back().result.paths, std::vector<std::string>{shapes});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_EQ(g_fftPage.slots[1].kind, 3);
    EXPECT_EQ(g_fftPage.slots[1].d, c.d);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"shapes.FFT"});
  }
  std::filesystem::remove_all(dir);
}

// Store's question names the file its Yes replaces: a dotted name is a name of its own, and of two
// files whose names differ only in case the one of the name typed, or of the name with the page's
// own ".FFT", is asked about and written. No changes no byte of any file.
TEST_F(FilterToolboxTest, StoreReplacesOnlyTheFileItsQuestionNames)
{
  Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  quorra_test::TypingFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  const quorra_test::SaveRow cases[] = {
      {{"shapes.FFT"}, "shapes.01", QMessageBox::Yes, nullptr, "shapes.01"},
      {{"shapes.FFT", "shapes.01"}, "shapes.01", QMessageBox::No, "shapes.01", nullptr},
      {{"shapes.FFT", "shapes.01"}, "shapes.01", QMessageBox::Yes, "shapes.01", "shapes.01"},
      {{"shapes.FFT"}, "shapes.2024", QMessageBox::Yes, nullptr, "shapes.2024"},
      {{"shapes.FFT", "SHAPES.FFT"}, "SHAPES", QMessageBox::Yes, "SHAPES.FFT", "SHAPES.FFT"},
      {{"shapes.FFT", "SHAPES.FFT"}, "shapes", QMessageBox::No, "shapes.FFT", nullptr},
      {{"shapes.FFT", "SHAPES.FFT"}, "SHAPES.fft", QMessageBox::Yes, "SHAPES.FFT", "SHAPES.FFT"},
      {{"shapes.FFT", "SHAPES.FFT"}, "shapes.fft", QMessageBox::Yes, "shapes.FFT", "shapes.FFT"},
      {{"shapes.FFT", "shapes.fft"}, "shapes.fft", QMessageBox::Yes, "shapes.fft", "shapes.fft"},
      {{"shapes.FFT", "shapes.fft"}, "shapes.FFT", QMessageBox::No, "shapes.FFT", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    quorra_test::PutRowFiles(dir.path(), c);
    g_fftPage.folder = dir.path().toStdString() + "/";
    g_fftPage.slots[1] = {3, 10, 20, 30, 44};
    boxes_.Clear();
    std::map<std::string, std::string> expected = quorra_test::FilesBelow(dir.path());
    dialogs.QueueTyped(QString::fromLatin1(c.typed), {c.answer});
    Click(bar, "FFTFilter", 20003);  // Store

    ASSERT_FALSE(dialogs.runs.empty());
    EXPECT_EQ(dialogs.runs.back().boxes, quorra_test::RowQuestion(c));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    std::map<std::string, std::string> after = quorra_test::FilesBelow(dir.path());
    if (c.written) {
      const std::string& stored = after[c.written];
      EXPECT_NE(stored.find("\r\n3 10 20 30 44\r\n"), std::string::npos) << stored;
      expected[c.written] = stored;
    }
    EXPECT_EQ(after, expected);
  }
}

// A filter file that cannot be stored is said with the file and the system's reason, and a file
// that was there stays byte for byte.
TEST_F(FilterToolboxTest, AFilterFileThatCannotBeStoredIsSaidAndTheOldFileStays)
{
  Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  g_fftPage.slots[1] = {3, 10, 20, 30, 40};
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorra_toolbox_fail_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "plain") << "a file, not a folder";
  }
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  struct Case {
    const char* what;
    std::string path;
    bool oldFile;
    std::string reason;
  } cases[] = {
      {"a folder that is a file", (dir / "plain" / "shapes.FFT").string(), false, "Not a directory"},
      {"a full disk", (dir / "shapes.FFT").string(), true, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    if (c.oldFile) std::ofstream(c.path) << "old filters";
    dialogs.QueueAccept({c.path});
    {
      std::unique_ptr<test::FileSizeLimit> full = c.oldFile ? std::make_unique<test::FileSizeLimit>(16) : nullptr;
      Click(bar, "FFTFilter", 20003);
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Unable to write " + c.path + ": " + c.reason});
    if (c.oldFile) {
      EXPECT_EQ(test::FileBytes(c.path), "old filters");
    }
  }
  std::filesystem::remove_all(dir);
}

// A filter file written by hand: every line is taken into its slot as written, also shapes that
// reach past the spectrum's 256 x 256 points (a rectangle to 256, a circle over the right edge);
// only the mask clips them. The band-reject rectangle over columns 200 .. 255 and rows 100 .. 155
// has its mirror over columns 0 .. 55 and rows 100 .. 155; the circle of radius 3 round (255, 30)
// reaches column 257, outside the mask.
TEST_F(FilterToolboxTest, AHandMadeFilterFileIsTakenLineByLine)
{
  Fill(0, 256, 256, std::vector<uint16_t>(256 * 256, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorra_hand_" + std::to_string(::getpid()) + ".FFT")).string();
  {
    std::ofstream file(path, std::ios::binary);
    file << "made by hand\r\n3 200 100 256 156\r\n1 255 30 3 0\r\n-1 0 0 0 0\r\n2 0 0 300 -20\r\n";
  }
  g_fftPage.slots[4] = {0, 128, 128, 9, 0};
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({path});
  Click(bar, "FFTFilter", 20001);
  std::filesystem::remove(path);
  const std::vector<std::array<int32_t, 5>> expected = {
      {3, 200, 100, 256, 156}, {1, 255, 30, 3, 0}, {-1, 0, 0, 0, 0}, {2, 0, 0, 300, -20}, {0, 128, 128, 9, 0}};
  for (size_t i = 0; i < expected.size(); ++i) {
    const FFTFilterSlot& s = g_fftPage.slots[i];
    EXPECT_EQ((std::array<int32_t, 5>{s.kind, s.a, s.b, s.c, s.d}), expected[i]) << "slot " << i;
  }
  EXPECT_EQ(bar.Text(QStringLiteral("FFTFilter"), 304), QStringLiteral("95"));
  // Only the reject rectangle and its mirror, without the band-pass shapes.
  FFTFilterSlots rejects;
  ClearFFTFilterSlots(rejects);
  rejects[0] = g_fftPage.slots[0];
  const std::vector<uint16_t> mask = BuildMask(rejects);
  auto at = [&](int x, int y) { return mask[size_t(y) * 256 + size_t(x)]; };
  for (const auto& [x, y] : {std::pair{200, 100}, {255, 155}, {0, 100}, {55, 155}})
    EXPECT_EQ(at(x, y), 0) << x << "," << y;
  for (const auto& [x, y] : {std::pair{199, 100}, {255, 156}, {56, 100}, {0, 99}, {128, 128}})
    EXPECT_EQ(at(x, y), 1) << x << "," << y;
}

// The widget a text, list or label tool shows on its page.
template <typename W>
W* ToolWidgetOf(ToolBandBar& bar, const char* band, int id)
{
  auto* action = qobject_cast<QWidgetAction*>(bar.Action(QString::fromLatin1(band), id));
  return action ? qobject_cast<W*>(action->defaultWidget()) : nullptr;
}

// Every page's tools carry the captions and descriptions the tool box stores for them; the labels
// name the text beside them.
TEST_F(FilterToolboxTest, ToolsCarryTheirCaptionsAndDescriptions)
{
  struct Case {
    ToolBandBar* bar;
    const char* band;
    int id;
    const char* caption;
    const char* description;
  };
  ToolBandBar* filter = &frame_->FilterBar();
  ToolBandBar* matrix = &frame_->MatrixBar();
  ToolBandBar* fft = &frame_->FftBar();
  const Case cases[] = {
      {filter, "Toolbox11", 84, "Filter Selected Buffer", "filter selected buffer"},
      {filter, "Toolbox11", 80, "Filter Buffers in Group", "filter all buffers in group"},
      {filter, "Toolbox11", 81, "Filter Buffers on Screen", "filter all buffers on screen"},
      {filter, "Toolbox11", 82, "Filter All Buffers", "filter all buffers"},
      {filter, "Toolbox11", 83, "After Filter Adjust Contrast", "adjust contrast after processing"},
      {filter, "Toolbox12", 239, "First Order", "first order fit"},
      {filter, "Toolbox12", 242, "Fourth Order", "forth order fit"},
      // Refreshed to the fit order once the page is up.
      {filter, "Toolbox12", 70, "1st\nOrder", "flatten and level order"},
      {filter, "TwoStepTools", 73, "level", "level surface uniformly"},
      {filter, "TwoStepTools", 237, "flatten linebyline", "flatten surface"},
      {filter, "Filter", 1237, "1st", "flatten whole image (uses above selected order)"},
      // The one-step band repeats the order and four tools with shorter descriptions.
      {filter, "OneStepTools", 70, "1st\r\nOrder", "filter order"},
      {filter, "OneStepTools", 1237, "1st", "flatten"},
      {filter, "OneStepTools", 1035, "Statistics", "statistics on selected buffer"},
      {filter, "OneStepTools", 93, "Invert", "invert data"},
      {filter, "OneStepTools", 105, "Sharpen", "sharpen features"},
      {filter, "TwoStepTools", 76, "reference area", "reference (green)  exclusion(red) areas"},
      {filter, "TwoStepTools", 243, "exclusion area", "exclusion areas for flatten"},
      {filter, "TwoStepTools", 77, "FilterProcArea", "frame processing area"},
      {filter, "TwoStepTools", 101, "MedianXY", "median (despeckle) 2dim"},
      {filter, "TwoStepTools", 103, "SmoothXY", "smooth (average) 2dim"},
      {filter, "TwoStepTools", 108, "HighPassXY", "highpass (edge detect) 2dim"},
      {filter, "TwoStepTools", 109, "Arithmetic", "arithmetic operations with buffers"},
      {filter, "TwoStepTools", 35, "Statistics", "statistics on selected buffer"},
      {filter, "Filter", 1035, "Statistics", "statistics on whole image"},
      {filter, "TwoStepTools", 104, "Execute Filter", "execute selected filter"},
      {filter, "OneStepTools", 90, "Rotate", "rotate 90 degrees"},
      {filter, "OneStepTools", 91, "MirrorX", "mirror about X axis"},
      {filter, "Filter", 93, "Invert", "invert"},
      {filter, "Filter", 105, "Sharpen", "sharpen whole image"},
      {filter, "Filter", 96, "Percent", "percentage applied"},
      {filter, "Filter", 97, "%", "percentage applied"},
      {filter, "Filter", 98, "Period", "period (data points)"},
      {filter, "Filter", 99, "P", "period (data points)"},
      {filter, "OneStepTools", 230, "Sharpen factor", "factor for sharpening"},
      {filter, "Filter", 110, "ArithOperator", "operator for buffer arithmetic"},
      {filter, "Filter", 111, "ArithSource1", "source buffer 1"},
      {filter, "Filter", 112, "ArithSource2", "source buffer 2"},
      {filter, "Filter", 113, "ArithDest", "destination buffer"},
      {filter, "SpsGrid", 53, "Extract SPS bulk curve", "extract closest SPS curve"},
      {filter, "SpsGrid", 245, "Extract SPS bulk curve", "construct image from SPS"},
      {filter, "Miscellaneous", 78, "Options", "filter options"},
      {filter, "Miscellaneous", 20012, "Undo", "Undo"},
      {matrix, "Matrix", 104, "Execute Filter", "execute selected filter"},
      // The list shows its chosen entry.
      {matrix, "Matrix", 115, "North", "edge processing with 5x5 matrix"},
      {matrix, "Matrix", 225, "Offset", "Offset (16bit)"},
      {matrix, "Matrix", 226, "Multiplier", "multiplier"},
      {matrix, "Matrix", 235, "Percent", "percentage"},
      {matrix, "Matrix", 20014, "Offset", "offset(0,32768)"},
      {matrix, "Matrix", 20013, "Multiplier", ""},
      {matrix, "Matrix", 236, "%", ""},
      {fft, "FFTFilter", 232, "FFT", "Perform Fourier transform or back transform"},
      {fft, "FFTOneStepTools", 232, "FFT", "Perform Fourier transform"},
      {fft, "FFTFilter", 304, "Filter Count", "Count of available filters"},
      {fft, "FFTFilter", 310, "Remove Filter", "Pick and remove filter"},
      {fft, "FFTOneStepTools", 310, "Filter", "Pick and remove filter"},
      {fft, "FFTFilter", 311, "Remove All", "Remove all filters"},
      {fft, "FFTFilter", 320, "Filter Mask", "Show filter mask"},
      {fft, "FFTMiscellaneous", 330, "Group", "Apply filter to group"},
      {fft, "FFTMiscellaneous", 331, "Window", "Appy filter to all buffers in window"},
      {fft, "FFTMiscellaneous", 332, "All", "Apply filter to all buffers"},
      {fft, "FFTMiscellaneous", 312, "Group", "Apply same filter to :"},
      {fft, "FFTFilter", 20001, "&Open", "Open Filter File"},
      {fft, "FFTFilter", 20003, "&Save", "Save Filter File"},
      {fft, "FFTMiscellaneous", 20012, "Undo", "Undo"},
  };
  for (const Case& c : cases) {
    const QString band = QString::fromLatin1(c.band);
    ASSERT_TRUE(c.bar->HasTool(band, c.id)) << c.band << " " << c.id;
    EXPECT_EQ(c.bar->Caption(band, c.id), QString::fromLatin1(c.caption)) << c.band << " " << c.id;
    EXPECT_EQ(c.bar->Name(band, c.id), QString::fromLatin1(c.description)) << c.band << " " << c.id;
  }
  // The labels show their captions and nothing else; a plain button shows its description as
  // its tool tip.
  for (const auto& [bar, band, id, caption] :
       {std::tuple{filter, "Filter", 97, "%"}, std::tuple{filter, "Filter", 99, "P"},
        std::tuple{matrix, "Matrix", 20014, "Offset"}, std::tuple{matrix, "Matrix", 20013, "Multiplier"},
        std::tuple{matrix, "Matrix", 236, "%"}, std::tuple{fft, "FFTMiscellaneous", 335, "Apply same\nfilters to"}}) {
    const QLabel* label = ToolWidgetOf<QLabel>(*bar, band, id);
    ASSERT_NE(label, nullptr) << band << " " << id;
    EXPECT_EQ(label->text(), QString::fromLatin1(caption));
  }
  EXPECT_EQ(filter->Action(QStringLiteral("TwoStepTools"), 101)->toolTip(), QStringLiteral("median (despeckle) 2dim"));
}

// "%" follows the blended filters and "P" the smoothing ones, as their texts do.
TEST_F(FilterToolboxTest, PercentAndPeriodLabelsFollowTheirTexts)
{
  ToolBandBar& bar = frame_->FilterBar();
  const QString band = QStringLiteral("Filter");
  struct Case {
    int tool;
    bool percent, period;
  } const cases[] = {{101, true, false}, {103, true, true}, {108, true, true}, {109, false, false}, {35, false, false}};
  for (const Case& c : cases) {
    Click(bar, "TwoStepTools", c.tool);
    EXPECT_EQ(bar.IsEnabled(band, 97), c.percent) << c.tool;
    EXPECT_EQ(bar.IsEnabled(band, 96), c.percent) << c.tool;
    EXPECT_EQ(bar.IsEnabled(band, 99), c.period) << c.tool;
    EXPECT_EQ(bar.IsEnabled(band, 98), c.period) << c.tool;
    const QLabel* label = ToolWidgetOf<QLabel>(bar, "Filter", 99);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->isEnabled(), c.period) << c.tool;
  }
}

// The operator list offers "-", "+", "avrg" and "xN"; an entry picked from it runs its
// operation, and an operator typed into its box runs too.
TEST_F(FilterToolboxTest, ArithmeticOperatorsArePickedFromTheList)
{
  Serve();
  Fill(0, 2, 2, {300, 300, 300, 300});
  Fill(1, 2, 2, {20, 40, 60, 80});
  Fill(2, 2, 2, {7, 7, 7, 7});
  ToolBandBar& bar = frame_->FilterBar();
  QComboBox* list = ToolWidgetOf<QComboBox>(bar, "Filter", 110);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ((QStringList{list->itemText(0), list->itemText(1), list->itemText(2), list->itemText(3)}),
            (QStringList{"-", "+", "avrg", "xN"}));
  EXPECT_EQ(list->currentText(), QStringLiteral("-"));
  Click(bar, "TwoStepTools", 109);
  const QString band = QStringLiteral("Filter");
  bar.SetText(band, 111, QStringLiteral("1"));
  bar.SetText(band, 113, QStringLiteral("3"));
  struct Case {
    int entry;
    const char* source2;
    std::vector<uint16_t> result;
  } const cases[] = {
      // The mean of buffers 1 and 2, truncated: (300 + 20) / 2 and so on.
      {2, "2", {160, 170, 180, 190}},
      // Buffer 1 times the factor typed as the second source.
      {3, "2.5", {750, 750, 750, 750}},
      {1, "2", {320, 340, 360, 380}},
      // 300 - b + 32767.
      {0, "2", {33047, 33027, 33007, 32987}},
  };
  for (const Case& c : cases) {
    list->setCurrentIndex(c.entry);
    bar.SetText(band, 112, QString::fromLatin1(c.source2));
    g_currentBuffer = 0;
    Click(bar, "TwoStepTools", 104);
    EXPECT_EQ(Samples(2), c.result) << list->itemText(c.entry).toStdString();
  }
  // Another operator typed into the box: '*' multiplies the two buffers.
  list->setEditText(QStringLiteral("*"));
  EXPECT_EQ(bar.Text(band, 110), QStringLiteral("*"));
  g_currentBuffer = 0;
  Click(bar, "TwoStepTools", 104);
  EXPECT_EQ(Samples(2), (std::vector<uint16_t>{6000, 12000, 18000, 24000}));
}

// While the setup sheet is open the Filter and Matrix pages' clicks do nothing; the Matrix page's
// list still shows a kind's weights.
TEST_F(FilterToolboxTest, ClicksDoNothingWhileTheSetupSheetIsOpen)
{
  Fill(0, 2, 1, {1, 0});
  g_setupOpen = 1;
  Click(frame_->FilterBar(), "OneStepTools", 93);
  Click(frame_->FilterBar(), "Toolbox11", 82);
  Click(frame_->FilterBar(), "TwoStepTools", 101);
  Click(frame_->MatrixBar(), "Matrix", 104);
  Click(frame_->MatrixBar(), "EdgeKinds", 1150 + 10);
  g_setupOpen = 0;
  EXPECT_EQ(Samples(0), (std::vector<uint16_t>{1, 0}));
  EXPECT_EQ(g_filterScope & 0xFF, 1);
  EXPECT_EQ(g_filterSettings.pendingTool, 0);
  EXPECT_EQ(Cells(), Framed({0, 1, 0, 1, -4, 1, 0, 1, 0}));
  Click(frame_->FilterBar(), "OneStepTools", 93);
  EXPECT_EQ(Samples(0), (std::vector<uint16_t>{65535, 0})) << "closed again, the click inverts";
}

// With "After Filter Adjust Contrast" and the selected buffer as scope, the arithmetic adjusts
// the display window of the buffer it wrote, not that of the buffer it was started on.
TEST_F(FilterToolboxTest, ArithmeticAdjustsTheContrastOfItsDestination)
{
  Serve();
  std::vector<uint16_t> ramp(64);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t(1000 + 100 * i);
  for (int b : {0, 1}) {
    BufferRecord& r = Fill(b, 8, 8, ramp);
    r.co_window_lo = -5.0e6f;
    r.co_window_hi = 5.0e6f;
  }
  ToolBandBar& bar = frame_->FilterBar();
  Click(bar, "Toolbox11", 84);
  Click(bar, "Toolbox11", 83);
  ASSERT_EQ(g_filterScope, 0x101);
  Click(bar, "TwoStepTools", 109);
  const QString band = QStringLiteral("Filter");
  bar.SetText(band, 110, QStringLiteral("c"));
  bar.SetText(band, 111, QStringLiteral("1"));
  bar.SetText(band, 112, QStringLiteral("1"));
  bar.SetText(band, 113, QStringLiteral("2"));
  g_currentBuffer = 0;
  Click(bar, "TwoStepTools", 104);
  ASSERT_EQ(Samples(1), ramp) << "buffer 1 copied to buffer 2";
  EXPECT_EQ(g_currentBuffer, 1);
  EXPECT_FLOAT_EQ(BufferAt(0).co_window_lo, -5.0e6f) << "the starting buffer keeps its window";
  EXPECT_FLOAT_EQ(BufferAt(0).co_window_hi, 5.0e6f);
  // The destination's window now lies within its samples' range, well inside the copied one.
  EXPECT_GT(BufferAt(1).co_window_lo, -5.0e6f);
  EXPECT_LT(BufferAt(1).co_window_hi, 5.0e6f);
  EXPECT_LT(BufferAt(1).co_window_lo, BufferAt(1).co_window_hi);
}

// "Statistics" of the whole image refreshes the cross-section window, as the other one-step
// tools do.
TEST_F(FilterToolboxTest, WholeImageStatisticsRefreshTheCrossSection)
{
  Fill(0, 2, 2, {1, 2, 3, 4});
  AnalysisServicesStandInObject().ClearCalls();
  Click(frame_->FilterBar(), "OneStepTools", 1035);
  EXPECT_EQ(AnalysisServicesStandInObject().CallCount("RedrawCrossSection"), 1);
  g_richTextOkDlg.Show(false);
}

// The Cover page's lists describe themselves, and its bar keeps the scope tools of band "FFT
// Scope" (no mode shows that band).
TEST_F(FilterToolboxTest, CoverPageListsAndScopeToolsCarryTheirDescriptions)
{
  CToolboxCoverage& cover = frame_->Coverage();
  const struct {
    const char* list;
    const char* description;
  } lists[] = {{"Color Instructions", "Condition under which colors are converted"},
               {"Process Scope", "Scope (buffers) on whcih operation is performed"},
               {"Operation", "Operation to be performed with yellow marked areas"}};
  for (const auto& l : lists) {
    const QComboBox* box = nullptr;
    for (const QComboBox* b : cover.findChildren<QComboBox*>())
      if (b->accessibleName() == QString::fromLatin1(l.list)) box = b;
    ASSERT_NE(box, nullptr) << l.list;
    EXPECT_EQ(box->toolTip(), QString::fromLatin1(l.description)) << l.list;
  }
  const struct {
    int id;
    const char* caption;
    const char* description;
  } tools[] = {{330, "Group", "Apply filter to group"},
               {331, "Window", "Appy filter to all buffers in window"},
               {332, "All", "Apply filter to all buffers"},
               {312, "Group", "Apply same filter to :"}};
  const QString band = QStringLiteral("FFT Scope");
  for (const auto& t : tools) {
    ASSERT_TRUE(cover.Bar().HasTool(band, t.id)) << t.id;
    EXPECT_EQ(cover.Bar().Caption(band, t.id), QString::fromLatin1(t.caption));
    EXPECT_EQ(cover.Bar().Name(band, t.id), QString::fromLatin1(t.description));
  }
}

// The tool box first shows at the top right of the screen, clear of the image window's left edge;
// where the user then puts it, it stays.
TEST_F(FilterToolboxTest, TheToolboxFirstShowsAtTheScreensTopRight)
{
  frame_->resize(200, 150);
  frame_->show();
  QApplication::processEvents();
  ASSERT_NE(frame_->screen(), nullptr);
  const QRect area = frame_->screen()->availableGeometry();
  EXPECT_EQ(frame_->frameGeometry().right(), area.right());
  EXPECT_EQ(frame_->frameGeometry().top(), area.top());
  frame_->move(area.left() + 10, area.top() + 20);
  frame_->hide();
  frame_->show();
  QApplication::processEvents();
  EXPECT_EQ(frame_->pos(), QPoint(area.left() + 10, area.top() + 20));
  frame_->hide();
}

// What shows a tool on the screen: a text or list tool's box, a button's button.
QWidget* ShownBy(QAction* action)
{
  if (auto* widget = qobject_cast<QWidgetAction*>(action)) return widget->defaultWidget();
  for (QObject* o : action->associatedObjects())
    if (auto* button = qobject_cast<QToolButton*>(o)) return button;
  return nullptr;
}

// Every tool of every page is in view, none behind an overflow button: at the width the tool box
// first takes on the screen and when the user makes it narrower, its bands wrap onto more rows,
// the frame grows to hold them and stays inside the screen. (Run on a 1366 x 768 screen too.)
TEST_F(FilterToolboxTest, EveryToolOfEveryPageStaysInViewAsTheFrameNarrows)
{
  frame_->show();
  QApplication::processEvents();
  ASSERT_NE(frame_->screen(), nullptr);
  const QRect area = frame_->screen()->availableGeometry();
  auto* sheet = frame_->findChild<QTabWidget*>();
  ASSERT_NE(sheet, nullptr);
  CToolboxCoverage& cover = frame_->Coverage();
  const QString modes = QStringLiteral("Coverage tools");
  struct Page {
    const char* tab;
    ToolBandBar* bar;
    std::vector<const char*> bands;
    int mode;  // the Cover page's mode, which chooses the band shown below its modes
  };
  const Page pages[] = {
      {"Filter",
       &frame_->FilterBar(),
       {"Toolbox11", "Toolbox12", "TwoStepTools", "Filter", "OneStepTools", "Miscellaneous", "SpsGrid", "ForceGrid"},
       0},
      {"Matrix",
       &frame_->MatrixBar(),
       {"Matrix", "MatrixRow1", "MatrixRow2", "MatrixRow3", "MatrixRow4", "MatrixRow5"},
       0},
      {"FFT", &frame_->FftBar(), {"FFTFilter", "FFTOneStepTools", "FFTMiscellaneous"}, 0},
      {"Cover", &cover.Bar(), {"Coverage tools", "Filter2"}, 101},
      {"Cover", &cover.Bar(), {"Coverage tools", "Filter1"}, 102},
      {"Cover", &cover.Bar(), {"Coverage tools", "Filter3"}, 103},
      {"Cover", &cover.Bar(), {"Coverage tools", "Filter5"}, 104},
      {"Cover", &cover.Bar(), {"Coverage tools", "Filter4"}, 105},
  };
  const int delivered = frame_->width();
  const int right = frame_->geometry().right();
  for (const int width : {delivered, 700, 500}) {
    // Narrowed at its left edge, as the user does with the frame at the screen's right.
    frame_->setGeometry(right + 1 - width, frame_->geometry().y(), width, frame_->height());
    QApplication::processEvents();
    const QString at = QStringLiteral("at width %1").arg(width);
    EXPECT_LE(frame_->width(), area.width()) << at.toStdString();
    for (const Page& page : pages) {
      for (int i = 0; i < sheet->count(); ++i)
        if (sheet->tabText(i) == QString::fromLatin1(page.tab)) sheet->setCurrentIndex(i);
      ASSERT_EQ(sheet->tabText(sheet->currentIndex()), QString::fromLatin1(page.tab));
      if (page.mode) cover.Bar().Action(modes, page.mode)->trigger();
      QApplication::processEvents();
      EXPECT_TRUE(area.contains(frame_->frameGeometry()))
          << at.toStdString() << " " << page.tab << " " << frame_->frameGeometry().x() << ","
          << frame_->frameGeometry().y() << " " << frame_->frameGeometry().width() << "x"
          << frame_->frameGeometry().height();
      std::vector<QWidget*> shown;
      for (const char* band : page.bands) {
        const QString name = QString::fromLatin1(band);
        ASSERT_FALSE(page.bar->ToolIds(name).empty()) << band;
        for (int id : page.bar->ToolIds(name)) {
          QWidget* w = ShownBy(page.bar->Action(name, id));
          EXPECT_NE(w, nullptr) << band << " " << id;
          if (w) shown.push_back(w);
        }
      }
      // The Cover page's lists stand among its tools.
      for (QComboBox* list : cover.findChildren<QComboBox*>())
        if (page.mode == 103 ? list->accessibleName() == QLatin1String("Color Instructions")
                             : page.mode == 105 && list->accessibleName() != QLatin1String("Color Instructions"))
          shown.push_back(list);
      for (const QWidget* w : shown) {
        const QString what =
            QStringLiteral("%1 %2 \"%3\" ").arg(at, QString::fromLatin1(page.tab), w->accessibleName() + w->toolTip());
        EXPECT_TRUE(w->isVisible()) << what.toStdString() << "is hidden";
        const QRect inFrame(w->mapTo(frame_.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(frame_->rect().contains(inFrame)) << what.toStdString() << "lies outside the frame";
      }
    }
  }
  frame_->hide();
}

// Shapes placed with the mouse take the first free slot in spectrum coordinates; placing the 99th
// tells that none is left, and a 100th takes no slot. A placing tool is then refused too.
TEST_F(FilterToolboxTest, FftShapesFromTheMouseFillFreeSlotsUntilNoneIsLeft)
{
  DisplayServicesStandInObject().ClearCalls();
  EXPECT_TRUE(ApplyFftMouseTool(300, {10, 20, 30, 40}));
  EXPECT_TRUE(ApplyFftMouseTool(311, {100, 100, 5, 9}));
  EXPECT_FALSE(ApplyFftMouseTool(302, {1, 2, 3, 4})) << "the free line places no shape";
  const FFTFilterSlot& rect = g_fftPage.slots[0];
  const FFTFilterSlot& circle = g_fftPage.slots[1];
  EXPECT_EQ((std::vector<int>{rect.kind, rect.a, rect.b, rect.c, rect.d}), (std::vector<int>{2, 10, 20, 30, 40}));
  EXPECT_EQ((std::vector<int>{circle.kind, circle.a, circle.b, circle.c, circle.d}),
            (std::vector<int>{1, 100, 100, 5, 0}));
  g_fftPage.slots[0] = FFTFilterSlot{};
  EXPECT_TRUE(ApplyFftMouseTool(310, {1, 2, 3, 4}));
  EXPECT_EQ(g_fftPage.slots[0].kind, 3) << "the first free slot is reused";

  for (int n = 2; n < 98; ++n) ASSERT_TRUE(ApplyFftMouseTool(301, {50, 50, 2, 0}));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(ApplyFftMouseTool(301, {60, 60, 3, 0}));
  EXPECT_EQ(g_fftPage.slots[98].kind, 0);
  const std::string full = "This was the last available FFT filter.\nNo more FFT filters are available.";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{full});
  EXPECT_FALSE(ApplyFftMouseTool(300, {1, 1, 2, 2}));
  EXPECT_EQ(UsedSlotCount(g_fftPage.slots), 99);
  EXPECT_EQ(BoxTexts().size(), 2u);

  DisplayServicesStandInObject().ClearCalls();
  SelectFftShapeTool(302);
  EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 0);
  EXPECT_EQ(DisplayServicesStandInObject().CallCount("CancelMouseTool"), 1);
  g_fftPage.slots[5] = FFTFilterSlot{};
  SelectFftShapeTool(302);
  EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 1);
}

// The grid-spectroscopy tools follow the grid data, the scan and the buffer's microscope mode, and
// their clicks choose the map kind, refuse the map during a scan and ask for the curve tool.
TEST_F(FilterToolboxTest, GridToolsFollowTheGridDataTheScanAndTheMicroscopeMode)
{
  ToolBandBar& bar = frame_->FilterBar();
  const QString band = QStringLiteral("SpsGrid"), force = QStringLiteral("ForceGrid");
  std::vector<SpectroscopyPoint> curves(4 * 200);
  g_spsDataArray.points = curves.data();
  g_spsDataArray.recordCount = int32_t(curves.size());
  g_spsDataArray.gridSize = 32;
  BufferAt(1).source_mode = 9;
  g_currentBuffer = 0;

  struct Case {
    char mode;
    int32_t scanning;
    bool curveTool, imageTool, stmKinds;
  } const cases[] = {{'S', 0, true, true, true}, {'S', 1, true, false, true}, {'A', 0, true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " scanning " + std::to_string(c.scanning));
    BufferAt(0).op_mode = c.mode;
    StoreScanning(c.scanning);
    frame_->UpdateTools();
    EXPECT_EQ(bar.IsEnabled(band, 53), c.curveTool);
    EXPECT_EQ(bar.IsEnabled(band, 245), c.imageTool);
    for (int id : {246, 253, 254, 255}) EXPECT_EQ(bar.IsEnabled(band, id), c.stmKinds) << id;
    for (int id : {247, 248, 249, 250}) EXPECT_EQ(bar.IsEnabled(force, id), !c.stmKinds) << id;
  }

  // A kind tool chooses its kind and stays pressed alone.
  BufferAt(0).op_mode = 'S';
  StoreScanning(0);
  frame_->UpdateTools();
  Click(bar, "SpsGrid", 254);
  EXPECT_EQ(g_spsMapKind, 12);
  EXPECT_TRUE(bar.IsChecked(band, 254));
  EXPECT_FALSE(bar.IsChecked(band, 246));
  BufferAt(0).op_mode = 'A';
  frame_->UpdateTools();
  Click(bar, "ForceGrid", 248);
  EXPECT_EQ(g_spsMapKind, 2);
  EXPECT_TRUE(bar.IsChecked(force, 248));

  // During a scan the map is refused with its message.
  StoreScanning(1);
  bar.Action(band, 245)->setEnabled(true);
  Click(bar, "SpsGrid", 245);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please wait for completions of scan."});
  StoreScanning(0);

  DisplayServicesStandInObject().ClearCalls();
  Click(bar, "SpsGrid", 53);
  EXPECT_EQ(DisplayServicesStandInObject().CallCount("SelectMouseTool"), 1);

  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = g_spsDataArray.gridSize = 0;
  g_spsMapKind = 0;
  frame_->UpdateTools();
  EXPECT_FALSE(bar.IsEnabled(band, 53)) << "no grid data, no curve tool";
  EXPECT_FALSE(bar.IsEnabled(band, 245));

  // Grid data that came while the tool box was hidden is offered as soon as it is shown.
  g_spsDataArray.points = curves.data();
  g_spsDataArray.gridSize = 32;
  frame_->show();
  EXPECT_TRUE(bar.IsEnabled(band, 53));
  frame_->hide();
  g_spsDataArray.points = nullptr;
  g_spsDataArray.recordCount = g_spsDataArray.gridSize = 0;
}

// Buffer 0 of 64 x 64 samples shown as a picture of 256 x 256 window pixels with its lower-left
// corner at (0, 256): four pixels a sample; window x = 4 (column - 1) for the area frames, and
// window y = 256 - 4 row.
class ProcessingAreaTest : public FilterToolboxTest {
 protected:
  void SetUp() override
  {
    FilterToolboxTest::SetUp();
    ResetMouseToolState();
    ResetMarkerLines();
    InitIconRects();
    // The Data Buffers window's levelling choices as the program starts with them.
    state_.Set(g_levelScope, 1);
    state_.Set(g_levelOption, 1);
    state_.Keep(g_filterSettings);
    g_singleFrame = ToolFrame{10, 10, 100, 100};
    test::HideAllWindows();
    test::ShowWindow(0, 0, 256, 256, 256);
    ASSERT_TRUE(CreateScreenBitmap());
    ASSERT_TRUE(AllocateMarkerPixels());
    MarkBuffersOnScreen(0, 0);
  }
  void TearDown() override
  {
    ResetMouseToolState();
    ResetMarkerLines();
    InitIconRects();
    FreeScreenBitmap();
    FreeWorkBlocks();
    state_.Restore();
    FilterToolboxTest::TearDown();
  }
  quorra_test::ProgramState state_;
  // A tool of the Data Buffers window's filter band, pressed as the operator does.
  static void PressFilterBandTool(QWidget* window, int tool)
  {
    QWidget* band = window->findChild<WrappingBand*>(QStringLiteral("BF"));
    ASSERT_NE(band, nullptr);
    QAction* action = nullptr;
    for (QAction* a : band->actions())
      if (a->objectName() == QString::number(tool)) action = a;
    ASSERT_NE(action, nullptr) << tool;
    action->trigger();
  }
  // A press at (x0, y0), a drag and the release at (x1, y1), as the mouse does it.
  static void Drag(int x0, int y0, int x1, int y1)
  {
    OnToolMouseMove(x0, y0, false);
    OnToolMouseDown(x0, y0);
    OnToolMouseMove((x0 + x1) / 2, (y0 + y1) / 2, true);
    OnToolMouseMove(x1, y1, true);
    OnToolMouseUp(x1, y1);
  }
  // The first marking frame dragged by its corners to window (left, top) - (right, bottom).
  static void DrawFirstMarkingFrame(int left, int top, int right, int bottom)
  {
    const ToolFrame f = g_markingFrames[0];
    Drag(f.right, f.bottom, right, bottom);
    Drag(f.left, f.top, left, top);
  }
  uint16_t At(int x, int y) { return Samples(0)[size_t(y) * 64 + size_t(x)]; }
  // The green (band-pass) pixels of the window's picture within 12 pixels of a point.
  static int GreenAround(int cx, int cy)
  {
    int count = 0;
    for (int y = cy - 12; y <= cy + 12; ++y)
      for (int x = cx - 12; x <= cx + 12; ++x) count += g_screenBitmap.image.pixel(x, y) == qRgb(0, 255, 0) ? 1 : 0;
    return count;
  }
};

// A tilted image with a raised block: flattened line by line with the block framed as an
// exclusion area, every row is levelled exactly outside the block, and the block keeps its height.
TEST_F(ProcessingAreaTest, AnExclusionFrameDrawnOnTheImageKeepsABumpOutOfTheLineFit)
{
  std::vector<uint16_t> image(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image[size_t(y) * 64 + size_t(x)] =
          uint16_t(1000 + 10 * x + ((x >= 20 && x <= 40 && y >= 20 && y <= 40) ? 5000 : 0));
  Fill(0, 64, 64, image);
  ToolBandBar& bar = frame_->FilterBar();
  const QString twoStep = QStringLiteral("TwoStepTools");
  EXPECT_FALSE(bar.IsEnabled(twoStep, 243)) << "exclusion areas belong to the line flatten";
  Click(bar, "TwoStepTools", 237);
  ASSERT_TRUE(bar.IsEnabled(twoStep, 243));
  Click(bar, "TwoStepTools", 243);
  EXPECT_EQ(g_mouseTool, 243);
  EXPECT_EQ(g_promptText, "Click on Frame, Rim, Corner to Move or Modify");
  EXPECT_TRUE(bar.IsChecked(twoStep, 243));
  // Columns and rows 18 to 42: the block and a margin lie strictly inside.
  DrawFirstMarkingFrame(68, 88, 164, 184);
  EXPECT_EQ(NormalizedFrame(g_markingFrames[0]).left, 68);
  Click(bar, "TwoStepTools", 104);
  for (int y : {10, 20, 30, 40, 50})
    for (int x : {0, 10, 19, 41, 63}) EXPECT_NEAR(At(x, y), 32768, 1) << x << "," << y;
  EXPECT_NEAR(At(30, 30), 32768 + 5000, 1);
  EXPECT_EQ(g_frameModes.fiveAlike, 0) << "the fit clears the selection";
  EXPECT_FALSE(bar.IsChecked(twoStep, 243));

  // The same image without the frame: the block pulls the fit of its rows.
  Fill(0, 64, 64, image);
  Click(bar, "TwoStepTools", 104);
  EXPECT_GT(std::abs(int(At(0, 30)) - 32768), 500);
  EXPECT_NEAR(At(0, 10), 32768, 1);
}

// A plane inside the reference frame and a dome outside: the surface level fits the plane alone.
TEST_F(ProcessingAreaTest, AReferenceFrameDrawnOnTheImageAloneFeedsTheSurfaceFit)
{
  std::vector<uint16_t> image(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 18 && x <= 42 && y >= 18 && y <= 42;
      const int dome = inside ? 0 : (x - 32) * (x - 32) + (y - 32) * (y - 32);
      image[size_t(y) * 64 + size_t(x)] = uint16_t(2000 + 7 * x + 5 * y + dome);
    }
  Fill(0, 64, 64, image);
  ToolBandBar& bar = frame_->FilterBar();
  const QString twoStep = QStringLiteral("TwoStepTools");
  EXPECT_FALSE(bar.IsEnabled(twoStep, 76));
  Click(bar, "Toolbox12", 239);  // first order
  Click(bar, "TwoStepTools", 73);
  ASSERT_TRUE(bar.IsEnabled(twoStep, 76));
  EXPECT_FALSE(bar.IsEnabled(twoStep, 243));
  Click(bar, "TwoStepTools", 76);
  EXPECT_EQ(g_mouseTool, 77);
  // Columns and rows 18 to 42, edges in; the other four frames stay at the window's left edge,
  // over columns 1 to 11, and keep no point of the reference out.
  DrawFirstMarkingFrame(68, 88, 164, 184);
  Click(bar, "TwoStepTools", 104);
  for (int y : {18, 30, 42})
    for (int x : {18, 30, 42}) EXPECT_NEAR(At(x, y), 32768, 1) << x << "," << y;
  EXPECT_NEAR(At(0, 0), 32768 + 2 * 32 * 32, 1);
  EXPECT_EQ(g_frameModes.five, 0);
}

// Isolated spikes every third sample: the 3 x 3 median in a processing frame removes those inside
// the frame's interior and leaves every other sample as it was.
TEST_F(ProcessingAreaTest, AMedianInAProcessingFrameChangesOnlyThatFrame)
{
  std::vector<uint16_t> image(64 * 64, 100);
  for (int y = 1; y < 64; y += 3)
    for (int x = 1; x < 64; x += 3) image[size_t(y) * 64 + size_t(x)] = 9000;
  Fill(0, 64, 64, image);
  ToolBandBar& bar = frame_->FilterBar();
  const QString twoStep = QStringLiteral("TwoStepTools");
  EXPECT_FALSE(bar.IsEnabled(twoStep, 77));
  Click(bar, "TwoStepTools", 101);
  ASSERT_TRUE(bar.IsEnabled(twoStep, 77));
  Click(bar, "TwoStepTools", 77);
  EXPECT_EQ(g_mouseTool, 78);
  // The frame (10, 10) - (100, 100) moved by (40, 60): columns 13.5 to 36, rows 24 to 46.5,
  // so the region is columns 13 to 35 and rows 24 to 45, and its interior columns 14 to 34
  // and rows 25 to 44.
  Drag(50, 50, 90, 110);
  EXPECT_EQ(g_singleFrame.left, 50);
  Click(bar, "TwoStepTools", 104);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool interior = x >= 14 && x <= 34 && y >= 25 && y <= 44;
      const uint16_t expected = interior ? 100 : image[size_t(y) * 64 + size_t(x)];
      ASSERT_EQ(At(x, y), expected) << x << "," << y;
    }
  EXPECT_EQ(g_frameModes.single, 0);

  // A frame on no image filters nothing and says so.
  Fill(0, 64, 64, image);
  Click(bar, "TwoStepTools", 77);
  Drag(60, 120, 360, 120);
  Click(bar, "TwoStepTools", 104);
  // (The undo copy has no folder in this test and says so first.)
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "Please select area within image");
  EXPECT_EQ(Samples(0), image);
}

// Statistics over a processing frame report a partial image; arithmetic in the frame writes only
// there, and its destination becomes the current buffer.
TEST_F(ProcessingAreaTest, StatisticsAndArithmeticTakeTheProcessingFrame)
{
  Serve();
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 300));
  Fill(1, 64, 64, std::vector<uint16_t>(64 * 64, 20));
  Fill(2, 64, 64, std::vector<uint16_t>(64 * 64, 7));
  ToolBandBar& bar = frame_->FilterBar();
  Click(bar, "TwoStepTools", 35);
  Click(bar, "TwoStepTools", 77);
  Click(bar, "TwoStepTools", 104);
  EXPECT_STREQ(g_richTextOkDlg.m_title, "Statistics for partial image in buffer #1");
  Click(bar, "OneStepTools", 1035);
  EXPECT_STREQ(g_richTextOkDlg.m_title, "Statistics for entire image in buffer #1");
  g_richTextOkDlg.Show(false);

  Click(bar, "TwoStepTools", 109);
  bar.SetText(QStringLiteral("Filter"), 110, QStringLiteral("+"));
  bar.SetText(QStringLiteral("Filter"), 111, QStringLiteral("1"));
  bar.SetText(QStringLiteral("Filter"), 112, QStringLiteral("2"));
  bar.SetText(QStringLiteral("Filter"), 113, QStringLiteral("3"));
  Click(bar, "TwoStepTools", 77);
  Click(bar, "TwoStepTools", 104);
  // The frame (10, 10) - (100, 100): columns 3 to 25 and rows 39 to 61.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool region = x >= 3 && x < 26 && y >= 39 && y < 61;
      ASSERT_EQ(Samples(2)[size_t(y) * 64 + size_t(x)], region ? 320 : 7) << x << "," << y;
    }
  EXPECT_EQ(g_currentBuffer, 2);
}

// Shapes read from a filter file are drawn on the spectrum at once: a band-pass circle of radius 8
// around spectrum point (64, 64) lies on window pixels around (64, 192), its mirror around (192, 64).
TEST_F(ProcessingAreaTest, ShapesLoadedFromAFilterFileAreDrawnAtOnce)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
  ToolBandBar& bar = frame_->FftBar();
  Click(bar, "FFTFilter", 232);
  ASSERT_EQ(BufferAt(0).fft_flag, 1);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorra_shapes_" + std::to_string(::getpid()) + ".FFT")).string();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("QUORRA 2002 V1.19 \n0 64 64 8 0\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(GreenAround(64, 192), 0);
  TestFileDialogService dialogs;
  ScopedFileDialogService scoped(dialogs);
  dialogs.QueueAccept({path});
  Click(bar, "FFTFilter", 20001);
  std::filesystem::remove(path);
  ASSERT_EQ(g_fftPage.slots[0].kind, 0);
  EXPECT_GT(GreenAround(64, 192), 20) << "the circle as placed";
  EXPECT_GT(GreenAround(192, 64), 20) << "its mirror";
}

// The shapes lie over the current buffer's spectrum after every repaint of the Data Buffers
// window, also while the tool box does not show its "FFT" page (it was never shown here) and
// when the page last worked on another buffer; not over a picture that holds no spectrum.
TEST_F(ProcessingAreaTest, FilterShapesComeBackOverTheCurrentSpectrumWithEveryRepaint)
{
  Serve();
  InstallDisplayServices();
  g_acquisitionTimers.displayActive = 1;
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
  Click(frame_->FftBar(), "FFTFilter", 232);
  ASSERT_EQ(BufferAt(0).fft_flag, 1);
  ASSERT_FALSE(frame_->IsFftPageShown());
  // A band-pass circle of radius 8 at (64, 64) of the 256-wide spectrum: on the 256-pixel tile
  // (0, 0)-(256, 256) at window (64, 192), its mirror at (192, 64).
  g_fftPage.slots[0] = {0, 64, 64, 8, 0};
  g_fftPage.fftBuffer = 5;
  for (const bool wholeWindow : {true, false}) {
    SCOPED_TRACE(wholeWindow);
    g_screenBitmap.image.fill(Qt::black);
    if (wholeWindow)
      RedrawBufferWindow(0, 1, 1);
    else
      RedrawBufferTile(0, 0);
    EXPECT_GT(GreenAround(64, 192), 20) << "the circle as placed";
    EXPECT_GT(GreenAround(192, 64), 20) << "its mirror";
    EXPECT_EQ(g_screenBitmap.image.pixel(128 + 10, 128), qRgb(255, 0, 0)) << "the centre cross";
  }
  BufferAt(0).fft_flag = 0;
  RedrawBufferWindow(0, 1, 1);
  EXPECT_EQ(GreenAround(64, 192), 0);
  g_acquisitionTimers.displayActive = 0;
  RegisterDisplayServices(nullptr);
}

// Choosing another filter first clears the image selection: the frame's mode goes off and its
// marker lines come off the picture, whichever filter tool is chosen.
TEST_F(ProcessingAreaTest, ChoosingAFilterClearsTheDrawnFrames)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
  ToolBandBar& bar = frame_->FilterBar();
  for (int chosen : {73, 237, 101, 103, 108, 109, 35}) {
    Click(bar, "TwoStepTools", 101);
    Click(bar, "TwoStepTools", 77);
    ASSERT_EQ(g_frameModes.single, 1);
    ASSERT_EQ(g_markerLines[8].drawn, 1);
    Click(bar, "TwoStepTools", chosen);
    EXPECT_EQ(g_frameModes.single, 0) << chosen;
    for (int n = 4; n < kMarkerLineCount; ++n) EXPECT_EQ(g_markerLines[n].drawn, 0) << chosen << " marker " << n;
  }
}

// The transform clears the image selection: a processing frame drawn for a median is gone from
// the spectrum, its mode off.
TEST_F(ProcessingAreaTest, TheTransformClearsTheImageSelection)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
  ToolBandBar& filter = frame_->FilterBar();
  Click(filter, "TwoStepTools", 101);
  Click(filter, "TwoStepTools", 77);
  ASSERT_EQ(g_frameModes.single, 1);
  DisplayServicesStandInObject().ClearCalls();
  Click(frame_->FftBar(), "FFTFilter", 232);
  EXPECT_EQ(BufferAt(0).fft_flag, 1);
  EXPECT_EQ(g_frameModes.single, 0);
  EXPECT_FALSE(filter.IsChecked(QStringLiteral("TwoStepTools"), 77));
  EXPECT_GE(DisplayServicesStandInObject().CallCount("SetPromptText"), 2) << "before and after the transform";
}

// The filters along one axis, armed by the Data Buffers window's tools and run by its "Execute
// Filter", on a 5 x 5 image of 100 with a line of 9000 across row 2 (H) and down column 2 (V),
// period 3 and percent 100. Smoothing works in place, so along the line's crossing the rows read
// 100, (100 + 100 + 9000) / 3 = 3066, (3066 + 9000 + 100) / 3 = 4055, (4055 + 100 + 100) / 3 = 1418,
// 100; the high-pass gives the original minus that plus 32768.
TEST_F(ProcessingAreaTest, EachAxisFilterRunsFromItsDataBuffersWindowTool)
{
  auto lineImage = [](bool across) {
    std::vector<uint16_t> image(25, 100);
    for (int k = 0; k < 5; ++k) image[size_t(across ? 2 * 5 + k : k * 5 + 2)] = 9000;
    return image;
  };
  // One column of values down the rows, the same in every column.
  auto rows = [](std::vector<int> column) {
    std::vector<uint16_t> image(25);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) image[size_t(y * 5 + x)] = uint16_t(column[size_t(y)]);
    return image;
  };
  auto transposed = [](const std::vector<uint16_t>& image) {
    std::vector<uint16_t> t(25);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) t[size_t(x * 5 + y)] = image[size_t(y * 5 + x)];
    return t;
  };
  const std::vector<uint16_t> across = lineImage(true), flat(25, 100), level(25, 32768);
  const std::vector<uint16_t> smoothedDown = rows({100, 3066, 4055, 1418, 100});
  const std::vector<uint16_t> highPassDown =
      rows({32768, 100 - 3066 + 32768, 9000 - 4055 + 32768, 100 - 1418 + 32768, 32768});
  // The results on H and on V: a filter along the line keeps it, one across it spreads it.
  struct Case {
    int tool;
    const char* name;
    std::vector<uint16_t> onH, onV;
  } const cases[] = {
      {94, "MedianX", across, flat},
      {100, "MedianY", flat, transposed(across)},
      {95, "SmoothX", across, transposed(smoothedDown)},
      {102, "SmoothY", smoothedDown, transposed(across)},
      {106, "HighPassX", level, transposed(highPassDown)},
      {107, "HighPassY", highPassDown, level},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, 5, 5, across);
    OnToolClick(c.tool, nullptr);
    EXPECT_TRUE(IsPendingFilterTool(c.tool));
    EXPECT_EQ(Samples(0), across) << "arming runs nothing";
    OnToolClick(104, nullptr);
    EXPECT_EQ(Samples(0), c.onH);
    Fill(0, 5, 5, transposed(across));
    OnToolClick(104, nullptr);
    EXPECT_EQ(Samples(0), c.onV);
  }
}

// The Data Buffers window's filters take the parameters typed on the tool box at the moment they
// run: never those of an earlier click, nor the defaults while the tool box was not used yet. The
// 5 x 5 images hold 100 with a line of 9000 down column 2 (V) or across row 2 (H).
TEST_F(ProcessingAreaTest, TheDataBuffersWindowsFiltersTakeTheParametersTypedNow)
{
  Serve();
  std::unique_ptr<CBufferWindowDlg> window(CreateBufferWindow(nullptr));
  ASSERT_TRUE(window);
  auto press = [&](int tool) { PressFilterBandTool(window.get(), tool); };
  ToolBandBar& filter = frame_->FilterBar();
  auto image = [](std::vector<int> down, bool across) {
    std::vector<uint16_t> samples(25);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) samples[size_t(y * 5 + x)] = uint16_t(down[size_t(across ? y : x)]);
    return samples;
  };
  const std::vector<int> line = {100, 100, 9000, 100, 100}, flat = {32768, 32768, 32768, 32768, 32768};
  struct Case {
    int tool;
    const char *percent, *period;
    bool across;                // the H image, else V
    std::vector<int> expected;  // along the line's crossing, the same on every line
  } const cases[] = {
      // A period of 1 leaves the image unchanged; 3, the default, would smear the line.
      {95, "100", "1", false, line},
      // Period 5 averages all five rows at row 2 alone: 9400 / 5.
      {102, "100", "5", true, {100, 100, 1880, 100, 100}},
      // Half of the median (100) and half of the original: 4550.
      {94, "50", "3", false, {100, 100, 4550, 100, 100}},
      {100, "50", "3", true, {100, 100, 4550, 100, 100}},
      // The original minus its period-1 smoothing: 0, stored as 32768.
      {106, "100", "1", false, flat},
      // 9000 - 1880 + 32768 at row 2.
      {107, "100", "5", true, {32768, 32768, 39888, 32768, 32768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    filter.SetText(QStringLiteral("Filter"), 96, QString::fromLatin1(c.percent));
    filter.SetText(QStringLiteral("Filter"), 98, QString::fromLatin1(c.period));
    Fill(0, 5, 5, image(line, c.across));
    press(c.tool);
    press(104);
    EXPECT_EQ(Samples(0), image(c.expected, c.across));
  }

  // Sharpen factor 3 on rows 1000, 1100 .. 1400: each sample less three times the step of 100
  // from its left neighbour, the first kept.
  filter.SetText(QStringLiteral("OneStepTools"), 230, QStringLiteral("3"));
  Fill(0, 5, 5, image({1000, 1100, 1200, 1300, 1400}, false));
  OnToolClick(105, nullptr);
  EXPECT_EQ(Samples(0), image({1000, 800, 900, 1000, 1100}, false));

  // The user matrix of zeros: each sample times the multiplier plus the offset, as typed when
  // the window's Execute Filter runs it.
  TypeZeroUserMatrix("2", "5");
  Fill(0, 5, 5, std::vector<uint16_t>(25, 100));
  OnToolClick(114, nullptr);
  press(104);
  EXPECT_EQ(Samples(0), std::vector<uint16_t>(25, 205));
  frame_->MatrixBar().SetText(QStringLiteral("Matrix"), 226, QStringLiteral("3"));
  press(104);
  EXPECT_EQ(Samples(0), std::vector<uint16_t>(25, 620));
}

// The filter texts are read as a filter runs. Text that is no number is refused as in every value
// field: the filter runs with the kept value, the text shows it again and a message says so. A
// period runs within 1 to 19 and a sharpen factor below 1 as 1, the text shows that and a line
// says why; so does a buffer number of the arithmetic beyond the buffers in use, which is taken as
// the nearest one.
TEST_F(ProcessingAreaTest, FilterTextsRefuseTextThatIsNoNumberAndShowALimitedOne)
{
  Serve();
  std::unique_ptr<CBufferWindowDlg> window(CreateBufferWindow(nullptr));
  ASSERT_TRUE(window);
  auto press = [&](int tool) { PressFilterBandTool(window.get(), tool); };
  const auto execute = [&] { press(104); };
  ToolBandBar& filter = frame_->FilterBar();
  const QString parameters = QStringLiteral("Filter"), oneStep = QStringLiteral("OneStepTools");
  filter.SetText(parameters, 96, QStringLiteral("50"));
  filter.SetText(parameters, 98, QStringLiteral("5"));
  filter.SetText(oneStep, 230, QStringLiteral("3"));
  for (const auto& [id, text] : {std::pair{111, "1"}, std::pair{112, "2"}, std::pair{113, "3"}})
    filter.SetText(parameters, id, QString::fromLatin1(text));
  Fill(0, 5, 5, std::vector<uint16_t>(25, 100));
  press(95);  // a smoothing filter, pending
  execute();
  struct Case {
    const QString& band;
    int id;
    const char* typed;
    const char* shown;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {parameters, 96, "abc", " 50", {"\"abc\" is not a number: the field keeps 50."}},
      {parameters,
       96,
       "1e39",
       " 50",
       {"\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 50."}},
      {parameters,
       96,
       "-1e39",
       " 50",
       {"\"-1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 50."}},
      {parameters, 96, "nan", " 50", {"\"nan\" is not a number: the field keeps 50."}},
      {parameters, 98, "1.5x", "5", {"\"1.5x\" is not a number: the field keeps 5."}},
      {parameters, 98, "0", "1", {"\"0\" is limited (a period is at least 1): the period is set to 1."}},
      {parameters, 98, "-1e12", "1", {"\"-1e12\" is limited (a period is at least 1): the field keeps 1."}},
      {parameters, 98, "25", "19", {"\"25\" is limited (a period is at most 19): the period is set to 19."}},
      {parameters, 98, "1e12", "19", {"\"1e12\" is limited (a period is at most 19): the field keeps 19."}},
      {oneStep, 230, "", "3.0", {"\"\" is not a number: the field keeps 3.0."}},
      {oneStep,
       230,
       "0.5",
       "1.0",
       {"\"0.5\" is limited (a sharpen factor is at least 1): the sharpen factor is set to 1.0."}},
      {oneStep, 230, "-1e12", "1.0", {"\"-1e12\" is limited (a sharpen factor is at least 1): the field keeps 1.0."}},
      {oneStep,
       230,
       "1e39",
       "1.0",
       {"\"1e39\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field keeps 1.0."}},
      {oneStep, 230, "inf", "1.0", {"\"inf\" is not a number: the field keeps 1.0."}},
      // Buffer arithmetic: buffer numbers from 1 to the 30 buffers in use; with "-" the second
      // source is a buffer number too.
      {parameters, 111, "abc", "1", {"\"abc\" is not a number: the field keeps 1."}},
      {parameters, 111, "0", "1", {"\"0\" is limited (a buffer number is at least 1): the field keeps 1."}},
      {parameters,
       113,
       "31",
       "30",
       {"\"31\" is limited (a buffer number is at most 30): the buffer number is set to 30."}},
      {parameters, 113, "1e12", "30", {"\"1e12\" is limited (a buffer number is at most 30): the field keeps 30."}},
      {parameters,
       112,
       "-1e12",
       "1",
       {"\"-1e12\" is limited (a buffer number is at least 1): the buffer number is set to 1."}},
      {parameters, 112, "x3", "1", {"\"x3\" is not a number: the field keeps 1."}},
      {parameters, 112, "2", "2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    boxes_.Clear();
    filter.SetText(c.band, c.id, QString::fromLatin1(c.typed));
    execute();
    EXPECT_EQ(filter.Text(c.band, c.id), c.shown);
    EXPECT_EQ(FieldMessages(), c.messages);
  }
  EXPECT_EQ(g_filterSettings.percent, 50.0f);
  EXPECT_EQ(g_filterSettings.period, 19);
  EXPECT_EQ(g_filterSettings.sharpenFactor, 1.0f);
  EXPECT_EQ(g_filterSettings.arithSource1, 1);
  EXPECT_EQ(g_filterSettings.arithDestination, 30);
  EXPECT_EQ(g_filterSettings.arithFactor, 2.0f);
}

// Statistics picked while the cross-section window is hidden leave its last request alone; a
// report window the operator hid comes back after the main window took the focus.
TEST_F(ProcessingAreaTest, StatisticsLeaveAHiddenCrossSectionAloneAndBringTheReportBack)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 100));
  Serve();
  g_crossSectionLine.kind = 1;
  if (g_richTextOkDlg.IsCreated()) g_richTextOkDlg.Show(false);
  Click(frame_->FilterBar(), "OneStepTools", 1035);
  EXPECT_EQ(g_crossSectionLine.kind, 1) << "no window to show the distribution in";
  EXPECT_TRUE(g_richTextOkDlg.IsVisible());
  EXPECT_STREQ(g_richTextOkDlg.m_title, "Statistics for entire image in buffer #1");
  g_richTextOkDlg.Show(false);
  ShellServicesStandInObject().ClearCalls();
  Click(frame_->FilterBar(), "OneStepTools", 1035);
  EXPECT_TRUE(g_richTextOkDlg.IsVisible());
  EXPECT_EQ(ShellServicesStandInObject().CallCount("FocusMainWindow"), 1);
  Click(frame_->FilterBar(), "OneStepTools", 1035);
  EXPECT_EQ(ShellServicesStandInObject().CallCount("FocusMainWindow"), 1) << "a shown report is repainted";
  g_richTextOkDlg.Show(false);
}

// The Data Buffers window's own "Statistics" (35) and line-by-line flatten (237) arm their
// operation for "Execute Filter" as the Filter page's do.
TEST_F(ProcessingAreaTest, TheWindowsStatisticsAndFlattenAreArmedForExecuteFilter)
{
  std::vector<uint16_t> tilted(25);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) tilted[size_t(y * 5 + x)] = uint16_t(1000 + 100 * x + 7 * y);
  Fill(0, 5, 5, tilted);
  if (g_richTextOkDlg.IsCreated()) g_richTextOkDlg.Show(false);
  OnToolClick(35, nullptr);
  EXPECT_TRUE(IsPendingFilterTool(35));
  EXPECT_FALSE(g_richTextOkDlg.IsCreated() && g_richTextOkDlg.IsVisible()) << "arming shows nothing";
  OnToolClick(104, nullptr);
  ASSERT_TRUE(g_richTextOkDlg.IsVisible());
  EXPECT_STREQ(g_richTextOkDlg.m_title, "Statistics for entire image in buffer #1");
  g_richTextOkDlg.Show(false);

  OnToolClick(237, nullptr);
  EXPECT_TRUE(IsPendingFilterTool(237));
  EXPECT_EQ(Samples(0), tilted) << "arming levels nothing";
  OnToolClick(104, nullptr);
  // A first-order fit of each row takes its slope out: every row is level.
  for (int y = 0; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(Samples(0)[size_t(y * 5 + x)], Samples(0)[size_t(y * 5)]) << x << ", " << y;
}

// A filter chosen on the Data Buffers window's bar is shown pressed on the Filter page once the
// window refreshes the tool states, and the one chosen before is no longer pressed.
TEST_F(ProcessingAreaTest, TheFilterPageShowsAFilterChosenOnTheImageWindow)
{
  ToolBandBar& bar = frame_->FilterBar();
  const QString twoStep = QStringLiteral("TwoStepTools");
  Click(bar, "TwoStepTools", 73);
  ASSERT_TRUE(bar.IsChecked(twoStep, 73));
  struct Case {
    int windowTool, pressed;
  } const cases[] = {{101, 101}, {103, 103}, {108, 108}, {109, 109}, {73, 73}};
  for (const Case& c : cases) {
    OnToolClick(c.windowTool, nullptr);
    frame_->UpdateTools();
    for (int id : {73, 237, 101, 103, 108, 109, 35})
      EXPECT_EQ(bar.IsChecked(twoStep, id), id == c.pressed) << c.windowTool << " " << id;
  }
}

// The band "FFT" picks the power spectrum along a column; tool 26 then starts the same pick.
TEST_F(ProcessingAreaTest, TheVerticalPowerSpectrumIsPickedFromTheFftBand)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 100));
  // The cross-section window as the pick reaches it: the kinds it was asked for, and where.
  struct Requests : AnalysisServicesStandIn {
    void TakeCrossSectionRequest(int kind, int buffer, int x0, int y0, int, int) override
    {
      taken.push_back({kind, buffer, x0, y0});
    }
    std::vector<std::array<int, 4>> taken;
  } window;
  RegisterAnalysisServices(&window);
  g_fftPickTool = 1001;
  OnToolClick(1002, nullptr);
  EXPECT_EQ(g_mouseTool, 1002);
  EXPECT_EQ(g_promptText, "Pick position for FFT vertically across image");
  OnToolMouseDown(100, 120);
  OnToolMouseUp(100, 120);
  RegisterAnalysisServices(nullptr);
  EXPECT_EQ(window.taken, (std::vector<std::array<int, 4>>{{5, 0, 100, 120}}))
      << "the press asks for the column's power spectrum";

  OnToolClick(26, nullptr);
  EXPECT_EQ(g_mouseTool, -1) << "tool 26 ends the pick it starts";
  OnToolClick(26, nullptr);
  EXPECT_EQ(g_mouseTool, 1002);
  EXPECT_EQ(g_promptText, "Pick position for FFT vertially across image");
  OnToolClick(1001, nullptr);
  EXPECT_EQ(g_mouseTool, 1001);
  EXPECT_EQ(g_fftPickTool, 1001);
  g_fftPickTool = 1001;
}

// The Data Buffers window levels with its own choices: the fit order chosen on its bar (the one
// order the Filter page shows too), its levelling scope and its option, not the tool box's scope.
// Buffers 0 and 1 (one group) and 2 (another) hold 20000 + x^3 / 25 + y^3 / 50 on 64 x 64
// samples: a third-order surface fit takes it all out, leaving 32768 up to the rounding of the codes.
TEST_F(ProcessingAreaTest, TheDataBuffersWindowLevelsWithItsOwnOrderScopeAndOption)
{
  std::unique_ptr<CBufferWindowDlg> window(CreateBufferWindow(nullptr));
  ASSERT_TRUE(window);
  // A tool of the processing band "BPO" or the filter band "BF".
  auto press = [&](int tool) {
    QAction* action = nullptr;
    for (const char* name : {"BPO", "BF"})
      for (QAction* a : window->findChild<WrappingBand*>(QString::fromLatin1(name))->actions())
        if (a->objectName() == QString::number(tool)) action = a;
    ASSERT_NE(action, nullptr) << tool;
    action->trigger();
  };
  std::vector<uint16_t> cubic(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      cubic[size_t(y) * 64 + size_t(x)] = uint16_t(std::lround(20000 + x * x * x / 25.0 + y * y * y / 50.0));
  auto fillAll = [&] {
    for (int b = 0; b < 3; ++b) {
      Fill(b, 64, 64, cubic).co_window_hi = 12345.0f;
      BufferAt(b).length_x = BufferAt(b).length_y = 100.0f;
    }
    BufferAt(1).Group_id = BufferAt(0).Group_id;
  };
  auto levelled = [&](int b) {
    for (uint16_t s : Samples(b))
      if (std::abs(int(s) - 32768) > 2) return false;
    return true;
  };
  fillAll();
  press(241);  // "Fit Order 3"
  frame_->UpdateTools();
  EXPECT_TRUE(frame_->FilterBar().IsChecked(QStringLiteral("Toolbox12"), 241)) << "one fit order for both";
  press(80);  // "Level Group"
  press(73);
  press(104);
  EXPECT_TRUE(levelled(0));
  EXPECT_TRUE(levelled(1)) << "the window's group scope";
  EXPECT_EQ(Samples(2), cubic) << "another group";
  EXPECT_NE(BufferAt(0).co_window_hi, 12345.0f) << "the option adjusts the contrast";
  EXPECT_EQ(g_filterScope, 1) << "the tool box's scope stays";

  // Option off: levelled without adjusting the contrast; order 1 leaves the cubic bow.
  fillAll();
  press(83);
  press(104);
  EXPECT_TRUE(levelled(0));
  EXPECT_EQ(BufferAt(0).co_window_hi, 12345.0f);
  fillAll();
  press(239);
  press(104);
  EXPECT_FALSE(levelled(0));
}

// The processing runs under the wait cursor: a message it shows on the way finds the wait cursor
// on top, and afterwards the cursor shown before (here a cross) is back on top. The buffer is
// rendered line-flattened, so each of these steps tells of its switch to raw rendering.
TEST_F(ProcessingAreaTest, ProcessingRunsUnderTheWaitCursor)
{
  struct CursorAtMessage : MessageService {
    int Show(const MessageBoxRequest& request) override
    {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      shapes.push_back(cursor ? int(cursor->shape()) : -1);
      texts.push_back(request.text);
      return 1;
    }
    std::vector<int> shapes;
    std::vector<std::string> texts;
  } messages;
  ScopedMessageService scoped(messages);
  std::vector<uint16_t> tilted(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) tilted[size_t(y) * 64 + size_t(x)] = uint16_t(1000 + 10 * x + 3 * y);
  const std::string toRaw = "Rendering was changed to RAW\nto show result of level/flatten correctly";
  const struct {
    const char* name;
    std::vector<int> clicks;  // Filter page tools
    std::string message;
  } cases[] = {
      {"level", {73, 104}, toRaw},
      {"flatten at once", {1237}, toRaw},
      {"statistics",
       {1035},
       "The rendering will be changed to 'RAW'\nThis will assure that the statistical data\n"
       "correspond with the image you see on the screen."},
  };
  QGuiApplication::setOverrideCursor(Qt::CrossCursor);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, 64, 64, tilted).drawmode = 4;
    messages.shapes.clear();
    messages.texts.clear();
    for (int tool : c.clicks)
      Click(frame_->FilterBar(), tool == 1237 || tool == 1035 ? "OneStepTools" : "TwoStepTools", tool);
    // (The test's undo folder may refuse the backup first, which is told under the wait cursor too.)
    ASSERT_FALSE(messages.texts.empty());
    EXPECT_EQ(messages.texts.back(), c.message);
    EXPECT_EQ(messages.shapes, std::vector<int>(messages.shapes.size(), int(Qt::WaitCursor)));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  }
  QGuiApplication::restoreOverrideCursor();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  if (g_richTextOkDlg.IsCreated()) g_richTextOkDlg.Show(false);
}

// The Cover page served as the program runs it, over buffer 0's picture painted black.
class CoverPageTest : public ProcessingAreaTest {
 protected:
  void SetUp() override
  {
    ProcessingAreaTest::SetUp();
    Serve();
    InstallDisplayServices();
    g_acquisitionTimers.displayActive = 1;  // repaints reach the picture
    g_screenBitmap.image.fill(Qt::black);
    tile_ = GetPictureArea(0);
  }
  void TearDown() override
  {
    g_acquisitionTimers.displayActive = 0;
    RegisterDisplayServices(nullptr);
    ProcessingAreaTest::TearDown();
  }
  CToolboxCoverage& Cover() { return frame_->Coverage(); }
  QRgb Pixel(int x, int y) const { return g_screenBitmap.image.pixel(x, y); }
  QComboBox* List(const char* name)
  {
    for (QComboBox* box : Cover().findChildren<QComboBox*>())
      if (box->accessibleName() == QString::fromLatin1(name)) return box;
    return nullptr;
  }
  // Picture columns [x0, x1] of the whole tile painted in one colour.
  void PaintColumns(int x0, int x1, QRgb color)
  {
    for (int y = 0; y <= tile_.bottom; ++y)
      for (int x = x0; x <= x1; ++x) g_screenBitmap.image.setPixel(x, y, color);
  }
  // The pure-yellow pixels strictly inside the tile.
  int YellowInside() const
  {
    int n = 0;
    for (int y = tile_.top + 1; y < tile_.bottom; ++y)
      for (int x = tile_.x + 1; x < tile_.right; ++x) n += Pixel(x, y) == qRgb(255, 255, 0);
    return n;
  }
  TileRect tile_;
};

// Placed text is drawn in pure yellow alone, so every pixel of it is a marked pixel: none is a blend
// of yellow and the image. The coverage then counts each of them as one cell of
// columns / (right - left - 1) x rows / (bottom - top - 1) samples.
TEST_F(CoverPageTest, PlacedTextIsAMarkedArea)
{
  Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 100));
  Cover().ClickTool(104);
  Cover().Bar().SetText(QStringLiteral("Filter5"), 602, QStringLiteral("Wq#8@"));
  Cover().ClickTool(603);
  ASSERT_EQ(g_mouseTool, 306);
  OnToolMouseDown(40, 100);
  OnToolMouseUp(40, 100);
  int yellow = 0, other = 0;
  for (int y = 0; y < g_screenBitmap.image.height(); ++y)
    for (int x = 0; x < g_screenBitmap.image.width(); ++x) {
      const QRgb p = Pixel(x, y);
      yellow += p == qRgb(255, 255, 0);
      other += p != qRgb(255, 255, 0) && p != qRgb(0, 0, 0);
    }
  EXPECT_GT(yellow, 20);
  EXPECT_EQ(other, 0) << "blended pixels";
  ASSERT_EQ(YellowInside(), yellow);
  analysis().ComputeCoverage(0, 1);
  const double cell = 64.0 / (tile_.right - tile_.x - 1) * 64.0 / (tile_.bottom - tile_.top - 1);
  EXPECT_EQ(Cover().ResultText(310), QString::asprintf("%0.0f", yellow * cell));
}

// Colour-table entry i is RGB (i, 255 - i, 99); black is none of them.
QRgb TableColor(int i)
{
  return qRgb(i, 255 - i, 99);
}

class CoverColorTest : public CoverPageTest {
 protected:
  void SetUp() override
  {
    CoverPageTest::SetUp();
    std::copy(std::begin(g_colorTable), std::end(g_colorTable), saved_);
    for (int i = 0; i < 256; ++i) g_colorTable[i] = {uint8_t(i), uint8_t(255 - i), 99};
  }
  void TearDown() override
  {
    std::copy(std::begin(saved_), std::end(saved_), g_colorTable);
    CoverPageTest::TearDown();
  }
  ColorTableEntry saved_[256];
};

// "Pick" reads the colour under the click, the sample there and the colour's value in the display
// window (low 10, high 250: (250 - 10) i / 240 + 10 for data other than heights); "Start
// Processing" (405) paints yellow every pixel inside the tile whose colour meets the chosen
// condition, an index outside 2 .. 242 counting as 242, and measures them. The tile's inner columns
// 1 .. 255 hold five stripes of 51 columns, 20 % each: indexes 50, 55, 65, 150 and black.
TEST_F(CoverColorTest, PickedColourValueAndConversionByCondition)
{
  std::vector<uint16_t> samples(64 * 64);
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) samples[size_t(r) * 64 + size_t(c)] = uint16_t(40000 + 100 * c + r);
  BufferRecord& record = Fill(0, 64, 64, samples);
  record.source_mode = 5;
  record.co_window_lo = 10.0f;
  record.co_window_hi = 250.0f;
  record.length_x = record.length_y = 100.0f;
  const int stripes[] = {50, 55, 65, 150, -1};
  for (int k = 0; k < 5; ++k)
    PaintColumns(1 + 51 * k, 51 * (k + 1), stripes[k] < 0 ? qRgb(0, 0, 0) : TableColor(stripes[k]));
  Cover().ClickTool(103);
  ASSERT_EQ(g_mouseTool, 317);
  EXPECT_EQ(g_promptText, "Pick color on image");
  const QString band = QStringLiteral("Filter3");
  // The black stripe is outside the colour table.
  OnToolMouseDown(220, 100);
  EXPECT_EQ(Cover().Bar().Text(band, 402), QStringLiteral("<<>>"));
  // x 70 is column 70 x 64 / 256 = 17, y 100 row (256 - 100) x 64 / 256 = 39: 40000 + 1700 + 39,
  // less 32768 for these bipolar data.
  OnToolMouseDown(70, 100);
  EXPECT_EQ(Cover().Bar().Text(band, 402), QStringLiteral("65.00"));
  const struct {
    int condition;
    const char* percent;
  } cases[] = {{0, "20.00"}, {1, "80.00"}, {2, "20.00"}, {3, "40.00"}};
  QComboBox* condition = List("Color Instructions");
  ASSERT_NE(condition, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    for (int k = 0; k < 5; ++k)
      PaintColumns(1 + 51 * k, 51 * (k + 1), stripes[k] < 0 ? qRgb(0, 0, 0) : TableColor(stripes[k]));
    condition->setCurrentIndex(c.condition);
    Cover().ClickTool(405);
    EXPECT_EQ(Cover().ResultText(308), QString::fromLatin1(c.percent));
    EXPECT_EQ(Cover().ResultText(310), QString::asprintf("%0.0f", YellowInside() * 64.0 / 255 * 64.0 / 255));
  }
  // "Fill in color" writes the picked value back: 41739 - 32768 as a bipolar value.
  PaintColumns(1, 51, qRgb(255, 255, 0));
  Cover().ClickTool(105);
  List("Operation")->setCurrentIndex(4);
  Cover().ClickTool(503);
  EXPECT_EQ(Samples(0)[0], 41739);
  EXPECT_EQ(Samples(0)[size_t(63) * 64 + 63], 40000 + 6300 + 63);

  // "Clear All" repaints the picture without the marks and empties the results.
  PaintColumns(1, 51, qRgb(255, 255, 0));
  Cover().ClickTool(405);
  ASSERT_GT(YellowInside(), 0);
  QPushButton* clear = nullptr;
  for (QPushButton* b : Cover().findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Clear All")) clear = b;
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(YellowInside(), 0);
  EXPECT_EQ(g_promptText, " ");
  for (int id : {310, 308, 309}) EXPECT_EQ(Cover().ResultText(id), QStringLiteral("-")) << id;
}

// "Start Processing" (503) of the Process mode asks for an undo level and shifts the samples
// under the yellow marks of the working buffer's tile in every buffer of the scope chosen in the
// list. The marks cover the tile's columns 1 .. 127, which hold the samples of columns 0 .. 31
// (pixel x = c x 255 / 64 + 1). The amount 0.5 of these bipolar data is
// trunc(0.5 x 3276.8 + 32768) - 32768 = 1638 codes: 1000 becomes 2638. An amount that is no number
// is refused as in every value field: the run shifts by the 0.5 kept and the text shows it again;
// so is an amount whose code no 32-bit number holds, with the reason.
TEST_F(CoverPageTest, ProcessingShiftsTheMarkedSamplesOfTheScopeInZUnits)
{
  g_currentBuffer = 0;
  const char* const kTooFar = "\"";
  const char* const kTooFarEnd =
      "\" is refused (a shift is less than 2147483648 codes either way): the field keeps 0.5.";
  const struct {
    int scope;  // list entry
    std::vector<int> changed;
    const char* amount;  // as typed
    std::vector<std::string> refusal;
  } cases[] = {{0, {0}, "0.5", {}},
               {1, {0, 1}, "abc", {"\"abc\" is not a number: the field keeps 0.5."}},
               {2, {0, 2}, "", {"\"\" is not a number: the field keeps 0.5."}},
               {0, {0}, "1e12", {kTooFar + std::string("1e12") + kTooFarEnd}},
               {0, {0}, "-1e12", {kTooFar + std::string("-1e12") + kTooFarEnd}},
               {3, {0, 1, 2, 3}, "0.5", {}}};
  Cover().ClickTool(105);
  List("Operation")->setCurrentIndex(0);
  EXPECT_TRUE(Cover().Bar().IsEnabled(QStringLiteral("Filter4"), 504));
  int runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    Cover().Bar().SetText(QStringLiteral("Filter4"), 504, QString::fromLatin1(c.amount));
    for (int b = 0; b < 4; ++b) {
      BufferRecord& r = Fill(b, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
      r.source_mode = 5;
      r.length_x = r.length_y = 100.0f;
    }
    BufferAt(1).Group_id = BufferAt(0).Group_id;
    BufferAt(0).on_screen = BufferAt(2).on_screen = 1;
    g_screenBitmap.image.fill(Qt::black);
    PaintColumns(0, 127, qRgb(255, 255, 0));
    List("Process Scope")->setCurrentIndex(c.scope);
    Cover().ClickTool(503);
    // Each run asks for an undo level; these test-owned samples cannot be written, which the
    // warning tells. Then comes the refusal of the amount, if any.
    runs += 1 + int(c.refusal.size());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), size_t(runs));
    EXPECT_EQ(boxes[size_t(runs) - 1 - c.refusal.size()], "Unable to backup data. UNDO will not be available!");
    EXPECT_EQ(std::vector<std::string>(boxes.end() - std::ptrdiff_t(c.refusal.size()), boxes.end()), c.refusal);
    EXPECT_EQ(Cover().Bar().Text(QStringLiteral("Filter4"), 504), QStringLiteral("0.5"));
    for (int b = 0; b < 4; ++b) {
      const bool changed = std::count(c.changed.begin(), c.changed.end(), b) > 0;
      for (int col : {0, 31, 32, 63})
        EXPECT_EQ(Samples(b)[size_t(20) * 64 + size_t(col)], changed && col <= 31 ? 2638 : 1000)
            << "buffer " << b << " column " << col;
    }
    EXPECT_EQ(YellowInside(), 0) << "the repaint takes the marks away";
  }
  List("Operation")->setCurrentIndex(1);
  EXPECT_FALSE(Cover().Bar().IsEnabled(QStringLiteral("Filter4"), 504));
}

// The Indent measurement of the image window asks the page for its edge height, the "Edge Height"
// text (0.1 at first). Text that is no number is refused as in every value field: the height kept
// is measured with and shown again, and a message says so.
TEST_F(CoverPageTest, EdgeHeightRefusesTextThatIsNoNumber)
{
  const struct {
    const char* typed;
    float taken;
    const char* shown;
    std::vector<std::string> messages;
  } cases[] = {
      {"abc", 0.1f, "0.1", {"\"abc\" is not a number: the field keeps 0.1."}},
      {"2.5", 2.5f, "2.5", {}},
      {"3 nm", 2.5f, "2.5", {"\"3 nm\" is not a number: the field keeps 2.5."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.Clear();
    Cover().Bar().SetText(QStringLiteral("Filter1"), 303, QString::fromLatin1(c.typed));
    EXPECT_EQ(analysis().CoverageTolerance(), c.taken);
    EXPECT_EQ(Cover().Bar().Text(QStringLiteral("Filter1"), 303), QString::fromLatin1(c.shown));
    EXPECT_EQ(BoxTexts(), c.messages);
  }
}

// The Indent tool measures only a buffer rendered raw; otherwise it says so and the mouse tool
// stays as it was.
TEST_F(CoverPageTest, IndentAsksForRawRendering)
{
  BufferRecord& r = Fill(0, 64, 64, std::vector<uint16_t>(64 * 64, 1000));
  g_currentBuffer = 0;
  Cover().ClickTool(102);
  Cover().ClickTool(201);
  ASSERT_EQ(g_mouseTool, 301);
  r.drawmode = 4;
  Cover().ClickTool(301);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please switch to RAW display first"});
  EXPECT_EQ(g_mouseTool, 301);
  r.drawmode = 0;
  Cover().ClickTool(301);
  EXPECT_EQ(g_mouseTool, 1546);
  EXPECT_EQ(g_promptText, "Click inside area of interest");
}

}  // namespace
}  // namespace quorra
