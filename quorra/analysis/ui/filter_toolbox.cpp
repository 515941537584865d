/*
 * Builds a tabbed tool window and turns its button clicks into changes of shared filter settings
 * and into runs of image filters. Each of three pages is a tool bar whose click signal reaches one
 * handler with the tool's id; the handler writes the global settings, scope, frame modes or
 * Fourier state, or starts the processing, and mostly ends in UpdateTools. UpdateTools reads those
 * globals back to decide which tools are enabled and pressed, so the bars hold no state of their
 * own beyond typed text. Typed numbers enter the settings through ReadParameterTexts, which the
 * click handlers do not call themselves. The pages must be built before the first UpdateTools,
 * because it touches every bar.
 */
#include "analysis/ui/filter_toolbox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#include <QCloseEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/area_filters.h"
#include "analysis/filter_commands.h"
#include "analysis/filter_engine.h"
#include "analysis/fourier_page.h"
#include "analysis/services.h"
#include "analysis/ui/coverage_page.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/setup_sheet.h"
#include "display/frame_tools.h"
#include "display/services.h"
#include "display/undo_files.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/ui/tool_band.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"
#include "spectroscopy/grid_maps.h"

namespace quorra {

namespace {

// Filter page tools.
enum : int {
  kScopeSelected = 84,
  kScopeGroup = 80,
  kScopeScreen = 81,
  kScopeAll = 82,
  kAdjustContrast = 83,
  kOrderCaption = 70,
  // The ids 239 to 242 stand for the orders 1 to 4, and the handler computes the order from the
  // id, so the four must stay consecutive. The next number, 243, is already the exclusion area's.
  kFirstOrder = 239,
  kLevelId = 73,
  kFlattenId = 237,
  // The one-step version of a tool has the two-step id plus 1000, here 237 and 1237, and likewise
  // 35 and 1035 for the statistics. The click handler sees just the id, so choosing a filter and
  // running it at once need different numbers.
  kOneStepFlatten = 1237,
  kMedianXY = 101,
  kSmoothXY = 103,
  kHighPassXY = 108,
  kArithmetic = 109,
  kStatisticsPending = 35,
  kStatisticsNow = 1035,
  kExecute = 104,
  kRotate = 90,
  kMirrorX = 91,
  kInvert = 93,
  kSharpen = 105,
  kPercent = 96,
  kPercentLabel = 97,
  kPeriod = 98,
  kPeriodLabel = 99,
  kSharpenFactor = 230,
  kArithOperator = 110,
  kArithSource1 = 111,
  kArithSource2 = 112,
  kArithDest = 113,
  kOptions = 78,
  kUndo = 20012,
  kGridCurve = 53,
  kGridImage = 245,
  kReferenceArea = 76,
  kExclusionArea = 243,
  kProcessingArea = 77,
};
// The grid-image kind tools: STM kinds (mean current, slopes, barrier) and force-curve kinds.
constexpr int kStmKindTools[] = {246, 253, 254, 255};
// The captions in BuildFilterPage are matched to these ids by position. An id added here or to the
// STM list needs its caption at the same index, or the loop there reads past the end of the
// caption array.
constexpr int kForceKindTools[] = {247, 248, 249, 250};
// Matrix page tools.
enum : int {
  kEdgeProcessing = 115,
  // The twelve kinds take the ids 1150 to 1161; the id less 1150 is the index into kEdgeKinds and
  // the value kept in matrixKind.
  kEdgeKindFirst = 1150,
  // The 25 cells are numbered row by row as 200 + row * 5 + column, counted from 0: row 2, column
  // 3 is 213. They end at 224, directly below the offset's id, so the grid cannot grow without
  // moving the ids that follow.
  kCellFirst = 200,
  kOffset = 225,
  kMultiplier = 226,
  kMatrixPercent = 235,
  kOffsetLabel = 20014,
  kMultiplierLabel = 20013,
  kMatrixPercentLabel = 236
};

// FFT page tools.
enum : int {
  kFftTransform = 232,
  kFilterCount = 304,
  kRemoveAll = 311,
  kApplySame = 312,
  kFilterMask = 320,
  kApplyLabel = 335,
  kOpenFilters = 20001,
  kSaveFilters = 20003,
  kBandpassCircle = 300,
  kRejectCircle = 301,
  kBandpassRectangle = 302,
  kRejectRectangle = 303,
  kRemoveFilter = 310,
  // A mouse tool number, compared with CurrentMouseTool, and not a toolbar id. That it equals
  // kSharpen does no harm because the two are never looked up in the same place.
  kRemoveFilterMouseTool = 105
};

// The position is the meaning: index 10 selects the Laplace weights and index 11 the editable
// matrix, and both are tested as plain numbers elsewhere, so entries must not be reordered.
const char* const kEdgeKinds[12] = {"North", "South", "East", "West", "NE",      "NW",
                                    "SE",    "SW",    "X",    "Y",    "LaPlace", "user"};

// A tool is addressed by its band's name together with its id, so one id may stand in several
// bands. Where it does, as with kFftTransform, the state is set with the "Everywhere" calls; the
// calls that name a band are for a single copy.
const QString kScopeBand = QStringLiteral("Toolbox11");
const QString kOrderBand = QStringLiteral("Toolbox12");
const QString kOneStepBand = QStringLiteral("OneStepTools");
const QString kTwoStepBand = QStringLiteral("TwoStepTools");
const QString kParameterBand = QStringLiteral("Filter");
const QString kMiscBand = QStringLiteral("Miscellaneous");
const QString kGridBand = QStringLiteral("SpsGrid");
const QString kForceGridBand = QStringLiteral("ForceGrid");
const QString kMatrixBand = QStringLiteral("Matrix");
const QString kKindsBand = QStringLiteral("EdgeKinds");
const QString kFftOneStepBand = QStringLiteral("FFTOneStepTools");

// Rows are counted from 0 here and from 1 in the name: row 0 gives "MatrixRow1".
QString CellBand(int row)
{
  return QStringLiteral("MatrixRow%1").arg(row + 1);
}

// Each band stands on a row of its own and wraps onto further rows where the window is too narrow
// for it, so that no tool hides behind an overflow button.
void StackedBand(ToolBandBar& bar, const QString& band)
{
  bar.AddWrappingRow(band, band);
}

// A tool with its description, which the bar keeps as the tool's name and shows as its tip.
void AddDescribedTool(ToolBandBar& bar, const QString& band, int id, const char* caption, const char* description,
                      ToolKind kind, bool group)
{
  bar.AddTool(band, id, QString::fromLatin1(caption), kind, QString::fromLatin1(description), {}, group);
}

// The number in a text tool, or nothing after the refusal every value field gives: the text then
// shows `kept` again and a message says so.
std::optional<float> TakeToolNumber(ToolBandBar& bar, const QString& band, int id, const QString& kept)
{
  return TakeFieldNumber(bar.TextBox(band, id), [&] { bar.SetText(band, id, kept); });
}

// A text tool that holds a whole number: text that is no number keeps `stored`; a number's
// fraction is cut off, and the text shows what was taken when that changed it. A number beyond what
// the whole number keeps exactly is held at the nearer end and said, `what` naming the value.
void TakeWholeNumber(ToolBandBar& bar, const QString& band, int id, float& stored, const char* what)
{
  // The limit also fits an int with room to spare, which ShowKernel relies on when it casts the
  // percentage, offset and multiplier to int for display.
  constexpr float kWholeMost = 1.0e9f;
  const auto text = [](float value) { return QString::number(static_cast<qint64>(value)); };
  // Copied before the number is taken, because a refusal or a correction replaces the text in the
  // box and the message still has to quote what was typed.
  const QString typedText = bar.Text(band, id);
  const std::optional<float> typed = TakeToolNumber(bar, band, id, text(stored));
  if (!typed) return;
  const float old = stored;
  // The cut goes towards zero: 2.7 is stored as 2 and -2.7 as -2, while 3e9 is first held at 1e9.
  stored = std::trunc(std::clamp(*typed, -kWholeMost, kWholeMost));
  if (stored != *typed) bar.SetText(band, id, text(stored));
  // A fraction that was cut is shown in the text without a message; a message comes just for a
  // number beyond the limit.
  if (std::fabs(*typed) > kWholeMost)
    SayFieldLimited(bar.TextBox(band, id), typedText,
                    FormatC("%s is at %s %.0f", what, *typed > 0 ? "most" : "least", double(stored)),
                    SetWords(stored != old, what, bar.Text(band, id), ""));
}

// A buffer number from 1: one beyond the buffers in use runs as the nearest one; the text shows it
// and a line says so.
void TakeBufferNumber(ToolBandBar& bar, const QString& band, int id, int& stored, int buffers)
{
  const QString typedText = bar.Text(band, id);
  const std::optional<float> number = TakeToolNumber(bar, band, id, QString::number(stored));
  if (!number) return;
  const int old = stored;
  // The clamp comes before the cast because converting a float beyond int's range is undefined.
  // With 8 buffers, 12 becomes 8, 0 becomes 1 and 2.9 becomes 2. The caller must pass at least 1
  // for `buffers`, or the clamp's bounds would be the wrong way round.
  stored = static_cast<int>(std::clamp(*number, 1.0f, static_cast<float>(buffers)));
  if (static_cast<float>(stored) != *number) bar.SetText(band, id, QString::number(stored));
  SayFieldBounded(bar.TextBox(band, id), typedText, *number, 1.0f, static_cast<float>(buffers), "a buffer number", "",
                  stored != old);
}

// Any value outside 1 to 3 gets the fourth order's caption, so an unset 0 would read "4th". The
// line break splits the caption over two lines of the button.
QString OrderCaption(int order)
{
  switch (order) {
    case 1:
      return QStringLiteral("1st\nOrder");
    case 2:
      return QStringLiteral("2nd\nOrder");
    case 3:
      return QStringLiteral("3rd\nOrder");
    default:
      return QStringLiteral("4th\nOrder");
  }
}

}  // namespace

CToolboxFrame::CToolboxFrame(QWidget* owner) : QWidget(owner, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Filter Toolbox"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* sheet = m_sheet = new QTabWidget(this);
  layout->addWidget(sheet);
  // The pages are created without a parent; addTab gives them to the tab widget, which then
  // deletes them. They are main windows because FitHeightToRows finds a page's rows through its
  // central widget.
  auto* filterPage = new QMainWindow;
  auto* matrixPage = new QMainWindow;
  auto* fftPage = new QMainWindow;
  m_fftPage = fftPage;
  sheet->addTab(filterPage, QStringLiteral("Filter"));
  sheet->addTab(matrixPage, QStringLiteral("Matrix"));
  sheet->addTab(fftPage, QStringLiteral("FFT"));
  BuildFilterPage(filterPage);
  BuildMatrixPage(matrixPage);
  BuildFftPage(fftPage);
  m_cover = new CToolboxCoverage;
  sheet->addTab(m_cover, QStringLiteral("Cover"));
  // Connected after the last addTab: adding the first page already changes the current index and
  // emits this signal, and UpdateTools would then run on bars that do not exist yet.
  connect(sheet, &QTabWidget::currentChanged, this, [this] { UpdateTools(); });
  UpdateTools();
}

// The page arrives as a plain QWidget but must be a QMainWindow, since the cast below is not
// checked at run time. The same holds for the other two build methods.
void CToolboxFrame::BuildFilterPage(QWidget* page)
{
  auto* host = static_cast<QMainWindow*>(page);
  m_filter = new ToolBandBar(host);
  ToolBandBar& b = *m_filter;
  // Each tool carries its description (shown as its tool tip); a label only names the text
  // tool beside it.
  const auto button = [&b](const QString& band, int id, const char* caption, const char* description,
                           bool group = false) {
    AddDescribedTool(b, band, id, caption, description, ToolKind::Button, group);
  };
  const auto text = [&b](const QString& band, int id, const char* caption, const char* description,
                         ToolKind kind = ToolKind::Text,
                         bool group = false) { AddDescribedTool(b, band, id, caption, description, kind, group); };
  StackedBand(b, kScopeBand);
  button(kScopeBand, kScopeSelected, "Filter Selected Buffer", "filter selected buffer");
  button(kScopeBand, kScopeGroup, "Filter Buffers in Group", "filter all buffers in group");
  button(kScopeBand, kScopeScreen, "Filter Buffers on Screen", "filter all buffers on screen");
  button(kScopeBand, kScopeAll, "Filter All Buffers", "filter all buffers");
  button(kScopeBand, kAdjustContrast, "After Filter Adjust Contrast", "adjust contrast after processing", true);
  StackedBand(b, kOrderBand);
  button(kOrderBand, kOrderCaption, "1st\r\nOrder", "flatten and level order");
  button(kOrderBand, kFirstOrder, "First Order", "first order fit");
  button(kOrderBand, kFirstOrder + 1, "Second Order", "second order fit");
  button(kOrderBand, kFirstOrder + 2, "Third Order", "third order fit");
  button(kOrderBand, kFirstOrder + 3, "Fourth Order", "forth order fit");
  // Clicking a filter in this band just records it as pending and lights its button; the Execute
  // tool at the end runs it. The three area tools between them switch frame modes and leave the
  // pending filter as it is.
  StackedBand(b, kTwoStepBand);
  button(kTwoStepBand, kLevelId, "level", "level surface uniformly");
  button(kTwoStepBand, kFlattenId, "flatten linebyline", "flatten surface");
  button(kTwoStepBand, kReferenceArea, "reference area", "reference (green)  exclusion(red) areas");
  button(kTwoStepBand, kExclusionArea, "exclusion area", "exclusion areas for flatten");
  button(kTwoStepBand, kProcessingArea, "FilterProcArea", "frame processing area");
  button(kTwoStepBand, kMedianXY, "MedianXY", "median (despeckle) 2dim", true);
  button(kTwoStepBand, kSmoothXY, "SmoothXY", "smooth (average) 2dim");
  button(kTwoStepBand, kHighPassXY, "HighPassXY", "highpass (edge detect) 2dim");
  button(kTwoStepBand, kArithmetic, "Arithmetic", "arithmetic operations with buffers");
  button(kTwoStepBand, kStatisticsPending, "Statistics", "statistics on selected buffer");
  button(kTwoStepBand, kExecute, "Execute Filter", "execute selected filter", true);
  StackedBand(b, kParameterBand);
  text(kParameterBand, kPercent, "Percent", "percentage applied");
  text(kParameterBand, kPercentLabel, "%", "percentage applied", ToolKind::Label);
  text(kParameterBand, kPeriod, "Period", "period (data points)");
  text(kParameterBand, kPeriodLabel, "P", "period (data points)", ToolKind::Label);
  text(kParameterBand, kArithOperator, "ArithOperator", "operator for buffer arithmetic", ToolKind::List, true);
  text(kParameterBand, kArithSource1, "ArithSource1", "source buffer 1");
  text(kParameterBand, kArithSource2, "ArithSource2", "source buffer 2");
  text(kParameterBand, kArithDest, "ArithDest", "destination buffer");
  // The one-step tools stand in the "Filter" band with their full descriptions and again, with
  // shorter ones, in "OneStepTools" beside the order they use, as on the "FFT" page.
  button(kParameterBand, kOneStepFlatten, "1st", "flatten whole image (uses above selected order)", true);
  button(kParameterBand, kStatisticsNow, "Statistics", "statistics on whole image");
  button(kParameterBand, kInvert, "Invert", "invert");
  button(kParameterBand, kSharpen, "Sharpen", "sharpen whole image");
  StackedBand(b, kOneStepBand);
  button(kOneStepBand, kOrderCaption, "1st\r\nOrder", "filter order");
  button(kOneStepBand, kOneStepFlatten, "1st", "flatten");
  button(kOneStepBand, kStatisticsNow, "Statistics", "statistics on selected buffer");
  button(kOneStepBand, kRotate, "Rotate", "rotate 90 degrees", true);
  button(kOneStepBand, kMirrorX, "MirrorX", "mirror about X axis");
  button(kOneStepBand, kInvert, "Invert", "invert data");
  button(kOneStepBand, kSharpen, "Sharpen", "sharpen features");
  text(kOneStepBand, kSharpenFactor, "Sharpen factor", "factor for sharpening");
  StackedBand(b, kMiscBand);
  button(kMiscBand, kOptions, "Options", "filter options");
  button(kMiscBand, kUndo, "Undo", "Undo");
  // The grid-spectroscopy tools: the curve and image tools with the STM kinds, then the force kinds.
  StackedBand(b, kGridBand);
  b.AddTool(kGridBand, kGridCurve, QStringLiteral("Extract SPS bulk curve"), ToolKind::Button,
            QStringLiteral("extract closest SPS curve"));
  b.AddTool(kGridBand, kGridImage, QStringLiteral("Extract SPS bulk curve"), ToolKind::Button,
            QStringLiteral("construct image from SPS"));
  // The order follows kStmKindTools, as the force captions below follow kForceKindTools.
  const char* const stmKinds[] = {"SPS Average Current", "SPS dI/dV or dI/ds", "SPS dlnI/dV or dlnI/ds",
                                  "SPS 0.95*sqr(dlnI/dV(s))"};
  for (size_t i = 0; i < std::size(kStmKindTools); ++i)
    b.AddTool(kGridBand, kStmKindTools[i], QString::fromLatin1(stmKinds[i]), ToolKind::Button, {}, {}, i == 0);
  StackedBand(b, kForceGridBand);
  const char* const forceKinds[] = {"F/D Trigger Topology", "F/D Retract Adhesion Z", "F/D Retract Adhesion V",
                                    "F/D Stiffness A"};
  for (size_t i = 0; i < std::size(kForceKindTools); ++i)
    b.AddTool(kForceGridBand, kForceKindTools[i], QString::fromLatin1(forceKinds[i]));

  // The texts start from the stored settings, in the same formats that ReadFilterTexts uses to put
  // a value back after a refusal. "%3.0f" pads to three characters, so 50 is shown with a leading
  // space.
  const FilterSettings& s = g_filterSettings;
  b.SetText(kParameterBand, kPercent, FormatC("%3.0f", s.percent).c_str());
  b.SetText(kParameterBand, kPeriod, QString::number(s.period));
  b.SetText(kParameterBand, kArithSource1, QString::number(s.arithSource1));
  b.SetText(kParameterBand, kArithSource2, QString::number(s.arithSource2));
  b.SetText(kParameterBand, kArithDest, QString::number(s.arithDestination));
  // ReadFilterTexts keeps just the first character of the chosen item, 'a' for "avrg" and 'x' for
  // "xN", so a new operator needs a first character of its own.
  b.SetListItems(kParameterBand, kArithOperator,
                 {QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("avrg"), QStringLiteral("xN")});
  b.SetText(kParameterBand, kArithOperator, QStringLiteral("-"));
  b.SetText(kOneStepBand, kSharpenFactor, FormatC("%1.1f", s.sharpenFactor).c_str());
  // The two strings of the signal are dropped, so a tool that stands in two bands, such as Invert,
  // does the same from either.
  connect(&b, &ToolBandBar::ToolClick, this, [this](int id, const QString&, const QString&) { OnFilterTool(id); });
  ShowPendingFilter();
}

void CToolboxFrame::BuildMatrixPage(QWidget* page)
{
  auto* host = static_cast<QMainWindow*>(page);
  m_matrix = new ToolBandBar(host);
  ToolBandBar& b = *m_matrix;
  // The menu band is filled first; the EdgeProcessing tool below refers to it by name as its
  // submenu.
  b.AddBand(kKindsBand, BandKind::Menu, QStringLiteral("EdgeProcessing"));
  for (int i = 0; i < 12; ++i) b.AddTool(kKindsBand, kEdgeKindFirst + i, QString::fromLatin1(kEdgeKinds[i]));
  StackedBand(b, kMatrixBand);
  b.AddTool(kMatrixBand, kExecute, QStringLiteral("Execute Filter"), ToolKind::Button,
            QStringLiteral("execute selected filter"));
  b.AddTool(kMatrixBand, kUndo, QStringLiteral("Undo"));
  b.AddTool(kMatrixBand, kEdgeProcessing, QStringLiteral("EdgeProcessing"), ToolKind::SubMenu,
            QStringLiteral("edge processing with 5x5 matrix"), kKindsBand, true);
  // Each text with the label that names it.
  b.AddTool(kMatrixBand, kOffsetLabel, QStringLiteral("Offset"), ToolKind::Label, QStringLiteral("offset(0,32768)"), {},
            true);
  b.AddTool(kMatrixBand, kOffset, QStringLiteral("Offset"), ToolKind::Text, QStringLiteral("Offset (16bit)"));
  b.AddTool(kMatrixBand, kMultiplierLabel, QStringLiteral("Multiplier"), ToolKind::Label);
  b.AddTool(kMatrixBand, kMultiplier, QStringLiteral("Multiplier"), ToolKind::Text, QStringLiteral("multiplier"));
  b.AddTool(kMatrixBand, kMatrixPercentLabel, QStringLiteral("%"), ToolKind::Label);
  b.AddTool(kMatrixBand, kMatrixPercent, QStringLiteral("Percent"), ToolKind::Text, QStringLiteral("percentage"));
  for (int row = 0; row < 5; ++row) {
    // Giving each matrix row a band of its own keeps its five cells together. The cell 213 goes
    // into "MatrixRow3" with the name "M34".
    StackedBand(b, CellBand(row));
    for (int column = 0; column < 5; ++column)
      b.AddTool(CellBand(row), kCellFirst + row * 5 + column, QStringLiteral("M%1%2").arg(row + 1).arg(column + 1),
                ToolKind::Text);
  }
  connect(&b, &ToolBandBar::ToolClick, this, [this](int id, const QString&, const QString&) { OnMatrixTool(id); });
  // Besides the cells this fills the offset, multiplier and percentage, which were given no text
  // above. It also sets matrixKind to 0, so a newly built page starts with "North" whatever kind
  // was stored before.
  ShowKernel(0);
}

void CToolboxFrame::BuildFftPage(QWidget* page)
{
  auto* host = static_cast<QMainWindow*>(page);
  m_fft = new ToolBandBar(host);
  ToolBandBar& b = *m_fft;
  // UpdateFftTools spells these two names out again. They must stay identical, or its changes of
  // state would address bands that do not exist.
  const QString filterBand = QStringLiteral("FFTFilter"), miscBand = QStringLiteral("FFTMiscellaneous");
  const auto button = [&b](const QString& band, int id, const char* caption, const char* description,
                           bool group = false) {
    AddDescribedTool(b, band, id, caption, description, ToolKind::Button, group);
  };
  StackedBand(b, filterBand);
  button(filterBand, kFftTransform, "FFT", "Perform Fourier transform or back transform");
  button(filterBand, kBandpassCircle, "Bandpass Circle", "Place circular bandpass filter", true);
  button(filterBand, kBandpassRectangle, "Bandpass Rectangle", "Place rectangular bandpass filter");
  button(filterBand, kRejectCircle, "Reject Circle", "Place circular bandreject filter");
  button(filterBand, kRejectRectangle, "Reject Rectangle", "Place rectangular bandreject filter");
  button(filterBand, kRemoveFilter, "Remove Filter", "Pick and remove filter");
  b.AddTool(filterBand, kFilterCount, QStringLiteral("Filter Count"), ToolKind::Text,
            QStringLiteral("Count of available filters"), {}, true);
  button(filterBand, kRemoveAll, "Remove All", "Remove all filters");
  button(filterBand, kFilterMask, "Filter Mask", "Show filter mask");
  button(filterBand, kOpenFilters, "&Open", "Open Filter File", true);
  button(filterBand, kSaveFilters, "&Save", "Save Filter File");
  // The one-step band repeats the transform and the pick, the pick under the caption "Filter".
  StackedBand(b, kFftOneStepBand);
  button(kFftOneStepBand, kFftTransform, "FFT", "Perform Fourier transform");
  button(kFftOneStepBand, kRemoveFilter, "Filter", "Pick and remove filter");
  StackedBand(b, miscBand);
  b.AddTool(miscBand, kApplyLabel, QStringLiteral("Apply same\nfilters to"), ToolKind::Label);
  button(miscBand, kApplyToGroup, "Group", "Apply filter to group");
  button(miscBand, kApplyToWindow, "Window", "Appy filter to all buffers in window");
  button(miscBand, kApplyToAll, "All", "Apply filter to all buffers");
  // The caption is a starting value: UpdateFftTools replaces it with the name of the chosen scope.
  // The three buttons before it just choose that scope, and this one applies the filters.
  button(miscBand, kApplySame, "Group", "Apply same filter to :", true);
  button(miscBand, kUndo, "Undo", "Undo");
  connect(&b, &ToolBandBar::ToolClick, this, [this](int id, const QString&, const QString&) { OnFftTool(id); });
}

void CToolboxFrame::OnFftTool(int id)
{
  switch (id) {
    case kFftTransform:
      ToggleTransform();
      break;
    case kBandpassCircle:
    case kRejectCircle:
    case kBandpassRectangle:
    case kRejectRectangle:
    case kRemoveFilter:
      SelectFftShapeTool(id);
      break;
    case kRemoveAll:
      RemoveAllFilters();
      break;
    case kFilterMask:
      ShowFilterMask();
      break;
    case kOpenFilters:
      LoadFilters();
      break;
    case kSaveFilters:
      SaveFilters();
      break;
    case kApplyToGroup:
    case kApplyToWindow:
    case kApplyToAll:
      // The scope is stored as the tool id itself, which UpdateFftTools compares with the button
      // ids to show the pressed one and to caption the apply button.
      g_fftPage.applyScope = id;
      break;
    case kApplySame:
      ApplySameFilter();
      break;
    case kUndo:
      RestoreUndoBackup();
      break;
    default:
      break;
  }
  UpdateTools();
}

// CToolboxFFT::UpdateTools: F, the FFT buffer holds a spectrum; U, a shape is placed.
void CToolboxFrame::UpdateFftTools()
{
  ToolBandBar& b = *m_fft;
  const int buffer = g_fftPage.fftBuffer;
  // The range is tested before the buffer is read, so a negative or too large fftBuffer simply
  // counts as holding no spectrum.
  const bool f = buffer >= 0 && buffer < MaxBuffers && BufferAt(buffer).fft_flag == 1;
  const int used = UsedSlotCount(g_fftPage.slots);
  const QString filterBand = QStringLiteral("FFTFilter"), miscBand = QStringLiteral("FFTMiscellaneous");
  b.SetEnabledEverywhere(kFftTransform, LoadScanning() == 0);
  for (int id : {kFilterMask, kOpenFilters, kSaveFilters, kFilterCount}) b.SetEnabled(filterBand, id, f);
  // The number shown is that of the free slots: with three shapes placed it is kFftSlotCount - 3.
  b.SetText(filterBand, kFilterCount, QString::number(kFftSlotCount - used));
  b.SetEnabled(filterBand, kRemoveAll, f && used > 0);
  const int mouseTool = display().CurrentMouseTool();
  for (int id : {kBandpassCircle, kRejectCircle, kBandpassRectangle, kRejectRectangle}) {
    b.SetEnabled(filterBand, id, f);
    b.SetChecked(filterBand, id, mouseTool == FftShapeMouseTool(id));
  }
  b.SetEnabledEverywhere(kRemoveFilter, f && used > 0);
  b.SetCheckedEverywhere(kRemoveFilter, mouseTool == kRemoveFilterMouseTool);
  // Applying the same filters needs three things together: the FFT buffer no longer holds a
  // spectrum, shapes are still placed, and they have not been applied yet.
  b.SetEnabled(miscBand, kApplySame, !f && used > 0 && !g_fftPage.applied);
  const int scope = g_fftPage.applyScope;
  b.SetCaption(miscBand, kApplySame,
               scope == kApplyToAll      ? QStringLiteral("All")
               : scope == kApplyToWindow ? QStringLiteral("Window")
                                         : QStringLiteral("Group"));
  for (int id : {kApplyToGroup, kApplyToWindow, kApplyToAll}) b.SetChecked(miscBand, id, scope == id);
  b.SetEnabled(miscBand, kUndo, g_undoCount >= 1);
}

void CToolboxFrame::ReadFilterTexts()
{
  FilterSettings& s = g_filterSettings;
  ToolBandBar& b = *m_filter;
  // Text that is no number is refused as in every value field: the text shows the kept value
  // again. A period is held within 1 to 19 and a sharpen factor at 1 or more: the text shows the
  // value kept and a line says why. The percent, the factor and the sharpen factor have no upper
  // limit: a number beyond a float's range is refused.
  const auto take = [&b](const QString& band, int id, const QString& kept) {
    return TakeToolNumber(b, band, id, kept);
  };
  if (const std::optional<float> percent = take(kParameterBand, kPercent, FormatC("%3.0f", s.percent).c_str()))
    s.percent = *percent;
  const QString periodText = b.Text(kParameterBand, kPeriod);
  if (const std::optional<float> period = take(kParameterBand, kPeriod, QString::number(s.period))) {
    const int32_t old = s.period;
    // Clamped first and cut to a whole number afterwards: 25 gives 19, 0 gives 1 and 4.8 gives 4.
    // The comparison below is made against the typed float, so the text is corrected in the last
    // case too.
    s.period = static_cast<int32_t>(std::clamp(*period, 1.0f, 19.0f));
    if (s.period != *period) b.SetText(kParameterBand, kPeriod, QString::number(s.period));
    SayFieldBounded(b.TextBox(kParameterBand, kPeriod), periodText, *period, 1.0f, 19.0f, "a period", "",
                    s.period != old);
  }
  const QString factorText = b.Text(kOneStepBand, kSharpenFactor);
  if (const std::optional<float> factor =
          take(kOneStepBand, kSharpenFactor, FormatC("%1.1f", s.sharpenFactor).c_str())) {
    const float old = s.sharpenFactor;
    // There is a lower limit and no rounding: 0.5 becomes 1 and the text is rewritten as "1.0",
    // whereas 2.26 is stored in full and its text stays as typed.
    s.sharpenFactor = std::max(*factor, 1.0f);
    if (s.sharpenFactor != *factor) b.SetText(kOneStepBand, kSharpenFactor, FormatC("%1.1f", s.sharpenFactor).c_str());
    if (*factor < 1.0f)
      SayFieldLimited(b.TextBox(kOneStepBand, kSharpenFactor), factorText, "a sharpen factor is at least 1",
                      SetWords(s.sharpenFactor != old, "a sharpen factor", b.Text(kOneStepBand, kSharpenFactor), ""));
  }
  const QByteArray op = b.Text(kParameterBand, kArithOperator).toLatin1();
  // The operator is read before the sources because it decides whether the second source is a
  // buffer number or a factor. An empty text is stored as a zero character.
  s.arithOperator = op.isEmpty() ? '\0' : op[0];
  // The first source and the destination are buffer numbers from 1; so is the second source for
  // the operators that read a second buffer ("xN" takes it as a factor, "c" not at all).
  const int buffers = std::max(LoadBufferCount(), 1);
  // The buffer count was raised to at least 1 above, so the range stays valid when no buffers are
  // reported.
  TakeBufferNumber(b, kParameterBand, kArithSource1, s.arithSource1, buffers);
  TakeBufferNumber(b, kParameterBand, kArithDest, s.arithDestination, buffers);
  // The test for the zero character is needed because strchr also finds the terminator of its
  // string, so an empty operator would otherwise count as one that reads a second buffer.
  if (s.arithOperator != '\0' && std::strchr("+-*/a", s.arithOperator)) {
    // arithFactor is a float that serves both meanings of the second source. Going from "xN" with
    // 2.5 to "+" with 8 buffers makes 2 the value that a refused text falls back to; a value of 40
    // would become 8.
    int second = static_cast<int>(std::clamp(s.arithFactor, 1.0f, static_cast<float>(buffers)));
    TakeBufferNumber(b, kParameterBand, kArithSource2, second, buffers);
    s.arithFactor = static_cast<float>(second);
  } else if (const std::optional<float> factor = take(kParameterBand, kArithSource2, QString::number(s.arithFactor))) {
    s.arithFactor = *factor;
  }
}

void CToolboxFrame::ReadMatrixTexts()
{
  FilterSettings& s = g_filterSettings;
  ToolBandBar& b = *m_matrix;
  TakeWholeNumber(b, kMatrixBand, kMatrixPercent, s.matrixPercent, "a percentage");
  TakeWholeNumber(b, kMatrixBand, kOffset, s.matrixOffset, "an offset");
  TakeWholeNumber(b, kMatrixBand, kMultiplier, s.matrixMultiplier, "a multiplier");
  // The cells are read for the user matrix alone. For the other kinds they display a fixed kernel,
  // and reading them would overwrite the user's weights with it.
  if (s.matrixKind == 11)
    for (int i = 0; i < 25; ++i)
      TakeWholeNumber(b, CellBand(i / 5), kCellFirst + i, s.userMatrix[size_t(i)], "a matrix cell");
}

// Both pages are read whichever tab is in front, so a number typed on a page now hidden still
// counts, and a refusal may concern a field that is not in view.
void CToolboxFrame::ReadParameterTexts()
{
  ReadFilterTexts();
  ReadMatrixTexts();
}

void CToolboxFrame::OnFilterTool(int id)
{
  // While the setup sheet is open the hardware description may be half changed: no processing.
  if (g_setupOpen) return;
  FilterSettings& s = g_filterSettings;
  // Choosing another filter drops the frames drawn for the previous one.
  auto choose = [&](int tool, int code) {
    // The selection is cleared before the new filter is recorded; `setPending` below does the same
    // recording without clearing it.
    ClearImageSelection();
    s.pendingTool = tool;
    s.pendingCode = code;
    ShowPendingFilter();
  };
  auto setPending = [&](int tool, int code) {
    s.pendingTool = tool;
    s.pendingCode = code;
    ShowPendingFilter();
  };
  // For filters that run on one click. The frame modes are reset before the run, and pendingTool
  // goes back to 0 afterwards so that the one-step tool does not remain the chosen filter.
  // pendingCode keeps its value, which is why ShowPendingFilter compares tool and code together.
  auto immediate = [&](int tool, int code) {
    g_frameModes = FrameModes{};
    setPending(tool, code);
    ApplyAreaFilter(tool, code);
    analysis().RedrawCrossSection();
    s.pendingTool = 0;
  };
  switch (id) {
    case kScopeSelected:
      // The scope word holds two things: the low byte is the choice from 1 to 4, the high byte the
      // contrast switch. Each scope case masks the low byte out to keep the switch: 0x0102 becomes
      // 0x0104 for all buffers.
      g_filterScope = uint16_t((g_filterScope & 0xFF00) | 1);
      break;
    case kScopeGroup:
      g_filterScope = uint16_t((g_filterScope & 0xFF00) | 2);
      break;
    case kScopeScreen:
      g_filterScope = uint16_t((g_filterScope & 0xFF00) | 3);
      break;
    case kScopeAll:
      g_filterScope = uint16_t((g_filterScope & 0xFF00) | 4);
      break;
    case kAdjustContrast:
      // Flips the contrast switch and leaves the scope alone: 0x0102 becomes 0x0002, and a second
      // click restores it.
      g_filterScope = uint16_t(g_filterScope ^ 0x100);
      break;
    case kFirstOrder:
    case kFirstOrder + 1:
    case kFirstOrder + 2:
    case kFirstOrder + 3:
      s.fitOrder = id - kFirstOrder + 1;
      // Id 241 gives 241 - 239 + 1 = 3, the third order.
      break;
    case kLevelId:
      choose(kLevelTool, kLevelSurfaceMode);
      break;
    case kFlattenId:
      choose(kLevelTool, kFlattenLinesMode);
      break;
    case kMedianXY:
      choose(kMedianTool, kMedian3x3Code);
      break;
    case kSmoothXY:
      choose(kSmoothTool, kSmoothXYCode);
      break;
    case kHighPassXY:
      choose(kHighPassTool, kHighPassXYCode);
      break;
    case kArithmetic:
      choose(kArithmeticTool, kArithmeticTool);
      break;
    case kStatisticsPending:
      choose(kStatisticsTool, 0);
      break;
    case kRotate:
      immediate(kRotateTool, kRotateCode);
      break;
    case kMirrorX:
      immediate(kMirrorTool, kMirrorCode);
      break;
    case kInvert:
      immediate(kInvertTool, kInvertCode);
      break;
    case kSharpen:
      immediate(kSharpenTool, kSharpenCode);
      break;
    case kExecute:
      ExecutePendingFilter(FilterPageLevelChoice());
      analysis().RedrawCrossSection();
      break;
    case kOneStepFlatten:
      // The frames and the pending filter are dropped before the flatten, which is meant for the
      // whole image. pendingCode is cleared as well as pendingTool because UpdateTools enables the
      // reference and exclusion area tools by the code alone.
      ClearImageSelection();
      s.pendingTool = s.pendingCode = 0;
      ShowPendingFilter();
      LevelWithFitOrder(kFlattenLinesMode, FilterPageLevelChoice());
      analysis().RedrawCrossSection();
      break;
    case kStatisticsNow:
      ClearImageSelection();
      s.pendingTool = s.pendingCode = 0;
      ShowPendingFilter();
      ShowStatistics();
      analysis().RedrawCrossSection();
      break;
    case kUndo:
      RestoreUndoBackup();
      break;
    case kReferenceArea:
    case kExclusionArea:
    case kProcessingArea:
      ToggleFrameMode(id);
      display().UpdateToolStates();
      break;
    case kGridCurve:
      // The toolbar id doubles as the mouse tool number, so UpdateGridTools can show the button
      // pressed by comparing the current mouse tool with the same constant.
      display().SelectMouseTool(kGridCurve, "Click on image to extract SPS curve");
      break;
    case kGridImage:
      // The button is disabled during a scan, but its state dates from the last UpdateTools and a
      // scan may have started since, so the condition is tested again at the click.
      if (LoadScanning() != 0)
        ShowWarning(nullptr, "Please wait for completions of scan.");
      else
        ComputeSpectroscopyMap();
      break;
    default:
      // The eight map kind tools have no case of their own and are recognised here by a positive
      // kind. Other ids that reach this point leave the chosen kind unchanged.
      if (SpsMapKindOfTool(id) > 0) g_spsMapKind = SpsMapKindOfTool(id);
      break;
  }
  UpdateTools();
}

void CToolboxFrame::OnMatrixTool(int id)
{
  // Choosing a kernel is handled before the setup check: it changes settings and texts but
  // processes no image, so it is allowed while the setup sheet is open.
  if (id >= kEdgeKindFirst && id < kEdgeKindFirst + 12) {
    ShowKernel(id - kEdgeKindFirst);
    return;
  }
  if (g_setupOpen) return;
  if (id == kExecute) {
    // The matrix replaces whatever filter was pending and, unlike the one-step tools of the Filter
    // page, remains pending after the run.
    g_filterSettings.pendingTool = g_filterSettings.pendingCode = kMatrixTool;
    ApplyAreaFilter(kMatrixTool, kMatrixTool);
    analysis().RedrawCrossSection();
  } else if (id == kUndo) {
    RestoreUndoBackup();
  }
  UpdateTools();
}

// The weights the engine applies: the compass and gradient kernels, the Laplace operator, or the
// editable user matrix.
void CToolboxFrame::ShowKernel(int index)
{
  // An index outside 0 to 11 changes nothing. The check protects kEdgeKinds and the kernel lookup,
  // which are both indexed without a further test.
  if (index < 0 || index > 11) return;
  ToolBandBar& b = *m_matrix;
  g_filterSettings.matrixKind = index;
  b.SetCaption(kMatrixBand, kEdgeProcessing, QString::fromLatin1(kEdgeKinds[index]));
  const bool user = index == 11;
  for (int i = 0; i < 25; ++i) {
    const int row = i / 5, column = i % 5;
    b.SetEnabled(CellBand(row), kCellFirst + i, user);
    // For the user matrix the cells are unlocked and keep the texts of the kernel shown before,
    // which serve as a starting point; ReadMatrixTexts stores them as the user's weights on its
    // next run.
    if (user) continue;
    int weight = 0;
    if (row >= 1 && row <= 3 && column >= 1 && column <= 3) {
      // The 3x3 kernel sits in the middle of the 5x5 grid, and the outer ring shows 0. Cell 13,
      // for example, is row 2, column 3, which gives k = (2 - 1) * 3 + 3 - 1 = 5.
      const int k = (row - 1) * 3 + column - 1;
      weight = index == 10 ? LaplaceWeights()[size_t(k)] : MatrixKernelOf(index).weights[size_t(k)];
    }
    b.SetText(CellBand(row), kCellFirst + i, QString::number(weight));
  }
  if (!user) {
    // With a fixed kernel the three numbers are shown again from the settings, so text typed since
    // the last ReadMatrixTexts is replaced. With the user matrix they stay as they are.
    const FilterSettings& s = g_filterSettings;
    b.SetText(kMatrixBand, kOffset, QString::number(int(s.matrixOffset)));
    b.SetText(kMatrixBand, kMultiplier, QString::number(int(s.matrixMultiplier)));
    b.SetText(kMatrixBand, kMatrixPercent, QString::number(int(s.matrixPercent)));
  }
}

void CToolboxFrame::ShowPendingFilter()
{
  const FilterSettings& s = g_filterSettings;
  ToolBandBar& b = *m_filter;
  // Level and flatten share one tool and differ in the code, so the tool alone would light both.
  // Arithmetic and statistics are each recognised by their tool.
  b.SetCheckedEverywhere(kMedianXY, s.pendingCode == kMedian3x3Code && s.pendingTool == kMedianTool);
  b.SetCheckedEverywhere(kSmoothXY, s.pendingCode == kSmoothXYCode && s.pendingTool == kSmoothTool);
  b.SetCheckedEverywhere(kLevelId, s.pendingCode == kLevelSurfaceMode && s.pendingTool == kLevelTool);
  b.SetCheckedEverywhere(kFlattenId, s.pendingCode == kFlattenLinesMode && s.pendingTool == kLevelTool);
  b.SetCheckedEverywhere(kHighPassXY, s.pendingCode == kHighPassXYCode && s.pendingTool == kHighPassTool);
  b.SetCheckedEverywhere(kArithmetic, s.pendingTool == kArithmeticTool);
  b.SetCheckedEverywhere(kStatisticsPending, s.pendingTool == kStatisticsTool);
}

void CToolboxFrame::UpdateTools()
{
  const FilterSettings& s = g_filterSettings;
  ToolBandBar& b = *m_filter;
  // The Data Buffers window's own tools choose filters too: the page shows whichever is pending.
  ShowPendingFilter();
  // A current buffer that is out of range, or one drawn in a 3D mode, turns off the undo of the
  // Filter and Matrix pages and the two grid tools.
  const bool twoD =
      g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers && BufferAt(g_currentBuffer).view3d_draw_mode < 1;
  b.SetEnabledEverywhere(kUndo, twoD && g_undoCount > 0);
  m_matrix->SetEnabledEverywhere(kUndo, twoD && g_undoCount > 0);
  const int tool = s.pendingTool;
  const bool blended = tool == kHighPassTool || tool == kMedianTool || tool == kSmoothTool;
  b.SetEnabled(kParameterBand, kPercent, blended);
  b.SetEnabled(kParameterBand, kPercentLabel, blended);
  // The period goes with high-pass and smooth but not with the median, whose code is a fixed 3x3
  // window; the percentage above applies to all three.
  const bool smoothed = tool == kHighPassTool || tool == kSmoothTool;
  b.SetEnabled(kParameterBand, kPeriod, smoothed);
  b.SetEnabled(kParameterBand, kPeriodLabel, smoothed);
  for (int id : {kArithOperator, kArithSource1, kArithSource2, kArithDest})
    b.SetEnabled(kParameterBand, id, tool == kArithmeticTool);
  b.SetEnabled(kMiscBand, kOptions, tool != kArithmeticTool && tool != kStatisticsTool);
  // The two area tools follow the mode within the level tool: reference areas belong to levelling
  // the surface, exclusion areas to flattening by lines.
  b.SetEnabled(kTwoStepBand, kReferenceArea, s.pendingCode == kLevelSurfaceMode);
  b.SetChecked(kTwoStepBand, kReferenceArea, g_frameModes.five != 0);
  b.SetEnabled(kTwoStepBand, kExclusionArea, s.pendingCode == kFlattenLinesMode);
  b.SetChecked(kTwoStepBand, kExclusionArea, g_frameModes.fiveAlike != 0);
  b.SetEnabled(kTwoStepBand, kProcessingArea,
               tool == kMedianTool || tool == kArithmeticTool || tool == kStatisticsTool);
  b.SetChecked(kTwoStepBand, kProcessingArea, g_frameModes.single != 0);
  b.SetChecked(kScopeBand, kAdjustContrast, (g_filterScope >> 8) == 1);
  const int scope = g_filterScope & 0xFF;
  b.SetChecked(kScopeBand, kScopeSelected, scope == 1);
  b.SetChecked(kScopeBand, kScopeGroup, scope == 2);
  b.SetChecked(kScopeBand, kScopeScreen, scope == 3);
  b.SetChecked(kScopeBand, kScopeAll, scope == 4);
  // Compared with i + 1 because orders count from 1. A stored order outside 1 to 4 leaves the four
  // buttons unpressed.
  for (int i = 0; i < 4; ++i) b.SetChecked(kOrderBand, kFirstOrder + i, s.fitOrder == i + 1);
  b.SetCaption(kOrderBand, kOrderCaption, OrderCaption(s.fitOrder));
  UpdateGridTools(twoD);
  UpdateFftTools();
  m_cover->UpdateTools();
}

// The grid-spectroscopy tools follow the grid data and the current buffer's microscope mode: an STM
// buffer offers the current maps, any other the force-curve maps; the chosen kind stays pressed.
void CToolboxFrame::UpdateGridTools(bool twoD)
{
  ToolBandBar& b = *m_filter;
  // The 2D test comes first, so no grid buffer is searched for when the tools would be disabled
  // anyway.
  const bool grid = twoD && FindSpectroscopyGridBuffer() >= 0;
  b.SetEnabled(kGridBand, kGridCurve, grid);
  b.SetChecked(kGridBand, kGridCurve, display().CurrentMouseTool() == kGridCurve);
  b.SetEnabled(kGridBand, kGridImage, grid && LoadScanning() == 0);
  // Without a valid current buffer this is false, and the force-curve kinds are then the ones
  // offered.
  const bool stm = g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers && BufferAt(g_currentBuffer).op_mode == 'S';
  for (int id : kStmKindTools) {
    b.SetEnabled(kGridBand, id, stm);
    // The chosen kind is kept when the current buffer changes to the other mode. It is shown
    // released while its group is disabled and pressed again when a buffer of its mode returns.
    b.SetChecked(kGridBand, id, stm && g_spsMapKind == SpsMapKindOfTool(id));
  }
  for (int id : kForceKindTools) {
    b.SetEnabled(kForceGridBand, id, !stm);
    b.SetChecked(kForceGridBand, id, !stm && g_spsMapKind == SpsMapKindOfTool(id));
  }
}

// The visibility is tested as well because the tab widget keeps its current page while the window
// is hidden.
bool CToolboxFrame::IsFftPageShown() const
{
  return isVisible() && m_sheet->currentWidget() == m_fftPage;
}

void CToolboxFrame::closeEvent(QCloseEvent* event)
{
  // The close is refused and the window is hidden at the end, so the object, its settings and its
  // registration survive, and CreateFilterToolbox can hand out the same window again.
  event->ignore();
  // Closing ends the band-pass placing tools only, as the page always did.
  const int mouseTool = display().CurrentMouseTool();
  if (mouseTool == 300 || mouseTool == 301) display().CancelMouseTool();
  hide();
}

void CToolboxFrame::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // Shown the first time, the tool box goes to the top right of the screen, away from the image
  // window's left edge where the area frames wait to be dragged; later it stays where it was put.
  if (!m_placed) {
    m_placed = true;
    if (const QScreen* shown = screen()) {
      const QRect area = shown->availableGeometry();
      // QRect::right() is the last pixel inside, hence the 1: on an area from 0 to 1919 a frame
      // 400 wide goes to 1920 - 400 = 1520. The maximum keeps the left edge on the screen when the
      // frame is wider than the area.
      move(std::max(area.left(), area.right() + 1 - frameGeometry().width()), area.top());
    }
  }
  UpdateTools();
}

void CToolboxFrame::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  FitHeightToRows();
}

// The pages' bands wrap onto more rows as the frame narrows: the frame keeps the height that the
// rows of its tallest page (and what stands below them) take at its width, within the screen.
void CToolboxFrame::FitHeightToRows()
{
  const QWidget* current = m_sheet->currentWidget();
  if (!current) return;
  // The current page's width is used for all pages, because a page behind another tab may still
  // have the width it was last laid out with.
  const int width = current->width();
  int pageHeight = 0;
  // Taking the tallest page, not the current one, keeps the height the same when the user changes
  // tabs. A page that is not a main window, or has no central widget, is left out.
  for (int i = 0; i < m_sheet->count(); ++i) {
    const auto* page = qobject_cast<const QMainWindow*>(m_sheet->widget(i));
    if (!page) continue;
    // heightForWidth gives -1 for a widget whose height does not depend on its width; the maximum
    // with the running value drops it.
    if (const QWidget* rows = page->centralWidget()) pageHeight = std::max(pageHeight, rows->heightForWidth(width));
  }
  // The difference of the two heights is what the frame adds around a page, such as the tab bar:
  // rows of 300 in a frame of 360 with a page of 330 ask for 330.
  int wanted = pageHeight + height() - current->height();
  // The limit applies to the client height, so the window decoration is subtracted: 1040 pixels
  // available with a decoration of 30 leave at most 1010.
  if (const QScreen* shown = screen())
    wanted = std::min(wanted, shown->availableGeometry().height() - (frameGeometry().height() - height()));
  // Raising the minimum above the present height resizes the frame and brings resizeEvent back
  // here; the comparison ends that loop once the value has settled. When the frame widens, the
  // lower minimum lets the user shrink it but does not shrink it by itself.
  if (minimumHeight() != wanted) setMinimumHeight(wanted);
}

// A later call returns the registered window and ignores its `owner`. The first call creates the
// frame as a child of `owner`, which deletes it in turn, and leaves it hidden for the caller to
// show.
CToolboxFrame* CreateFilterToolbox(QWidget* owner)
{
  if (auto* existing = qobject_cast<CToolboxFrame*>(RegisteredWindow(WindowId::FilterToolbox))) return existing;
  auto* frame = new CToolboxFrame(owner);
  RegisterWindow(WindowId::FilterToolbox, frame);
  return frame;
}

}  // namespace quorra
