/*
 * Plots a profile, power spectrum or value distribution of an image buffer and reads it out at two
 * cursors. A request names the kind and its tile points; ShowProfile (or ShowLine, for sample
 * coordinates) turns it into a picture on the plot's canvas, and the cursors are then indexes into
 * the shared ProfilePoints list. After a new plot the cursors have to be drawn with DrawCursors(0)
 * and read again with UpdateCursorReadouts, because both depend on the points just plotted. Each
 * reading also leaves a sample position behind, from which DrawCursorMarks paints the markers on
 * the image. Copying and saving as text use the request together with the point count and line
 * length kept from the last plot.
 */
#include "analysis/ui/cross_section_dlg.h"

#include <cstring>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "analysis/cross_section_export.h"
#include "app/ui/image_printing.h"
#include "app/ui/main_frame.h"
#include "data/buffer_banks.h"
#include "data/data_folder.h"
#include "display/sample_values.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/ui/image_export.h"
#include "platform/ansi_text.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/framework_calls.h"
#include "platform/message_boxes.h"
#include "platform/text_helpers.h"
#include "platform/window_registry.h"

namespace quorra {

// The plot control: the picture the plots draw, and the clicks that place the cursors.
class CrossSectionPlot : public QWidget {
 public:
  CrossSectionPlot(CCrossSectionDlg* dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg)
  {
    // The widget and the canvas image share one fixed size, so the x of a mouse press is already
    // an x of the picture and needs no scaling before it is compared with plotX.
    setFixedSize(560, 300);
    canvas.image = QImage(size(), QImage::Format_RGB32);
    canvas.image.fill(Qt::white);
    setAccessibleName(QStringLiteral("Cross section plot"));
  }
  // Public because the dialog's plots paint straight into it. A change reaches the screen after
  // update() on this widget.
  PlotCanvas canvas;

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.drawImage(0, 0, canvas.image);
  }
  void mousePressEvent(QMouseEvent* event) override
  {
    const int x = int(event->position().x());
    if (event->button() == Qt::LeftButton)
      m_dlg->PlaceCursor(0, x);
    else if (event->button() == Qt::RightButton)
      m_dlg->PlaceCursor(1, x);
  }

 private:
  CCrossSectionDlg* m_dlg;
};

// An up-down control: each step of its arrows moves its cursor by one point, the up arrow to the
// right.
class CursorStepper : public QAbstractSpinBox {
 public:
  // The cursor number is 0 or 1 and indexes the dialog's cursor arrays unchecked.
  CursorStepper(CCrossSectionDlg* dlg, int cursor, QWidget* parent)
      : QAbstractSpinBox(parent), m_dlg(dlg), m_cursor(cursor)
  {
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setFixedWidth(20);
    setReadOnly(true);
    setAccessibleName(cursor == 0 ? QStringLiteral("step cursor 1") : QStringLiteral("step cursor 2"));
  }
  // The sign is turned here and again in StepCursor, which subtracts its delta. With the cursor at
  // point 10, the up arrow gives stepBy(1), then StepCursor(c, -1), then 10 - (-1) = 11.
  void stepBy(int steps) override { m_dlg->StepCursor(m_cursor, -steps); }

 protected:
  // The base class offers no steps on a read-only box, so the arrows would be dead without this
  // override. The ends of the profile are not known here; StepCursor drops a step that leaves it.
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

 private:
  CCrossSectionDlg* m_dlg;
  int m_cursor;
};

namespace {

// Control ids, used as keys of m_edits. ClearReadouts empties the range 1017 to 1039, so kTitle
// (1118) and kIntegralLabel (1672) keep their text there. A new id inside that range would be
// cleared with the others.
enum : int {
  kTitle = 1118,
  kCursor1X = 1017,
  kCursor1Y = 1020,
  kCursor1Z = 1023,
  kCursor1XUnit = 1027,
  kCursor1YUnit = 1028,
  kCursor1ZUnit = 1033,
  kCursor2X = 1018,
  kCursor2Y = 1021,
  kCursor2Z = 1024,
  kCursor2XUnit = 1029,
  kCursor2YUnit = 1030,
  kCursor2ZUnit = 1034,
  kDiffX = 1019,
  kDiffY = 1025,
  kDiffZ = 1026,
  kDiffXUnit = 1031,
  kDiffYUnit = 1032,
  kDiffZUnit = 1035,
  kLength = 1036,
  kLengthUnit = 1037,
  kIntegralLabel = 1672,
  kIntegralValue = 1039,
  kIntegralUnit = 1038,
};

// The six readouts of one cursor, so that UpdateCursorReadouts can serve both cursors with the
// same code.
struct CursorIds {
  int x, y, z, xUnit, yUnit, zUnit;
};
constexpr CursorIds kCursorIds[2] = {
    {kCursor1X, kCursor1Y, kCursor1Z, kCursor1XUnit, kCursor1YUnit, kCursor1ZUnit},
    {kCursor2X, kCursor2Y, kCursor2Z, kCursor2XUnit, kCursor2YUnit, kCursor2ZUnit},
};

QString ReadoutText(const std::string& text)
{
  return AnsiToQString(text);
}

// Both limits matter: the count of loaded buffers may not exceed what the banks can index. The
// value -1, used for "no buffer", fails the test, so callers can pass it directly.
bool IsLiveBuffer(int buffer)
{
  return buffer >= 0 && buffer < std::min(LoadBufferCount(), MaxBuffers);
}

// A width of 0 leaves the size to the layout.
QLineEdit* ReadOnlyEdit(QWidget* parent, const QString& name, int width)
{
  auto* edit = new QLineEdit(parent);
  edit->setReadOnly(true);
  edit->setAccessibleName(name);
  if (width > 0) edit->setFixedWidth(width);
  return edit;
}

}  // namespace

// Builds the controls and fills m_edits with them before anything is connected, so the handlers
// and the later readout calls find their edits in place.
CCrossSectionDlg::CCrossSectionDlg(QWidget* owner) : QWidget(owner, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Cross Section Analysis"));
  auto* layout = new QVBoxLayout(this);
  m_menu = new QMenuBar(this);
  layout->setMenuBar(m_menu);
  connect(m_menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] { OnCopy(); });
  connect(m_menu->addAction(QStringLiteral("Print...")), &QAction::triggered, this, [this] { OnPrint(); });
  connect(m_menu->addAction(QStringLiteral("Save Data As ... (Text format)")), &QAction::triggered, this,
          [this] { OnSaveAsText(); });
  connect(m_menu->addAction(QStringLiteral("Copy Data")), &QAction::triggered, this, [this] { OnCopyData(); });

  m_title = ReadOnlyEdit(this, QStringLiteral("profile title"), 0);
  m_edits[kTitle] = m_title;
  layout->addWidget(m_title);
  m_plot = new CrossSectionPlot(this, this);
  layout->addWidget(m_plot);

  auto* options = new QHBoxLayout;
  m_overlayLabel = new QLabel(QStringLiteral("Overlay Buffer:"), this);
  m_overlay = new QComboBox(this);
  m_overlay->setAccessibleName(QStringLiteral("Overlay Buffer:"));
  m_overlay->addItem(QStringLiteral("none"));
  m_overlay->addItem(QStringLiteral("next"));
  // The position in this list is what OverlayBuffer decodes: 0 is "none", 1 is "next", and the
  // numbers 1 to 32 stand at 2 to 33. Adding or moving an entry means changing the arithmetic
  // there.
  for (int i = 1; i <= 32; ++i) m_overlay->addItem(QString::number(i));
  m_showMarkers = new QCheckBox(QStringLiteral("Show Markers on Image"), this);
  // Set before the toggled handler is connected, so building the window does not ask for an image
  // redraw.
  m_showMarkers->setChecked(true);
  m_showAll = new QCheckBox(QStringLiteral("show all channels"), this);
  // Hidden until ShowByKind meets a distribution, the one kind whose plot reads this box.
  m_showAll->hide();
  options->addWidget(m_overlayLabel);
  options->addWidget(m_overlay);
  options->addWidget(m_showMarkers);
  options->addWidget(m_showAll);
  options->addStretch();
  layout->addLayout(options);

  m_coordinates = new QGroupBox(QStringLiteral("Coordinates on Image"), this);
  auto* grid = new QGridLayout(m_coordinates);
  const char* const groupNames[3] = {"left mouse button (\"1\")", "right mouse button (\"2\")", "difference"};
  const int valueIds[3][3] = {
      {kCursor1X, kCursor1Y, kCursor1Z}, {kCursor2X, kCursor2Y, kCursor2Z}, {kDiffX, kDiffY, kDiffZ}};
  const int unitIds[3][3] = {{kCursor1XUnit, kCursor1YUnit, kCursor1ZUnit},
                             {kCursor2XUnit, kCursor2YUnit, kCursor2ZUnit},
                             {kDiffXUnit, kDiffYUnit, kDiffZUnit}};
  const char* const axes[3] = {"x", "y", "z"};
  // Group g takes the grid columns 2g (value) and 2g + 1 (unit), and axis a takes row a + 1 below
  // the heading. The y difference, with g = 2 and a = 1, therefore stands in row 2, column 4, with
  // its unit in column 5.
  for (int g = 0; g < 3; ++g) {
    grid->addWidget(new QLabel(QString::fromLatin1(groupNames[g]), m_coordinates), 0, g * 2, 1, 2);
    for (int a = 0; a < 3; ++a) {
      const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(groupNames[g]), axes[a]);
      m_edits[valueIds[g][a]] = ReadOnlyEdit(m_coordinates, name, 70);
      m_edits[unitIds[g][a]] = ReadOnlyEdit(m_coordinates, name + QStringLiteral(" unit"), 36);
      grid->addWidget(m_edits[valueIds[g][a]], a + 1, g * 2);
      grid->addWidget(m_edits[unitIds[g][a]], a + 1, g * 2 + 1);
    }
  }
  for (int c = 0; c < 2; ++c) {
    m_steppers[c] = new CursorStepper(this, c, m_coordinates);
    m_steppers[c]->hide();
    grid->addWidget(m_steppers[c], 4, c * 2);
  }
  m_vectorLabel = new QLabel(QStringLiteral("Vector Length"), m_coordinates);
  grid->addWidget(m_vectorLabel, 5, 0);
  m_edits[kLength] = ReadOnlyEdit(m_coordinates, QStringLiteral("Vector Length"), 70);
  m_edits[kLengthUnit] = ReadOnlyEdit(m_coordinates, QStringLiteral("Vector Length unit"), 36);
  grid->addWidget(m_edits[kLength], 5, 4);
  grid->addWidget(m_edits[kLengthUnit], 5, 5);
  // The label is an edit as well, because its wording comes with each integral from
  // IntegralBetweenCursors.
  m_edits[kIntegralLabel] = ReadOnlyEdit(m_coordinates, QStringLiteral("integral label"), 0);
  m_edits[kIntegralValue] = ReadOnlyEdit(m_coordinates, QStringLiteral("integral"), 70);
  m_edits[kIntegralUnit] = ReadOnlyEdit(m_coordinates, QStringLiteral("integral unit"), 60);
  grid->addWidget(m_edits[kIntegralLabel], 6, 0, 1, 4);
  grid->addWidget(m_edits[kIntegralValue], 6, 4);
  grid->addWidget(m_edits[kIntegralUnit], 6, 5);
  layout->addWidget(m_coordinates);

  // The activated signal comes from a choice by the user and not from setCurrentIndex.
  // SyncOverlayControls can therefore set the index during Redraw without starting another Redraw.
  connect(m_overlay, &QComboBox::activated, this, [this](int index) {
    m_overlaySelection = index;
    Redraw();
  });
  // The boxes take their state however it changes; Redraw shows the markers option with signals blocked.
  connect(m_showMarkers, &QCheckBox::toggled, this, [this](bool checked) {
    m_markers = checked;
    if (m_request) RedrawBufferWindow(m_request->buffer, 0, 1);
  });
  // The new state is not passed on; ShowProfile reads it from the box when it plots the
  // distribution again.
  connect(m_showAll, &QCheckBox::toggled, this, [this] { OnShowAllChannels(); });

  // What the window shows first: nothing plotted, both cursors off the profile, and no request
  // until a profile is asked for (the shared request already names buffer 0 from the start).
  for (ProfilePoint& p : ProfilePoints()) p = ProfilePoint{};
}

// Gives null for an id without an edit. Searching with find keeps an unknown id from adding an
// empty entry to the map.
QLineEdit* CCrossSectionDlg::Readout(int id) const
{
  const auto it = m_edits.find(id);
  return it == m_edits.end() ? nullptr : it->second;
}

// A reference to the live picture, not a snapshot: the next plot or cursor move changes what the
// caller sees.
const QImage& CCrossSectionDlg::PlotPicture() const
{
  return m_plot->canvas.image;
}

void CCrossSectionDlg::SetText(int id, const std::string& text)
{
  if (QLineEdit* edit = Readout(id)) edit->setText(ReadoutText(text));
}

void CCrossSectionDlg::ClearReadouts()
{
  for (auto& [id, edit] : m_edits)
    if (id >= 1017 && id <= 1039) edit->clear();
}

// Turns the list position into a buffer index, counted from 0. On buffer 3, "next" gives 4; the
// entry "5" stands at position 6 and gives 6 - 2 = 4 too. A choice that names no live buffer, such
// as "next" on the last one, counts as no overlay and gives -1.
int CCrossSectionDlg::OverlayBuffer(int buffer) const
{
  if (m_overlaySelection <= 0) return -1;
  const int overlay = m_overlaySelection == 1 ? buffer + 1 : m_overlaySelection - 2;
  return IsLiveBuffer(overlay) ? overlay : -1;
}

void CCrossSectionDlg::ShowByKind(int kind)
{
  const bool steps = kind == kHorizontalProfile || kind == kDistribution;
  for (CursorStepper* s : m_steppers) s->setVisible(steps);
  const bool distribution = kind == kDistribution;
  m_showAll->setVisible(distribution);
  m_edits[kLength]->setVisible(!distribution);
  m_edits[kLengthUnit]->setVisible(!distribution);
  m_vectorLabel->setVisible(!distribution);
}

// The end points are samples, not tile points, and the overlay is read at the same sample
// positions as the main buffer. It is plotted second, onto the same canvas. The point count kept
// for the exports is that of the main profile, while each of the two has its own line length.
void CCrossSectionDlg::PlotLines(int buffer, int kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
  PlotCanvas& canvas = m_plot->canvas;
  const LineProfileResult main = PlotLineProfile(canvas, buffer, kind, x1, y1, x2, y2, false);
  m_pointCount = main.pointCount;
  m_lineLength = main.lineLength;
  if (const int overlay = OverlayBuffer(buffer); overlay >= 0)
    m_overlayLineLength = PlotLineProfile(canvas, overlay, kind, x1, y1, x2, y2, true).lineLength;
}

// Plots the request and returns 1, or returns 0 when there is no request or its start point lies
// on no buffer's tile. In the second case the readouts are already empty and the request is
// already remembered, while the old picture stays.
int CCrossSectionDlg::ShowProfile(CrossSectionLine* request, int allowSwitch)
{
  if (!request) return 0;
  m_request = request;
  ClearReadouts();
  // The buffer is taken from the start point and not from request->buffer, which still names the
  // one plotted before. That old value is needed just below to notice a change.
  const int found = TileAtPoint(request->startX, request->startY).buffer;
  if (found < 0 || found >= MaxBuffers) return 0;
  const int old = request->buffer;
  // When the line has moved to another buffer, cursor marks already on an image move along with
  // it, and the tile left behind is redrawn. A cursor without a mark stays at -1.
  if (IsLiveBuffer(old) && old != found && allowSwitch) {
    for (int32_t& b : m_cursorBuffer)
      if (b != -1) b = found;
    RedrawBufferTile(old, 1);
  }
  request->buffer = found;
  const int kind = request->kind;
  ShowByKind(kind);
  PlotCanvas& canvas = m_plot->canvas;
  const BufferRecord& record = BufferAt(found);
  if (kind == kHorizontalSpectrum || kind == kVerticalSpectrum) {
    PlotPowerSpectrum(canvas, kind, found, request->startX, request->startY, false);
    if (const int overlay = OverlayBuffer(found); overlay >= 0)
      PlotPowerSpectrum(canvas, kind, overlay, request->startX, request->startY, true);
  } else if (kind == kDistribution) {
    // The distribution covers the values between co_window_lo and co_window_hi. They are
    // multiplied by the Z unit factor for height data, and by 1 otherwise, before ValueToRaw turns
    // them into raw sample codes.
    const double z = IsHeightData(record) ? record.z_unit_factor : 1.0;
    m_pointCount = PlotDistribution(canvas, found, ValueToRaw(record, float(z * record.co_window_lo)),
                                    ValueToRaw(record, float(z * record.co_window_hi)), true, m_showAll->isChecked());
  } else {
    const TileRect t = GetPictureArea(found);
    // Profiles along an axis are stretched over the whole tile here and keep just the other
    // coordinate of the request. The vertical one runs from bottom to top, the direction in which
    // rows are counted below.
    int32_t sx = request->startX, sy = request->startY, ex = request->endX, ey = request->endY;
    if (kind == kHorizontalProfile)
      sx = t.x, ex = t.right;
    else if (kind == kVerticalProfile)
      sy = t.bottom, ey = t.top;
    // Both ends have to lie on the tile, edges included. Otherwise no line is plotted, though the
    // title and caption are still taken from the canvas and the call returns 1.
    const auto inside = [&t](int32_t x, int32_t y) { return x >= t.x && x <= t.right && y >= t.top && y <= t.bottom; };
    if (inside(sx, sy) && inside(ex, ey) && t.width > 0 && t.height > 0) {
      // Scales tile points to samples, with the product in 64 bits so that it cannot overflow.
      // With the tile at x = 100, width 256 and 512 samples, x = 228 gives 128 * 512 / 256 = 256.
      // Rows count up from the bottom edge: bottom 300, height 200 and 400 samples turn y = 250
      // into 50 * 400 / 200 = 100.
      const auto column = [&](int32_t x) { return int32_t(int64_t(x - t.x) * record.samples_x / t.width); };
      const auto row = [&](int32_t y) { return int32_t(int64_t(t.bottom - y) * record.samples_y / t.height); };
      PlotLines(found, kind, column(sx), row(sy), column(ex), row(ey));
    }
  }
  m_title->setText(ReadoutText(canvas.title));
  m_coordinates->setTitle(ReadoutText(canvas.groupCaption));
  m_plot->update();
  return 1;
}

// For callers that know the line in samples. The ends are converted back to tile points and stored
// in the request, because a later Redraw goes through ShowProfile, which starts from tile points.
int CCrossSectionDlg::ShowLine(CrossSectionLine* request, int buffer, int kind, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2)
{
  if (!request || !IsLiveBuffer(buffer)) return 0;
  ClearReadouts();
  PlotLines(buffer, kind, x1, y1, x2, y2);
  m_request = request;
  request->kind = kind;
  const TilePoint start = SampleToTilePoint(buffer, x1, y1), end = SampleToTilePoint(buffer, x2, y2);
  request->startX = start.x, request->startY = start.y, request->endX = end.x, request->endY = end.y;
  m_title->setText(ReadoutText(m_plot->canvas.title));
  m_plot->update();
  return 1;
}

// Replots the remembered request, and serves Redraw as well as the check box. The cursors are
// drawn without restoring, since the patches saved under them belong to the picture before the
// replot.
void CCrossSectionDlg::OnShowAllChannels()
{
  if (!m_request) return;
  ShowProfile(m_request, 1);
  DrawCursors(0);
  UpdateCursorReadouts(0, m_request, 0);
  UpdateCursorReadouts(1, m_request, 0);
}

void CCrossSectionDlg::Redraw()
{
  if (m_request) {
    OnShowAllChannels();
    // The readouts above were updated without touching the image, so it is redrawn once here. If
    // the request's buffer is no longer live, the current one is drawn instead.
    RedrawBufferWindow(IsLiveBuffer(m_request->buffer) ? m_request->buffer : g_currentBuffer, 0, 0);
  }
  SyncOverlayControls(m_request ? m_request->buffer : -1);
  {
    const QSignalBlocker quiet(m_showMarkers);
    m_showMarkers->setChecked(m_markers);
  }
  // The live scan-line profile marks nothing on the image.
  m_showMarkers->setVisible(display().CurrentMouseTool() != 104);
}

void CCrossSectionDlg::ShowMarkersBox(bool shown)
{
  m_showMarkers->setVisible(shown);
}

// A negative buffer leaves the controls as they are. The overlay choice is hidden for a
// distribution because ShowProfile plots no overlay for that kind.
void CCrossSectionDlg::SyncOverlayControls(int buffer)
{
  if (buffer < 0 || !m_request) return;
  const bool overlay = m_request->kind != kDistribution;
  m_overlayLabel->setVisible(overlay);
  m_overlay->setVisible(overlay);
  m_overlay->setCurrentIndex(m_overlaySelection);
}

// Reads the point under one cursor and then works out what depends on both. The other cursor's
// part comes from its last stored reading, so after a replot both cursors have to be updated
// before the differences are right. An index below 0 means the cursor is not placed, and nothing
// changes.
void CCrossSectionDlg::UpdateCursorReadouts(int cursor, CrossSectionLine* request, int redrawImage)
{
  if (!request || !m_request || cursor < 0 || cursor > 1 || m_cursorIndex[cursor] < 0) return;
  const int buffer = request->buffer;
  if (!IsLiveBuffer(buffer)) return;
  const CursorIds& ids = kCursorIds[cursor];
  // The differences, the length and the integral are filled further down just when their shown
  // flag is set. Emptying them first keeps values of an earlier cursor position from standing
  // beside the new reading.
  for (const int id : std::initializer_list<int>{ids.y, ids.yUnit, kDiffX, kDiffY, kDiffZ, kDiffXUnit, kDiffYUnit,
                                                 kDiffZUnit, kLength, kLengthUnit, kIntegralValue, kIntegralUnit})
    SetText(id, {});
  // Reset first, so a reading that marks no place on the image also takes away the mark this
  // cursor had before.
  m_cursorBuffer[cursor] = -1;
  const int kind = request->kind;
  const CursorReadout read = ReadCursor(kind, buffer, m_cursorIndex[cursor]);
  m_read[cursor] = read;
  SetText(ids.x, read.xText);
  SetText(ids.xUnit, read.xUnit);
  SetText(ids.y, read.yText);
  SetText(ids.yUnit, read.yUnit);
  SetText(ids.z, read.zText);
  SetText(ids.zUnit, read.zUnit);
  if (read.marksImage) {
    m_cursorColumn[cursor] = read.column;
    m_cursorRow[cursor] = read.row;
    m_cursorBuffer[cursor] = buffer;
    // A click or an arrow step passes 1 to move the mark at once. The replot paths pass 0.
    if (redrawImage) RedrawBufferWindow(buffer, 0, 1);
  }
  const CursorDifferences d = DifferenceOfCursors(kind, buffer, m_read[0], m_read[1]);
  if (d.shown) {
    SetText(kDiffX, d.dx);
    SetText(kDiffXUnit, d.dxUnit);
    SetText(kDiffY, d.dy);
    SetText(kDiffYUnit, d.dyUnit);
    SetText(kDiffZ, d.dz);
    SetText(kDiffZUnit, d.dzUnit);
    SetText(kLength, d.length);
    SetText(kLengthUnit, d.lengthUnit);
  }
  // The integral takes the lateral distance found with the differences, so it has to come after
  // them.
  const CursorIntegral integral = IntegralBetweenCursors(kind, buffer, m_cursorIndex[0], m_cursorIndex[1], d.lateral);
  if (integral.shown) {
    SetText(kIntegralLabel, integral.label);
    SetText(kIntegralValue, integral.value);
    SetText(kIntegralUnit, integral.unit);
  }
}

// Draws both markers into the picture itself, keeping the 32 x 32 pixels under each one. With
// restore set, those pixels are put back first, which moves a cursor without plotting again. After
// a new plot restore has to be 0, or pieces of the old picture would be pasted into the new one.
void CCrossSectionDlg::DrawCursors(int restore)
{
  if (!m_request) return;
  QImage& image = m_plot->canvas.image;
  QPainter dc(&image);
  // Put back in the reverse of the drawing order. Cursor 1's patch is saved after marker 0 is
  // drawn, so with the cursors at x = 200 and 210 it contains part of marker 0. Restoring cursor 0
  // last removes that part too.
  if (restore)
    for (int c : {1, 0})
      if (m_icon[c].x() != -1 && !m_saved[c].isNull()) dc.drawImage(m_icon[c].x() - 16, m_icon[c].y() - 32, m_saved[c]);
  const std::vector<ProfilePoint>& points = ProfilePoints();
  for (int c = 0; c < 2; ++c) {
    const int32_t index = m_cursorIndex[c];
    // A plotX of -1 marks an unused point. The icon position is then set to -1 as well, so the
    // next restore does not paste a patch for a marker that was not drawn.
    if (index < 0 || index >= kProfilePointCount || points[size_t(index)].plotX == -1) {
      m_icon[c] = QPoint(-1, -1);
      continue;
    }
    const QPoint p(points[size_t(index)].plotX, points[size_t(index)].plotY);
    // The patch reaches 16 pixels to the left of the point and 32 above it, the same offsets the
    // restore uses. It has to be copied before the marker is drawn.
    m_saved[c] = image.copy(p.x() - 16, p.y() - 32, 32, 32);
    DrawPointMarker(dc, p.x(), p.y(), c);
    m_icon[c] = p;
  }
  m_plot->update();
}

// Finds the point for a click by walking the list until x - 1 lies between two neighbours, and
// takes the left one. With points at 100, 103 and 106, a click at 105 compares 104 and gives index
// 1. A click to the right of the profile gets the last used point, and an x below 52 gets the
// first.
void CCrossSectionDlg::PlaceCursor(int cursor, int x)
{
  int32_t index = 0;
  if (x >= 52) {
    const std::vector<ProfilePoint>& points = ProfilePoints();
    // Stops one short of the list's end because the body also reads point i + 1.
    for (int32_t i = 0; i < kProfilePointCount - 1; ++i) {
      if (points[size_t(i)].plotX == -1) {
        // The first unused point ends the profile, so the cursor goes to the one before it, or
        // stays at 0 when the list is empty.
        index = std::max(i - 1, 0);
        break;
      }
      index = i;
      if (points[size_t(i)].plotX < x - 1 && points[size_t(i + 1)].plotX >= x - 1) break;
    }
  }
  m_cursorIndex[cursor] = index;
  if (m_request) UpdateCursorReadouts(cursor, m_request, 1);
  DrawCursors(1);
}

// A negative delta moves to the right. A step off the list or onto an unused point is ignored and
// the cursor stays. An unplaced cursor at -1 gets to point 0 with one step to the right.
void CCrossSectionDlg::StepCursor(int cursor, int delta)
{
  const int32_t index = m_cursorIndex[cursor] - delta;
  if (index < 0 || index >= kProfilePointCount || ProfilePoints()[size_t(index)].plotX == -1) return;
  m_cursorIndex[cursor] = index;
  if (m_request) UpdateCursorReadouts(cursor, m_request, 1);
  DrawCursors(1);
}

// The marks are kept as sample positions and converted at each drawing, so they stay on the same
// sample when the tile is moved or resized. A hidden window paints none.
void CCrossSectionDlg::DrawCursorMarks(QPainter& dc) const
{
  if (!isVisible() || !m_markers) return;
  for (int c = 0; c < 2; ++c) {
    const int buffer = m_cursorBuffer[c];
    if (!IsLiveBuffer(buffer) || !BufferAt(buffer).on_screen) continue;
    const TilePoint p = SampleToTilePoint(buffer, m_cursorColumn[c], m_cursorRow[c]);
    DrawPointMarker(dc, p.x, p.y, c);
  }
}

void CCrossSectionDlg::ForgetCursorMarks()
{
  // Marks left on the image would outlive the tool that placed them: the window is drawn again
  // without them.
  const bool marked = m_cursorBuffer[0] >= 0 || m_cursorBuffer[1] >= 0;
  // Cleared before the redraw, which would otherwise find the marks still set, but after their old
  // state has been noted. Without marks no redraw is needed.
  m_cursorBuffer[0] = m_cursorBuffer[1] = -1;
  if (marked) RedrawBufferWindow(g_currentBuffer, 0, 1);
}

namespace {

// Collects what the export text needs from the request and the last plot. A spectrum is also
// identified by the row or column it was taken along, so its start point is converted to a sample;
// the coordinate that does not matter is passed as 0.
CrossSectionExport ExportOf(const CrossSectionLine& request, int32_t pointCount, float lineLength)
{
  CrossSectionExport q;
  q.kind = request.kind;
  q.buffer = request.buffer;
  q.pointCount = pointCount;
  q.lineLength = lineLength;
  if (request.kind == kHorizontalSpectrum)
    q.startSample = TilePointToSample(request.buffer, 0, request.startY).row;
  else if (request.kind == kVerticalSpectrum)
    q.startSample = TilePointToSample(request.buffer, request.startX, 0).column;
  return q;
}

// The file the export writes for a chosen name: an extension of up to three characters cut, ".txt"
// put on, spelt as the file that stands there. The dialog's question and the write both take it.
std::string ProfileFileFor(const std::string& chosen)
{
  std::string name = chosen;
  name.push_back('\0');
  // The cut is made in place on the characters and leaves the string's size alone, so the name is
  // read back through c_str() up to the first zero. For example, "scan.dat" becomes "scan" and
  // then "scan.txt".
  StripExtension(name.data());
  return FileWrittenFor(std::string(name.c_str()) + ".txt", chosen);
}

}  // namespace

void CCrossSectionDlg::OnSaveAsText()
{
  if (!m_request || !IsLiveBuffer(m_request->buffer)) return;
  FileDialogRequest dialog;
  dialog.owner = this;
  dialog.title = "Save Cross-section";
  dialog.filters = {{"Cross-section file(*.txt)", "*.txt"}};
  dialog.defaultExtension = "txt";
  dialog.initialFolder = std::string(g_dataFolder.drive) + g_dataFolder.directory;
  dialog.saveDialog = true;
  dialog.mustExist = false;
  dialog.writtenFile = ProfileFileFor;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(dialog);
  if (!result.accepted || result.paths.empty()) return;
  const std::string path = ProfileFileFor(result.paths.front());
  const CrossSectionExport q = ExportOf(*m_request, m_pointCount, m_lineLength);
  std::string text = CrossSectionExportText(q);
  // The overlay is looked up again at save time and its text follows the main profile's in the
  // same file.
  if (const int overlay = OverlayBuffer(m_request->buffer); overlay >= 0)
    text += CrossSectionOverlayText(q, overlay, m_overlayLineLength);
  // Through the checked write: a file that cannot be written is said with the system's reason and
  // leaves the old file as it was.
  std::string reason;
  if (!WriteFileChecked(path, text, false, &reason))
    ShowError(this, ("Unable to save file\n" + WriteFailureText(path, reason)).c_str());
}

// Copies just the main profile, without the overlay that the saved file would include, and ends
// its lines with a single line feed.
void CCrossSectionDlg::OnCopyData()
{
  if (!m_request || !IsLiveBuffer(m_request->buffer)) return;
  CrossSectionExport q = ExportOf(*m_request, m_pointCount, m_lineLength);
  q.lineEnd = "\n";
  if (!CopyTextToClipboard(CrossSectionExportText(q).c_str(), this)) ShowWarning(this, "Unable to copy to clipboard.");
}

void CCrossSectionDlg::OnCopy()
{
  // Replotted first, so that the copied picture matches the current data and cursors.
  Redraw();
  CopyWindowToClipboard(this);
}

void CCrossSectionDlg::OnPrint()
{
  SchedulePrintWindow(this);
}

void CCrossSectionDlg::changeEvent(QEvent* event)
{
  QWidget::changeEvent(event);
  // The event arrives both when the window becomes active and when it stops being so; the second
  // test keeps the first case.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CMainFrameDlg::ShowBehind(this);
}

// Closing just hides the window, so the cursors, the overlay choice and the registered object
// remain for the next showing. The image is redrawn after hide() because DrawCursorMarks tests
// isVisible() and would paint the marks again before it.
void CCrossSectionDlg::closeEvent(QCloseEvent* event)
{
  event->ignore();
  hide();
  // The cursor marks go with the window.
  if (m_request && IsLiveBuffer(m_request->buffer)) RedrawBufferWindow(m_request->buffer, 0, 0);
}

void CCrossSectionDlg::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimized window is
  // restored. They keep the present plot instead of starting a new one.
  if (event->spontaneous()) return;
  // The kind follows the mouse tool in use at this moment, and the line itself is the shared one,
  // so the window opens on the place marked last.
  g_crossSectionLine.kind = CrossSectionKindOfTool(display().CurrentMouseTool());
  ShowProfile(&g_crossSectionLine, 1);
  DrawCursors(0);
  UpdateCursorReadouts(0, &g_crossSectionLine, 0);
  UpdateCursorReadouts(1, &g_crossSectionLine, 0);
  SyncOverlayControls(g_crossSectionLine.buffer);
}

// Keeps to one window: a later call returns the registered one and ignores its owner argument.
// While none is registered the cast gives null and a new window is made, still hidden.
CCrossSectionDlg* CreateCrossSectionWindow(QWidget* owner)
{
  if (auto* existing = qobject_cast<CCrossSectionDlg*>(RegisteredWindow(WindowId::CrossSection))) return existing;
  auto* window = new CCrossSectionDlg(owner);
  RegisterWindow(WindowId::CrossSection, window);
  return window;
}

}  // namespace quorra
