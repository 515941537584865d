/*
 * Lets the user edit the shared colour table g_colorTable in place, by drawing curves, setting
 * levels or generating whole tables. The graph and the level bars hold no colours of their own:
 * they turn mouse positions into calls on the dialog, which writes the table and then runs Changed
 * to bring the palette, the current buffer's window and the controls up to date. Painting reads
 * the table again, so an edit shows as soon as Refresh has asked for repaints. The drawing
 * channel, the last drawn point and the gamma live in the dialog, while the unsaved state is the
 * global g_colorTableChanged.
 */
#include "display/ui/color_editor.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/gdi_primitives.h"
#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/color_editing.h"
#include "display/color_file.h"
#include "display/tile_drawing.h"
#include "display/ui/image_export.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/pixel_font.h"
#include "platform/ui/dialog_controls.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// Pixels left free at the sides and bottom of the curve area. ColorGraphPanel::paintEvent uses the
// same margin to line its axes up with the curves.
constexpr int kGraphMargin = 1;
// Room of the graph panel around the graph for the value axis (left), the curve axis and its
// label (below) and the unit of the value axis (above).
constexpr int kAxisLeft = 44, kAxisRight = 14, kAxisTop = 4, kAxisBelow = 42;

// Looks the entry up at each call instead of caching a colour, so a repaint picks up whatever the
// table holds by then.
QColor TableColor(int index)
{
  return QColor(ColorTableRgb(index));
}

// Declared ahead because the graph and the bars keep a pointer to the dialog. Their handlers that
// call it are defined below the dialog, where its members are known.
class CColorEditorDlg;

// The curve graph: each channel of entries 2 .. 242 as a short horizontal segment, white where the
// three channels agree; the strip of the colours themselves above it.
class ColorGraph : public QWidget {
 public:
  ColorGraph(QWidget* parent, CColorEditorDlg* editor) : QWidget(parent), editor_(editor)
  {
    setObjectName(QStringLiteral("122"));
    setAccessibleName(QStringLiteral("Color graph"));
    setMinimumSize(482, 270);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // The 16 rows above the area hold the colour strip and a gap, and one row stays free below.
  // DrawAt takes coordinates relative to this rectangle's top left corner. The panel's paintEvent
  // repeats these offsets, so a change here must be made there too.
  QRect CurveArea() const { return QRect(kGraphMargin, 16, width() - 2 * kGraphMargin, height() - 17); }
  CColorEditorDlg* editor_;
};

// The graph with its axes: the display window's width of the current buffer along the curves,
// 0 to 100 % up, and the label naming the Z unit, on the dialog's background.
class ColorGraphPanel : public QWidget {
 public:
  ColorGraphPanel(QWidget* parent, ColorGraph* graph) : QWidget(parent), graph_(graph)
  {
    // The graph is created as a child of the dialog and moved in here, so that its geometry is in
    // panel pixels and Refresh can reach the panel through graph_->parentWidget().
    graph_->setParent(this);
    // With the graph's minimum of 482 by 270 this gives 540 by 316.
    setMinimumSize(graph_->minimumWidth() + kAxisLeft + kAxisRight, graph_->minimumHeight() + kAxisTop + kAxisBelow);
  }

 protected:
  void resizeEvent(QResizeEvent*) override
  {
    graph_->setGeometry(kAxisLeft, kAxisTop, width() - kAxisLeft - kAxisRight, height() - kAxisTop - kAxisBelow);
  }
  void paintEvent(QPaintEvent*) override;

 private:
  ColorGraph* graph_;
};

// A level bar of entry 0 or 1: a line per channel at its value; a click sets the selected channel.
class LevelBar : public QWidget {
 public:
  LevelBar(QWidget* parent, CColorEditorDlg* editor, int entry, int id, const QString& name)
      : QWidget(parent), editor_(editor), entry_(entry)
  {
    setObjectName(QString::number(id));
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(24, 128);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  // Without mouse tracking Qt sends moves only while a button is held, so dragging along the bar
  // sets the level continuously.
  void mouseMoveEvent(QMouseEvent* e) override { mousePressEvent(e); }

 private:
  CColorEditorDlg* editor_;
  int entry_;
};

// A swatch of entry 0 or 1, filled with the entry's colour whenever it is painted.
class Swatch : public QWidget {
 public:
  Swatch(QWidget* parent, int entry) : QWidget(parent), entry_(entry) { setFixedSize(24, 24); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TableColor(entry_)); }

 private:
  int entry_;
};

// The tool window that owns the editing state and makes the edits for its child widgets. An edit
// writes g_colorTable first and calls Changed afterwards.
class CColorEditorDlg : public QDialog {
 public:
  explicit CColorEditorDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
  {
    setWindowTitle(QStringLiteral("Color Editor"));
    setObjectName(QStringLiteral("CColorEditorDlg"));
    auto* outer = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    QMenu* edit = menuBar->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Save Colors"), this, [this] { OnSaveColors(); });
    edit->addAction(QStringLiteral("Save Colors As..."), this, [this] {
      SaveColorsAs();
      Refresh();
    });
    edit->addAction(QStringLiteral("Print..."), this, [this] { SchedulePrintWindow(this); });
    edit->addAction(QStringLiteral("Copy"), this, [this] { CopyWindowToClipboard(this); });
    outer->setMenuBar(menuBar);

    auto* body = new QHBoxLayout;
    outer->addLayout(body);
    graph_ = new ColorGraph(this, this);
    body->addWidget(new ColorGraphPanel(this, graph_), 1);

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    side->addWidget(EntryGroup(QStringLiteral("Background"), 0, 202, 123, {108, 109, 116}));
    // The -1 fills the third place of the id list and is skipped by EntryGroup, so the labels get
    // no Default button.
    side->addWidget(EntryGroup(QStringLiteral("Labels"), 1, 126, 127, {128, 129, -1}));

    auto* pick = new QGroupBox(QStringLiteral("Pick Color To Edit"), this);
    auto* pickLayout = new QGridLayout(pick);
    // The ids become object names. A channel code serves two purposes: it tells the drawing
    // functions which channel to write, and it is the index of the table entry whose colour fills
    // the button.
    const struct {
      int id, channel;
      const char* name;
      const char* tip;
    } kChannels[4] = {{110, kDrawRed, "Red", "Select RED color for drawing."},
                      {112, kDrawGreen, "Green", "Select GREEN color for drawing."},
                      {114, kDrawBlue, "Blue", "Select BLUE color for drawing."},
                      {115, kDrawAll, "All", "Select ALL colors for drawing."}};
    for (int k = 0; k < 4; ++k) {
      auto* b = Button(kChannels[k].id, QString::fromLatin1(kChannels[k].name), kChannels[k].tip);
      b->setCheckable(true);
      b->setChecked(kChannels[k].channel == channel_);
      // Copied into a local for the lambda to capture by value, as kChannels and k are gone by the
      // time the button is clicked.
      const int channel = kChannels[k].channel;
      // The handler ignores the new state, so a call for a button that has just been unchecked
      // selects its channel again and SelectChannel checks it once more.
      OnBoxChanged(b, selecting_, [this, channel](bool) { SelectChannel(channel); });
      channelButtons_[k] = b;
      channelCodes_[k] = channel;
      pickLayout->addWidget(b, k / 2, k % 2);
    }
    freehand_ = new QRadioButton(QStringLiteral("freehand paint"), pick);
    freehand_->setObjectName(QStringLiteral("124"));
    freehand_->setToolTip(QStringLiteral("Hold left mouse button down\nand draw into color graph."));
    lines_ = new QRadioButton(QStringLiteral("draw lines"), pick);
    lines_->setObjectName(QStringLiteral("125"));
    lines_->setToolTip(QStringLiteral("Click on endpoints of lines\nyou want to draw into color graph."));
    // Set before the connection is made, so the handler does not run here; freehandMode_ already
    // starts as true.
    freehand_->setChecked(true);
    // One connection serves both radio buttons: they share a parent and exclude each other, so
    // choosing "draw lines" switches this one off. Forgetting the last point keeps a line from
    // starting where a stroke of the other mode ended.
    connect(freehand_, &QRadioButton::toggled, this, [this](bool on) {
      freehandMode_ = on;
      ForgetLastPoint();
    });
    pickLayout->addWidget(freehand_, 2, 0, 1, 2);
    pickLayout->addWidget(lines_, 3, 0, 1, 2);
    side->addWidget(pick);

    auto* tables = new QGridLayout;
    auto* gray = Button(117, QStringLiteral("Grayscale"), "Generate grayscale color table.");
    auto* rainbow = Button(118, QStringLiteral("Rainbow"), "Generate rainbow color table.");
    auto* invert = Button(113, QStringLiteral("Invert Colors"), "Invert colors.");
    auto* contour = Button(111, QStringLiteral("Contourlines"), "Insert white contour lines.");
    tables->addWidget(gray, 0, 0);
    tables->addWidget(rainbow, 0, 1);
    tables->addWidget(invert, 1, 0);
    tables->addWidget(contour, 1, 1);
    auto* gammaRow = new QHBoxLayout;
    gammaRow->addWidget(new QLabel(QStringLiteral("g"), this));
    gammaEdit_ = new QLineEdit(this);
    gammaEdit_->setObjectName(QStringLiteral("1813"));
    gammaEdit_->setAccessibleName(QStringLiteral("Gamma correction for grayscale."));
    gammaEdit_->setToolTip(QStringLiteral("Gamma correction for grayscale."));
    gammaEdit_->setMaximumWidth(60);
    auto* gammaUp = new QToolButton(this);
    auto* gammaDown = new QToolButton(this);
    gammaUp->setArrowType(Qt::UpArrow);
    gammaDown->setArrowType(Qt::DownArrow);
    gammaUp->setAccessibleName(QStringLiteral("Gamma up"));
    gammaDown->setAccessibleName(QStringLiteral("Gamma down"));
    gammaRow->addWidget(gammaEdit_);
    gammaRow->addWidget(gammaUp);
    gammaRow->addWidget(gammaDown);
    tables->addLayout(gammaRow, 2, 0, 1, 2);
    undo_ = Button(1114, QStringLiteral("Undo "), "Restore color table.");
    undo_->setEnabled(false);
    tables->addWidget(undo_, 3, 0, 1, 2);
    side->addLayout(tables);
    side->addStretch(1);

    // The lambda captures the dialog, not the gamma, so the click uses the value gamma_ has at
    // that moment.
    connect(gray, &QPushButton::clicked, this, [this] { Generate([this] { MakeGrayscaleTable(gamma_); }); });
    connect(rainbow, &QPushButton::clicked, this, [this] { Generate(MakeRainbowTable); });
    connect(invert, &QPushButton::clicked, this, [this] { Generate(InvertImageColors); });
    connect(contour, &QPushButton::clicked, this, [this] { Generate(AddContourLines); });
    // The spin's up arrow lowers the gamma, as its notification's delta does.
    connect(gammaUp, &QToolButton::clicked, this, [this] { StepGammaBy(-1); });
    connect(gammaDown, &QToolButton::clicked, this, [this] { StepGammaBy(1); });
    // Does not go through Changed, which would mark the table as changed again right after it was
    // restored.
    connect(undo_, &QPushButton::clicked, this, [this] {
      RestoreColorTable();
      UpdatePalette();
      RedrawBufferWindow(g_currentBuffer, 0, 1);
      Refresh();
    });
    // Must stay last: Refresh uses the gamma field, the undo button, the channel buttons, the
    // swatches and the graph, all of which have to exist by now.
    Refresh();
  }

  int Channel() const { return channel_; }

  // A point in the graph's curve area, in pixels of that area.
  void DrawAt(int x, int y, int width, int height)
  {
    // During a drag the mouse may leave the graph, so the position is held inside the area: x = -5
    // counts as 0, and x = 500 in an area 480 wide as 479. The graph's minimum size keeps width
    // and height above zero, which std::clamp needs for a valid range.
    const int entry = GraphEntryAt(std::clamp(x, 0, width - 1), width);
    const int value = GraphValueAt(std::clamp(y, 0, height - 1), height);
    // The first point of a stroke or line only becomes the point the next ramp starts from.
    const bool ramp = lastEntry_ >= 0;
    // Fills in from the previous point to this one, so entries that a fast mouse move jumps over
    // are not left out.
    if (ramp) DrawColorRamp(channel_, lastEntry_, lastValue_, entry, value);
    lastEntry_ = entry;
    lastValue_ = value;
    // The first point has written nothing to the table, so it must not raise the changed flag. A
    // freehand click without movement therefore changes no colours.
    if (ramp) Changed();
  }
  void EndStroke()
  {
    // In line mode the point is kept, so the next click draws from the end of the last line and
    // successive clicks form a connected chain.
    if (freehandMode_) ForgetLastPoint();
  }
  void SetLevel(int entry, int value)
  {
    SetEntryChannel(entry, channel_, value);
    Changed();
  }

  // Brings the controls in line with the table, gamma_, channel_ and g_colorTableChanged, without
  // altering the table. Call it after those are set, since the button colours and the undo state
  // are taken at once, while the graph, bars and swatches repaint later.
  void Refresh()
  {
    gammaEdit_->setText(QString::fromLatin1(FormatC("%0.2f", static_cast<double>(gamma_)).c_str()));
    undo_->setEnabled(g_colorTableChanged != 0);
    // The fixed colours are set after the window is made: the buttons take them when shown.
    // The drawing channel's button is framed in entry 253, the others in entry 250.
    for (int k = 0; k < 4; ++k)
      channelButtons_[k]->setStyleSheet(
          QStringLiteral("background-color: %1; border: 2px solid %2")
              .arg(TableColor(channelCodes_[k]).name(), TableColor(channelCodes_[k] == channel_ ? 253 : 250).name()));
    for (QWidget* swatch : swatches_) swatch->update();
    update();
    graph_->parentWidget()->update();
    graph_->update();
    for (LevelBar* bar : findChildren<LevelBar*>()) bar->update();
  }

 protected:
  void showEvent(QShowEvent* event) override
  {
    Refresh();
    QDialog::showEvent(event);
  }
  // Over the editor the pointer is the Data Buffers window's image cursor: the crosshair while
  // that option is on, else the arrow.
  void enterEvent(QEnterEvent* event) override
  {
    // Chosen anew at each entry, so a change of the option takes effect the next time the pointer
    // comes in.
    setCursor(g_scanSettings.crosshair_crs ? Qt::CrossCursor : Qt::ArrowCursor);
    QDialog::enterEvent(event);
  }
  void closeEvent(QCloseEvent* event) override
  {
    // Closing saves and then hides the dialog. Ignoring the event keeps Qt from carrying out the
    // close itself, so the object stays alive and the pointer registered in CreateColorEditor can
    // be shown again.
    SaveChangedColors();
    RedrawBufferWindow(g_currentBuffer, 0, 1);
    Refresh();
    hide();
    event->ignore();
  }

 private:
  QPushButton* Button(int id, const QString& caption, const char* tip)
  {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::number(id));
    b->setToolTip(QString::fromLatin1(tip));
    return b;
  }

  // Builds the controls for one fixed entry. The entry must be 0 or 1, because it also indexes
  // swatches_, which has two places.
  QGroupBox* EntryGroup(const QString& title, int entry, int barId, int swatchId, std::initializer_list<int> ids)
  {
    auto* group = new QGroupBox(title, this);
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(new LevelBar(group, this, entry, barId, title + QStringLiteral(" level")));
    auto* swatch = new Swatch(group, entry);
    swatch->setObjectName(QString::number(swatchId));
    swatch->setAccessibleName(title + QStringLiteral(" colour"));
    swatches_[entry] = swatch;
    layout->addWidget(swatch);
    auto* buttons = new QVBoxLayout;
    const bool labels = entry == 1;
    const char* noun = labels ? "labels" : "background";
    for (int id : ids) {
      if (id < 0) continue;
      const bool black = id == 108 || id == 128, white = id == 109 || id == 129;
      const QString caption = black   ? QStringLiteral("Black")
                              : white ? QStringLiteral("White")
                                      : QStringLiteral("Default");
      const std::string tip = black   ? std::string("Make ") + noun + " BLACK."
                              : white ? std::string("Make ") + noun + " WHITE."
                                      : std::string("Use Windows Background.");
      // Button copies the text into a QString, so the local std::string may end with this pass of
      // the loop.
      auto* b = Button(id, caption, tip.c_str());
      b->setAccessibleName(title + QLatin1Char(' ') + caption);
      connect(b, &QPushButton::clicked, this, [this, entry, black, white] {
        // g_dialogColor is read at the click, so Default takes the dialog colour in force then.
        const QRgb rgb = black ? qRgb(0, 0, 0) : white ? qRgb(255, 255, 255) : g_dialogColor;
        g_colorTable[entry] = {static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                               static_cast<uint8_t>(qBlue(rgb))};
        Changed();
      });
      buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    return group;
  }

  void SelectChannel(int channel)
  {
    channel_ = channel;
    // setChecked emits toggled for a button whose state changes. selecting_, the flag handed to
    // OnBoxChanged for these buttons, is therefore up during the loop, and the old value is put
    // back afterwards so that a nested call does not lower it too early.
    const bool selecting = std::exchange(selecting_, true);
    for (int k = 0; k < 4; ++k) channelButtons_[k]->setChecked(channelCodes_[k] == channel);
    selecting_ = selecting;
    Refresh();
  }
  // A negative entry means that there is no point to draw from, which is what DrawAt tests.
  void ForgetLastPoint() { lastEntry_ = lastValue_ = -1; }

  // Runs anything callable without arguments that rewrites the table, a plain function or a
  // lambda, and then announces the change.
  template <typename F>
  void Generate(F make)
  {
    make();
    Changed();
  }
  void StepGammaBy(int delta)
  {
    // The new gamma is stored before the table is made from it, and Refresh then shows it in the
    // field. A step thus also replaces the current colours with a grayscale table.
    gamma_ = StepGamma(gamma_, delta);
    Generate([this] { MakeGrayscaleTable(gamma_); });
  }

  // Every change: the palette, the images, the changed flag and "Undo ".
  void Changed()
  {
    UpdatePalette();
    RedrawBufferWindow(g_currentBuffer, 0, 1);
    // Must come before Refresh, which enables the undo button from this flag.
    g_colorTableChanged = 1;
    Refresh();
  }

  void OnSaveColors()
  {
    // An unchanged table is not written, but the palette and the image are brought up to date
    // either way.
    if (g_colorTableChanged) SaveChangedColors();
    UpdatePalette();
    RedrawBufferWindow(g_currentBuffer, 0, 1);
    Refresh();
  }

  ColorGraph* graph_ = nullptr;
  QLineEdit* gammaEdit_ = nullptr;
  QPushButton* undo_ = nullptr;
  QRadioButton* freehand_ = nullptr;
  QRadioButton* lines_ = nullptr;
  QPushButton* channelButtons_[4] = {};
  bool selecting_ = false;  // the buttons are being set to the chosen channel
  int channelCodes_[4] = {};
  Swatch* swatches_[2] = {};
  int channel_ = kDrawRed;
  bool freehandMode_ = true;
  // The point the next ramp starts from, as a table entry and a channel value, or -1 for none. It
  // is kept in table units, so resizing the graph between two clicks does not shift it.
  int lastEntry_ = -1, lastValue_ = -1;
  float gamma_ = 1.0f;
};

void ColorGraph::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  dc.fillRect(rect(), g_dialogColor);
  const QRect area = CurveArea();
  // Entries are w apart over the inner width; a segment that would reach the frame's left or
  // right border is left out rather than drawn over it.
  const double w = area.width() / 240.0;
  const int leftBorder = area.left() - kGraphMargin, rightBorder = area.right() + kGraphMargin;
  // The strip of image colours, clamped inside the frame.
  for (int i = 2; i <= 242; ++i) {
    // Each entry ends where the next begins, so the strip has no gaps. In an area 480 wide w is 2
    // and entry 2 covers columns 1 and 2. Entry 242 would start at 481, past the right edge, and
    // is moved back onto column 480.
    const int x0 = std::min(area.left() + static_cast<int>((i - 2) * w), area.right());
    const int x1 = std::min(area.left() + static_cast<int>((i - 1) * w), area.right() + 1);
    if (x1 > x0) dc.fillRect(QRect(x0, 2, x1 - x0, 12), TableColor(i));
  }
  dc.fillRect(area, TableColor(250));
  const int h = area.height();
  static constexpr int kCurves[3] = {kDrawRed, kDrawGreen, kDrawBlue};
  // Blue is drawn last, so where just two channels agree the later one hides the earlier. Where
  // all three agree, they draw the same segment in entry 255.
  for (int c = 0; c < 3; ++c) {
    for (int i = 2; i <= 242; ++i) {
      const ColorTableEntry& e = g_colorTable[i];
      const int x = static_cast<int>(i * w + area.left());
      const int xEnd = static_cast<int>(x + w);
      // In a graph 482 wide the right border is at 481. Entry 238 runs from 477 to 479 and is
      // drawn; entry 239 would end at 481 and is skipped.
      if (x <= leftBorder || xEnd >= rightBorder) continue;
      const int value = c == 0 ? e.red : c == 1 ? e.green : e.blue;
      const bool grey = e.red == e.green && e.green == e.blue;
      dc.setPen(TableColor(grey ? 255 : kCurves[c]));
      // Dividing by 256 keeps the largest value inside the area: with h = 253, 255 gives 252 rows
      // up, which is the top row, and 0 lies on the bottom row.
      const int y = area.bottom() - value * h / 256;
      dc.drawLine(x, y, xEnd, y);
    }
  }
}

void ColorGraphPanel::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  dc.fillRect(rect(), g_dialogColor);
  const QFont font = PixelFont(DisplayTileFonts().label);
  // The graph's curve area in the panel's pixels.
  const QRect g = graph_->geometry();
  // The same rectangle as ColorGraph::CurveArea, moved into the panel. At minimum size it spans
  // columns 45 to 524 and rows 20 to 272.
  const int left = g.left() + kGraphMargin, right = g.right() - kGraphMargin;
  const int top = g.top() + 16, bottom = g.bottom() - kGraphMargin;
  const QBrush background{QColor(g_dialogColor)};
  // Stays null when no valid buffer is current or its place in the table is empty. The axis then
  // gets a range of zero and the label an empty unit.
  const BufferRecord* r =
      g_currentBuffer >= 0 && g_currentBuffer < MaxBuffers ? g_bufferTable[g_currentBuffer] : nullptr;
  HorizontalAxis across;
  across.left = left, across.right = right, across.top = bottom + 1, across.bottom = bottom + 21;
  across.textFont = &font;
  across.background = &background;
  across.startX = left, across.endX = right, across.axisY = bottom + 1, across.farY = bottom + 1;
  across.low = 0.0f;
  // The axis shows the distance from the low end of the display window, not absolute values: a
  // window from 20 to 120 reads 0 to 100.
  across.high = r ? r->co_window_hi - r->co_window_lo : 0.0f;
  across.rightEnd = true;
  DrawHorizontalAxis(dc, &font, across);
  const QPen ink{QColor(0, 0, 0)};
  VerticalAxis up;
  up.axisPen = &ink;
  up.axisX = left - 1, up.bottomY = bottom, up.gridEndX = left - 1, up.topY = top;
  up.low = 0.0f, up.high = 100.0f;
  up.unit = "%";
  up.labelRoom = kAxisLeft - 8;
  DrawVerticalAxis(dc, &font, up);
  dc.setFont(font);
  dc.setPen(ink);
  dc.drawText(QRect(left, bottom + 22, right - left, height() - bottom - 22), Qt::AlignHCenter | Qt::AlignTop,
              AnsiToQString(ColorGraphLabel(r ? r->z_unit : "")));
}

void ColorGraph::mousePressEvent(QMouseEvent* e)
{
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QRect area = CurveArea();
  const QPoint p = e->position().toPoint() - area.topLeft();
  editor_->DrawAt(p.x(), p.y(), area.width(), area.height());
}

void ColorGraph::mouseMoveEvent(QMouseEvent* e)
{
  // Compares for equality, so a drag draws only while the left button alone is held; the press
  // handler accepts it together with others.
  if (e->buttons() == Qt::LeftButton) mousePressEvent(e);
}

void ColorGraph::mouseReleaseEvent(QMouseEvent*)
{
  editor_->EndStroke();
}

void LevelBar::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  dc.fillRect(rect(), TableColor(250));
  const ColorTableEntry& e = g_colorTable[entry_];
  const int h = height();
  auto line = [&](int value, int colour) {
    dc.setPen(TableColor(colour));
    // The bar is 128 high, so two values share a row: 255 lands on row 0, and 0 and 1 on row 127.
    const int y = h - 1 - value * h / 256;
    dc.drawLine(0, y, width(), y);
  };
  if (e.red == e.green && e.green == e.blue) {
    line(e.red, 255);
  } else {
    line(e.red, kDrawRed);
    line(e.green, kDrawGreen);
    line(e.blue, kDrawBlue);
  }
}

void LevelBar::mousePressEvent(QMouseEvent* e)
{
  if (!(e->buttons() & Qt::LeftButton)) return;
  // The upper limit is height() and not height() - 1, so that dragging below the bar reaches 0.
  // With 128 rows, y = 0 gives 255, y = 64 gives 127, y = 127 gives 1 and y = 128 gives 0.
  const int y = std::clamp(static_cast<int>(e->position().y()), 0, height());
  editor_->SetLevel(entry_, 255 * (height() - y) / height());
}

}  // namespace

void RedrawColorEditor(QWidget* editor)
{
  // A null pointer or some other widget fails the cast and is ignored. The class has no Q_OBJECT
  // macro, which qobject_cast would need.
  if (auto* dialog = dynamic_cast<CColorEditorDlg*>(editor)) dialog->Refresh();
}

QWidget* CreateColorEditor(QWidget* parent)
{
  // Owned by the parent through Qt's object tree, so the caller must not delete it while the
  // parent lives. It starts hidden, and showEvent refreshes it when it is first shown.
  auto* editor = new CColorEditorDlg(parent);
  editor->hide();
  RegisterWindow(WindowId::ColorEditor, editor);
  return editor;
}

}  // namespace quorra
