/*
 * Records up to kXtSlots signals against time and shows them as traces with two cursors, an
 * integral and a strip of image times. The samples, display windows and flags live in one
 * XtRecorder, which the page, its plot and its strip share; the widgets hold copies for display. A
 * timer tick passes the controller's current inputs to RecordTick and then repaints what changed.
 * A control's handler changes the recorder first and then calls Refresh, which rewrites the axis
 * texts and redraws, or Redraw, which does the second half alone. While m_updating is set, the
 * handlers that test it ignore changes the code makes to the controls itself. The live recorders
 * of slots 0 and 1 are found through the window registry, while other viewers get a view-only page
 * of their own.
 */
#include "spectroscopy/ui/xt_recorder_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/gdi_primitives.h"
#include "app/value_scale.h"
#include "control/controller_base.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/color_table.h"
#include "data/data_folder.h"
#include "data/startup_file.h"
#include "display/services.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/message_service.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/window_registry.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_definition.h"
#include "spectroscopy/ui/compact_overlay.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"
#include "spectroscopy/xt_recorder_file.h"

namespace quorra {
namespace {

const QColor kXtBackground(0xE6, 0xE6, 0xE6);

// Recorder colours keep red in the lowest byte and blue in the third. For example 0xFFFFC8 gives
// red 200, green 255 and blue 255, the pale tint under the integral. OnColorEdit packs a chosen
// colour back in the same order.
QColor XtColor(uint32_t bgr)
{
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QString XtLatin(const char* text)
{
  return QString::fromLatin1(text);
}

// Kind 1 is electrochemistry; any other value counts as point spectroscopy.
QString XtKindWord(int kind)
{
  return kind == 1 ? QStringLiteral("EC") : QStringLiteral("SPS");
}

// What a scroll bar's action asks, as the axis controls understand it: a line back (0) or on (1)
// by arrow or key, a page back (2) or on (3), the thumb moved (5), the start (6) or the end (7).
constexpr int kScrollLineBack = 0, kScrollLineOn = 1, kScrollThumb = 5;
// An action without a code gives -1, which ConnectScrollBar drops before it reaches OnScrollBar.
int XtScrollCode(int action)
{
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return kScrollLineBack;
    case QAbstractSlider::SliderSingleStepAdd:
      return kScrollLineOn;
    case QAbstractSlider::SliderPageStepSub:
      return 2;
    case QAbstractSlider::SliderPageStepAdd:
      return 3;
    case QAbstractSlider::SliderMove:
      return kScrollThumb;
    case QAbstractSlider::SliderToMinimum:
      return 6;
    case QAbstractSlider::SliderToMaximum:
      return 7;
    default:
      return -1;
  }
}

QString XtNiceValue(float value)
{
  char text[kNumberTextSize];
  FormatNiceValue(&value, text);
  return XtLatin(text);
}

// The colour goes into the style sheet as the "#rrggbb" text of QColor::name(), so the bytes must
// already be in Qt's order when it is built.
void PaintXtPatch(QLabel* patch, uint32_t color)
{
  patch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #e6e6e6;").arg(XtColor(color).name()));
}

}  // namespace

// Plot area 154: axes, the selected slots' traces, the cursor markers and the integral's area.
class CXtPlotArea : public QWidget {
 public:
  explicit CXtPlotArea(CxtSpectroscopy& page) : QWidget(&page), m_page(page)
  {
    setMinimumSize(560, 300);
    setAccessibleName(QStringLiteral("signal vs. time plot"));
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The page is also this widget's Qt parent and deletes it, so the reference needs no null check.
  CxtSpectroscopy& m_page;
};

// The time-stamp strip 160: the minute and second of each image frame at its first visible sample.
class CXtTimeStrip : public QWidget {
 public:
  explicit CXtTimeStrip(CxtSpectroscopy& page) : QWidget(&page), m_page(page)
  {
    setFixedHeight(16);
    setAccessibleName(QStringLiteral("image time stamps"));
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  CxtSpectroscopy& m_page;
};

namespace {

// Draws one slot's trace over the whole plot size; TracePoints turns the samples into pixels and
// returns how many points it filled in.
void DrawXtTrace(QPainter& p, XtRecorder& rec, const QSize& size, int slot)
{
  // Static because kXtMaxCapacity pairs would be a heavy load for the stack. Every call reuses the
  // same array, so this must stay on the one thread that paints widgets.
  static int points[kXtMaxCapacity][2];
  const int n = TracePoints(rec, XtPlotRect{0, 0, size.width(), size.height()}, slot, points, kXtMaxCapacity);
  // A line needs two points; a slot with fewer draws nothing.
  if (n < 2) return;
  QPolygon line(n);
  for (int i = 0; i < n; ++i) line.setPoint(i, points[i][0], points[i][1]);
  p.setPen(QPen(XtColor(rec.colors[slot]), 1));
  p.drawPolyline(line);
}

// A 20-pixel line that ends at the sample's point, red for the left cursor, black for the right.
void DrawXtCursor(QPainter& p, const XtRecorder& rec, const QSize& size, int which)
{
  // A cursor is off when its index is negative or has reached the capacity; both ends are used for
  // that, by MarkImageLineTime and by the cursor time fields.
  const int cursor = rec.cursors[which];
  if (cursor < 0 || cursor >= rec.capacity) return;
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  // 50 pixels of axis margin and one pixel of axis line are taken off the width. A plot 611 pixels
  // wide that shows 280 samples gives 560 / 280 = 2 pixels a sample.
  const double xScale = (size.width() - 51) / static_cast<double>(rec.shownCount);
  // Held within a million pixels before the cast, because converting a double that does not fit an
  // int is undefined.
  const int x = static_cast<int>(std::clamp((cursor - rec.firstShown) * xScale, -1.0e6, 1.0e6));
  const int plotHeight = size.height() - 31;
  int y = 0;
  // A sample that is not valid, or a window without height, leaves y at 0, so the marker stands on
  // the time axis.
  if (IsValidAt(rec, slot, cursor) && rec.displayRange[slot] > 0) {
    // Height above the time axis in pixels. With a plot height of 300 and a window from -1 to 1,
    // the value 0.5 gives 1.5 * 300 / 2 = 225, which is drawn at Y = 75 from the top.
    const double value = (ValueAt(rec, slot, cursor) - rec.displayMin[slot]) * plotHeight / rec.displayRange[slot];
    // NaN is tested first because std::clamp would hand it on to the cast.
    y = std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
  }
  const int X = 50 + x, Y = plotHeight - y;
  // Nothing is drawn for a sample left or right of the shown span or below the window. One above
  // the window is still marked, by a line held at the top edge.
  if (x < 0 || y < 0 || X > size.width()) return;
  // The line normally stands above its point; for a point less than 20 pixels from the top it
  // hangs below instead, so that its full length stays in the plot.
  int from = Y - 20, to = Y;
  if (Y < 0)
    from = 1, to = 21;
  else if (Y > plotHeight)
    from = plotHeight - 20, to = plotHeight;
  else if (Y < 20)
    from = Y, to = Y + 20;
  p.setPen(QPen(which == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0), 1));
  p.drawLine(X, from, X, to);
}

// The area between the current slot's trace and the value 0 from the left to the right cursor.
void ShadeXtIntegral(QPainter& p, const XtRecorder& rec, const QSize& size)
{
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  const int a = rec.cursors[0], b = rec.cursors[1];
  // Both cursors must be on and apart, and the range is a divisor in yOf, so it has to be
  // positive.
  if (a < 0 || b < 0 || a >= rec.capacity || b >= rec.capacity || a == b || rec.displayRange[slot] <= 0) return;
  const XtPlotRect r{0, 0, size.width(), size.height()};
  const int plotHeight = size.height() - 31;
  // Pixel row of a value, held inside the plot: the parts of the curve beyond the display window
  // are shaded up to its edge and do not spill over the axes.
  auto yOf = [&](float v) {
    const double y = plotHeight - (v - rec.displayMin[slot]) * plotHeight / rec.displayRange[slot];
    return static_cast<int>(std::clamp(std::isnan(y) ? 0.0 : y, 0.0, static_cast<double>(plotHeight)));
  };
  QPolygon area;
  // The right cursor may stand left of the left one; the outline is built from the smaller
  // position to the larger in either case.
  const int lo = std::min(a, b), hi = std::max(a, b);
  // 51 is the first pixel column right of the value axis, so samples scrolled out on the left
  // collapse onto that column.
  const int left = std::clamp(XOfPosition(rec, r, lo), 51, size.width() - 1);
  // The outline starts and ends at the value 0, and closing the polygon draws the base line
  // between them. When 0 lies outside the display window, yOf puts the base on the nearer edge of
  // the plot.
  area << QPoint(left, yOf(0.0f));
  for (int i = lo; i <= hi; ++i)
    area << QPoint(std::clamp(XOfPosition(rec, r, i), 51, size.width() - 1), yOf(ValueAt(rec, slot, i)));
  area << QPoint(std::clamp(XOfPosition(rec, r, hi), 51, size.width() - 1), yOf(0.0f));
  p.setPen(Qt::NoPen);
  p.setBrush(XtColor(0xFFFFC8));
  p.drawPolygon(area);
}

}  // namespace

// The shading follows the integrate flag, which the INTEGRATE button sets and the button captioned
// Refresh clears.
void CXtPlotArea::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  m_page.PaintPlot(p, size(), true, m_page.Recorder().integrate != 0);
}

// Paints from the back to the front: background, axes, integral, the other traces, the current
// trace, the cursors. Each step may cover the one before, so the order matters. The size comes as
// a parameter and is not read from the plot widget.
void CxtSpectroscopy::PaintPlot(QPainter& p, const QSize& size, bool withCursors, bool shadeIntegral)
{
  XtRecorder& rec = *m_rec;
  const int right = size.width(), bottom = size.height();
  p.fillRect(QRect(1, 0, right - 2, bottom - 1), kXtBackground);
  const float period = SamplePeriod(rec);
  // currentChannel is used as an array index throughout the page; the clamp keeps an out-of-range
  // number from reading past the slots.
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  // Both axes are numbered in a narrow face 10 pixels high. A machine without that face draws a
  // wider one: the value labels are measured in the face really drawn and narrowed so that one such
  // as "-38.0725" stands whole between the plot's left edge (2 pixels kept free) and the axis.
  QFont labelFont(QStringLiteral("Arial Narrow"));
  labelFont.setPixelSize(10);
  // The axis structures hold pointers to the pens and the font, so these locals have to outlive
  // the two drawing calls.
  const QPen gridPen(QColor(0x96, 0x96, 0x96));
  HorizontalAxis h;
  h.left = 0, h.top = bottom - 30, h.right = right, h.bottom = bottom;
  h.textFont = &labelFont;
  // The margins of 50 pixels on the left and 30 at the bottom are built into DrawXtCursor,
  // ShadeXtIntegral and the time strip as 51 and 31. Changing them here alone would shift the
  // cursors and the shading off the traces.
  h.startX = 50, h.axisY = bottom - 30, h.endX = right - 2, h.farY = 0;
  // Sample positions become seconds. At 0.2 s a sample, a first position of 100 with 500 samples
  // shown labels the axis from 20 to 120 s.
  h.low = rec.firstShown * period;
  h.high = (rec.firstShown + rec.shownCount) * period;
  h.gridPen = rec.grid ? &gridPen : nullptr;
  h.rightEnd = true;
  DrawHorizontalAxis(p, &labelFont, h);
  const QPen axisPen(XtColor(rec.colors[slot]));
  VerticalAxis v;
  v.axisPen = &axisPen;
  v.textColor = XtColor(rec.colors[slot]).rgb();
  v.axisX = 50, v.bottomY = bottom - 30, v.gridEndX = right - 2, v.topY = 0;
  v.low = rec.displayMin[slot];
  // The recorder keeps a window as its minimum and its height, so the upper end is always a sum.
  v.high = rec.displayMin[slot] + rec.displayRange[slot];
  v.gridPen = rec.grid ? &gridPen : nullptr;
  v.clip = true;
  v.signFlag = true;     // the whole-number labels below 0 carry their minus sign
  v.minusAlways = true;  // and so do the fractional ones: a current of -38.09 nA never reads 38.09
  // 50 - 6 - 2 leaves 42 pixels for a value label.
  v.labelRoom = v.axisX - 6 - 2;
  DrawVerticalAxis(p, &labelFont, v);
  p.setPen(Qt::black);
  // Under the time axis's labels, 14 pixels above the bottom.
  p.drawText(QRect(0, bottom - 14, right, 14), Qt::AlignHCenter,
             XtLatin(FormatC("%s [%s] vs time [sec]", rec.labels[slot], rec.units[slot]).c_str()));
  // Before the traces, so that the curve stays visible on the shaded area.
  if (shadeIntegral) ShadeXtIntegral(p, rec, size);
  for (int s = 0; s < kXtSlots; ++s)
    if (rec.selected[s] && s != slot) DrawXtTrace(p, rec, size, s);
  // Drawn last, so that where traces cross, the channel the axis belongs to is on top.
  if (rec.selected[slot]) DrawXtTrace(p, rec, size, slot);
  if (!withCursors) return;
  DrawXtCursor(p, rec, size, 0);
  DrawXtCursor(p, rec, size, 1);
}

// A click moves the left or right cursor to the nearest sample of a shown trace and makes that
// trace's slot the current one.
void CXtPlotArea::mousePressEvent(QMouseEvent* event)
{
  XtRecorder& rec = m_page.Recorder();
  const bool left = event->button() == Qt::LeftButton;
  if (!left && event->button() != Qt::RightButton) return;
  // Set before the search, so that even a click which finds no sample chooses the cursor that the
  // max and min buttons move.
  rec.activeCursor = left ? 0 : 1;
  int slot = 0, position = 0;
  if (!NearestTraceSample(rec, event->position().toPoint().x(), event->position().toPoint().y(), slot, position))
    return;
  if (slot != rec.currentChannel) {
    rec.currentChannel = slot;
    if (left) m_page.EnableInputs();
    m_page.Refresh();
  }
  // Comes after the change of slot, because the read-outs it rewrites are those of the current
  // channel.
  m_page.SetCursorIndex(left ? 0 : 1, position);
}

// Walks the recording from its start and puts a label where a new image frame begins.
void CXtTimeStrip::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), kXtBackground);
  p.setPen(Qt::black);
  p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("<- image"));
  const XtRecorder& rec = m_page.Recorder();
  // An invalid first sample of slot 0 means that nothing was recorded; the strip then shows just
  // its caption.
  if (!rec.samples[0][0].valid) return;
  const double xScale = (width() - 51) / static_cast<double>(rec.shownCount);
  double last = 0.0;
  for (int i = 0; i < rec.capacity && rec.samples[0][i].valid; ++i) {
    // i counts positions in display order, while the stamps lie in the ring's order, so
    // RingPosition has to translate.
    const double frame = rec.stamps[RingPosition(rec, i)].frameTime;
    const double x = 51 + (i - rec.firstShown) * xScale;
    // A time of 0 gets no stamp. Samples outside the strip are skipped without touching last, so
    // an image that began left of the shown span gets its label at its first visible sample.
    if (frame == 0.0 || frame == last || x < 51 || x >= width()) continue;
    // The OLE date's fraction of the day gives the minute and second.
    const double seconds = std::fmod(std::fabs(frame), 1.0) * 86400.0;
    // The seconds are never negative: adding a half rounds them.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    const int whole = static_cast<int>(seconds + 0.5);
    // Hours are dropped and nothing is padded: 12:30:45 is 45045 s into the day and reads "30:45",
    // while 12:05:07 reads "5:7".
    p.drawText(static_cast<int>(x), 12, QStringLiteral("\u2193%1:%2").arg((whole / 60) % 60).arg(whole % 60));
    last = frame;
  }
}

QFont ReadoutFont()
{
  QFont font(QStringLiteral("Courier New"));
  // Without that family the style hint picks a fixed-width one, so the digits keep their columns.
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(18);
  font.setWeight(QFont::Bold);
  return font;
}

// The recorder exists before anything else here runs, as the controls read it. The timer is made
// but not started; ArmTimer does that.
CxtSpectroscopy::CxtSpectroscopy(int kind, int viewerSlot, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_rec(std::make_unique<XtRecorder>())
{
  m_rec->kind = kind;
  m_rec->viewerSlot = viewerSlot;
  // Kept with the leading dot: DataFileOf appends it to a name as it stands, and FileRequest skips
  // the dot for the dialog.
  std::snprintf(m_rec->dataExtension, sizeof m_rec->dataExtension, "%s", kind == 1 ? ".xts" : ".xt1");
  std::snprintf(m_rec->profileExtension, sizeof m_rec->profileExtension, "%s", kind == 1 ? ".pec" : ".pro");
  setWindowTitle(XtKindWord(kind) + QStringLiteral(" signal vs. time"));
  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, &CxtSpectroscopy::OnTimer);
  // Has to come before the fills below, which write to the widgets without testing for null.
  BuildControls();
  // The live recorders are made before the calibration and the profiles are loaded: limits taken
  // now would be 0 and would narrow the display windows for good. They take theirs when opened.
  if (viewerSlot >= 2) UpdateScales();
  FillChannelCombo();
  UpdateAxisTexts();
}

CxtSpectroscopy::~CxtSpectroscopy() = default;

QWidget* CxtSpectroscopy::PlotArea() const
{
  return m_plot;
}

// The overlay is made at the first call and used again after that. The time strip is hidden here
// because the overlay is given just the page and the plot.
void CxtSpectroscopy::SetCompact(bool compact)
{
  if (!m_compact) m_compact = new CompactOverlay(this, m_plot);
  m_compact->SetCompact(compact);
  m_strip->setVisible(!compact);
}

// Builds the control column, a grid of four columns, and the plot column beside it. Handlers are
// connected before the first values are set, which is why the code that fills the controls raises
// m_updating. The numbers given to SetControlId, ApplyEdit, OnScrollBar and the axis buttons are
// matched by plain value elsewhere, so each pair must be changed together.
void CxtSpectroscopy::BuildControls()
{
  auto* outer = new QHBoxLayout(this);
  // Narrow margins and close rows: the whole control column fits below the main window's rows of a
  // 768-pixel screen.
  outer->setContentsMargins(4, 4, 4, 4);
  auto* side = new QGridLayout();
  side->setVerticalSpacing(2);
  outer->addLayout(side);
  auto* plotColumn = new QVBoxLayout();
  outer->addLayout(plotColumn, 1);
  // Takes a member function or a lambda. With the page as the connection's context, the connection
  // ends when the page does.
  auto button = [this](const char* caption, auto slot) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  // Gives an accessible name to controls without a caption of their own, such as patches, bars and
  // fields.
  auto named = [](QWidget* w, const char* name) {
    w->setAccessibleName(QString::fromLatin1(name));
    return w;
  };
  m_start = button("START", &CxtSpectroscopy::OnStart);
  m_stop = button("STOP", &CxtSpectroscopy::OnStop);
  m_continue = button("CONT.", &CxtSpectroscopy::OnContinue);
  side->addWidget(m_start, 0, 0);
  side->addWidget(m_stop, 0, 1);
  side->addWidget(m_continue, 0, 2);
  side->addWidget(button("Delete", &CxtSpectroscopy::OnDelete), 0, 3);
  side->addWidget(button("Acquisition Control", &CxtSpectroscopy::OnAcquisitionControl), 1, 0, 1, 3);
  m_lamp = new QLabel(this);
  m_lamp->setFixedSize(16, 16);
  named(m_lamp, "acquiring data");
  side->addWidget(m_lamp, 1, 3);
  m_fast = new QRadioButton(QStringLiteral("200 ms"), this);
  m_slow = new QRadioButton(QStringLiteral("1 s"), this);
  // A click counts also on the base in force: it arms the timer (the check marks set from the
  // recorder click nothing).
  connect(m_fast, &QAbstractButton::clicked, this, [this] { OnTimeBase(true); });
  connect(m_slow, &QAbstractButton::clicked, this, [this] { OnTimeBase(false); });
  side->addWidget(m_fast, 2, 0);
  side->addWidget(m_slow, 2, 1);
  side->addWidget(new QLabel(QStringLiteral("#seconds retained:"), this), 3, 0, 1, 2);
  m_retained = new QLineEdit(this);
  m_retained->setReadOnly(true);
  named(m_retained, "#seconds retained:");
  side->addWidget(m_retained, 3, 2);
  m_capacityBar = new QScrollBar(Qt::Horizontal, this);
  // Used as a pair of arrows, not as a position: resting at 1 between 0 and 2 leaves room for a
  // step either way.
  m_capacityBar->setRange(0, 2);
  m_capacityBar->setValue(1);
  named(m_capacityBar, "samples retained");
  connect(m_capacityBar, &QScrollBar::actionTriggered, this, [this](int action) {
    // One arrow step asks for 1,000 samples more or fewer. Other actions ask for the present
    // capacity again.
    const int step = action == QAbstractSlider::SliderSingleStepAdd   ? 1000
                     : action == QAbstractSlider::SliderSingleStepSub ? -1000
                                                                      : 0;
    // The field shows what ApplyCapacity returns, not the capacity that was asked for.
    m_retained->setText(XtNiceValue(ApplyCapacity(*m_rec, static_cast<float>(m_rec->capacity + step), true)));
    // Qt sends actionTriggered before the bar takes over its new value, so a reset made here at
    // once would be overwritten. The zero timer runs after that, and naming the bar as context
    // drops the call if the bar is gone.
    QTimer::singleShot(0, m_capacityBar, [bar = m_capacityBar] { bar->setValue(1); });
    Redraw();
  });
  side->addWidget(m_capacityBar, 3, 3);

  // The group makes the 14 axis buttons exclusive among themselves. Without it they would form one
  // exclusive set with the two time-base buttons, which have the same parent.
  m_axisGroup = new QButtonGroup(this);
  for (int i = 0; i < 14; ++i) {
    // The box number and the slot index are different things; kXtInputSlots maps one to the other,
    // and the recorder is indexed by slot only.
    const int slot = kXtInputSlots[i];
    m_inputs[i] = new QCheckBox(QStringLiteral("In%1").arg(i + 1), this);
    OnBoxChanged(m_inputs[i], m_updating, [this, slot](bool on) {
      m_rec->selected[slot] = on ? 1 : 0;
      // The list of channels and the enabled axis buttons depend on the selection, so they are
      // refilled at each change.
      FillChannelCombo();
      Refresh();
    });
    m_patches[i] = new QLabel(this);
    m_patches[i]->setFixedSize(14, 14);
    named(m_patches[i], FormatC("colour of In%d", i + 1).c_str());
    m_axisRadios[i] = new QRadioButton(this);
    named(m_axisRadios[i], FormatC("Y axis In%d", i + 1).c_str());
    // The slot serves as the button's id, so idToggled hands the handler a slot directly.
    m_axisGroup->addButton(m_axisRadios[i], slot);
    // Two blocks of seven rows. Box 10 (i = 9) lands in row 4 + 2 = 6 and column 2, its patch and
    // axis button in column 3.
    side->addWidget(m_inputs[i], 4 + i % 7, (i / 7) * 2);
    auto* cell = new QHBoxLayout();
    cell->addWidget(m_patches[i]);
    cell->addWidget(m_axisRadios[i]);
    side->addLayout(cell, 4 + i % 7, (i / 7) * 2 + 1);
  }
  connect(m_axisGroup, &QButtonGroup::idToggled, this, [this](int slot, bool checked) {
    // A change sends two signals, one for the button that goes off and one for the button that
    // goes on; the second alone counts. Buttons set by EnableInputs are skipped through
    // m_updating.
    if (!checked || m_updating) return;
    m_rec->currentChannel = slot;
    EnableInputs();
    Refresh();
  });
  side->addWidget(button("All",
                         [this] {
                           SelectAllInputs(*m_rec);
                           FillChannelCombo();
                           Refresh();
                         }),
                  11, 0);
  side->addWidget(button("None",
                         [this] {
                           DeselectAllInputs(*m_rec);
                           FillChannelCombo();
                           Refresh();
                         }),
                  11, 1);
  m_channels = new QComboBox(this);
  named(m_channels, "channel");
  // activated comes from a choice of the user and not from setCurrentIndex, so refilling the list
  // does not change the channel.
  connect(m_channels, &QComboBox::activated, this, [this](int item) {
    // The item's data is its slot; its row in the list is not, since the list may leave slots out.
    m_rec->currentChannel = std::clamp(m_channels->itemData(item).toInt(), 0, kXtSlots - 1);
    Refresh();
  });
  side->addWidget(m_channels, 12, 0, 1, 2);
  m_colorPatch = new QPushButton(this);
  named(m_colorPatch, "colour of the current channel");
  connect(m_colorPatch, &QPushButton::clicked, this, &CxtSpectroscopy::OnColorEdit);
  side->addWidget(m_colorPatch, 12, 2);
  side->addWidget(button("Edit", &CxtSpectroscopy::OnColorEdit), 12, 3);
  side->addWidget(button("Default Colors",
                         [this] {
                           SetDefaultColors(*m_rec);
                           UpdateAxisTexts();
                           Refresh();
                         }),
                  13, 0, 1, 2);
  m_channelLabel = new QLabel(this);
  m_liveValue = new QLabel(this);
  named(m_liveValue, "live value");
  const QFont readout = ReadoutFont();
  m_liveValue->setFont(readout);
  side->addWidget(m_channelLabel, 14, 0, 1, 2);
  side->addWidget(m_liveValue, 14, 2, 1, 2);
  side->addWidget(new QLabel(QStringLiteral("Elapsed Time"), this), 15, 0, 1, 2);
  m_elapsed = new QLabel(this);
  m_elapsed->setFont(readout);
  named(m_elapsed, "Elapsed Time");
  side->addWidget(m_elapsed, 15, 2, 1, 2);

  // Value axis: the range bar's title and scale over the limits, the display window's fields
  // and bars below the buttons.
  PixelMapWidget* title = nullptr;
  // 1053 and 1185 come back in UpdateAxisTexts as the last two ids handed to DrawColorRangeBar and
  // must agree with them.
  side->addLayout(MakeRangeBarPictures(this, 1053, 1185, &title), 16, 0, 1, 4);
  m_yAxisTitle = title;
  side->addWidget(button("Zoom In", [this] { OnValueButton(1058); }), 17, 0);
  side->addWidget(button("Zoom Out", [this] { OnValueButton(1061); }), 17, 1);
  side->addWidget(button("Reset", [this] { OnValueButton(1046); }), 17, 2);
  side->addWidget(button("Scale", [this] { OnValueButton(1057); }), 17, 3);
  m_adjustAll = new QCheckBox(QStringLiteral("Adjust All Channels "), this);
  // toggled also fires when UpdateAxisTexts sets the box, but it then writes back the state that
  // was just read.
  connect(m_adjustAll, &QCheckBox::toggled, this, [this](bool on) { m_rec->adjustAll = on ? 1 : 0; });
  side->addWidget(m_adjustAll, 18, 0, 1, 2);
  m_grid = new QCheckBox(QStringLiteral("grid"), this);
  connect(m_grid, &QCheckBox::toggled, this, [this](bool on) {
    m_rec->grid = on ? 1 : 0;
    Redraw();
  });
  side->addWidget(m_grid, 18, 2);
  m_displayMin = new QLineEdit(this);
  m_displayMax = new QLineEdit(this);
  named(m_displayMin, "display minimum");
  named(m_displayMax, "display maximum");
  // editingFinished comes on Enter and also when the field loses the focus, so ApplyEdit may be
  // called with an unchanged text.
  connect(m_displayMin, &QLineEdit::editingFinished, this, [this] { ApplyEdit(1183, m_displayMin); });
  connect(m_displayMax, &QLineEdit::editingFinished, this, [this] { ApplyEdit(1184, m_displayMax); });
  side->addWidget(m_displayMin, 19, 0, 1, 2);
  side->addWidget(m_displayMax, 19, 2, 1, 2);
  m_minBar = new QScrollBar(Qt::Horizontal, this);
  m_maxBar = new QScrollBar(Qt::Horizontal, this);
  // OnScrollBar divides the slot's limits into these same 1,000 steps.
  for (QScrollBar* bar : {m_minBar, m_maxBar}) bar->setRange(0, 1000);
  SetControlId(m_displayMin, 1183);
  SetControlId(m_displayMax, 1184);
  SetControlId(m_minBar, 1182);
  SetControlId(m_maxBar, 1181);
  named(m_minBar, "display minimum bar");
  named(m_maxBar, "display maximum bar");
  ConnectScrollBar(m_minBar, 1182);
  ConnectScrollBar(m_maxBar, 1181);
  side->addWidget(m_minBar, 20, 0, 1, 2);
  side->addWidget(m_maxBar, 20, 2, 1, 2);

  // Time axis.
  side->addLayout(MakeRangeBarPictures(this, 168, 1193, &title), 21, 0, 1, 4);
  m_timeAxisTitle = title;
  side->addWidget(button("Zoom In", [this] { OnTimeButton(1059); }), 22, 0);
  side->addWidget(button("Zoom Out", [this] { OnTimeButton(1062); }), 22, 1);
  side->addWidget(button("Reset", [this] { OnTimeButton(1051); }), 22, 2);
  side->addWidget(button("Scale", [this] { OnTimeButton(1060); }), 22, 3);
  m_span = new QLineEdit(this);
  named(m_span, "shown time span");
  connect(m_span, &QLineEdit::editingFinished, this, [this] { ApplyEdit(1042, m_span); });
  side->addWidget(m_span, 23, 0, 1, 2);
  m_spanBar = new QScrollBar(Qt::Horizontal, this);
  // 1,000 positions over four decades; OnScrollBar turns a position into seconds with the factor
  // 0.004 in the exponent.
  m_spanBar->setRange(0, 1000);
  named(m_spanBar, "shown time span bar");
  SetControlId(m_span, 1042);
  SetControlId(m_spanBar, 1044);
  ConnectScrollBar(m_spanBar, 1044);
  side->addWidget(m_spanBar, 23, 2, 1, 2);
  // The empty last row takes all spare height, so the rows above stay close together.
  side->setRowStretch(24, 1);

  // Plot column: value-axis position bar, plot, strip, time position, cursor read-outs, integral.
  auto* plotRow = new QHBoxLayout();
  m_valuePosition = new QScrollBar(Qt::Vertical, this);
  // 0 in the middle stands for a window centred on the value 0. Up is the negative side, which
  // OnScrollBar turns round.
  m_valuePosition->setRange(-1000, 1000);
  named(m_valuePosition, "value axis position");
  ConnectScrollBar(m_valuePosition, 1039);
  m_plot = new CXtPlotArea(*this);
  plotRow->addWidget(m_valuePosition);
  plotRow->addWidget(m_plot, 1);
  m_strip = new CXtTimeStrip(*this);
  plotColumn->addWidget(m_strip);
  plotColumn->addLayout(plotRow, 1);
  m_timePosition = new QScrollBar(Qt::Horizontal, this);
  m_timePosition->setRange(0, 1000);
  named(m_timePosition, "time axis position");
  ConnectScrollBar(m_timePosition, 1040);
  plotColumn->addWidget(m_timePosition);
  auto* readouts = new QGridLayout();
  plotColumn->addLayout(readouts);
  static const char* const kCursorTitles[2] = {"Cursor (Left Button)", "Cursor (Right Button)"};
  for (int which = 0; which < 2; ++which) {
    auto* title = new QLabel(QString::fromLatin1(kCursorTitles[which]), this);
    title->setStyleSheet(which == 0 ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    readouts->addWidget(title, which, 0);
    m_cursorTimes[which] = new QLineEdit(this);
    named(m_cursorTimes[which], kCursorTitles[which]);
    connect(m_cursorTimes[which], &QLineEdit::editingFinished, this, [this, which] {
      QLineEdit* edit = m_cursorTimes[which];
      const QString text = edit->text();
      // Without a usable number nothing is moved; the callback given here puts the read-outs back.
      const std::optional<float> t = TakeFieldNumber(edit, [this] { ShowCursorReadouts(); });
      if (!t) return;
      // Before anything is recorded a cursor has nothing to point at: it stays off ("invalid").
      if (!HasData(*m_rec, -1)) {
        // An index equal to the capacity is how a cursor is switched off.
        RefuseFieldNumber(edit, "there is no recording yet", [this, which] { SetCursorIndex(which, m_rec->capacity); });
        return;
      }
      // A time is held within the recording at both ends: before it at its first position, after it
      // at its last.
      const int last = m_rec->capacity - 1;
      // May lie outside the recording at either end, and the messages below depend on that, so it
      // is kept apart from the index really set. With 1,000 samples of 0.2 s the last position is
      // 999, and a later time is held at 199.8 s.
      const int index = CursorIndexOfTime(*m_rec, *t);
      const int old = m_rec->cursors[which];
      SetCursorIndex(which, std::min(index, last));
      // Compares the cursor before and after, so the message can tell a changed cursor from one
      // that already stood at the limit.
      const std::string set = SetWords(m_rec->cursors[which] != old, "a cursor time", edit->text(), " s");
      if (index < 0)
        SayFieldLimited(edit, text, "a cursor time is at least 0 s", set);
      else if (index > last)
        SayFieldLimited(edit, text,
                        FormatC("a cursor time is at most %0.1f s", static_cast<double>(last * SamplePeriod(*m_rec))),
                        set);
    });
    readouts->addWidget(m_cursorTimes[which], which, 1);
    readouts->addWidget(new QLabel(QStringLiteral("sec"), this), which, 2);
    auto* up = new QPushButton(QStringLiteral("+"), this);
    auto* down = new QPushButton(QStringLiteral("-"), this);
    named(up, FormatC("%s one position on", kCursorTitles[which]).c_str());
    named(down, FormatC("%s one position back", kCursorTitles[which]).c_str());
    connect(up, &QPushButton::clicked, this, [this, which] { SetCursorIndex(which, m_rec->cursors[which] + 1); });
    connect(down, &QPushButton::clicked, this, [this, which] { SetCursorIndex(which, m_rec->cursors[which] - 1); });
    readouts->addWidget(down, which, 3);
    readouts->addWidget(up, which, 4);
    m_cursorValues[which] = new QLabel(this);
    m_cursorValues[which]->setMinimumWidth(90);
    named(m_cursorValues[which], FormatC("value at the %s cursor", which == 0 ? "left" : "right").c_str());
    readouts->addWidget(m_cursorValues[which], which, 5);
    m_units[which] = new QLabel(this);
    readouts->addWidget(m_units[which], which, 6);
  }
  readouts->addWidget(button("max",
                             [this] {
                               // Written straight to the recorder, without SetCursorIndex, so the
                               // mark on the image window does not move along. activeCursor is the
                               // one last clicked in the plot.
                               m_rec->cursors[m_rec->activeCursor & 1] =
                                   ExtremePosition(*m_rec, std::clamp(m_rec->currentChannel, 0, kXtSlots - 1), true);
                               Refresh();
                             }),
                      0, 7);
  readouts->addWidget(button("min",
                             [this] {
                               m_rec->cursors[m_rec->activeCursor & 1] =
                                   ExtremePosition(*m_rec, std::clamp(m_rec->currentChannel, 0, kXtSlots - 1), false);
                               Refresh();
                             }),
                      1, 7);
  readouts->addWidget(button("INTEGRATE",
                             [this] {
                               // The flag stays set, so each later Redraw works out the integral
                               // again, also while samples keep coming in.
                               m_rec->integrate = 1;
                               Refresh();
                             }),
                      0, 8);
  readouts->addWidget(button("Refresh",
                             [this] {
                               // Ends the shading and the updates; the integral's labels keep
                               // their last texts.
                               m_rec->integrate = 0;
                               Refresh();
                             }),
                      1, 8);
  m_integralTime = new QLabel(this);
  m_integralValue = new QLabel(this);
  named(m_integralTime, "time between the cursors");
  named(m_integralValue, "integral between the cursors");
  // By reference to the pointer, because the loop has to store the new label in the array itself.
  for (QLabel*& caption : m_integralCaptions) caption = new QLabel(this);
  readouts->addWidget(m_integralCaptions[0], 0, 9);
  readouts->addWidget(m_integralCaptions[1], 1, 9);
  readouts->addWidget(m_integralTime, 0, 10);
  readouts->addWidget(m_integralValue, 1, 10);
}

// Starting a timer that already runs restarts it, so a changed time base takes effect here. The
// period is in seconds and Qt wants milliseconds: 0.2 s becomes 200.
bool CxtSpectroscopy::ArmTimer()
{
  m_timer->start(static_cast<int>(SamplePeriod(*m_rec) * 1000.0f));
  return m_timer->isActive();
}

bool CxtSpectroscopy::TimerArmed() const
{
  return m_timer->isActive();
}

// START and STOP exclude each other, and CONT. also needs a first recorded sample. All three are
// off in a view-only page or while g_viewMode is not 0. OnTimer calls this at each tick of a
// visible page, which is how the lamp follows the blink flag.
void CxtSpectroscopy::ShowButtons()
{
  const bool online = g_viewMode.load() == 0 && !m_rec->viewOnly;
  m_stop->setEnabled(online && m_rec->recording);
  m_start->setEnabled(online && !m_rec->recording);
  m_continue->setEnabled(online && !m_rec->recording && m_rec->samples[0][0].valid);
  const bool lit = m_rec->recording && m_rec->blink;
  m_lamp->setStyleSheet(lit ? QStringLiteral("background-color: #00c800;")
                            : QStringLiteral("background-color: #e6e6e6;"));
}

void CxtSpectroscopy::ShowLiveValue()
{
  // A view-only page shows recorded data, so the controller's present value has no place in it.
  if (m_rec->viewOnly) return;
  m_liveValue->setText(FormatLiveValue());
  m_liveValue->setStyleSheet(QStringLiteral("color: %1;").arg(XtColor(m_rec->colors[m_rec->currentChannel]).name()));
}

// Runs at each tick, also when nothing is being recorded, since the buttons and the live value
// follow the controller all the time.
void CxtSpectroscopy::OnTimer()
{
  // Comes before all drawing, so that the rest of the tick shows the new sample, and runs for a
  // hidden page too.
  const XtTickResult tick = RecordTick(*m_rec, ReadXtTickInput());
  // A hidden recorder goes on recording but leaves its controls alone: restyling and relabelling
  // them five times a second costs the idle program its time, and showEvent brings them up to date.
  const bool shown = isVisible();
  if (shown) {
    ShowButtons();
    ShowLiveValue();
  }
  if (!tick.recorded) return;
  if (shown) {
    m_elapsed->setText(XtLatin(FormatC("%5.1f sec", static_cast<double>(m_rec->elapsedSeconds)).c_str()));
    if (tick.scrolled) {
      m_updating = true;
      // The bar has 1,000 positions for the whole capacity: a first shown sample of 500 out of
      // 2,000 puts it at 250.
      m_timePosition->setValue(static_cast<int>(1000.0f / m_rec->capacity * m_rec->firstShown));
      m_updating = false;
    }
    // A new image frame takes the full Refresh; the usual tick gets by with the cheaper Redraw.
    if (tick.frameChanged)
      Refresh();
    else
      Redraw();
  } else if (m_rec->viewerSlot == 0 || m_rec->viewerSlot == 1) {
    // The live page may show this recording as its second plot.
    const SpectroscopyPage* page = g_spectroscopyPages[m_rec->viewerSlot];
    // 99 is the auxiliary input under which the page's second plot shows this recorder; PrintData
    // tests for the same number.
    if (page && page->aux_input_id == 99 && page->split_plot_id >= 1)
      if (CIVSpectroscopyXY* window = ViewerPageWindow(m_rec->viewerSlot)) window->DrawAllPlots(0);
  }
}

// Begins a new recording and discards the old one; OnContinue is the way to go on with it.
void CxtSpectroscopy::OnStart()
{
  if (m_rec->recording) return;
  // Stopped first, so that no tick of the old period falls into the set-up and the first sample
  // comes a full period after the start.
  m_timer->stop();
  // The live page of the same kind sends its sweep definition as an update once per START.
  if (m_rec->viewerSlot == 0 || m_rec->viewerSlot == 1)
    if (SpectroscopyPage* page = g_spectroscopyPages[m_rec->kind == 1 ? 1 : 0]) DefineSweep(*page, kSweepUpdate);
  if (!ArmTimer()) ShowWarning(nullptr, "unable to allocate timer for SPS/EC XT");
  RestartRecording(*m_rec);
  // Raised after RestartRecording, so that the first tick writes into a recording that has been
  // reset.
  m_rec->recording = 1;
  Refresh();
  ShowButtons();
}

void CxtSpectroscopy::OnStop()
{
  if (!m_rec->recording) return;
  StopRecording();
}

// The timer goes on running, so the live value stays current and OnContinue can resume by raising
// the flag alone. A hidden page leaves its controls to showEvent.
void CxtSpectroscopy::StopRecording()
{
  m_rec->recording = 0;
  if (isVisible()) {
    Refresh();
    // The other two buttons follow at the next tick through ShowButtons.
    m_continue->setEnabled(true);
  }
}

// Keeps the samples there are and appends to them. It does not arm the timer but counts on the one
// that STOP left running.
void CxtSpectroscopy::OnContinue()
{
  if (m_rec->recording) return;
  m_rec->recording = 1;
  ShowButtons();
}

// During a recording the data go and a new run begins at once; otherwise the data go and the
// recorder stays stopped.
void CxtSpectroscopy::OnDelete()
{
  // Asked every time, also about samples a file already holds: the operator confirms each removal.
  if (m_rec->recording) {
    if (AskYesNo(nullptr, "This will remove all data and restart the sweep.\nDo you want to proceed?") != kIdYes)
      return;
    // Lowered and the timer stopped before the reset, so that the new run starts like one made by
    // OnStart, though without sending the sweep definition again.
    m_rec->recording = 0;
    m_timer->stop();
    if (!ArmTimer()) ShowWarning(nullptr, "unable to allocate timer for SPS/EC XT");
    RestartRecording(*m_rec);
    m_rec->recording = 1;
    Refresh();
    ShowButtons();
    return;
  }
  if (AskYesNo(nullptr, "This will remove all data.\nDo you want to proceed?") != kIdYes) return;
  RestartRecording(*m_rec);
  Refresh();
}

// Turns a page that shows a file into one that can record: the loaded samples go and the limits
// are taken afresh. viewOnly has to be cleared first, because EnableInputs reads it. The timer is
// not armed here; a click on a time base does that.
void CxtSpectroscopy::OnAcquisitionControl()
{
  m_rec->viewOnly = 0;
  ClearSamples(*m_rec);
  UpdateScales();
  Refresh();
  EnableInputs();
}

void CxtSpectroscopy::OnTimeBase(bool fast)
{
  // Either button, also the one of the base in force, arms the timer: a recorder whose timer never
  // ran neither records nor shows its live value and buttons.
  SetTimeBase(*m_rec, fast);
  // SetTimeBase has to come before this, since ArmTimer takes its interval from the recorder's
  // sample period.
  m_timer->stop();
  if (!ArmTimer()) ShowWarning(nullptr, "Unable to Allocate Timer for Electrochemistry X vs time");
  UpdateAxisTexts();
  Redraw();
}

// Going view-only switches the three buttons off directly; going back leaves it to ShowButtons to
// decide which of them may be used.
void CxtSpectroscopy::SetViewOnly(bool viewOnly)
{
  m_rec->viewOnly = viewOnly ? 1 : 0;
  if (viewOnly)
    for (QPushButton* b : {m_stop, m_start, m_continue}) b->setEnabled(false);
  else
    ShowButtons();
}

void CxtSpectroscopy::UpdateScales()
{
  // Stays 1 while there is no current buffer to take the input stage's setting from.
  float gain = 1.0f;
  if (g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers && g_bufferTable[g_currentBuffer])
    gain = InputStageGain(g_bufferTable[g_currentBuffer]->Prog_inp_gain);
  // The qualification is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  quorra::UpdateScales(*m_rec, g_spectroscopyPages[0], g_spectroscopyPages[1], gain);
}

void CxtSpectroscopy::FillChannelCombo()
{
  // Boards count as absent only after the hardware information has arrived and names neither of
  // them; until then the list is filled as if they were there.
  const bool absent = g_hardwareInfo.received && !g_hardwareInfo.interfaceBoard && !g_hardwareInfo.auxiliaryBoard;
  int slots[kXtSlots];
  const int n = FillChannelList(*m_rec, absent, slots);
  m_updating = true;
  m_channels->clear();
  for (int i = 0; i < n; ++i) m_channels->addItem(XtLatin(m_rec->labels[slots[i]]), slots[i]);
  // An axis can be chosen only for an input whose trace is selected.
  for (int i = 0; i < 14; ++i) m_axisRadios[i]->setEnabled(m_rec->selected[kXtInputSlots[i]] != 0);
  m_updating = false;
  // Clearing the list lost its current entry; EnableInputs puts it back on the current channel.
  EnableInputs();
}

// Sets which input boxes can be used, names them by their labels and moves the axis button and the
// channel list to the current channel.
void CxtSpectroscopy::EnableInputs()
{
  // A view-only page counts as having the boards, since its data come from a file.
  const bool boards = g_hardwareInfo.interfaceBoard || g_hardwareInfo.auxiliaryBoard || m_rec->viewOnly;
  for (int i = 0; i < 14; ++i) {
    const int slot = kXtInputSlots[i];
    // The first six inputs are offered on any hardware, the other eight only with a board.
    m_inputs[i]->setEnabled(i < 6 || boards);
    const QString label = XtLatin(m_rec->labels[slot]);
    m_inputs[i]->setText(label.isEmpty() ? QStringLiteral("In%1").arg(i + 1) : label);
    if (slot == m_rec->currentChannel) {
      // Keeps the button's signal from coming back here through the group's handler. The old value
      // is restored, not cleared, so a caller that had raised the flag keeps it raised.
      const bool updating = std::exchange(m_updating, true);
      m_axisRadios[i]->setChecked(true);
      m_updating = updating;
    }
  }
  const int item = m_channels->findData(m_rec->currentChannel);
  // A current channel that is missing from the list leaves the list as it stands.
  if (item >= 0) m_channels->setCurrentIndex(item);
}

// Writes everything that depends on the channel, its colours, limits or scale into the controls.
// It does not repaint the plot; Redraw does.
void CxtSpectroscopy::UpdateAxisTexts()
{
  XtRecorder& rec = *m_rec;
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  // Raised for the whole fill, because setting a box or a button sends the same signals as a click
  // by the user.
  m_updating = true;
  const QString color = XtColor(rec.colors[slot]).name();
  if (!g_displayFont) CreateDisplayFont();
  // The value axis over the slot's limits with its display window, titled in the slot's colour;
  // the time axis over four decades from 1 s with the shown span.
  const std::string yTitle = FormatC("Y Axis: [%s]", rec.units[slot]);
  const uint32_t bgr = rec.colors[slot];
  // The ids name the two fields, the two bars and the two pictures made in BuildControls. The
  // bytes of the colour are swapped into qRgb's order as in XtColor.
  DrawColorRangeBar(this, g_displayFont, {1183, 1184, 1182, 1181, 1185, 1053}, rec.lowerLimit[slot],
                    rec.upperLimit[slot], rec.displayMin[slot], rec.displayMin[slot] + rec.displayRange[slot],
                    yTitle.c_str(), 0, qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
  m_yAxisTitle->setAccessibleName(XtLatin(yTitle.c_str()));
  m_retained->setText(XtNiceValue(rec.retainedSeconds));
  // The limits 0 and 4 are powers of ten, 1 s to 10,000 s, while the span itself is given in plain
  // seconds. -1 stands where this axis has no second field or bar.
  DrawColorRangeBarIndexed(this, g_displayFont, {1042, -1, 1044, -1, 1193, 168}, 0.0f, 4.0f,
                           SamplePeriod(rec) * rec.shownCount, 0.0f, "X Axis: Time [sec]", 4, 243);
  m_timeAxisTitle->setAccessibleName(QStringLiteral("X Axis: Time [sec]"));
  (IsFastTimeBase(rec) ? m_fast : m_slow)->setChecked(true);
  for (int i = 0; i < 14; ++i) {
    m_inputs[i]->setChecked(rec.selected[kXtInputSlots[i]] != 0);
    PaintXtPatch(m_patches[i], rec.colors[kXtInputSlots[i]]);
  }
  m_colorPatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(color));
  m_channelLabel->setText(XtLatin(rec.labels[slot]));
  m_channelLabel->setStyleSheet(QStringLiteral("color: %1;").arg(color));
  for (QLabel* unit : m_units) unit->setText(XtLatin(rec.units[slot]));
  m_adjustAll->setChecked(rec.adjustAll != 0);
  m_updating = false;
}

// The part that changes with each sample: bar positions, elapsed time, read-outs and plot.
// update() only asks for a repaint, so several calls in one event end in a single painting.
void CxtSpectroscopy::Redraw()
{
  XtRecorder& rec = *m_rec;
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  m_updating = true;
  m_timePosition->setValue(static_cast<int>(1000.0f / rec.capacity * rec.firstShown));
  m_valuePosition->setValue(ValueBarPosition(rec, slot));
  m_updating = false;
  m_elapsed->setText(XtLatin(FormatC("%5.1f sec", static_cast<double>(rec.elapsedSeconds)).c_str()));
  ShowCursorReadouts();
  if (rec.integrate) ShowIntegral();
  m_plot->update();
  m_strip->update();
}

// Needed when the channel, a colour, a limit or a display window has changed; for new samples or a
// moved cursor Redraw is enough.
void CxtSpectroscopy::Refresh()
{
  UpdateAxisTexts();
  Redraw();
}

void CxtSpectroscopy::RescaleAndRedraw()
{
  // The limits are renewed for a hidden page as well; its controls catch up in showEvent.
  UpdateScales();
  if (isVisible()) Refresh();
}

QString CxtSpectroscopy::FormatLiveValue() const
{
  const int slot = std::clamp(m_rec->currentChannel, 0, kXtSlots - 1);
  // Reads the inputs afresh and not from the last stored sample, so the value is also live while
  // nothing is recorded.
  return XtNiceValue(SampleSourceValue(*m_rec, slot, ReadXtTickInput())) + QLatin1Char(' ') +
         XtLatin(m_rec->units[slot]);
}

void CxtSpectroscopy::ShowCursorReadouts()
{
  const XtRecorder& rec = *m_rec;
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  for (int which = 0; which < 2; ++which) {
    const XtCursorTexts texts = CursorTexts(rec, which);
    // While recording the times stay as they are; the values follow the ring.
    if (!rec.recording) m_cursorTimes[which]->setText(XtLatin(texts.time.c_str()));
    m_cursorValues[which]->setText(XtLatin(texts.value.c_str()));
    // A cursor that is not placed keeps the colour its read-out had before.
    if (texts.placed)
      m_cursorValues[which]->setStyleSheet(QStringLiteral("color: %1;").arg(XtColor(rec.colors[slot]).name()));
  }
}

void CxtSpectroscopy::ShowIntegral()
{
  // Each read-out in its fixed colours, on its fixed background.
  auto fixedColors = [](QLabel* label, int text, int background) {
    label->setStyleSheet(QStringLiteral("color: %1; background-color: %2;")
                             .arg(QColor(ColorTableRgb(text)).name(), QColor(ColorTableRgb(background)).name()));
  };
  fixedColors(m_integralTime, 243, 250);
  fixedColors(m_integralValue, 244, 249);
  const XtIntegralTexts texts = IntegralTexts(*m_rec);
  m_integralCaptions[0]->setText(SymbolLeadToQString(texts.sumLabel.c_str()));
  m_integralCaptions[1]->setText(SymbolLeadToQString(texts.integralLabel.c_str()));
  m_integralTime->setText(XtLatin(texts.time.c_str()));
  m_integralValue->setText(XtLatin(texts.integral.c_str()));
}

void CxtSpectroscopy::ShowPositionIcon(bool show, double frameTime, int line)
{
  // The electrochemistry recorder has the first icon of the image window, the other the second.
  if (m_rec->kind == 1)
    display().ShowXtPositionIcon(show, frameTime, line);
  else
    display().ShowXtPositionIconAlt(show, frameTime, line);
}

void CxtSpectroscopy::SetCursorIndex(int which, int index)
{
  XtRecorder& rec = *m_rec;
  which &= 1;
  PlaceCursor(rec, which, index);
  // Read back because PlaceCursor decides where the cursor really ends up, and the test and the
  // stamp below have to use that position.
  index = rec.cursors[which];
  Redraw();
  // The left cursor shows on the image window the line that was scanned when it was recorded.
  if (which == 0 && index < rec.capacity) {
    m_strip->update();
    // The cursor is a position in display order; the stamps are stored in ring order.
    const XtTimeStamp& stamp = rec.stamps[RingPosition(rec, index)];
    ShowPositionIcon(true, stamp.frameTime, stamp.imageLine);
  }
}

// Puts the left cursor on the moment an image line was scanned. It writes the cursor itself,
// without SetCursorIndex, because the mark belongs on the line asked for.
void CxtSpectroscopy::MarkImageLineTime(int buffer, int line)
{
  if (buffer < 0 || buffer >= MaxBuffers || !g_bufferTable[buffer]) return;
  const BufferRecord& record = *g_bufferTable[buffer];
  double date = record.image_id_ole;
  int position = FindImageLine(*m_rec, date, line);
  if (position < 0) {
    // The image carries two dates; the second is tried when the recording holds no sample for the
    // first.
    date = record.image_id_alt;
    position = FindImageLine(*m_rec, date, line);
  }
  // -1, when neither date was found, switches the cursor off.
  m_rec->cursors[0] = position;
  Redraw();
  // With the line found, the mark uses the date that matched. Otherwise the electrochemistry
  // recorder still marks the line under the first date, while the spectroscopy recorder takes its
  // mark away.
  if (position >= 0)
    ShowPositionIcon(true, date, line);
  else if (m_rec->kind == 1)
    ShowPositionIcon(true, record.image_id_ole, line);
  else
    ShowPositionIcon(false, record.image_id_ole, line);
}

void CxtSpectroscopy::OnValueButton(int id)
{
  switch (id) {
    // A zoom that a slot's smallest range ends is over at once, without the redraw.
    case 1058:
      if (!ZoomValueIn(*m_rec)) return;
      break;
    case 1061:
      if (!ZoomValueOut(*m_rec)) return;
      break;
    case 1046:
      ResetValueAxis(*m_rec);
      break;
    // The Scale button, 1057, is the one left over for this branch.
    default:
      ScaleValueAxis(*m_rec);
      break;
  }
  if (isVisible()) Refresh();
}

void CxtSpectroscopy::OnTimeButton(int id)
{
  switch (id) {
    case 1059:
      ZoomTimeIn(*m_rec);
      break;
    case 1062:
      ZoomTimeOut(*m_rec);
      break;
    case 1051:
      ResetTimeAxis(*m_rec);
      break;
    // Scale, 1060, arrives here. Unlike the value axis, no time button ends early, so each of them
    // leads to the redraw.
    default:
      ScaleTimeAxis(*m_rec);
      break;
  }
  if (isVisible()) Refresh();
}

void CxtSpectroscopy::ConnectScrollBar(QScrollBar* bar, int id)
{
  // Arrows, page clicks, keys and the thumb all arrive as actions; the bar's own value changes
  // (set from the recorder) do not.
  connect(bar, &QScrollBar::actionTriggered, this, [this, bar, id](int action) {
    if (m_updating) return;
    const int code = XtScrollCode(action);
    if (code < 0) return;
    // At this moment sliderPosition already includes the action while value does not, so the
    // position is the one that carries the thumb.
    OnScrollBar(id, code, bar->sliderPosition());
    // The bar stands where the recorder puts it, not where the action alone would move it.
    if (!bar->isSliderDown()) bar->setSliderPosition(bar->value());
  });
}

// Turns a bar's action into a change of the recorder. The thumb gives an absolute position, the
// arrows a step from the present state; Refresh then moves the bars to the result.
void CxtSpectroscopy::OnScrollBar(int id, int code, int position)
{
  XtRecorder& rec = *m_rec;
  const int slot = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  const bool thumb = code == 4 || code == kScrollThumb;
  // A line back subtracts the control's step, a line on adds it; any other action adds nothing.
  auto stepped = [code](float step) { return code == kScrollLineBack ? -step : code == kScrollLineOn ? step : 0.0f; };
  const float lower = rec.lowerLimit[slot], upper = rec.upperLimit[slot];
  // The limit bars run from 0 to 1,000 over the limits.
  const float perPosition = (upper - lower) / 1000.0f;
  switch (id) {
    case 1040:  // time-axis position
      if (code == kScrollThumb) {
        // Position 250 with a capacity of 2,000 gives sample 500. A result outside the recording
        // is ignored, so the view stays where it was.
        const float first = position * rec.capacity * 0.001f;
        if (first >= 0 && first <= rec.capacity) rec.firstShown = first;
        Redraw();
      } else if (code == kScrollLineBack || code == kScrollLineOn) {
        const float first = rec.firstShown + stepped(GetIncrementStep(SamplePeriod(rec) * rec.retainedSeconds, 0));
        if (first >= 0 && first <= rec.capacity) rec.firstShown = first;
        Refresh();
      }
      return;
    case 1044:  // shown time span, logarithmic
      // For the thumb, position 0 means 1 s, 500 means 100 s and 1,000 means 10,000 s.
      ApplyShownSpan(rec,
                     thumb ? static_cast<float>(std::pow(10.0, position * 0.004))
                           : SamplePeriod(rec) * rec.shownCount + stepped(rec.shownCount * 0.01f),
                     true);
      break;
    case 1182:  // display minimum
      // With limits of -10 and 10 a position is worth 0.02, so the thumb at 250 asks for a minimum
      // of -10 + 5 = -5.
      ApplyDisplayMinimum(
          rec,
          thumb ? lower + position * perPosition : rec.displayMin[slot] + stepped(GetIncrementStep(upper - lower, 0)),
          true);
      break;
    case 1181:  // display maximum
      // The present maximum is the minimum plus the range, as the recorder stores no maximum.
      ApplyDisplayMaximum(
          rec,
          thumb ? lower + position * perPosition
                : rec.displayMin[slot] + rec.displayRange[slot] + stepped(GetIncrementStep(upper - lower, 0)),
          true);
      break;
    case 1039:  // value-axis position: up raises the window
      if (code == kScrollThumb) {
        // The position sets the centre of the window as a share of the upper limit. At -500 with
        // an upper limit of 10 the centre is 5; a range of 4 then gives a window from 3 to 7.
        rec.displayMin[slot] = -position * 0.001f * upper - rec.displayRange[slot] * 0.5f;
      } else if (code == kScrollLineBack || code == kScrollLineOn) {
        const float step = GetIncrementStep(rec.displayRange[slot], 0);
        ApplyValuePosition(rec, rec.displayMin[slot] + (code == kScrollLineBack ? step : -step), true);
      } else {
        // Page clicks and the end keys change nothing on this bar, so there is nothing to redraw.
        return;
      }
      break;
    default:
      return;
  }
  Refresh();
}

// Applies a typed span, minimum or maximum and tells the user when the value was held at a limit.
// The Refresh after each change puts the value in force back into the field before the message is
// made.
void CxtSpectroscopy::ApplyEdit(int id, QLineEdit* edit)
{
  if (m_updating) return;
  const QString text = edit->text();
  const std::optional<float> typed = TakeFieldNumber(edit, [this] { Refresh(); });
  if (!typed) return;
  const float value = *typed;
  // The ends the value is held within, as the window stands before the change.
  const XtRecorder& rec = *m_rec;
  const int s = std::clamp(rec.currentChannel, 0, kXtSlots - 1);
  const std::string unit = rec.units[s][0] ? " " + std::string(rec.units[s], strnlen(rec.units[s], 10)) : "";
  // Holds the recorder by reference, so the same call before and after the change shows whether
  // the window really moved.
  const auto shown = [&rec, s] { return std::tuple(rec.shownCount, rec.displayMin[s], rec.displayRange[s]); };
  const auto old = shown();
  if (id == 1042) {
    // At most the time retained and at most 10,000 s, but not below 1 s: with 200 s retained a
    // span from 1 to 200 s is accepted.
    const float longest = std::max(std::min(10000.0f, rec.retainedSeconds), 1.0f);
    ApplyShownSpan(*m_rec, value, true);
    Refresh();
    SayFieldBounded(edit, text, value, 1.0f, longest, "a shown span", " s", shown() != old);
  } else if (id == 1183) {
    // Worked out before the change, since ApplyDisplayMinimum may alter the values they rest on.
    // The minimum must leave the smallest range below the maximum: with a window up to 5 and a
    // smallest range of 0.1 it ends at 4.9.
    const float low = rec.lowerLimit[s], high = rec.displayMin[s] + rec.displayRange[s] - MinimumRange(rec, s);
    ApplyDisplayMinimum(*m_rec, value, true);
    Refresh();
    SayFieldBounded(edit, text, value, low, high, "the display minimum", unit.c_str(), shown() != old);
  } else {
    // The mirror case: the maximum stays at least the smallest range above the minimum and at most
    // at the slot's upper limit.
    const float low = rec.displayMin[s] + MinimumRange(rec, s), high = rec.upperLimit[s];
    ApplyDisplayMaximum(*m_rec, value, true);
    Refresh();
    SayFieldBounded(edit, text, value, low, high, "the display maximum", unit.c_str(), shown() != old);
  }
}

void CxtSpectroscopy::OnColorEdit()
{
  const int slot = std::clamp(m_rec->currentChannel, 0, kXtSlots - 1);
  // Offers the colours in use by the inputs as the dialog's custom colours, so that one can be
  // matched or avoided.
  for (int i = 0; i < 14; ++i) QColorDialog::setCustomColor(i, XtColor(m_rec->colors[kXtInputSlots[i]]));
  const QColor chosen = QColorDialog::getColor(XtColor(m_rec->colors[slot]), this);
  // The dialog returns an invalid colour when it is cancelled.
  if (!chosen.isValid()) return;
  // Red goes into the lowest byte, as XtColor expects: red 255, green 128 and blue 0 are stored as
  // 0x0080FF.
  m_rec->colors[slot] = static_cast<uint32_t>(chosen.red() | chosen.green() << 8 | chosen.blue() << 16);
  Refresh();
}

// Reads a file into the recorder and brings the controls up to date. Results other than 0 go to
// the caller unchanged, and it is the caller that reports them.
int CxtSpectroscopy::LoadFile(const std::string& path, bool withData)
{
  setWindowTitle(XtKindWord(m_rec->kind) + QStringLiteral(" signal vs. time"));
  const int result = LoadXtFile(*m_rec, path, withData);
  if (result != 0) return result;
  FillChannelCombo();
  Refresh();
  // Inside a viewer the title belongs to the frame around the page; as a window of its own the
  // page keeps the title set above.
  if (withData && window() != this) {
    const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    window()->setWindowTitle(m_rec->kind == 0 ? QStringLiteral("SPS Viewer: %1").arg(info.completeBaseName())
                                              : QStringLiteral("EC Viewer: %1").arg(info.filePath()));
  }
  return 0;
}

// Returns 0 when written and -1 when not. A caller that passes failure gets the text and shows it
// itself; without it the warning appears here, so an error is reported once.
int CxtSpectroscopy::SaveFile(const std::string& path, bool withData, std::string* failure)
{
  std::string reason;
  if (SaveXtFile(*m_rec, path, withData, &reason) == 0) return 0;
  const std::string text = WriteFailureText(path, reason);
  if (failure)
    *failure = text;
  else
    ShowWarning(this, text.c_str());
  return -1;
}

FileDialogRequest CxtSpectroscopy::FileRequest(bool save)
{
  const bool ec = m_rec->kind == 1;
  FileDialogRequest request;
  request.owner = this;
  request.title = save ? (ec ? "Save EC Signal vs Time File" : "Save SPS Signal vs Time File")
                       : (ec ? "Open EC Signal vs Time File" : "Open SPS Signal vs Time File");
  request.filters = {ec ? FileDialogFilter{"EC vs. time files(*.xts)", "*.xts"}
                        : FileDialogFilter{"SPS vs. time files(*.xt1)", "*.xt1"}};
  request.initialFolder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  request.initialName = m_rec->fileName;
  // The dialog wants the extension without its dot.
  request.defaultExtension = m_rec->dataExtension[0] == '.' ? m_rec->dataExtension + 1 : m_rec->dataExtension;
  request.saveDialog = save;
  // Opening needs folder and file; saving needs the folder only, the file is made.
  request.mustExist = !save;
  request.folderMustExist = true;
  return request;
}

std::string CxtSpectroscopy::DataFileOf(const std::string& chosen) const
{
  // The chosen name loses its extension, whatever it is, and takes the page's own.
  const QFileInfo info(QString::fromLocal8Bit(chosen.c_str()));
  // completeBaseName drops the last extension only: "run.3.dat" in an EC page becomes "run.3.xts".
  return (info.path() + QLatin1Char('/') + info.completeBaseName()).toLocal8Bit().toStdString() + m_rec->dataExtension;
}

// The save dialog's question and the save itself both use this, so they mean the same file.
std::string CxtSpectroscopy::FileSavedFor(const std::string& chosen) const
{
  return FileWrittenFor(DataFileOf(chosen), chosen);
}

void CxtSpectroscopy::TakeChosenFile(const std::string& path)
{
  // The file's folder becomes the data folder, its name without the extension the page's file name.
  SplitDataFolder(path.c_str(), g_dataFolder);
  const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  // A name too long for the field is cut, and snprintf still ends it with a terminator.
  std::snprintf(m_rec->fileName, sizeof m_rec->fileName, "%s", info.completeBaseName().toLocal8Bit().constData());
}

void CxtSpectroscopy::OnSaveAs()
{
  FileDialogRequest request = FileRequest(true);
  // The dialog asks about the file the save below replaces, not about the name as typed.
  request.writtenFile = [this](const std::string& chosen) { return FileSavedFor(chosen); };
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (result.accepted && !result.paths.empty()) {
    const std::string path = FileSavedFor(result.paths.front());
    // Taken over before the write, so the folder and the name stay chosen even when saving fails.
    TakeChosenFile(path);
    std::string failure;
    // The reason is passed out of SaveFile, so that this one box shows it and no second warning
    // appears.
    if (SaveFile(path, true, &failure) != 0) ShowError(nullptr, ("Unable to save file.\n" + failure).c_str());
  }
  Refresh();
}

void CxtSpectroscopy::OnOpen()
{
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(FileRequest(false));
  if (result.accepted && !result.paths.empty()) {
    // The extension is replaced before loading, so whichever name was picked, the file opened is
    // the one of the page's own kind.
    const std::string path = DataFileOf(result.paths.front());
    TakeChosenFile(path);
    const int loaded = LoadFile(path, true);
    if (loaded == kXtFileUnreadable)
      ShowError(nullptr, "XT file is unreadable");
    else if (loaded == kXtFileWrongSoftware)
      ShowError(nullptr, "XT file has invalid software format");
    else if (loaded != 0)
      ShowError(nullptr, FormatC("Error loading : %s", path.c_str()).c_str());
  }
  Refresh();
}

void CxtSpectroscopy::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // The first showing takes the limits that the constructor left out for the live recorders, then
  // fills the channel list.
  if (!m_opened) {
    m_opened = true;
    UpdateScales();
    FillChannelCombo();
  }
  EnableInputs();
  Refresh();  // the elapsed time and the time bar with the rest
  ShowButtons();
  ShowLiveValue();
}

// Makes the recorder of slot 0 or 1 as a tool window and registers it, which is how LiveRecorder
// finds it later.
CxtSpectroscopy* CreateLiveRecorder(int slot, QWidget* parent)
{
  auto* recorder = new CxtSpectroscopy(slot == 1 ? 1 : 0, slot, parent, Qt::Tool);
  RegisterWindow(slot == 1 ? WindowId::EcRecorder : WindowId::PointSpectroscopyRecorder, recorder);
  // A live recorder's timer runs from start-up on, so that its buttons and live value follow the
  // controller before the first START.
  if (!recorder->ArmTimer())
    ShowWarning(nullptr, slot == 1 ? "Unable to Allocate Timer for Electrochemistry xt window"
                                   : "Unable to Allocate Timer for Spectroscopy xt window");
  return recorder;
}

CxtSpectroscopy* LiveRecorder(int slot)
{
  if (slot != 0 && slot != 1) return nullptr;
  // Gives null when no recorder is registered yet; MakeRecorderPage then makes one.
  return qobject_cast<CxtSpectroscopy*>(
      RegisteredWindow(slot == 1 ? WindowId::EcRecorder : WindowId::PointSpectroscopyRecorder));
}

// Gives a viewer's sheet its recorder page: the one live recorder for slots 0 and 1, a new page
// for any other slot.
CxtSpectroscopy* MakeRecorderPage(int slot, int kind, QWidget* sheet)
{
  if (slot == 0 || slot == 1) {
    CxtSpectroscopy* live = LiveRecorder(slot);
    if (!live) live = CreateLiveRecorder(slot, sheet);
    // Qt::Widget turns the tool window into a child of the sheet. The recorder object stays the
    // same, and so do its samples and its running timer.
    live->setParent(sheet, Qt::Widget);
    return live;
  }
  auto* recorder = new CxtSpectroscopy(kind, slot, sheet);
  // Pages of data files start without recording; Acquisition Control is the button that lifts
  // this.
  recorder->SetViewOnly(true);
  return recorder;
}

}  // namespace quorra
