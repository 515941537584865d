/*
 * Builds the control column and tool bar of a spectroscopy page and ties them to one shared
 * SpectroscopyPage, which holds the state; the widgets mostly mirror it. A handler writes the page
 * first and then either updates the read-outs directly or emits refreshRequested, while Refresh
 * carries the page's values back into the widgets with signals held or with signals that
 * programmatic changes do not raise. The constructor has to build the blocks before it tags them
 * with control ids, and tag them before the first Refresh, because visibility is decided through
 * those ids. Plots and the colour column are attached later and watched through an event filter,
 * which turns clicks into cursor moves. When the recorder's plot is the selected one, cursor,
 * range and integral actions go to the recording instead of the page's curve.
 */
#include "spectroscopy/ui/spectroscopy_page_controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/buffer_window_utils.h"
#include "data/data_folder.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "platform/ui/bounded_text_box.h"
#include "platform/ui/value_field.h"
#include "platform/ui/wrapping_band.h"
#include "spectroscopy/active_cursor.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_cursors.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/xt_recorder_window.h"
#include "spectroscopy/xt_recorder.h"

namespace quorra {
namespace {

// Each byte becomes the character of the same code, so a degree or micro sign in Latin-1 survives.
// The text passes as a C string and therefore ends at its first zero byte.
QString PanelText(const std::string& text)
{
  return QString::fromLatin1(text.c_str());
}

// Value fields show their numbers as the page's other value fields do.
QString PanelFieldText(float value)
{
  // FormatNiceValue writes into this caller-owned buffer, so its size has to stay the constant
  // that goes with that function.
  char text[kNumberTextSize];
  FormatNiceValue(&value, text);
  return QString::fromLatin1(text);
}

// Pixel and value of a plot as it was last drawn.
struct PanelPlotMapping {
  // A reference, not a copy: the mapping is made afresh for one paint or one click and must not be
  // kept beyond it, since the plot's drawn ranges belong to the plot.
  const CSpectroscopyPlotArea::Drawn& d;
  // Takes the height within the frame as a fraction, 0 at the bottom and 1 at the top. With limits
  // 1 and 100, fraction 0.5 gives 50.5 on a linear axis and 10 on a logarithmic one. A log axis
  // with a limit at or below zero has no logarithm and is read as linear, as YPixel does too.
  float YValue(double fraction) const
  {
    if (!d.logAxis || d.yLow <= 0 || d.yHigh <= 0) return float(d.yLow + fraction * (d.yHigh - d.yLow));
    const double low = std::log10(double(d.yLow)), high = std::log10(double(d.yHigh));
    return float(std::pow(10.0, low + fraction * (high - low)));
  }
  // The caller must have ruled out xHigh == xLow, which would divide by zero. With x from 0 to 10,
  // the frame's left at 50 and a width of 101, x = 5 gives 5 * 100 / 10 + 50 + 1 = pixel 101.
  // OnPlotClick holds the inverse of this formula, so the two have to change together.
  int XPixel(float x) const
  {
    return int((x - d.xLow) * (d.area.width() - 1) / (d.xHigh - d.xLow)) + d.area.left() + 1;
  }
  // Pixels grow downwards, hence the subtraction from the bottom. With log limits 1 and 100, a
  // height of 200 and the bottom at 219, y = 10 lies halfway: 219 - 1 * 200 / 2 = 119.
  int YPixel(float y) const
  {
    double v = y, low = d.yLow, span = d.yHigh - d.yLow;
    if (d.logAxis && d.yLow > 0 && d.yHigh > 0) {
      // Zero and negative values have no logarithm; they are put at the low limit and so appear on
      // the bottom edge.
      v = y > 0 ? std::log10(double(y)) : std::log10(double(d.yLow));
      low = std::log10(double(d.yLow));
      span = std::log10(double(d.yHigh)) - low;
    }
    // Equal limits leave nothing to scale by, so the point goes to the bottom edge instead of
    // dividing by zero.
    return span == 0 ? d.area.bottom() : d.area.bottom() - int((v - low) * d.area.height() / span);
  }
};

// The cursor marks and the baseline over a plot, drawn after the plot itself as its child.
class PanelCursorMarks : public QWidget {
 public:
  // The plot is the parent, so the marks lie over it, are painted after it and are deleted with
  // it.
  PanelCursorMarks(SpectroscopyPage& page, CSpectroscopyPlotArea* plot) : QWidget(plot), m_page(page), m_plot(plot)
  {
    // Without this the marks would take the mouse presses, and the event filter on the plot would
    // not see the clicks that place cursors.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // This covers the plot's present size; later sizes are followed in eventFilter on the plot's
    // resize event.
    setGeometry(plot->rect());
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    const SpectroscopyPage& page = m_page;
    const int channel = m_plot->Channel();
    const PanelPlotMapping map{m_plot->LastDrawn()};
    // Before a first drawing, or with an empty x range, there is no scale: XPixel would divide by
    // zero.
    if (map.d.xHigh == map.d.xLow || map.d.area.isEmpty()) return;
    QPainter painter(this);
    painter.setClipRect(map.d.area);
    // The baseline belongs to the primary channel's values, so the plots of the other channels do
    // not show it.
    if (channel == 0 && page.baseline_rel) {
      // The stored baseline y = a x + b across the shown x range.
      painter.setPen(QColor(48, 48, 48));
      // The line is drawn as 100 short pieces because on a logarithmic y axis a straight line is a
      // curve. For x from 0 to 10 the step is 0.1 and the 101 points run from 0 to 10.
      const float step = (map.d.xHigh - map.d.xLow) * 0.01f;
      QPoint previous;
      for (int k = 0; k <= 100; ++k) {
        const float x = map.d.xLow + k * step;
        const QPoint at(map.XPixel(x), map.YPixel(page.baselineA * x + page.baselineB));
        // The first point only sets the start; drawing begins with the second.
        if (k) painter.drawLine(previous, at);
        previous = at;
      }
    }
    // Cursors act on the selected plot, so the marks and the shading appear there and nowhere
    // else.
    if (channel != std::clamp(page.selectedPlot, 0, 2)) return;
    const int buffer = SelectedCurveBuffer(page);
    const SpectroscopyPoint* p = ShownPoints(page, buffer);
    // Shaded first, so that the cursor marks drawn afterwards stay visible on top of the filled
    // area.
    if (page.IntegrateOn) ShadeIntegral(painter, map, p);
    for (int which = 0; which < 2; ++which) {
      const int index = page.cursors[which];
      const int shifted = ShiftedIndex(page, index);
      // A negative index means this cursor has no point to show. It is tested before the points
      // are read, since either index would otherwise reach outside the array.
      if (shifted < 0) continue;
      // The x comes from the cursor's own point, the y from the point at the shifted index, so a
      // shift between the two moves the mark's height but not its place along x.
      const int x = map.XPixel(p[index].x);
      // A point without a valid value has no height of its own; its mark stands on the bottom
      // edge.
      const int y = p[shifted].valid ? map.YPixel(p[shifted].y) : map.d.area.bottom();
      // A mark of 20 pixels above the point, below it near the top.
      const int end = y - 20 < map.d.area.top() ? y + 20 : y - 20;
      painter.setPen(QPen(which == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0), 1));
      painter.drawLine(x, y, x, end);
    }
  }

 private:
  // The area between the cursors, down to the zero line (point spectroscopy) or to the baseline
  // (electrochemistry), filled in the colour of the integral read-out.
  void ShadeIntegral(QPainter& painter, const PanelPlotMapping& map, const SpectroscopyPoint* p)
  {
    const SpectroscopyPage& page = m_page;
    const int n = PointsPerSweep(page);
    const int a = page.cursors[0], b = page.cursors[1];
    // Both cursors must lie on points of the sweep, 0 to n - 1, and apart from each other: one
    // point encloses no area, and an index beyond the sweep would read foreign points.
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    // The cursors may stand in either order, so the walk runs from the smaller index to the
    // larger.
    const int low = std::min(a, b), high = std::max(a, b);
    const QRect& area = map.d.area;
    // Points beyond the shown range are pulled onto the frame's edge, so the shaded shape ends
    // there instead of running to far-off pixel coordinates.
    auto inside = [&](int x, int y) {
      return QPoint(std::clamp(x, area.left() + 1, area.right() - 1), std::clamp(y, area.top(), area.bottom()));
    };
    // The lower edge of the area: a x + b on an electrochemistry page, zero elsewhere. The
    // baseline's coefficients are used here even while the baseline itself is not displayed.
    auto base = [&](float x) { return page.pageKind == 1 ? page.baselineA * x + page.baselineB : 0.0f; };
    QPolygon polygon;
    // The outline runs along the curve from low to high and returns along the base from high to
    // low, which keeps it from crossing itself at the ends. Cursors at 7 and 3 give five points
    // each way, ten corners in all.
    for (int i = low; i <= high; ++i) polygon << inside(map.XPixel(p[i].x), map.YPixel(p[i].y));
    for (int i = high; i >= low; --i) polygon << inside(map.XPixel(p[i].x), map.YPixel(base(p[i].x)));
    const QColor shade(200, 255, 255);
    painter.setPen(QPen(shade, 2));
    painter.setBrush(shade);
    painter.drawPolygon(polygon);
    // The painter goes back to paintEvent, which draws on with it; the fill must not carry over.
    painter.setBrush(Qt::NoBrush);
  }

  SpectroscopyPage& m_page;
  CSpectroscopyPlotArea* m_plot;
};

// The plot title in the tool bar: the bar's rows wrap, so it asks for its whole text; only in a
// window narrower than the title it is cut short with "...".
class ToolBarTitle : public QLabel {
 public:
  using QLabel::QLabel;
  // Room for the whole title and one spare character, but at least twelve average characters. At 7
  // pixels a character, a title of 300 pixels asks for 307 and an empty one for 84.
  QSize sizeHint() const override
  {
    const QFontMetrics metrics = fontMetrics();
    return {std::max(metrics.averageCharWidth() * 12, metrics.horizontalAdvance(text()) + metrics.averageCharWidth()),
            QLabel::sizeHint().height()};
  }
  // QLabel's own minimum is the full width of its text, which would keep a narrow window from
  // shrinking the title. Twelve characters are enough here because paintEvent shortens the rest.
  QSize minimumSizeHint() const override
  {
    return {fontMetrics().averageCharWidth() * 12, QLabel::sizeHint().height()};
  }

 protected:
  // Replaces QLabel's painting, which would cut the text off at the edge. The label's alignment
  // setting has no effect here: the text is drawn left and vertically centred.
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width()));
  }
};

// One row for each tool. The id is stored as the data of the tool's action, and the later updates
// recognise a tool by it, not by its caption.
struct PageToolEntry {
  int id;
  const char* caption;
  const char* description;
  bool text;  // a text tool
};
// The order of the rows is the order in the tool bar. Both split tools carry the caption "Split
// Plot", so a search by caption would not tell them apart. An "&" marks the shortcut letter of a
// caption.
constexpr PageToolEntry kPageTools[] = {
    {kToolOpen, "&Open", "open file", false},
    {kToolSave, "&Save", "save file", false},
    {kToolSaveAs, "Save As", "save file as", false},
    {kToolNamePP, "NamePP", "increment filename after save", false},
    {kToolPrint, "Print...", "print window", false},
    {kToolSmooth, "SmoothXY", "smooth (average) filter", false},
    {kToolMedian, "MedianXY", "median filter", false},
    {kToolBackground, "Background", "subtract Y at 0.0 from all data points", false},
    {kToolMirrorX, "MirrorX", "mirror about X axis", false},
    {kToolMirrorY, "MirrorY", "mirror about Y axis", false},
    {kToolSetZero, "SetZero", "set data values smaller than limit to 0.0", false},
    {kToolLimit, "Limit", "Limit below all values set to 0.0", true},
    {kToolArithSource1, "ArithSource1", "source buffer 1", true},
    {kToolArithOperator, "ArithOperator", "operator for buffer arithmetic", true},
    {kToolArithSource2, "ArithSource2", "source buffer 2", true},
    {kToolArithDest, "ArithDest", "destination buffer", true},
    {kToolArithmetic, "Arithmetic", "Do operation with buffers", false},
    {kToolInfo, "Info", "info", false},
    {kToolSinglePlot, "Single Plot", "Single plot of primary channel", false},
    {kToolSplitPlot, "Split Plot", "Split plot of primary and secondary channels", false},
    {kToolSplitPlot3, "Split Plot", "Three way split plot of primary, secondary, tertiary channels", false},
    {kToolCell, "Cell", "electrochemistry cell on/off", false},
};

// A block of the column: no margins and close rows, so that the whole column, with the pulse outputs
// and the sweep information of the electrochemistry page, fits below the main window's rows of a
// 768-pixel screen.
QGridLayout* NewBlockGrid(QWidget* block)
{
  auto* grid = new QGridLayout(block);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  return grid;
}

QPushButton* AddPanelButton(QGridLayout* grid, int row, int column, const char* caption, QWidget* parent)
{
  auto* button = new QPushButton(caption, parent);
  grid->addWidget(button, row, column);
  return button;
}

// Puts the label at `column` and the edit at `column + 1`, so a caller placing several pairs in a
// row steps by two columns.
QLineEdit* AddPanelEdit(QGridLayout* grid, int row, int column, const char* label, QWidget* parent)
{
  auto* edit = new QLineEdit(parent);
  // More than an aid for screen readers: TagControlIds finds the control's id through this name,
  // so renaming a label here means renaming it in that table as well.
  edit->setAccessibleName(label);
  edit->setMaximumWidth(70);
  auto* text = new QLabel(label, parent);
  // The buddy link is how TagControlIds finds an edit's caption, to give it its own id and to hide
  // it together with the edit.
  text->setBuddy(edit);
  grid->addWidget(text, row, column);
  grid->addWidget(edit, row, column + 1);
  return edit;
}

}  // namespace

// The page is kept by reference and must outlive the controls.
CSpectroscopyPageControls::CSpectroscopyPageControls(SpectroscopyPage& page, QWidget* parent)
    : QWidget(parent), m_page(page)
{
  // The tool bar comes first because TagControlIds and Refresh both use it without testing whether
  // it exists.
  BuildToolBar();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  m_caption = new QLabel(this);
  m_caption->setToolTip("Click inside plot to select plot for adjustments.");
  m_caption->setAccessibleName("Selected plot");
  m_bufferName = new QLineEdit(this);
  m_bufferName->setToolTip("Buffer and Filename (used for >Save file<)");
  m_bufferName->setAccessibleName("Buffer and Filename");
  m_bufferName->setMaxLength(254);
  // textEdited comes from the operator's typing and not from setText, so the name that Refresh
  // shows is not written back to the page.
  connect(m_bufferName, &QLineEdit::textEdited, this, [this](const QString& text) {
    char* name = m_page.fileNames[std::clamp(m_page.currentBuffer, 0, kSpectroscopyLetters - 1)];
    // The whole field is cleared and at most its size less one byte is copied, so the name keeps
    // its closing zero and no rest of a longer old name stays behind it.
    std::memset(name, 0, sizeof m_page.fileNames[0]);
    std::strncpy(name, text.toLatin1().constData(), sizeof m_page.fileNames[0] - 1);
  });
  // The free comment travels with the data files; its lines end in CR LF there.
  m_comment = new QTextEdit(this);
  m_comment->setAccessibleName("Comment");
  m_comment->setTabChangesFocus(false);
  m_comment->setMaximumHeight(50);
  // Whatever changes the box's text (typing, pasting, a drop, assistive tools) changes the page's
  // comment; the refresh shows the page's comment with the box's signals held.
  // It takes no more than the page's comment holds, and only what the file can keep.
  BoundTextBox(m_comment, sizeof m_page.comments - 1);
  connect(m_comment, &QTextEdit::textChanged, this, [this] {
    // The box separates lines with a single LF, so each line break takes two bytes in the page's
    // comment: "a", break, "b" is stored as four bytes. Refresh reverses this before it compares
    // the two texts.
    const std::string text = QStringToAnsi(m_comment->toPlainText().replace("\n", "\r\n"));
    std::memset(m_page.comments, 0, sizeof m_page.comments);
    std::strncpy(m_page.comments, text.c_str(), sizeof m_page.comments - 1);
  });
  // The blocks are built in the order written, as a braced list guarantees, and that is also their
  // order from top to bottom. The casts give the entries one common type, which the list needs.
  for (QWidget* block : {static_cast<QWidget*>(m_caption), static_cast<QWidget*>(m_bufferName), BuildCursorBlock(),
                         BuildRangeBlock(), BuildBufferBlock(), BuildEditBlock(), static_cast<QWidget*>(m_comment)})
    layout->addWidget(block);
  // Built for either kind of page and kept in a member, because Refresh shows it only on a live
  // electrochemistry page.
  m_pulseBlock = BuildPulseBlock();
  layout->addWidget(m_pulseBlock);
  m_information = new QTextEdit(this);
  m_information->setReadOnly(true);
  m_information->setAccessibleName("Sweep information");
  m_information->setMaximumHeight(120);
  // Three lines at the least: on a low screen the column's other blocks keep their room.
  m_information->setMinimumHeight(3 * m_information->fontMetrics().lineSpacing() + 2 * m_information->frameWidth() + 4);
  layout->addWidget(m_information);
  // The stretch has to stay the last item of the column: ReturnSweepInformation puts the
  // information box back just before it.
  layout->addStretch(1);
  // Both calls need the finished blocks. The tags come first, because Refresh hides and enables
  // controls by their ids and consults the list of controls hidden for the page's kind.
  TagControlIds();
  Refresh();
}

// Gives controls the "controlId" property that ApplyControlStates looks up, then hides what the
// page's kind does not offer. A control whose name is missing from the table gets no id here, and
// the control states then leave it alone unless its block set an id itself.
void CSpectroscopyPageControls::TagControlIds()
{
  // By the accessible names or captions the blocks give their controls.
  static const struct {
    // Has to match the accessible name, or the caption where a button has no such name, letter for
    // letter. A mismatch raises no error; the control simply stays without an id.
    const char* name;
    int id;
  } kIds[] = {{"Cursor (Left Button) direction", 1700},
              {"Cursor (Right Button) direction", 1702},
              {"Equation of Baseline", 222},
              {"Baseline", 1692},
              {"Rel.Curs.", 1693},
              {"active", 1701},
              {"Feedback", 1421},
              {"Adj. All", 1214},
              {"Smoothing", 1465},
              {"Pre-sweep delay", 1463},
              {"Sweeps", 116},
              {"dz", 117},
              {"dz steps", 113},
              {"Limit", 1399},
              {"Zoom+ y", kCtlZoomInY},
              {"Zoom- y", kCtlZoomOutY},
              {"Reset y", kCtlResetY},
              {"Scale y", kCtlScaleY},
              {"Integrate", kCtlIntegrate},
              {"Equation of fictional line between cursors", kCtlCursorLine},
              {"Time between cursors", kCtlReadTime},
              {"Integral between cursors", kCtlReadIntegral},
              {"Sum label", kCtlReadSumLabel},
              {"Integral label", kCtlReadIntegralLabel},
              {"Integral between other crossings", kCtlReadPartner},
              {"Selected plot", kCtlPlotCaption},
              {"Link", kCtlLink},
              {"Scale sweep range", kCtlScaleSweep},
              {"Undo", kCtlUndo},
              {"Previous", kCtlOverlayPrevious},
              {"Selection", kCtlOverlaySelection},
              {"Pulse output 1 run", kCtlPulse1},
              {"Pulse output 2 run", kCtlPulse2},
              {"Pulse output 3 run", kCtlPulse3},
              {"Pulse output 1", kCtlPulseHeight1},
              {"Pulse output 2", kCtlPulseHeight2},
              {"Pulse output 3", kCtlPulseHeight3}};
  // The captions of the edits, with the texts the page gives them.
  static const struct {
    // The caption usually has an id of its own, so it can be shown apart from its edit. For the
    // pulse heights both ids are the same, and caption and edit follow one state.
    int edit, caption;
    const char* text;
  } kCaptions[] = {{kCtlAverages, kCtlAveragesCaption, "Sweeps"},
                   {kCtlPreSweepDelay, kCtlPreSweepCaption, "Pre-Sweep Delay [ms]"},
                   {kCtlSmoothing, kCtlSmoothingCaption, "Smooth Output Factor"},
                   {kCtlDzStep, kCtlDzStepCaption, nullptr},
                   {kCtlDzSteps, kCtlDzStepsCaption, "#dz sweeps"},
                   {kCtlLimit, kCtlLimitCaption, nullptr},
                   {kCtlCursorLine, kCtlCursorLineCaption, nullptr},
                   {kCtlPulseHeight1, kCtlPulseHeight1, nullptr},
                   {kCtlPulseHeight2, kCtlPulseHeight2, nullptr},
                   {kCtlPulseHeight3, kCtlPulseHeight3, nullptr}};
  for (QWidget* w : findChildren<QWidget*>()) {
    // The tool bar has a "Limit" edit too; without this line it would take the id of the input
    // limit in the column.
    if (m_toolBar->isAncestorOf(w)) continue;  // the tools are shown by the profile's options
    auto* button = qobject_cast<QAbstractButton*>(w);
    // The accessible name wins over the caption. That separates the two buttons captioned "Reset":
    // the one named "Reset y" finds its id, the one named "Reset x" is not in the table.
    const QString name = w->accessibleName().isEmpty() && button ? button->text() : w->accessibleName();
    for (const auto& entry : kIds)
      if (name == QLatin1String(entry.name)) w->setProperty("controlId", entry.id);
  }
  // A second pass, because a caption's id follows from the id its edit received in the first.
  for (QLabel* label : findChildren<QLabel*>()) {
    const QVariant buddy = label->buddy() ? label->buddy()->property("controlId") : QVariant();
    for (const auto& entry : kCaptions) {
      if (!buddy.isValid() || buddy.toInt() != entry.edit) continue;
      label->setProperty("controlId", entry.caption);
      // A null text leaves the label as its block wrote it; the captions of the input limit and
      // the dz step are filled in later by ApplyControlStates.
      if (entry.text) label->setText(entry.text);
    }
  }
  // What the page's kind does not offer stays hidden, with the captions of its fields.
  const std::vector<int> hidden = ControlsHiddenForKind(m_page.pageKind);
  for (QWidget* w : findChildren<QWidget*>()) {
    const QVariant id = w->property("controlId");
    if (!id.isValid() || std::find(hidden.begin(), hidden.end(), id.toInt()) == hidden.end()) continue;
    // Remembered as well as hidden: Refresh sets the visibility of the live controls each time and
    // would otherwise bring these back.
    m_kindHidden.push_back(w);
    for (QLabel* label : findChildren<QLabel*>())
      if (label->buddy() == w) m_kindHidden.push_back(label);
  }
  for (QWidget* w : m_kindHidden) w->hide();
}

// Creates the tools in table order. Plain tools become actions that run OnToolClick, while the
// text tools are widgets that write their text to the page; all carry their id as action data.
void CSpectroscopyPageControls::BuildToolBar()
{
  // The tools wrap onto more rows in a narrow window; none hides behind an overflow button.
  m_toolBar = new WrappingBand("BE", this);
  m_toolBar->setObjectName("BE");
  for (const PageToolEntry& tool : kPageTools) {
    // The three-way split is offered on pages of kind 0 only, and the cell switch only on a page
    // of kind 1 in viewer slot 1.
    if (tool.id == kToolSplitPlot3 && m_page.pageKind != 0) continue;
    if (tool.id == kToolCell && !(m_page.pageKind == 1 && m_page.viewerSlot == 1)) continue;
    if (tool.id == kToolArithOperator) {
      // The operator is chosen from its three entries or typed: "*" and "/" have no entry of their
      // own. Its first character is the operator.
      auto* list = new QComboBox(m_toolBar);
      list->setEditable(true);
      // A typed operator such as "*" is used without being added to the list.
      list->setInsertPolicy(QComboBox::NoInsert);
      list->setAccessibleName(tool.caption);
      list->setToolTip(tool.description);
      // The entries go in before the signals are connected: filling an empty list selects its
      // first entry, and that change would otherwise overwrite the page's operator with "-".
      list->addItems({"-", "+", "to"});
      list->setMaximumWidth(60);
      m_toolBar->AddWidgetTool(list)->setData(tool.id);
      const int id = tool.id;
      connect(list, &QComboBox::editTextChanged, this,
              [this, id](const QString& text) { TakeToolText(m_page, id, text.toLatin1().constData()); });
      // An entry chosen again while its text stands already changes no text, yet it is chosen.
      connect(list, &QComboBox::activated, this,
              [this, id, list](int item) { TakeToolText(m_page, id, list->itemText(item).toLatin1().constData()); });
      continue;
    }
    if (tool.id == kToolInfo) {
      // The plot title; clicking it does nothing.
      m_info = new ToolBarTitle(m_toolBar);
      m_info->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      m_info->setAccessibleName(tool.caption);
      m_info->setToolTip(tool.description);
      m_toolBar->AddWidgetTool(m_info)->setData(tool.id);
      continue;
    }
    if (tool.text) {
      auto* edit = new QLineEdit(m_toolBar);
      edit->setAccessibleName(tool.caption);
      edit->setToolTip(tool.description);
      edit->setPlaceholderText(tool.caption);
      edit->setMaximumWidth(tool.id == kToolLimit ? 70 : 50);
      m_toolBar->AddWidgetTool(edit)->setData(tool.id);
      const int id = tool.id;
      if (id == kToolLimit) {
        // A number is taken when it is finished, not at each key: "1e" on the way to "1e-3" is
        // no number to refuse.
        m_limit = edit;
        // editingFinished comes with Enter or when the box loses the focus. A click on "SetZero"
        // need not take the focus away, so OnToolClick takes the limit itself.
        connect(edit, &QLineEdit::editingFinished, this, [this] { TakeZeroLimit(); });
        continue;
      }
      // textChanged also fires when the program sets the text, so whoever shows an operand here
      // must hold the edit's signals, as ApplyControlStates does.
      connect(edit, &QLineEdit::textChanged, this,
              [this, id](const QString& text) { TakeToolText(m_page, id, text.toLatin1().constData()); });
      continue;
    }
    QAction* action = m_toolBar->addAction(QString::fromLatin1(tool.caption));
    action->setToolTip(tool.description);
    action->setData(tool.id);
    action->setCheckable(tool.id == kToolNamePP || tool.id == kToolCell || tool.id == kToolSinglePlot ||
                         tool.id == kToolSplitPlot || tool.id == kToolSplitPlot3);
    const int id = tool.id;
    // triggered follows a click or a shortcut but not setChecked, so showing the page's state on a
    // checkable tool does not run the tool.
    connect(action, &QAction::triggered, this, [this, id] { OnToolClick(id); });
  }
}

QWidget* CSpectroscopyPageControls::BuildCursorBlock()
{
  auto* block = new QWidget(this);
  auto* grid = NewBlockGrid(block);
  static const char* const kCaptions[2] = {"Cursor (Left Button)", "Cursor (Right Button)"};
  for (int which = 0; which < 2; ++which) {
    const QString caption = kCaptions[which];
    // The left button's cursor is the red one.
    auto* captionLabel = new QLabel(block);
    ShowPlotText(captionLabel, {kCaptions[which], PlotIndexColor(which == 0 ? 253 : 243)});
    grid->addWidget(captionLabel, 0, which);
    m_cursorX[which] = new QLineEdit(block);
    m_cursorX[which]->setAccessibleName(caption + " x");
    m_cursorY[which] = new QLabel(block);
    m_cursorY[which]->setAccessibleName(caption + " y");
    ShowPlotText(m_cursorY[which], {"", PlotIndexColor(252)});
    auto* row = new QHBoxLayout;
    // The button's text is the state: "u" or "d" is read back by OnCursorTyped and
    // OnDirectionButton to decide on which branch of the sweep a point is sought.
    m_direction[which] = new QPushButton("u", block);
    m_direction[which]->setAccessibleName(caption + " direction");
    m_direction[which]->setMaximumWidth(28);
    auto* down = new QToolButton(block);
    down->setArrowType(Qt::LeftArrow);
    down->setAccessibleName(caption + " step back");
    auto* up = new QToolButton(block);
    up->setArrowType(Qt::RightArrow);
    up->setAccessibleName(caption + " step on");
    static const char* const kUnitNames[2] = {" x unit", " y unit"};
    for (int k = 0; k < 2; ++k) {
      m_cursorUnits[which][k] = new QLabel(block);
      m_cursorUnits[which][k]->setAccessibleName(caption + kUnitNames[k]);
    }
    row->addWidget(m_cursorX[which]);
    row->addWidget(m_cursorUnits[which][0]);
    row->addWidget(m_direction[which]);
    row->addWidget(down);
    row->addWidget(up);
    grid->addLayout(row, 1, which);
    auto* yRow = new QHBoxLayout;
    yRow->addWidget(m_cursorY[which], 1);
    yRow->addWidget(m_cursorUnits[which][1]);
    grid->addLayout(yRow, 2, which);
    // Only Enter moves the cursor. Leaving the box does not, so text left half typed has no effect
    // on the cursor.
    connect(m_cursorX[which], &QLineEdit::returnPressed, this, [this, which] { OnCursorTyped(which); });
    connect(m_direction[which], &QPushButton::clicked, this, [this, which] { OnDirectionButton(which); });
    // The signs look reversed but are right: StepCursor subtracts the step from a recording's
    // index, so the left arrow's 1 takes a cursor at sample 40 to 39 and the right arrow's -1
    // takes it to 41.
    connect(down, &QToolButton::clicked, this, [this, which] { StepCursor(which, 1); });
    connect(up, &QToolButton::clicked, this, [this, which] { StepCursor(which, -1); });
  }
  m_line = new QLineEdit(block);
  m_line->setReadOnly(true);
  m_line->setToolTip("Equation of fictional line between cursors");
  m_line->setAccessibleName("Equation of fictional line between cursors");
  m_baseline = new QLineEdit(block);
  m_baseline->setReadOnly(true);
  m_baseline->setToolTip("Equation of Baseline");
  m_baseline->setAccessibleName("Equation of Baseline");
  auto* lineCaption = new QLabel("y=", block);
  // With the equation as buddy, this "y=" gets its caption id in TagControlIds. The title beside
  // it and the baseline's "y=" have no buddy and receive their ids directly.
  lineCaption->setBuddy(m_line);
  grid->addWidget(lineCaption, 3, 0, Qt::AlignRight);
  auto* lineTitle = new QLabel("Line Defined by Cursors:", block);
  lineTitle->setProperty("controlId", kCtlCursorLineTitle);
  // The title shares its grid cell with the "y=" above; one is aligned to the left and the other
  // to the right.
  grid->addWidget(lineTitle, 3, 0, Qt::AlignLeft);
  grid->addWidget(m_line, 3, 1);
  auto* baselineCaption = new QLabel("y=", block);
  baselineCaption->setProperty("controlId", 1855);
  grid->addWidget(baselineCaption, 4, 0, Qt::AlignRight);
  grid->addWidget(m_baseline, 4, 1);
  m_baselineCheck = new QCheckBox("Baseline", block);
  m_baselineCheck->setToolTip("Reposition to Cursor positions\nand display Baseline.");
  m_relative = new QCheckBox("Rel.Curs.", block);
  m_relative->setToolTip("Cursor y-data relative to Baseline");
  grid->addWidget(m_baselineCheck, 5, 0);
  grid->addWidget(m_relative, 5, 1);
  // The read-outs between the cursors while "Integrate" is on: the time and the area.
  auto* between = new QGridLayout;
  between->setVerticalSpacing(2);
  static const char* const kBetween[5] = {"Sum label", "Integral label", "Time between cursors",
                                          "Integral between cursors", "Integral between other crossings"};
  for (int k = 0; k < 5; ++k) {
    m_between[k] = new QLabel(block);
    m_between[k]->setAccessibleName(kBetween[k]);
    // The two labels fill row 0, and the three values fill row 1 from column 0: k = 3 goes to row
    // 1, column 1, right under its label.
    between->addWidget(m_between[k], k < 2 ? 0 : 1, k < 2 ? k : k - 2);
  }
  // The time and the area between the cursors: black on the read-outs' light cyan.
  for (int k : {2, 3}) m_between[k]->setStyleSheet("background: rgb(200,255,255); color: rgb(0,0,0)");
  m_between[4]->setStyleSheet("color: rgb(0,0,0); background: rgb(255,255,0)");
  grid->addLayout(between, 6, 0, 1, 2);
  connect(m_baselineCheck, &QCheckBox::toggled, this, &CSpectroscopyPageControls::OnBaselineCheck);
  // The curve does not change, only the y shown for the cursors, so the read-outs are updated
  // without asking for a full refresh.
  connect(m_relative, &QCheckBox::toggled, this, [this](bool on) {
    m_page.baserel_cursor = on ? 1 : 0;
    ApplyActiveCursor();
  });
  static const char* const kLive[4] = {"Live x", "Live y", "Live second input", "Live third input"};
  auto* live = new QHBoxLayout;
  for (int k = 0; k < 4; ++k) {
    m_live[k] = new QLabel(block);
    m_live[k]->setAccessibleName(kLive[k]);
    // The output read-out in green, the inputs in blue, on the read-outs' grey.
    ShowPlotText(m_live[k], {"", PlotIndexColor(k == 0 ? 254 : 252)});
    m_live[k]->setFont(ReadoutFont());
    live->addWidget(m_live[k]);
    m_liveOnly.push_back(m_live[k]);  // the controller's readings: out of sight on a page showing a file
  }
  grid->addLayout(live, 7, 0, 1, 2);
  return block;
}

QWidget* CSpectroscopyPageControls::BuildRangeBlock()
{
  auto* block = new QWidget(this);
  auto* grid = NewBlockGrid(block);
  struct Button {
    const char* caption;
    const char* name;
    PlotRangeButton action;
  };
  static const Button kButtons[8] = {
      {"Zoom+", "Zoom+ y", PlotRangeButton::kZoomInY},   {"Zoom-", "Zoom- y", PlotRangeButton::kZoomOutY},
      {"Reset", "Reset y", PlotRangeButton::kResetY},    {"Scale", "Scale y", PlotRangeButton::kScaleY},
      {"Zoom +", "Zoom + x", PlotRangeButton::kZoomInX}, {"Zoom -", "Zoom - x", PlotRangeButton::kZoomOutX},
      {"Reset", "Reset x", PlotRangeButton::kResetX},    {"Scale", "Scale x", PlotRangeButton::kScaleX}};
  grid->addWidget(new QLabel("Y:", block), 0, 0);
  grid->addWidget(new QLabel("X:", block), 1, 0);
  for (int k = 0; k < 8; ++k) {
    // Four buttons a row after the axis label: k = 5, "Zoom -" for x, lands in row 1, column 2.
    QPushButton* button = AddPanelButton(grid, k / 4, 1 + k % 4, kButtons[k].caption, block);
    button->setAccessibleName(kButtons[k].name);
    const PlotRangeButton action = kButtons[k].action;
    connect(button, &QPushButton::clicked, this, [this, action] {
      // The recorder is looked up at the click, not when the button is built, because the selected
      // plot and the recording shown can change in between.
      if (CxtSpectroscopy* recorder = SelectedRecorder())
        ApplyRecorderRangeButton(recorder->Recorder(), action);
      else
        ApplyPlotRangeButton(m_page, action);
      Changed();
    });
  }
  QPushButton* minimum = AddPanelButton(grid, 2, 1, "Min.", block);
  QPushButton* maximum = AddPanelButton(grid, 2, 2, "Max.", block);
  for (QPushButton* button : {minimum, maximum}) {
    const bool isMax = button == maximum;
    connect(button, &QPushButton::clicked, this, [this, isMax] {
      if (CxtSpectroscopy* recorder = SelectedRecorder()) {
        const XtRecorder& rec = recorder->Recorder();
        // placingCursor says which of the two cursors the extreme is given to; it is the one last
        // placed by a click or a typed x.
        SetRecorderCursor(m_page.placingCursor,
                          ExtremePosition(rec, std::clamp(rec.currentChannel, 0, kXtSlots - 1), isMax));
        // SetRecorderCursor has already redrawn the trace and its read-outs. CursorMoved works on
        // the page's curve and must not run for a recording.
        return;
      }
      // False means no cursor was moved, so there is nothing to show and the output is left alone.
      if (MoveCursorToExtreme(m_page, isMax)) CursorMoved();
    });
  }
  auto* link = new QCheckBox("Link", block);
  link->setToolTip("Link high and low value of this control.");
  auto* adjust = new QCheckBox("Adj. All", block);
  grid->addWidget(link, 2, 3);
  grid->addWidget(adjust, 2, 4);
  connect(link, &QCheckBox::toggled, this, [this](bool on) { m_page.link_scale = on ? 1 : 0; });
  m_liveOnly.push_back(link);
  connect(adjust, &QCheckBox::toggled, this, [this](bool on) { m_page.AdjXAllPlots = on ? 1 : 0; });
  return block;
}

QWidget* CSpectroscopyPageControls::BuildBufferBlock()
{
  auto* block = new QWidget(this);
  auto* grid = NewBlockGrid(block);
  QPushButton* clearAll = AddPanelButton(grid, 0, 0, "Clear All", block);
  clearAll->setToolTip("Erase all data in all buffers.");
  QPushButton* undo = AddPanelButton(grid, 0, 1, "Undo", block);
  undo->setToolTip("Undo last sweep or filter.");
  QPushButton* overlay = AddPanelButton(grid, 0, 2, "Overlay", block);
  QPushButton* refresh = AddPanelButton(grid, 0, 3, "Refresh", block);
  m_defaultColors = AddPanelButton(grid, 0, 4, "dflt colors", block);
  m_defaultColors->setToolTip("Load default colors.");
  // RunCommand takes a plain function, so a command gets all it needs from the page it is handed
  // and cannot capture anything.
  connect(m_defaultColors, &QPushButton::clicked, this, [this] { RunCommand(RestoreDefaultOverlayColors); });
  m_integrate = AddPanelButton(grid, 1, 0, "Integrate", block);
  QPushButton* clear = AddPanelButton(grid, 1, 1, "Clear", block);
  // Named apart from its short caption, which on its own could be taken for clearing the curve; it
  // only switches the integration off.
  clear->setAccessibleName("Clear integral");
  QPushButton* find = AddPanelButton(grid, 1, 2, "Find", block);
  find->setAccessibleName("Find associated image");
  QPushButton* load = AddPanelButton(grid, 1, 3, "Load", block);
  load->setAccessibleName("Load associated image");
  load->setProperty("controlId", kCtlLoadImage);
  // The image the current curve was taken on: its identifier and, once found, its file.
  for (int k = 0; k < 2; ++k) {
    m_associatedImage[k] = new QLineEdit(block);
    m_associatedImage[k]->setReadOnly(true);
    m_associatedImage[k]->setAccessibleName(k == 0 ? "Associated image identifier" : "Associated image file");
    m_associatedImage[k]->setToolTip(m_associatedImage[k]->accessibleName());
    grid->addWidget(m_associatedImage[k], 5, k == 0 ? 0 : 2, 1, k == 0 ? 2 : 3);
  }
  connect(clearAll, &QPushButton::clicked, this,
          [this] { RunCommand([](SpectroscopyPage& p) { ClearAllCurves(p); }); });
  connect(undo, &QPushButton::clicked, this,
          [this] { RunCommand([](SpectroscopyPage& p) { RestoreFromUndo(p, std::clamp(p.currentBuffer, 0, 25)); }); });
  connect(overlay, &QPushButton::clicked, this, [this] {
    RunCommand([](SpectroscopyPage& p) {
      // Switching the overlay also has to renew the marks of the overlaid buffers, so both happen
      // in one command before the refresh.
      p.overlay = p.overlay ? 0 : 1;
      MarkOverlayBuffers(p);
    });
  });
  connect(refresh, &QPushButton::clicked, this, &CSpectroscopyPageControls::Changed);
  connect(m_integrate, &QPushButton::clicked, this,
          [this] { RunCommand([](SpectroscopyPage& p) { p.IntegrateOn = 1; }); });
  connect(clear, &QPushButton::clicked, this, [this] { RunCommand([](SpectroscopyPage& p) { p.IntegrateOn = 0; }); });
  connect(find, &QPushButton::clicked, this, [this] {
    SpectroscopyBufferInfo& info = m_page.bufferInfo[std::clamp(m_page.currentBuffer, 0, 25)];
    // The old file name goes first, so a search that finds nothing leaves no name of an earlier
    // image behind.
    info.assoc_image_n[0] = 0;
    const std::string dataFolder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
    FileDialogRequest request;
    request.owner = this;
    request.title = "Select Folder to search for image file";
    request.folderOnly = true;
    request.initialFolder = dataFolder;
    const FileDialogResult chosen = CurrentFileDialogService().RunOpenFileDialog(request);
    std::string folder = chosen.accepted && !chosen.paths.empty() ? chosen.paths.front() : std::string();
    // Anything shorter than two characters counts as no choice, so the bare root "/" falls back to
    // the data folder as well.
    if (folder.size() < 2) folder = dataFolder;  // cancelled: the data folder is searched
    // The search expects a folder ending in a slash: "/scans" becomes "/scans/", while "/scans/"
    // stays as it is.
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::memset(m_page.imageSearchFolder, 0, sizeof m_page.imageSearchFolder);
    std::strncpy(m_page.imageSearchFolder, folder.c_str(), sizeof m_page.imageSearchFolder - 1);
    const std::string name = FindAssociatedImage(folder, info.assoc_imid_ole);
    std::strncpy(info.assoc_image_n, name.c_str(), sizeof info.assoc_image_n - 1);
    // The refresh is asked for whether or not a file was found, because the name was cleared above
    // and the display has to follow.
    Changed();
    if (name.empty()) ShowWarning(nullptr, "no associated image found");
  });
  // Only a page that shows a file loads its image; the file-name display follows in any case.
  connect(load, &QPushButton::clicked, this, [this] {
    if (!m_page.viewOnly) return;
    LoadAssociatedImage(m_page);
    Changed();
  });

  // Switches shown as check boxes: each sets its page flag and refreshes.
  struct Switch {
    const char* caption;
    const char* tip;
    // A pointer to a member of the page, so one handler and one loop in Refresh serve all five
    // switches. A new switch needs a row in the table and no code of its own.
    int32_t SpectroscopyPage::*flag;
    bool liveOnly;  // out of sight while the page shows a file
  };
  static const Switch kSwitches[] = {
      {"Grid", nullptr, &SpectroscopyPage::draw_grid, false},
      {"Connect", nullptr, &SpectroscopyPage::connect_line, false},
      {"Feedback", nullptr, &SpectroscopyPage::IVservo_on, true},
      {"active", "When moving Cursor update output at same time.", &SpectroscopyPage::active_cursor, true},
      {"Scale", "Set x axis of plot to same values as this scale.", &SpectroscopyPage::simult_scale, true}};
  int column = 0;
  for (const Switch& s : kSwitches) {
    auto* box = new QCheckBox(s.caption, block);
    if (s.tip) box->setToolTip(s.tip);
    if (s.liveOnly) m_liveOnly.push_back(box);
    // The plain "Scale" would be hard to tell from the range buttons for a screen reader, and the
    // longer name is the one TagControlIds looks for.
    box->setAccessibleName(s.caption == std::string("Scale") ? "Scale sweep range" : s.caption);
    m_switches.push_back({box, s.flag});
    // Three boxes a row from row 2: the fifth, column = 4, lands in row 3, column 1.
    grid->addWidget(box, 2 + column / 3, column % 3);
    ++column;
    // Points into the static table, which lasts as long as the program, so the handler may keep it
    // after the loop has ended.
    const Switch* entry = &s;
    connect(box, &QCheckBox::toggled, this, [this, entry](bool on) {
      m_page.*(entry->flag) = on ? 1 : 0;
      // "Scale" puts the sweep range on the plots' x axes; "active" sets the output to the
      // cursor's point at once.
      if (on && entry->flag == &SpectroscopyPage::simult_scale) UpdateSweepRangeDisplay(m_page);
      if (on && entry->flag == &SpectroscopyPage::active_cursor) ApplyActiveCursorValue(m_page);
      Changed();
    });
  }
  auto* previous = new QRadioButton("Previous", block);
  auto* selection = new QRadioButton("Selection", block);
  grid->addWidget(previous, 4, 0);
  grid->addWidget(selection, 4, 1);
  // Set before the handlers are connected. Otherwise a page already in selection mode would run
  // the command below while it is being built and lose its chosen overlay buffers.
  previous->setChecked(m_page.overlay_mode == kOverlayPrevious);
  selection->setChecked(m_page.overlay_mode == kOverlaySelection);
  // An option takes its choice however it comes (a click, the keyboard, an assistive tool).
  connect(previous, &QRadioButton::toggled, this, [this](bool on) {
    // Choosing one option also switches the other off, and both emit toggled; only the one
    // switched on acts, so the command runs once.
    if (!on) return;
    RunCommand([](SpectroscopyPage& p) {
      p.overlay_mode = kOverlayPrevious;
      MarkOverlayBuffers(p);
    });
  });
  connect(selection, &QRadioButton::toggled, this, [this](bool on) {
    if (!on) return;
    RunCommand([](SpectroscopyPage& p) {
      p.overlay_mode = kOverlaySelection;
      // Selection starts afresh with the current buffer alone; the overlays marked in the previous
      // mode are not taken over.
      std::fill(std::begin(p.overlayFlags), std::end(p.overlayFlags), 0);
      p.overlayFlags[std::clamp(p.currentBuffer, 0, 25)] = 1;
    });
  });
  return block;
}

QWidget* CSpectroscopyPageControls::BuildEditBlock()
{
  auto* block = new QWidget(this);
  auto* grid = NewBlockGrid(block);
  // Each edit: what it takes, its value as a fallback for text that is no number, its text, and
  // the range it holds its value within, said when a number beyond it is limited (the input limit
  // is limited to the converter's ends, its kept value). Counts take whole numbers an int holds.
  struct Edit {
    const char* label;
    // Stores the number in the page, limited where the field has limits, and returns the text to
    // show for it, so the box shows what was kept and not what was typed.
    std::string (*take)(SpectroscopyPage&, float);
    float (*shown)(const SpectroscopyPage&);
    std::string (*text)(const SpectroscopyPage&);
    const char* what;
    float low, high;
  };
  // An infinite limit marks a field without a range. The handler tests for it and passes such a
  // number on without clamping it.
  static constexpr float kNone = std::numeric_limits<float>::infinity();
  // Converting a float beyond the range of int is undefined, and an int ends at 2147483647. One
  // thousand million lies inside that: a typed 1e12 becomes 1e9 before a `take` function converts
  // it.
  static constexpr float kWholeMost = 1e9f;
  // The NaN limits of the last row mean that the range is not known here. The handler then
  // compares the value kept with the value typed to see whether it was limited.
  static const Edit kEdits[] = {
      {"Smoothing", [](SpectroscopyPage& p, float v) { return std::to_string(TakeSmoothFactor(p, int(v))); },
       [](const SpectroscopyPage& p) { return float(p.smooth_fctr); },
       [](const SpectroscopyPage& p) { return FormatC("%i", p.smooth_fctr); }, "a smoothing factor", 1.0f, 100.0f},
      {"Pre-sweep delay", [](SpectroscopyPage& p, float v) { return std::to_string(TakePreSweepDelay(p, v)); },
       [](const SpectroscopyPage& p) { return float(p.sweep.pre_sweep_dly); },
       [](const SpectroscopyPage& p) { return FormatC("%i", p.sweep.pre_sweep_dly); }, "a pre-sweep delay", 0.0f,
       1000.0f},
      {"Sweeps", [](SpectroscopyPage& p, float v) { return std::to_string(TakeCyclePreset(p, v)); },
       [](const SpectroscopyPage& p) { return float(p.cycle_preset); },
       [](const SpectroscopyPage& p) { return FormatC("%d", p.cycle_preset); }, "a number of sweeps", 1.0f, kWholeMost},
      {"dz",
       [](SpectroscopyPage& p, float v) {
         // The only field here that is taken as typed, without limits and without a function of
         // its own.
         p.sweep_arg_1 = v;
         return FormatC("%1.1f", double(v));
       },
       [](const SpectroscopyPage& p) { return p.sweep_arg_1; },
       [](const SpectroscopyPage& p) { return FormatC("%1.1f", double(p.sweep_arg_1)); }, "a dz step", -kNone, kNone},
      {"dz steps", [](SpectroscopyPage& p, float v) { return std::to_string(TakeDzSteps(p, int(v))); },
       [](const SpectroscopyPage& p) { return p.sweep_arg_2; },
       [](const SpectroscopyPage& p) { return FormatC("%1.0f", double(p.sweep_arg_2)); }, "a number of dz steps", 1.0f,
       25.0f},
      {"Previous buffers", [](SpectroscopyPage& p, float v) { return std::to_string(TakeOverlayCount(p, int(v))); },
       [](const SpectroscopyPage& p) { return float(p.nr_overlay_buf); },
       [](const SpectroscopyPage& p) { return FormatC("%d", p.nr_overlay_buf); }, "a number of previous buffers", 0.0f,
       float(kSpectroscopyLetters)},
      {"Limit", [](SpectroscopyPage& p, float v) { return TakeInputLimit(p, v); },
       [](const SpectroscopyPage& p) { return p.input_limit; }, InputLimitText, "an input limit",
       std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
  };
  int k = 0;
  for (const Edit& e : kEdits) {
    // Two pairs a row: k = 3, "dz", goes to row 1 with its label in column 2 and its edit in
    // column 3.
    QLineEdit* edit = AddPanelEdit(grid, k / 2, 2 * (k % 2), e.label, block);
    // Only the overlay count concerns a page that shows a file.
    if (std::strcmp(e.label, "Previous buffers") != 0) {
      m_liveOnly.push_back(edit);
      // AddPanelEdit returns only the edit, so its label is fetched back from the grid; it has to
      // disappear together with the edit.
      m_liveOnly.push_back(grid->itemAtPosition(k / 2, 2 * (k % 2))->widget());
    } else {
      m_overlayCount = edit;
    }
    // Refresh rewrites these boxes from the page, except the one that has the focus.
    m_valueEdits.push_back({edit, e.text});
    const Edit* entry = &e;
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, entry] {
      const QString text = edit->text();
      // A text that is no number yields nothing; the function passed along restores the page's
      // value in the box, and the page stays unchanged.
      const std::optional<float> typed =
          TakeFieldNumber(edit, [this, edit, entry] { edit->setText(PanelText(entry->text(m_page))); });
      if (!typed) return;
      // Within what a whole number holds before it is taken as one.
      const float value = std::isinf(entry->high) ? *typed : std::clamp(*typed, -kWholeMost, kWholeMost);
      // Read before the value is taken, so the message can tell a limited number that changed the
      // setting from one that left it as it was.
      const float old = entry->shown(m_page);
      edit->setText(PanelText(entry->take(m_page, value)));
      const float kept = entry->shown(m_page);
      if (std::isnan(entry->low)) {
        // Typing 15 where the limit keeps 10 gives 10 < 15, hence "at most 10"; a kept value above
        // the typed one is reported as "at least".
        if (kept != *typed)
          SayFieldLimited(
              edit, text,
              FormatC("%s is at %s %s", entry->what, kept < *typed ? "most" : "least", MessageNumberText(kept).c_str()),
              SetWords(kept != old, entry->what, edit->text(), ""));
      } else {
        // The number as typed is passed, not the one clamped above, so the message refers to what
        // the operator entered.
        SayFieldBounded(edit, text, *typed, entry->low, entry->high, entry->what, "", kept != old);
      }
      Changed();
    });
    ++k;
  }
  return block;
}

QWidget* CSpectroscopyPageControls::BuildPulseBlock()
{
  auto* block = new QWidget(this);
  auto* grid = NewBlockGrid(block);
  static const char* const kHeights[3] = {"Pulse output 1", "Pulse output 2", "Pulse output 3"};
  // Member pointers in the same order as the outputs, so one loop serves three heights: k = 1 is
  // pulse_ampl2, output number 2.
  float SpectroscopyPage::*const heights[3] = {&SpectroscopyPage::pulse_ampl, &SpectroscopyPage::pulse_ampl2,
                                               &SpectroscopyPage::pulse_ampl3};
  for (int k = 0; k < 3; ++k) {
    m_pulseHeights[k] = AddPanelEdit(grid, k, 0, kHeights[k], block);
    auto* button = new QPushButton("_||_", block);
    button->setAccessibleName(QString(kHeights[k]) + " run");
    grid->addWidget(button, k, 2);
    float SpectroscopyPage::*height = heights[k];
    const int output = k + 1;
    QLineEdit* edit = m_pulseHeights[k];
    // Shared by the edit and the run button, and copied into both connections, since this local
    // object is gone when the block has been built.
    auto take = [this, edit, height, output] {
      bool clamped = false;
      const QString text = edit->text();
      // A number is limited to the output's range; a text that is no number keeps the height.
      const std::optional<float> typed =
          TakeFieldNumber(edit, [this, edit, height] { edit->setText(PanelFieldText(m_page.*height)); });
      if (!typed) return;
      // The old height is kept for the message. It tells whether limiting the number changed the
      // height or only returned it to the limit it already had.
      const float old = std::exchange(m_page.*height, ClampPulseHeight(m_page, output, *typed, clamped));
      if (!clamped) return;
      edit->setText(PanelFieldText(m_page.*height));
      SayFieldLimited(edit, text,
                      FormatC("a pulse height is at %s %s", m_page.*height < *typed ? "most" : "least",
                              MessageNumberText(m_page.*height).c_str()),
                      SetWords(m_page.*height != old, "a pulse height", edit->text(), ""));
    };
    connect(edit, &QLineEdit::editingFinished, this, take);
    connect(button, &QPushButton::clicked, this, [this, take, output] {
      // The text in the box is taken before the pulse starts, so a height still being typed is the
      // one used. A text that is no number is replaced by the kept height, and the pulse runs with
      // that.
      take();
      RunPulseScript(m_page, output);
    });
  }
  m_pulseDuration = AddPanelEdit(grid, 3, 0, "Pulse Duration:", block);
  SetFieldUnit(m_pulseDuration, " s");
  m_pulseDuration->setAccessibleName("Pulse duration");
  grid->addWidget(new QLabel("sec(0.1 to 1000)", block), 3, 2);
  connect(m_pulseDuration, &QLineEdit::editingFinished, this, [this] {
    bool clamped = false;
    // A number is limited to 0.1 to 1000 seconds; a text that is no number keeps the duration.
    const QString text = m_pulseDuration->text();
    const std::optional<float> typed =
        TakeFieldNumber(m_pulseDuration, [this] { m_pulseDuration->setText(PanelFieldText(m_page.pulse_length_s)); });
    if (!typed) return;
    const float old = std::exchange(m_page.pulse_length_s, ClampPulseDuration(*typed, clamped));
    // A number within the range stays in the box as it was typed; only a limited one is rewritten
    // and explained.
    if (!clamped) return;
    m_pulseDuration->setText(PanelFieldText(m_page.pulse_length_s));
    SayFieldBounded(m_pulseDuration, text, *typed, 0.1f, 1000.0f, "a pulse duration", " s",
                    m_page.pulse_length_s != old);
  });
  return block;
}

// Must be called for a plot before its clicks, cursors or recording are handled. An unattached
// plot stays null in m_plots, and the other methods test for that.
void CSpectroscopyPageControls::AttachPlot(CSpectroscopyPlotArea* plot)
{
  // The channel is the index into the arrays of three, so one outside 0 to 2 is held to the
  // nearest end.
  const int c = std::clamp(plot->Channel(), 0, 2);
  m_plots[c] = plot;
  m_marks[c] = new PanelCursorMarks(m_page, plot);
  plot->installEventFilter(this);
}

void CSpectroscopyPageControls::AttachColorColumn(QWidget* column)
{
  m_colorColumn = column;
  // The column knows nothing of the overlays; its presses and double clicks are handled in this
  // object's eventFilter.
  column->installEventFilter(this);
}

void CSpectroscopyPageControls::ShowCursorUnits(const PlotText& x, const PlotText& y)
{
  for (int which = 0; which < 2; ++which) {
    // A refused x is named in the unit beside its box.
    SetFieldUnit(m_cursorX[which], x.text.empty() ? std::string() : " " + x.text);
    ShowPlotText(m_cursorUnits[which][0], x);
    ShowPlotText(m_cursorUnits[which][1], y);
  }
}

// The colour is packed with red in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue
// 255.
void ShowPlotText(QLabel* label, const PlotText& text)
{
  label->setText(QString::fromLatin1(text.text.c_str()));
  const QString style = QString("background: rgb(230,230,230); color: rgb(%1,%2,%3)")
                            .arg(text.color & 0xFF)
                            .arg((text.color >> 8) & 0xFF)
                            .arg((text.color >> 16) & 0xFF);
  // Setting a style sheet polishes the label again even when it is the same; the plots ask for
  // their texts with every arriving point.
  if (label->styleSheet() != style) label->setStyleSheet(style);
}

// Acts on events of the attached plots and the colour column and then lets them pass on, so those
// widgets still receive their own events.
bool CSpectroscopyPageControls::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_colorColumn && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt sends a double click as a press, a release and then the double click, so this branch has
    // already run once when the colour dialog opens.
    if (mouse->button() == Qt::LeftButton && ToggleOverlayAtColumn(m_page, int(mouse->position().y()))) Changed();
  }
  if (watched == m_colorColumn && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    // A negative result means the click lay on no buffer's cell, and no dialog opens.
    const int buffer = OverlayColorCellAt(at.x(), at.y(), m_colorColumn->height());
    if (mouse->button() == Qt::LeftButton && buffer >= 0) {
      const int64_t chosen =
          AskOverlayColor(m_page.overlayColors, int64_t(uint32_t(m_page.overlayColors[buffer])), this);
      // Cancelling returns -1, which leaves the colour as it was.
      if (chosen >= 0) {
        m_page.overlayColors[buffer] = int32_t(chosen);
        Changed();
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    if (watched != m_plots[c]) continue;
    // The marks are a child laid over the plot without a layout, so they have to be resized by
    // hand to go on covering it.
    if (event->type() == QEvent::Resize && m_marks[c]) m_marks[c]->setGeometry(m_plots[c]->rect());
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
        OnPlotClick(m_plots[c], mouse->position().toPoint(), mouse->button() == Qt::LeftButton);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CSpectroscopyPageControls::OnPlotClick(CSpectroscopyPlotArea* plot, const QPoint& at, bool left)
{
  SpectroscopyPage& page = m_page;
  const int channel = plot->Channel();
  // In a single-plot layout there is nothing to select, and a click goes straight to the cursor.
  if (PlotLayout(page) != 0 && channel != page.selectedPlot) {
    // The first click on another plot selects it; it does not move a cursor.
    page.selectedPlot = channel;
    Changed();
    return;
  }
  const PanelPlotMapping map{plot->LastDrawn()};
  const QRect& area = map.d.area;
  // Up to 40 pixels left of the frame still count, which makes the first points easier to hit; the
  // x computed there lies a little below the low limit. Above, below and to the right the frame is
  // the limit.
  if (area.isEmpty() || at.x() < area.left() - 40 || at.x() > area.right() || at.y() < area.top() ||
      at.y() > area.bottom())
    return;
  const int which = left ? 0 : 1;
  // A recording can appear only in the second plot, so the other channels do not ask for one.
  if (CxtSpectroscopy* recorder = channel == 1 ? SelectedRecorder() : nullptr) {
    // The recording's trace: the button's cursor goes to the sample under the click.
    page.placingCursor = which;
    recorder->Recorder().activeCursor = which;
    SetRecorderCursor(which, PositionAtX(recorder->Recorder(), plot->width(), at.x()));
    return;
  }
  // Tested after the recorder's branch, which finds its sample from the pixel and does not use
  // this x range.
  if (map.d.xHigh == map.d.xLow) return;
  const float xv =
      map.d.xLow + float(at.x() - area.left() - 1) * (map.d.xHigh - map.d.xLow) / float(std::max(1, area.width() - 1));
  const float yv = map.YValue(double(area.bottom() - at.y()) / std::max(1, area.height()));
  const int buffer = SelectedCurveBuffer(page);
  int index;
  if (page.pageKind == 1) {
    int other = -1;
    // A sweep there and back passes the same x twice. The nearer crossing becomes the cursor and
    // the one on the other branch is kept in `other` for the partner read-out.
    index = FindNearestCrossing(page, buffer, xv, yv, other);
    // Nothing was near enough to pick: the cursor and its partner stay where they were.
    if (index < 0) return;
    page.cursorOthers[which] = other;
    // The left button shows where on the associated image the point was taken.
    if (left) {
      const uint16_t* at = page.imageCoordinates[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)][index];
      display().ShowSpectrumPositionIcon(1, at[0], at[1]);
    }
  } else {
    index = PickPointAt(page, buffer, xv, yv);
    if (index < 0) return;
  }
  // The page must be complete before CursorMoved, which draws the read-outs from it and may set
  // the output from the cursor.
  page.placingCursor = which;
  page.cursors[which] = index;
  CursorMoved();
}

void CSpectroscopyPageControls::OnCursorTyped(int which)
{
  const std::optional<float> typed = TakeFieldNumber(m_cursorX[which], [this, which] { ShowCursorX(which); });
  if (!typed) return;
  const float x = *typed;
  CxtSpectroscopy* recorder = SelectedRecorder();
  if (recorder) {
    // A time on the recording: its sample index at the recorder's period.
    const XtRecorder& rec = recorder->Recorder();
    m_page.placingCursor = which;
    // The recording has its own cursors. The page's stay untouched, so they are still in place
    // when a curve is selected again.
    SetRecorderCursor(which, RecorderIndexOfTime(x, rec.retainedSeconds, rec.capacity));
    ShowCursorX(which);
    return;
  }
  if (m_page.pageKind == 1) {
    // The button beside the box decides which branch the typed x is sought on; the partner cursor
    // gets the same x on the opposite branch.
    const int direction = m_direction[which]->text() == "d" ? 1 : 0;
    m_page.cursors[which] = FindPointByXAndDirection(m_page, x, direction);
    m_page.cursorOthers[which] = FindPointByXAndDirection(m_page, x, 1 - direction);
  } else {
    m_page.cursors[which] = FindPointByX(m_page, x);
  }
  m_page.placingCursor = which;
  CursorMoved();
  // The box shows the x of the point the cursor went to, which may lie beside the x typed.
  ShowCursorX(which);
}

// Writes the box even while it has the focus, so it is meant for the end of an entry or a refused
// text, not for a periodic update.
void CSpectroscopyPageControls::ShowCursorX(int which)
{
  if (CxtSpectroscopy* recorder = SelectedRecorder()) {
    m_cursorX[which]->setText(PanelText(CursorTexts(recorder->Recorder(), which).time));
    return;
  }
  const PageCursorReadout r = MakeCursorReadout(m_page, SelectedCurveBuffer(m_page), m_page.cursors[which]);
  m_cursorX[which]->setText(PanelText(r.x));
}

// Returns whether the page now holds a limit to work with. False means the text was refused, and
// OnToolClick then leaves the data as it is.
bool CSpectroscopyPageControls::TakeZeroLimit()
{
  // The limit's own text, rounded to two decimals, is not taken back for the limit.
  const QString shown = PanelText(ToolText(m_page, kToolLimit));
  // A limit of 0.126 is shown as 0.13. Reading that text back would change the limit without
  // anyone having typed, so an untouched box counts as taken.
  if (!m_limit->isModified() && m_limit->text() == shown) return true;
  const std::optional<float> typed = TakeFieldNumber(m_limit, [this, shown] { m_limit->setText(shown); });
  // The text now counts as dealt with; otherwise the next call would take the same entry again as
  // a fresh one.
  m_limit->setModified(false);
  if (!typed) return false;
  m_page.zero_interval = *typed;
  return true;
}

void CSpectroscopyPageControls::OnDirectionButton(int which)
{
  // Any text but "d" counts as "u", so the first press on a new button switches to "d".
  const bool down = m_direction[which]->text() != "d";
  m_direction[which]->setText(down ? "d" : "u");
  m_page.cursors[which] = FindPointByXAndDirection(
      m_page, ReadFieldNumber(QStringToAnsi(m_cursorX[which]->text()).c_str()).value_or(0.0f), down ? 1 : 0);
  CursorMoved();
}

void CSpectroscopyPageControls::StepCursor(int which, int iDelta)
{
  if (CxtSpectroscopy* recorder = SelectedRecorder()) {
    // Here a positive step goes to earlier samples; the arrow buttons are connected with that in
    // mind.
    SetRecorderCursor(which, recorder->Recorder().cursors[which] - iDelta);
    return;
  }
  const int index = StepCursorIndex(m_page, m_page.cursors[which], iDelta);
  m_page.cursors[which] = index;
  if (m_page.pageKind == 1) {
    const SpectroscopyPoint& p = m_page.buffers[std::clamp(m_page.currentBuffer, 0, 25)].points[index];
    // After a step the partner has to be sought again: it is the point at the new x on the other
    // branch, so a point of direction 1 looks for one of direction 0.
    m_page.cursorOthers[which] = FindPointByXAndDirection(m_page, p.x, p.direction ? 0 : 1);
  }
  CursorMoved();
}

void CSpectroscopyPageControls::OnBaselineCheck(bool on)
{
  m_page.baseline_rel = on ? 1 : 0;
  // The coefficients are computed only on switching on, from the cursors as they stand then. Later
  // cursor moves do not shift the baseline; switching it off and on again does.
  if (on && ComputeBaseline(m_page, SelectedCurveBuffer(m_page), m_page.cursors[0], m_page.cursors[1]))
    m_baseline->setText(PanelText(LineEquationText(m_page.baselineA, m_page.baselineB)));
  Changed();
}

// The one test that decides whether an action concerns the recording or the page's curve. Null
// means the curve; a result holds only for the moment, as selection and layout can change, so
// callers ask again each time.
CxtSpectroscopy* CSpectroscopyPageControls::SelectedRecorder() const
{
  if (!m_plots[1] || PlotLayout(m_page) < 2 || !RecorderPlotSelected(m_page)) return nullptr;
  return m_plots[1]->ShownRecorder();
}

// Redraws the trace and the read-outs itself and emits no refresh, so callers return after it
// without CursorMoved or Changed.
void CSpectroscopyPageControls::SetRecorderCursor(int which, int index)
{
  CxtSpectroscopy* recorder = SelectedRecorder();
  if (!recorder) return;
  PlaceCursor(recorder->Recorder(), which, index);
  m_plots[1]->DrawPlot(true);
  ShowRecorderCursorValues(true);
  ShowIntegralReadout();
}

// With `withTimes` false only the values are renewed. The timer uses this: new samples change the
// value under a resting cursor, and its time box is left alone.
void CSpectroscopyPageControls::ShowRecorderCursorValues(bool withTimes)
{
  CxtSpectroscopy* recorder = SelectedRecorder();
  if (!recorder) return;
  const XtRecorder& rec = recorder->Recorder();
  const uint32_t color = rec.colors[std::clamp(rec.currentChannel, 0, kXtSlots - 1)];
  for (int which = 0; which < 2; ++which) {
    const XtCursorTexts texts = CursorTexts(rec, which);
    if (withTimes && !m_cursorX[which]->hasFocus()) m_cursorX[which]->setText(PanelText(texts.time));
    ShowPlotText(m_cursorY[which], {texts.value, color});
  }
}

// Shows the cursors' values, line, integral and marks from the page. In spite of its name it sets
// no output; CursorMoved does that through ApplyActiveCursorValue.
void CSpectroscopyPageControls::ApplyActiveCursor()
{
  SpectroscopyPage& page = m_page;
  if (SelectedRecorder()) {
    ShowRecorderCursorValues(true);
    ShowIntegralReadout();
    return;
  }
  const int buffer = SelectedCurveBuffer(page);
  for (int which = 0; which < 2; ++which) {
    const PageCursorReadout r = MakeCursorReadout(page, buffer, page.cursors[which]);
    // The box being typed in keeps its text, so a refresh from arriving points does not disturb an
    // entry.
    if (!m_cursorX[which]->hasFocus()) m_cursorX[which]->setText(PanelText(r.x));
    ShowPlotText(m_cursorY[which], {r.y, PlotIndexColor(252)});
    // An empty direction leaves the button as it is, because its text is also the stored choice of
    // branch.
    if (!r.direction.empty()) m_direction[which]->setText(PanelText(r.direction));
  }
  // A line whose points share their x keeps the previous text.
  if (ComputeCursorLine(page, buffer, page.cursors[0], page.cursors[1], page.cursorLineA, page.cursorLineB))
    m_line->setText(PanelText(LineEquationText(page.cursorLineA, page.cursorLineB)));
  ShowIntegralReadout();
  for (QWidget* marks : m_marks)
    if (marks) marks->update();
}

// Has to run after ApplyControlStates has set m_readoutsShown, on which the partner read-out's
// visibility depends; Refresh keeps that order.
void CSpectroscopyPageControls::ShowIntegralReadout()
{
  // Blank while the integration is off.
  IntegralReadout r = m_page.IntegrateOn ? MakeIntegralReadout(m_page) : IntegralReadout{};
  if (CxtSpectroscopy* recorder = SelectedRecorder()) {
    // The recording's time and area between its cursors, in seconds.
    r = {};
    if (m_page.IntegrateOn) {
      const XtIntegralTexts texts = IntegralTexts(recorder->Recorder());
      r = {texts.sumLabel, texts.integralLabel, texts.time, texts.integral, {}};
    }
  }
  m_between[0]->setText(SymbolLeadToQString(r.sumLabel));
  m_between[1]->setText(SymbolLeadToQString(r.integralLabel));
  m_between[2]->setText(PanelText(r.time));
  m_between[3]->setText(PanelText(r.integral));
  m_between[4]->setText(PanelText(r.partner));
  // The yellow field appears only when there is a partner value and the read-outs are allowed, so
  // no empty coloured patch remains.
  m_between[4]->setVisible(!r.partner.empty() && m_readoutsShown);
}

// Lets the box be shown elsewhere for a while; ReturnSweepInformation brings it back. Refresh goes
// on filling it through m_information wherever it stands.
QWidget* CSpectroscopyPageControls::SweepInformationBox() const
{
  return m_information;
}

void CSpectroscopyPageControls::ReturnSweepInformation()
{
  // May be called at any time: a box already in its place is not inserted twice.
  if (m_information->parentWidget() == this && layout()->indexOf(m_information) >= 0) return;
  // Its place is last, before the stretch.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The stretch is the last item, so an index of count less one puts the box just before it.
  // Inserting also makes this widget its parent again.
  column->insertWidget(column->count() - 1, m_information);
  // Changing a widget's parent hides it, so it is shown again explicitly.
  m_information->show();
}

// The common end of cursor moves on the page's curve. The read-outs come first, and the full
// refresh is asked for only if the output was set.
void CSpectroscopyPageControls::CursorMoved()
{
  ApplyActiveCursor();
  // The active cursor may have set the swept output: its field shows the new value.
  if (ApplyActiveCursorValue(m_page)) Changed();
}

void CSpectroscopyPageControls::RunCommand(void (*command)(SpectroscopyPage&))
{
  command(m_page);
  Changed();
}

// Does not call Refresh itself but asks the listener for it, so the page has to hold its new
// values before this is called.
void CSpectroscopyPageControls::Changed()
{
  Q_EMIT refreshRequested();
}

void CSpectroscopyPageControls::RepaintPlots()
{
  // The tools change only the current curve: the plots erase it quickly.
  for (CSpectroscopyPlotArea* plot : m_plots)
    if (plot) plot->DrawPlot(false);
  ApplyActiveCursor();
}

void CSpectroscopyPageControls::OnToolClick(int tool)
{
  SpectroscopyPage& page = m_page;
  const int buffer = std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1);
  // A limit still being typed is the one "SetZero" uses; a refused one clears nothing.
  if (tool == kToolSetZero && m_limit && !TakeZeroLimit()) return;
  // ApplyTool does the work on the page and its outcome says what has to follow: a command of the
  // window, a quick redraw, a full refresh or nothing.
  switch (ApplyTool(page, tool)) {
    case ToolOutcome::kWindowCommand:
      if (tool == kToolOpen) spectroscopy().OpenDataCommand(page.viewerSlot);
      // The last argument is true for a buffer without a file name, which makes "Save" act like
      // "Save As" there.
      if (tool == kToolSave) spectroscopy().SaveData(page.viewerSlot, buffer, page.fileNames[buffer][0] == 0);
      if (tool == kToolSaveAs) spectroscopy().SaveData(page.viewerSlot, buffer, true);
      if (tool == kToolPrint) spectroscopy().PrintViewer(page.viewerSlot, false, false);
      if (tool != kToolOpen) Changed();
      break;
    case ToolOutcome::kRedrawPlots:
      RepaintPlots();
      // The tool took an undo copy: Undo is offered at once.
      ApplyControlStates(ComputeControlStates(page));
      break;
    case ToolOutcome::kRefresh:
    case ToolOutcome::kArrangePlots:
    case ToolOutcome::kCellSwitched:
      Changed();
      break;
    case ToolOutcome::kNothing:
      break;
  }
}

// Called with each new title; before the tool bar has its title label there is nothing to show it
// in.
void CSpectroscopyPageControls::ShowPlotTitle(const QString& title)
{
  if (!m_info) return;
  m_info->setText(title);
  // The tool is named "Info"; a reader of the screen hears the title as its description.
  m_info->setAccessibleDescription(title);
}

void CSpectroscopyPageControls::UpdateFileTools()
{
  const SpectroscopyPage& page = m_page;
  const FileToolStates files = FileToolState(page);
  for (QAction* action : m_toolBar->actions()) {
    const int id = action->data().toInt();
    if (id == kToolSave || id == kToolSaveAs || id == kToolNamePP) action->setEnabled(files.toolsEnabled);
    if (id == kToolNamePP) {
      action->setChecked(files.numberingChecked);
      // This flag is set and not cleared here: once the page has shown a file, the numbering tool
      // stays hidden even if the page turns live again.
      if (page.viewOnly) m_namePPHidden = true;
      action->setVisible(!m_namePPHidden);
    }
  }
}

// Writes the page into the widgets and is meant to be called often, also while points arrive.
// Boxes with the focus keep their text for that reason, except the comment when the page's text
// differs from it.
void CSpectroscopyPageControls::Refresh()
{
  SpectroscopyPage& page = m_page;
  const int layout = PlotLayout(page);
  // A single plot leaves nothing to choose, so a selection left from a split layout is reset;
  // otherwise cursors would act on a plot that is not shown.
  if (layout == 0) page.selectedPlot = 0;
  m_caption->setText(PlotCaption(layout, std::clamp(page.selectedPlot, 0, 2)));
  UpdateFileTools();
  for (QAction* action : m_toolBar->actions()) {
    const int id = action->data().toInt();
    if (id == kToolCell) {
      action->setChecked(page.digitalStates[1] == '1');
      action->setVisible(!page.viewOnly);
    }
  }
  // The boxes answer a toggle however it comes (mouse, keyboard, assistive tools); showing the
  // page's flags is no toggle.
  for (const auto& [box, flag] : m_switches) {
    // Without the blocker, showing a flag that changed would run the switch's handler, which asks
    // for another refresh and may set the output.
    const QSignalBlocker quiet(box);
    box->setChecked(page.*flag != 0);
  }
  {
    const QSignalBlocker quietBaseline(m_baselineCheck), quietRelative(m_relative);
    m_baselineCheck->setChecked(page.baseline_rel != 0);
    m_relative->setChecked(page.baserel_cursor != 0);
  }
  // The default colours concern the overlays, so the button is offered only while they are on.
  m_defaultColors->setEnabled(page.overlay != 0);
  if (page.baseline_rel) m_baseline->setText(PanelText(LineEquationText(page.baselineA, page.baselineB)));
  // A live control appears when the page is live and its kind offers it. ApplyControlStates below
  // may narrow this further for controls with an id.
  for (QWidget* control : m_liveOnly)
    control->setVisible(!page.viewOnly &&
                        std::find(m_kindHidden.begin(), m_kindHidden.end(), control) == m_kindHidden.end());
  // The number of previous buffers counts only while "Previous" buffers are overlaid.
  m_overlayCount->setEnabled(page.overlay != 0 && page.overlay_mode == kOverlayPrevious);
  m_pulseBlock->setVisible(page.pageKind == 1 && !page.viewOnly);
  // The box always shows the comment that a save writes. While the operator types, the two agree
  // and a refresh (a live tick) leaves the text and its cursor alone; a comment the page took from
  // elsewhere (a file, a script) replaces the box's text even in the middle of typing.
  const QString comment = AnsiToQString(page.comments).replace("\r\n", "\n");
  // Compared first because setPlainText would throw away the text cursor and the undo steps of the
  // box even for the same text.
  if (m_comment->toPlainText() != comment) {
    const QSignalBlocker quiet(m_comment);
    m_comment->setPlainText(comment);
    if (m_comment->hasFocus()) m_comment->moveCursor(QTextCursor::End);
  }
  if (!m_bufferName->hasFocus())
    m_bufferName->setText(
        QString::fromLatin1(page.fileNames[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)]));
  if (page.pageKind == 1) {
    float* heights[3] = {&page.pulse_ampl, &page.pulse_ampl2, &page.pulse_ampl3};
    for (int k = 0; k < 3; ++k)
      if (!m_pulseHeights[k]->hasFocus()) m_pulseHeights[k]->setText(PanelFieldText(*heights[k]));
    if (!m_pulseDuration->hasFocus()) m_pulseDuration->setText(PanelFieldText(page.pulse_length_s));
  }
  m_information->setPlainText(PanelText(SweepInformation(page)));
  const SpectroscopyBufferInfo& info = page.bufferInfo[std::clamp(page.currentBuffer, 0, kSpectroscopyLetters - 1)];
  // An identifier of 0 means the curve belongs to no image, and both fields are then blank.
  const bool imaged = info.assoc_imid_ole != 0;
  m_associatedImage[0]->setText(imaged ? PanelText(MakeImageId(info.assoc_imid_ole)) : QString());
  m_associatedImage[1]->setText(imaged ? QString::fromLatin1(info.assoc_image_n) : QString());
  // Values a file or a profile brought; the field being typed in keeps its text.
  for (const auto& [edit, text] : m_valueEdits)
    if (!edit->hasFocus()) edit->setText(PanelText(text(page)));
  // The states come before the cursor read-outs: they set m_readoutsShown, which
  // ShowIntegralReadout reads at the end of ApplyActiveCursor.
  ApplyControlStates(ComputeControlStates(page));
  ApplyActiveCursor();
}

// Applies one state to one widget. A negative `enabled` or `checked` means the state has nothing
// to say about it, and the widget keeps what it has; `mayShow` can hide a widget that the state
// would show, not the reverse.
void ApplyControlState(QWidget* widget, const ControlState& state, bool mayShow)
{
  widget->setVisible(state.shown && mayShow);
  if (state.enabled >= 0) widget->setEnabled(state.enabled == 1);
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (button && state.checked >= 0) {
    // Showing a state is no choice by the operator, so the button's own handlers must not run.
    const QSignalBlocker quiet(button);
    button->setChecked(state.checked == 1);
  }
}

void CSpectroscopyPageControls::ApplyControlStates(const PageControlStates& states)
{
  for (QWidget* w : findChildren<QWidget*>()) {
    const QVariant id = w->property("controlId");
    // No id, or an id without a state, leaves the widget untouched.
    const ControlState* state = id.isValid() ? states.Find(id.toInt()) : nullptr;
    if (!state) continue;
    // A page that shows a file keeps its live controls out of sight.
    const bool live = std::find(m_liveOnly.begin(), m_liveOnly.end(), w) != m_liveOnly.end();
    ApplyControlState(w, *state, !(live && m_page.viewOnly));
    // The cast relies on TagControlIds giving the caption ids to labels alone; a different kind of
    // widget with this id would break it.
    if (id.toInt() == kCtlLimitCaption) static_cast<QLabel*>(w)->setText(PanelText(states.limitCaption));
    if (id.toInt() == kCtlDzStepCaption) static_cast<QLabel*>(w)->setText(PanelText(states.dzStepCaption));
  }
  const ControlState* readouts = states.Find(kCtlReadTime);
  // Kept for ShowIntegralReadout, which also runs between refreshes when a cursor moves or the
  // timer ticks.
  m_readoutsShown = readouts && readouts->shown;
  for (QAction* action : m_toolBar->actions()) {
    const int id = action->data().toInt();
    if (id == kToolSetZero) action->setVisible(states.setZeroTool);
    if (id == kToolLimit) action->setVisible(states.limitTool);
    if (id == kToolBackground) action->setVisible(states.backgroundTool);
    if (id == kToolSinglePlot || id == kToolSplitPlot || id == kToolSplitPlot3)
      action->setChecked(PlotToolChecked(m_page, id));
    // The text tools show the page's operands; showing them takes nothing back.
    auto* edit = qobject_cast<QLineEdit*>(m_toolBar->WidgetFor(action));
    if (edit && !edit->hasFocus()) {
      // The text tools listen to textChanged, so without the blocker each display would hand the
      // shown text back to the page as if it had been typed.
      const QSignalBlocker quiet(edit);
      edit->setText(PanelText(ToolText(m_page, id)));
    }
    auto* list = qobject_cast<QComboBox*>(m_toolBar->WidgetFor(action));
    if (list && !list->hasFocus()) {
      const QSignalBlocker quiet(list);
      list->setCurrentIndex(list->findText(QString::fromLatin1(ToolText(m_page, id))));
    }
  }
}

// Serves readings that arrive with a sweep's points. OnTimer skips the fields it must not
// overwrite: the output for profile codes beginning with 'M' or 'T', the input for 'M'.
void CSpectroscopyPageControls::ShowLiveSweepValues(float x, float y)
{
  m_live[1]->setText(PanelText(LiveControlText(m_page, kFirstInputControl, y)));
  m_live[0]->setText(PanelText(LiveControlText(m_page, 4, x)));
}

void CSpectroscopyPageControls::ShowLiveReadouts()
{
  const SpectroscopyPage& page = m_page;
  // "x vs t" as the second input: the recording's present value in its channel's colour.
  CxtSpectroscopy* recorder =
      page.store_aux && page.aux_input_id == 99 && m_plots[1] ? m_plots[1]->ShownRecorder() : nullptr;
  if (recorder) {
    const XtRecorder& rec = recorder->Recorder();
    ShowPlotText(m_live[2], {recorder->FormatLiveValue().toLatin1().toStdString(),
                             rec.colors[std::clamp(rec.currentChannel, 0, kXtSlots - 1)]});
  } else {
    ShowPlotText(m_live[2], {LiveInputText(page, 1), PlotIndexColor(252)});
  }
  m_live[3]->setText(PanelText(LiveInputText(page, 2)));
  // A frequency sweep's input reading comes with its points.
  if (page.profile.codes[kFirstInputControl][0] != 'M') m_live[1]->setText(PanelText(LiveYText(page)));
}

// Renews the live read-outs at each tick. It leaves by early returns, so anything added at the end
// would not run for every kind of sweep.
void CSpectroscopyPageControls::OnTimer()
{
  const SpectroscopyPage& page = m_page;
  // A page that shows a file has no live readings, and its read-outs are hidden.
  if (page.viewOnly) return;
  ShowLiveReadouts();
  // The recording's values under its cursors follow the ring while it records.
  if (SelectedRecorder() && SelectedRecorder()->Recorder().recording) {
    ShowRecorderCursorValues(false);
    ShowIntegralReadout();
  }
  if (page.profile.codes[kFirstInputControl][0] == 'M') return;
  if (page.profile.codes[1][0] == 'T') return;
  float zBias = 0;
  // The current buffer may be unset, out of range or without a record; the bias then stays 0 and
  // LiveXText is still called.
  if (g_currentBuffer >= 0 && g_currentBuffer < kBufferRecordCount && g_bufferTable[g_currentBuffer]) {
    const float* calibration = g_bufferTable[g_currentBuffer]->calibration.values;
    zBias = GetZbias() * calibration[kCalZSens] * 0.1f;
    // The sign is turned for any servo sense other than exactly 1. A bias reading of 20 and a
    // sensitivity of 5 give 20 * 5 * 0.1 = 10, or -10 with a sense of -1.
    if (calibration[kCalServoSense] != 1.0f) zBias = -zBias;
  }
  m_live[0]->setText(PanelText(LiveXText(page, zBias)));
}

}  // namespace quorra
