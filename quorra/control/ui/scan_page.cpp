/*
 * Shows the scan settings of the current buffer and passes the operator's changes on. Handlers
 * read a field, slider or arrow, call a setter such as SetScanLength or MoveScanArea, and then
 * mostly show the buffer record again, so that the controls display what the setter kept rather
 * than what was typed. The page stores no scan values itself. m_refreshing is set while the page
 * fills its own controls, and the edit handlers return at once under it or in View mode.
 * ScanAreaPicture draws the area and lets it be dragged.
 */
#include "control/ui/scan_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services.h"
#include "control/controller_state.h"
#include "control/line_trip.h"
#include "control/scan_area.h"
#include "control/scan_page_logic.h"
#include "control/scan_start.h"
#include "control/ui/page_controls.h"
#include "data/buffer_banks.h"
#include "data/color_table.h"
#include "data/view_only_state.h"
#include "display/slider_scale.h"
#include "platform/ansi_text.h"
#include "platform/axis_drawing.h"
#include "platform/cformat.h"
#include "platform/compact_value_format.h"
#include "platform/number_format.h"
#include "platform/number_text.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/edit_mark.h"
#include "platform/ui/value_field.h"
#include "platform/ui/window_service_qt.h"
#include "platform/wait_cursor.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

// Colour-table entries of the picture: the scan area, the overscan outline and its text, the range.
constexpr int kAreaColour = 251;
constexpr int kMarginColour = 246;
constexpr int kRangeColour = 247;
// The range rectangle: its left edge, its bottom, and the size of its longer side, in pixels.
constexpr int kRangeLeft = 40;
// The picture is 180 pixels high, so 35 remain below the range rectangle: 20 for the horizontal
// ruler, then the overscan caption with its baseline at y 170.
constexpr int kRangeBottom = 145;
constexpr int kRangeSide = 130;
// Where a drag in the picture is taken: x 41 to 179 and y 26 to 174 of the dialog the page was laid
// out on, where the picture stood 11 px below the top. In the picture's own pixels the limits enclose
// the range rectangle (x 40 to 170, y 15 to 145) wherever the layout puts the picture on the page.
constexpr int kDragLeft = 41;
constexpr int kDragRight = 179;
constexpr int kDragTop = 26 - 11;
constexpr int kDragBottom = 174 - 11;
// Width of the size sliders and their ruler: room for the decade labels of a logarithmic scale.
constexpr int kSizeScaleWidth = 200;
// The buttons that carry one sign ("+", "0") take the room of their sign, not the style's width for a
// worded button: the Scan page then needs no more width than the window's other pages.
constexpr int kSignButtonWidth = 40;

QColor TableColour(int index)
{
  return QColor::fromRgb(ColorTableRgb(index));
}

}  // namespace

// The scan area inside the scanner range with its overscan and hysteresis margins; dragging moves
// the area, releasing sends it.
class ScanAreaPicture : public QWidget {
 public:
  explicit ScanAreaPicture(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("123"));
    setAccessibleName(QStringLiteral("scan area"));
    // The size is fixed because the range rectangle, the texts and the drag limits are all given
    // in absolute pixels.
    setFixedSize(200, 180);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  // A press only notes where the drag starts. The drag limits are tested in mouseMoveEvent, so a
  // press outside them can still begin a drag that then enters them.
  void mousePressEvent(QMouseEvent* e) override
  {
    if (g_viewOnly || e->button() != Qt::LeftButton) return;
    m_last = e->position().toPoint();
    m_dragging = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override
  {
    // A negative x in m_last means that no press was taken, for example one made in View mode;
    // such a move has no starting point to measure from.
    if (g_viewOnly || !(e->buttons() & Qt::LeftButton) || m_last.x() < 0) return;
    const QPoint p = e->position().toPoint();
    // A position outside the limits is skipped without touching m_last. When the pointer comes
    // back inside, the area moves by the whole distance since the last accepted position.
    if (p.x() < kDragLeft || p.x() > kDragRight || p.y() < kDragTop || p.y() > kDragBottom) return;
    const BufferRecord& r = CurrentRecord();
    // The range is held in tenths of a nm and the unit factor is nm per display unit, so one pixel
    // stands for a hundredth of the range in display units. A range of 100000 (10000 nm) with a
    // factor of 1000 gives 0.1 units per pixel.
    const double perPixelX = r.range_x / (r.x_unit_factor * 1000.0);
    const double perPixelY = r.range_y / (r.y_unit_factor * 1000.0);
    const QPoint d = p - m_last;
    m_last = p;
    m_dragging = true;
    // Screen y grows downwards, hence the minus sign. The fifth argument is 0 here, and 1 in the
    // release handler, which sends the area once the drag is over.
    MoveScanArea(g_currentBuffer, static_cast<float>(d.x() * perPixelX), static_cast<float>(-d.y() * perPixelY), 1, 0,
                 0);
  }
  // The area has already followed the pointer, so the release adds a move of zero just to send it.
  // A click without an accepted move leaves m_dragging false and sends nothing. Both members are
  // reset in any mode, ready for the next press.
  void mouseReleaseEvent(QMouseEvent*) override
  {
    if (m_dragging && !g_viewOnly) MoveScanArea(g_currentBuffer, 0.0f, 0.0f, 1, 1, 0);
    m_dragging = false;
    m_last = QPoint(-1, -1);
  }

 private:
  QPoint m_last{-1, -1};
  bool m_dragging = false;
};

// Works in nm and converts to pixels at the end: first the range rectangle and its two rulers,
// then the overscan caption, then the area's outline and its margin. It reads the current buffer's
// record each time, so calling update() is enough to show a change.
void ScanAreaPicture::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  dc.fillRect(rect(), palette().window());
  const BufferRecord& r = CurrentRecord();
  const double rx = r.range_x * 0.1, ry = r.range_y * 0.1;  // nm
  // Without a range there is no scale, and the divisions below would be by zero; the picture then
  // stays empty.
  if (rx <= 0.0 || ry <= 0.0) return;
  // The longer side of the range gets 130 pixels and the shorter one its share: a range of 1000 by
  // 500 nm gives w = 130 and h = 65.
  const int w = rx >= ry ? kRangeSide : static_cast<int>(kRangeSide * rx / ry);
  const int h = rx >= ry ? static_cast<int>(kRangeSide * ry / rx) : kRangeSide;
  dc.fillRect(QRect(kRangeLeft, kRangeBottom - h - 1, w + 1, h + 1), TableColour(kRangeColour));

  // Axes with the range in display units, from the corner or around the centre.
  QFont small = font();
  small.setPointSize(7);
  dc.setFont(small);
  dc.setPen(palette().windowText().color());
  const double ux = rx / r.x_unit_factor, uy = ry / r.y_unit_factor;
  // The rulers follow the same setting as the origin fields. A range of 1000 units reads 0 to 1000
  // from the lower left corner, or -500 to 500 around the centre.
  const bool centred = !g_scanSettings.Origin_lowleft;
  const QPen ink(palette().windowText().color());
  HorizontalAxis across;
  across.left = 0;
  across.right = width();
  across.top = kRangeBottom, across.bottom = kRangeBottom + 20;
  across.textFont = &small;
  across.textColor = ink.color().rgb();
  across.startX = kRangeLeft, across.axisY = kRangeBottom, across.endX = kRangeLeft + w, across.farY = kRangeBottom - h;
  across.low = static_cast<float>(centred ? -ux / 2 : 0.0), across.high = static_cast<float>(centred ? ux / 2 : ux);
  across.rightEnd = true;
  DrawHorizontalAxis(dc, &small, across);
  VerticalAxis up;
  up.axisPen = &ink;
  up.textColor = ink.color().rgb();
  up.axisX = kRangeLeft, up.bottomY = kRangeBottom, up.gridEndX = kRangeLeft, up.topY = kRangeBottom - h;
  up.low = static_cast<float>(centred ? -uy / 2 : 0.0), up.high = static_cast<float>(centred ? uy / 2 : uy);
  up.labelRoom = kRangeLeft - 8;
  DrawVerticalAxis(dc, &small, up);

  // Hysteresis in either direction is enough for the caption. The caption goes by the calibration
  // and the X overscan setting, while the second outline further down goes by the effective
  // overscan values.
  const bool hysteresis =
      r.calibration.values[kCalHysteresisX] != 0.0f || r.calibration.values[kCalHysteresisY] != 0.0f;
  QString margin;
  if (g_scanSettings.OverscanXPrcnt != 0.0f)
    margin = hysteresis ? QStringLiteral("Overscan&Hysteresis") : QStringLiteral("Overscan");
  else if (hysteresis)
    margin = QStringLiteral("Hysteresis");
  dc.setPen(TableColour(kMarginColour));
  if (!margin.isEmpty()) dc.drawText(80, 170, margin);

  // The area and its margin, turned about the area's centre, clipped to the range rectangle.
  const double px = w / rx, py = h / ry;
  const double oX = EffectiveOverscanX(), oY = EffectiveOverscanY();
  // Gathered over both outlines, so the message below also appears when only the margin reaches
  // beyond the range.
  bool clipped = false;
  // Draws one rectangle given in nm by its lower left corner and lengths. The corners are turned
  // about the rectangle's own centre, and each of the four sides is clipped to the range
  // separately, since a turned rectangle may leave the range with just one corner.
  const auto outline = [&](double x0, double y0, double lx, double ly, int colour) {
    const double cx = kRangeLeft + (x0 + lx / 2) * px, cy = kRangeBottom - (y0 + ly / 2) * py;
    // At least 2 pixels in each direction, so that a tiny scan area remains visible in a large
    // range.
    const double hw = std::max(lx * px, 2.0) / 2, hh = std::max(ly * py, 2.0) / 2;
    // Converts degrees to radians. The sign is reversed so that a positive rotation turns the
    // outline anticlockwise on the screen.
    const double t = -r.scan_rot * 0.017453292519944444;  // screen y runs downwards
    QPointF corner[4];
    const double sx[4] = {-hw, hw, hw, -hw}, sy[4] = {hh, hh, -hh, -hh};
    for (int i = 0; i < 4; ++i)
      corner[i] =
          QPointF(cx + sx[i] * std::cos(t) - sy[i] * std::sin(t), cy + sx[i] * std::sin(t) + sy[i] * std::cos(t));
    dc.setPen(TableColour(colour));
    for (int i = 0; i < 4; ++i) {
      const QPointF a = corner[i], b = corner[(i + 1) % 4];
      const ClippedSegment s =
          ClipSegment(a.x(), a.y(), b.x(), b.y(), kRangeLeft, kRangeLeft + w + 1, kRangeBottom - h, kRangeBottom);
      // A side that is not drawn at all lies outside the range and counts as clipped, unless its
      // two ends coincide and there was nothing to draw.
      clipped = clipped || s.clipped || (!s.drawn && (a != b));
      if (s.drawn) dc.drawLine(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2));
    }
  };
  // The start is held in tenths of a nm, the lengths in nm; only the start needs converting.
  const double sx = r.start_x * 0.1, sy = r.start_y * 0.1;
  outline(sx, sy, r.length_x, r.length_y, kAreaColour);
  // The overscan is a percentage of the length, added at both ends. With 10 percent and a length
  // of 1000 nm the margin starts 100 nm earlier and is 1000 * 1.2 = 1200 nm long, so it keeps the
  // area's centre and turns with it.
  if (oX != 0.0 || oY != 0.0)
    outline(sx - oX * r.length_x * 0.01, sy - oY * r.length_y * 0.01, r.length_x * (1 + 0.02 * oX),
            r.length_y * (1 + 0.02 * oY), kMarginColour);
  if (clipped) {
    dc.setPen(TableColour(kAreaColour));
    dc.drawText(50, 10, QStringLiteral("SCAN CLIPPED !"));
  }
}

// The controls have to exist before their edits are watched. Registering the page under its id is
// what lets ShowScanPageTab find it. No values are filled in here; showEvent does that.
CScanCntrlPage2::CScanCntrlPage2(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("290"));
  BuildControls();
  WatchOperatorEdits(this, m_refreshing);
  RegisterWindow(WindowId::ScanPage, this);
}

CScanCntrlPage2::~CScanCntrlPage2() = default;

// Creates the controls and connects them, without reading the buffer or the settings. Object names
// are the control ids, and the ids that ShowSpeed and UpdateSizeLabels pass to DrawSliderScale
// must match those given here.
void CScanCntrlPage2::BuildControls()
{
  auto* grid = new QGridLayout(this);

  // The area: picture, origin, rotation.
  auto* area = new QGroupBox(QStringLiteral("Scan Area"), this);
  auto* ag = new QGridLayout(area);
  m_picture = new ScanAreaPicture(area);
  ag->addWidget(m_picture, 0, 0, 1, 5);
  const char* originTips[2] = {"enter value for X position\nof lower left corner/center of scan",
                               "enter value for Y position\nof lower left corner/center of scan"};
  const char* originSpinTips[2] = {"move scan area in X", "move scan area in Y"};
  const int originIds[2] = {213, 214}, originSpinIds[2] = {1155, 1154}, unitIds[2] = {262, 263};
  // Axis 0 is X and axis 1 is Y, here and in each handler that takes an axis. The number is
  // captured by the connections, so one handler serves both fields.
  for (int axis = 0; axis < 2; ++axis) {
    ag->addWidget(new QLabel(axis == 0 ? QStringLiteral("X") : QStringLiteral("Y"), area), 1 + axis, 0);
    m_origin[axis] = MakePageEdit(area, originIds[axis], originTips[axis]);
    ag->addWidget(m_origin[axis], 1 + axis, 1);
    auto* originSpin = new PageSpin(area, originSpinIds[axis], originSpinTips[axis], axis == 0);
    connect(originSpin, &PageSpin::Stepped, this, [this, axis](int d) { OnOriginStep(axis, d); });
    ag->addWidget(originSpin, 1 + axis, 2);
    m_unit[axis] = new QLabel(area);
    m_unit[axis]->setObjectName(QString::number(unitIds[axis]));
    ag->addWidget(m_unit[axis], 1 + axis, 3);
    connect(m_origin[axis], &QLineEdit::editingFinished, this, [this, axis] { OnOriginEdited(axis); });
  }
  auto* centre = MakePageButton(area, 325, "+", "center scan area");
  centre->setAccessibleName(QStringLiteral("center scan area"));
  centre->setFixedWidth(kSignButtonWidth);
  ag->addWidget(centre, 1, 4);
  connect(centre, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    CentreScanArea(g_currentBuffer);
    // Reads the record back, so the picture and the origin fields show where the area really went.
    UpdateControls();
  });
  ag->addWidget(new QLabel(QStringLiteral("Rotation"), area), 3, 0);
  m_rotation = MakePageEdit(area, 217, "rotate scan by this amount in degrees");
  SetFieldUnit(m_rotation, " degrees");
  ag->addWidget(m_rotation, 3, 1);
  auto* rotationSpin = new PageSpin(area, 1028, "adjust scan rotation", false);
  connect(rotationSpin, &PageSpin::Stepped, this, [this](int d) { OnRotationStep(d); });
  ag->addWidget(rotationSpin, 3, 2);
  auto* zero = MakePageButton(area, 1293, "0", "reset rotation");
  zero->setFixedWidth(kSignButtonWidth);
  ag->addWidget(zero, 3, 4);
  connect(m_rotation, &QLineEdit::editingFinished, this, [this] {
    if (g_viewOnly || m_refreshing) return;
    // The typed text is kept because UpdateControls overwrites the field before the message about
    // a limited value is made. The old rotation is kept for the same message, which says whether
    // the value changed.
    const QString typed = m_rotation->text();
    const std::optional<float> degrees = TakeFieldNumber(m_rotation, [this] { UpdateControls(); });
    const float old = CurrentRecord().scan_rot;
    if (degrees) SetScanRotation(g_currentBuffer, *degrees);
    UpdateControls();
    if (degrees)
      SayFieldBounded(m_rotation, typed, *degrees, -360.0f, 360.0f, "a rotation", " degrees",
                      CurrentRecord().scan_rot != old);
  });
  connect(zero, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    SetScanRotation(g_currentBuffer, 0.0f);
    UpdateControls();
  });
  grid->addWidget(area, 0, 0, 2, 1);

  // Size.
  auto* size = new QGroupBox(QStringLiteral("Scan Size"), this);
  auto* sg = new QGridLayout(size);
  const char* sizeTips[2] = {"enter value for scan area X(fast) size", "enter value for scan area Y(slow)size"};
  const char* sliderTips[2] = {"adjust scan area X(fast) size", "adjust scan area Y(slow) size"};
  const char* stepTips[2] = {"increment/decrement scan area X(fast) size",
                             "increment/decrement scan area Y(slow) size"};
  const int sizeIds[2] = {223, 224}, sliderIds[2] = {219, 220}, stepIds[2] = {1093, 1096};
  for (int axis = 0; axis < 2; ++axis) {
    sg->addWidget(new QLabel(axis == 0 ? QStringLiteral("X") : QStringLiteral("Y"), size), axis, 0);
    m_size[axis] = MakePageEdit(size, sizeIds[axis], sizeTips[axis]);
    SetFieldUnit(m_size[axis], " nm");
    sg->addWidget(m_size[axis], axis, 1);
    auto* sizeSpin = new PageSpin(size, stepIds[axis], stepTips[axis], false);
    connect(sizeSpin, &PageSpin::Stepped, this, [this, axis](int d) { OnSizeStep(axis, d); });
    sg->addWidget(sizeSpin, axis, 2);
    m_sizeSlider[axis] = new QSlider(Qt::Horizontal, size);
    DescribeControl(m_sizeSlider[axis], sliderIds[axis], sliderTips[axis]);
    // A position from 0 to 1000 is a place on the scale, not a length; SizeFromSliderPosition and
    // SizeSliderPosition convert between the two.
    m_sizeSlider[axis]->setRange(0, 1000);
    m_sizeSlider[axis]->setMinimumWidth(kSizeScaleWidth);
    sg->addWidget(m_sizeSlider[axis], axis, 3);
    connect(m_size[axis], &QLineEdit::editingFinished, this, [this, axis] { OnSizeEdited(axis); });
    // sliderMoved comes only while the user drags the handle. A setValue from UpdateSizeLabels
    // therefore does not come back as a new length.
    connect(m_sizeSlider[axis], &QSlider::sliderMoved, this, [this, axis](int p) { OnSizeSlider(axis, p); });
  }
  // The ruler under the sliders shows their scale, linear in nm or over decades.
  m_sizeRuler = new PixelMapWidget(size);
  m_sizeRuler->setObjectName(QStringLiteral("129"));
  m_sizeRuler->setAccessibleName(QStringLiteral("size scale"));
  m_sizeRuler->setFixedHeight(18);
  m_sizeRuler->setMinimumWidth(kSizeScaleWidth);
  sg->addWidget(m_sizeRuler, 2, 3);
  m_sizeLabel = new QLabel(QStringLiteral("Size[nm]"), size);
  m_sizeLabel->setObjectName(QStringLiteral("258"));
  sg->addWidget(m_sizeLabel, 3, 1);
  m_turnScanOn = MakePageButton(size, 160, "turn scan on", "turn scan on");
  // Hidden from the start, and hidden again by each UpdateSizeLabels.
  m_turnScanOn->hide();
  connect(m_turnScanOn, &QPushButton::clicked, this, [this] { OnTurnScanOn(); });
  sg->addWidget(m_turnScanOn, 3, 2);
  auto* full = MakePageButton(size, 1195, "Full Range", "scan largest possible area");
  sg->addWidget(full, 3, 3);
  // A small button the page keeps without a command.
  auto* spare = MakeControl<QToolButton>(size, 1557);
  spare->setAccessibleName(QStringLiteral("spare"));
  spare->setFixedSize(8, 8);
  sg->addWidget(spare, 3, 0);
  connect(full, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    UseFullRange(g_currentBuffer);
    UpdateControls();
  });
  grid->addWidget(size, 0, 1);

  // Speed.
  auto* speed = new QGroupBox(QStringLiteral("Speed"), this);
  auto* vg = new QGridLayout(speed);
  m_speedLabel = new QLabel(QStringLiteral("Scan Speed [lines/s]"), speed);
  m_speedLabel->setObjectName(QStringLiteral("253"));
  vg->addWidget(m_speedLabel, 0, 0);
  m_speed = MakePageEdit(speed, 112, "enter value for scan speed");
  SetFieldUnit(m_speed, " lines/s");
  vg->addWidget(m_speed, 0, 1);
  auto* speedSpin = new PageSpin(speed, 1097, "increment/decrement scan speed", false);
  connect(speedSpin, &PageSpin::Stepped, this, [this](int d) {
    // Up is faster: one clock unit per point fewer.
    StepScanSpeed(g_currentBuffer, -d);
    ShowSpeed();
    ShowTipSpeed();
  });
  vg->addWidget(speedSpin, 0, 2);
  vg->addWidget(new QLabel(QStringLiteral("Tip [nm/s]"), speed), 1, 0);
  m_tipSpeed = MakePageEdit(speed, 1301, "tip speed in nm per second");
  m_tipSpeed->setReadOnly(true);
  vg->addWidget(m_tipSpeed, 1, 1);
  vg->addWidget(new QLabel(QStringLiteral("timed l/s"), speed), 2, 0);
  m_timedSpeed = MakePageEdit(speed, 1302, "actual measured scan speed");
  m_timedSpeed->setReadOnly(true);
  vg->addWidget(m_timedSpeed, 2, 1);
  connect(m_speed, &QLineEdit::editingFinished, this, [this] { OnSpeedEdited(); });
  grid->addWidget(speed, 1, 1);

  // Direction, presets, START.
  auto* run = new QGroupBox(QStringLiteral("Scan"), this);
  auto* rg = new QGridLayout(run);
  m_up = new QRadioButton(QStringLiteral("Up"), run);
  m_up->setObjectName(QStringLiteral("1046"));
  m_up->setToolTip(QStringLiteral("scan up"));
  m_down = new QRadioButton(QStringLiteral("Down"), run);
  m_down->setObjectName(QStringLiteral("1047"));
  m_down->setToolTip(QStringLiteral("scan down"));
  m_toggle = new QCheckBox(QStringLiteral("Toggle"), run);
  m_toggle->setObjectName(QStringLiteral("172"));
  m_toggle->setToolTip(QStringLiteral("switch between up and down\nscan after every scan"));
  rg->addWidget(m_up, 0, 0);
  rg->addWidget(m_down, 1, 0);
  rg->addWidget(m_toggle, 2, 0);
  // Direction 0 is up and 1 is down, the same numbers that UpdateStartButtons reads from
  // nextscan_dir.
  OnOptionChosen(m_up, m_refreshing, [this] {
    SetNextScanDirection(0);
    UpdateStartButtons(g_currentBuffer);
  });
  OnOptionChosen(m_down, m_refreshing, [this] {
    SetNextScanDirection(1);
    UpdateStartButtons(g_currentBuffer);
  });
  OnBoxChanged(m_toggle, m_refreshing, [this](bool) {
    ToggleScanDirection();
    UpdateStartButtons(g_currentBuffer);
  });
  rg->addWidget(new QLabel(QStringLiteral("Preset"), run), 0, 1);
  m_preset = MakePageEdit(run, 1914, "Preset #Scans", 40);
  // The field is made wide enough for the largest preset, and the count of finished scans below
  // gets the same room.
  ShowWidestWhole(m_preset, QString::number(kMaxScanPreset));
  rg->addWidget(m_preset, 0, 2);
  auto* one = MakePageButton(run, 1915, "1", "Set Preset to 1 Scan");
  auto* endless = MakePageButton(run, 1116, "oo", "Set Preset to Continuous Scan");
  one->setFixedWidth(28);
  endless->setFixedWidth(28);
  rg->addWidget(one, 0, 3);
  rg->addWidget(endless, 0, 4);
  rg->addWidget(new QLabel(QStringLiteral("Done"), run), 1, 1);
  m_done = MakePageEdit(run, 1092, "#Scans completed", 40);
  ShowWidestWhole(m_done, QString::number(kMaxScanPreset));
  m_done->setReadOnly(true);
  rg->addWidget(m_done, 1, 2);
  // Read by the end-of-frame step only, so the box needs no handler of its own.
  m_singleScan = new QCheckBox(QStringLiteral("Single Scan"), run);
  m_singleScan->setObjectName(QStringLiteral("261"));
  rg->addWidget(m_singleScan, 1, 3, 1, 2);
  connect(m_preset, &QLineEdit::editingFinished, this, [this] { OnPresetEdited(); });
  connect(one, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    SetScanPreset(1);
    m_preset->setText(QStringLiteral("1"));
  });
  connect(endless, &QPushButton::clicked, this, [this] {
    if (g_viewOnly) return;
    // A negative preset means scanning without end; UpdateControls shows any negative value as
    // "oo" too.
    SetScanPreset(-1);
    m_preset->setText(QStringLiteral("oo"));
  });
  m_start = MakePageButton(run, 1111, "START", "start/stop scan");
  m_start->setMinimumHeight(40);
  m_continue = MakePageButton(run, 1115, "continue", "continue scan");
  rg->addWidget(m_start, 2, 1, 1, 2);
  rg->addWidget(m_continue, 2, 3, 1, 2);
  // Shares its grid row with START and continue. UpdateStartButtons shows either the two buttons
  // or this text with the reason, never both.
  m_startRefusal = new QLabel(run);
  m_startRefusal->setWordWrap(true);
  m_startRefusal->hide();
  rg->addWidget(m_startRefusal, 2, 1, 1, 4);
  connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
  connect(m_continue, &QPushButton::clicked, this, [this] { OnContinue(); });
  grid->addWidget(run, 2, 0, 1, 2);
}

void CScanCntrlPage2::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  // Settings may have changed while the page was hidden, so each show reads everything again.
  UpdateControls();
}

// Replaces the general tips given by BuildControls, since the same two numbers mean the corner or
// the centre of the area depending on the setting.
void CScanCntrlPage2::ShowOriginTips()
{
  const bool corner = g_scanSettings.Origin_lowleft != 0;
  m_origin[0]->setToolTip(corner ? QStringLiteral("enter value for X position\nof lower left corner of scan")
                                 : QStringLiteral("enter value for X position of scan center"));
  m_origin[1]->setToolTip(corner ? QStringLiteral("enter value for Y position\nof lower left corner of scan")
                                 : QStringLiteral("enter value for Y position of scan center"));
}

// The origin is shown in the buffer's display units. The unit after each field is also registered
// with the field itself, with a leading space, and must change along with the label; an empty unit
// registers an empty text.
void CScanCntrlPage2::ShowOrigin()
{
  const ScanOrigin o = ScanOriginOf(g_currentBuffer);
  m_origin[0]->setText(GeneralNumberText(static_cast<float>(o.x)));
  m_origin[1]->setText(GeneralNumberText(static_cast<float>(o.y)));
  const BufferRecord& r = CurrentRecord();
  m_unit[0]->setText(QString::fromLatin1(r.x_unit));
  m_unit[1]->setText(QString::fromLatin1(r.y_unit));
  for (int axis : {0, 1})
    SetFieldUnit(m_origin[axis],
                 m_unit[axis]->text().isEmpty() ? std::string() : " " + QStringToAnsi(m_unit[axis]->text()));
}

// Uses the slider scale routine for the number field and its label alone: the page has no speed
// slider or ruler, so their ids are -1 and the widgets null. The scale runs from 0.1 to 1000 lines
// per second.
void CScanCntrlPage2::ShowSpeed()
{
  const SliderScaleIds ids{-1, 112, -1, -1, -1, 253};
  DrawSliderScale(this, nullptr, nullptr, nullptr, nullptr, nullptr, ids, 0.1f, 1000.0f, 0.0f,
                  CurrentRecord().line_freq, "Scan Speed [lines/s]", 0, 0);
}

void CScanCntrlPage2::ShowTipSpeed()
{
  char text[32];
  std::snprintf(text, sizeof text, "%0.0f", TipSpeed(g_currentBuffer));
  m_tipSpeed->setText(QString::fromLatin1(text));
}

void CScanCntrlPage2::ShowScanProgress(float progress)
{
  m_timedSpeed->setText(PrintedNumber("%0.0f", std::round(progress * 10.0f) / 10.0f));
}

bool CScanCntrlPage2::IsSingleScanChecked() const
{
  return m_singleScan->isChecked();
}

void CScanCntrlPage2::ShowScansDone()
{
  m_done->setText(QString::number(g_scanSettings.frames_done));
}

// Refreshes what depends on the area's place and rotation; the size fields and sliders are left to
// UpdateSizeLabels. Setting a text does not emit editingFinished, so the edit handlers do not run
// from here.
void CScanCntrlPage2::DrawScanArea()
{
  m_picture->update();
  ShowOrigin();
  char text[32];
  std::snprintf(text, sizeof text, "%0.1f", CurrentRecord().scan_rot);
  m_rotation->setText(QString::fromLatin1(text));
}

// Shows both lengths in one of three ways: over decades, linear for a square area, or linear with
// independent sides. MaxScanRange gives tenths of a nm, hence the factor 0.1 for the end of the
// linear scale: 100000 becomes 10000 nm.
void CScanCntrlPage2::UpdateSizeLabels()
{
  m_turnScanOn->hide();
  const BufferRecord& r = CurrentRecord();
  const float maxRange = MaxScanRange(g_currentBuffer);
  const bool log = g_scanSettings.Scanrange_log != 0;
  // The order is Y field, X field, Y slider, X slider, ruler, label. The value arguments follow it
  // too, with length_y before length_x.
  const SliderScaleIds ids{224, 223, 220, 219, 129, 258};
  // Both sliders stay silent until the function returns, so moving them to the stored lengths is
  // not taken for an operator's change.
  const QSignalBlocker bx(m_sizeSlider[0]), by(m_sizeSlider[1]);
  if (log) {
    // On the logarithmic scale the ends are counts of decades, from 0 to the number that the
    // scanner's range needs, instead of lengths.
    const int decades = SizeDecades(maxRange);
    DrawSliderScale(this, m_sizeSlider[1], nullptr, m_sizeSlider[0], nullptr, nullptr, ids, 0.0f,
                    static_cast<float>(decades), r.length_y, r.length_x, "Size[nm]", decades, -1);
  } else if (r.square_scan) {
    DrawSliderScale(this, m_sizeSlider[1], nullptr, m_sizeSlider[0], nullptr, nullptr, ids, 0.0f, maxRange * 0.1f,
                    r.length_y, r.length_x, "Size[nm]", 0, -1);
  } else {
    // Only the texts, the ruler and the label; each slider keeps to its own length.
    DrawSliderScale(this, nullptr, nullptr, nullptr, nullptr, nullptr, ids, 0.0f, maxRange * 0.1f, r.length_y,
                    r.length_x, "Size[nm]", 0, -1);
    m_sizeSlider[0]->setValue(SizeSliderPosition(r.length_x, maxRange, false));
    m_sizeSlider[1]->setValue(SizeSliderPosition(r.length_y, maxRange, false));
  }
  // The size controls stay as "turn scan on" or a script's switch left them; the Y slider of a
  // square area sets both lengths.
}

void CScanCntrlPage2::OnTurnScanOn()
{
  if (g_viewOnly) return;
  // Starts from a small square of 100 nm. The size controls are then enabled by hand, because
  // UpdateSizeLabels never changes their enabled state; UpdateControls finally hides the button
  // again.
  SetScanLength(g_currentBuffer, 100.0f);
  SetScanLengthY(g_currentBuffer, 100.0f);
  for (QWidget* w :
       {static_cast<QWidget*>(m_size[1]), static_cast<QWidget*>(m_size[0]), static_cast<QWidget*>(m_sizeSlider[1]),
        static_cast<QWidget*>(m_sizeSlider[0]), m_sizeRuler, static_cast<QWidget*>(m_sizeLabel)})
    w->setEnabled(true);
  // The length setters have posted the area for the next tick.
  UpdateControls();
  DrawScanArea();
}

void CScanCntrlPage2::SetStartButtonWait()
{
  // The text stays until UpdateStartButtons next shows the button and writes START or STOP over
  // it.
  m_start->setText(QStringLiteral("WAIT"));
}

// Brings the run buttons, the refusal text and the direction controls in line with the state
// ComputeStartButtons finds for the buffer. A buffer number out of range is ignored. While the
// buttons are hidden they keep their last text and enabled state.
void CScanCntrlPage2::UpdateStartButtons(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const StartButtonState s = ComputeStartButtons(buffer);
  m_start->setVisible(s.shown);
  m_continue->setVisible(s.shown);
  m_startRefusal->setText(QString::fromLatin1(s.hiddenReason));
  m_startRefusal->setVisible(!s.shown);
  if (s.shown) {
    m_start->setText(s.stopPicture ? QStringLiteral("STOP") : QStringLiteral("START"));
    m_continue->setEnabled(s.continueEnabled);
  }
  // In View mode the direction controls are left exactly as they are, both their enabled state and
  // their checks.
  if (!g_viewOnly) {
    m_up->setEnabled(s.directionEnabled);
    m_down->setEnabled(s.directionEnabled);
    // The former value is put back instead of false, because UpdateControls calls this in the
    // middle of its own refresh and must stay marked as refreshing afterwards.
    const bool refreshing = std::exchange(m_refreshing, true);
    // During a scan the Up and Down buttons are not touched, so the direction set by
    // ShowScanDirection remains. Otherwise they show the direction of the next scan: 1 is down,
    // anything else up.
    if (!LoadScanning()) (BufferAt(buffer).nextscan_dir == 1 ? m_down : m_up)->setChecked(true);
    m_toggle->setChecked(g_scanSettings.up_dwn_toggle != 0);
    m_refreshing = refreshing;
  }
}

// Shows scan_dir, the buffer's present direction, whereas UpdateStartButtons shows nextscan_dir.
// Checking one radio button clears the other.
void CScanCntrlPage2::ShowScanDirection(int buffer)
{
  if (buffer < 0 || buffer >= MaxBuffers) return;
  const bool refreshing = std::exchange(m_refreshing, true);
  (BufferAt(buffer).scan_dir != 1 ? m_up : m_down)->setChecked(true);
  m_refreshing = refreshing;
}

// Fills the whole page from the current buffer and the settings. It ends with m_refreshing false
// whatever it was before, so a caller that needs the mark for longer has to set it again.
void CScanCntrlPage2::UpdateControls()
{
  m_refreshing = true;
  ShowOriginTips();
  DrawScanArea();
  UpdateSizeLabels();
  ShowSpeed();
  UpdateStartButtons(g_currentBuffer);
  // While moves are relative to the rotation, the origin cannot be typed; the arrows still work
  // and pass that setting on in OnOriginStep.
  m_origin[0]->setEnabled(!g_scanSettings.rotate_relatv);
  m_origin[1]->setEnabled(!g_scanSettings.rotate_relatv);
  ShowTipSpeed();
  shell().UpdateEnableTool();
  m_preset->setText(g_scanSettings.ScanPreset < 0 ? QStringLiteral("oo") : QString::number(g_scanSettings.ScanPreset));
  ShowScansDone();
  m_refreshing = false;
}

// MoveScanArea takes a distance, so the typed position is turned into one: with 100 shown and 250
// typed, the area moves by 150. The other axis gets 0 and keeps its place.
void CScanCntrlPage2::OnOriginEdited(int axis)
{
  if (g_viewOnly || m_refreshing) return;
  const ScanOrigin shown = ScanOriginOf(g_currentBuffer);
  const QString text = m_origin[axis]->text();
  const std::optional<float> typed = TakeFieldNumber(m_origin[axis], [this] { UpdateControls(); });
  if (!typed) return;
  const double d = *typed - (axis == 0 ? shown.x : shown.y);
  // editingFinished also comes when the field merely loses the focus; an unchanged value must not
  // send the area again.
  if (d == 0.0) return;
  MoveScanArea(g_currentBuffer, axis == 0 ? static_cast<float>(d) : 0.0f, axis == 1 ? static_cast<float>(d) : 0.0f, 1,
               1, 0);
  // The area stays inside the scanner's range: an origin beyond it is held at the range's edge.
  const ScanOrigin moved = ScanOriginOf(g_currentBuffer);
  const double kept = axis == 0 ? moved.x : moved.y;
  // Display rounding is tolerated: a difference up to a thousandth of the typed value, or 0.001
  // for values below 1, passes without a message. For 5000 typed, a kept value of 4996 is accepted
  // silently.
  if (std::fabs(kept - *typed) <= 1e-3 * std::max(1.0, std::fabs(double(*typed)))) return;
  // Has to come before the message, which quotes the field's text as the value now set.
  UpdateControls();
  const char* what = axis == 0 ? "an X origin" : "a Y origin";
  // In the unit the label beside the field shows.
  const QString label = m_unit[axis]->text();
  const std::string unit = label.isEmpty() ? std::string() : " " + QStringToAnsi(label);
  // The side of the limit follows from the comparison: with 5000 typed and 4000 kept, the message
  // says the origin is at most 4000; a kept value above the typed one makes it "least".
  SayFieldLimited(m_origin[axis], text,
                  FormatC("%s is at %s %s%s in the scanner's range", what, kept < *typed ? "most" : "least",
                          MessageNumberText(kept).c_str(), unit.c_str()),
                  SetWords(kept != (axis == 0 ? shown.x : shown.y), what, m_origin[axis]->text(), unit.c_str()),
                  unit.c_str());
}

// The step is derived from the area's length in display units, so it goes with the size of the
// scan. No View mode test is needed here because PageSpin emits nothing in that mode.
void CScanCntrlPage2::OnOriginStep(int axis, int direction)
{
  const BufferRecord& r = CurrentRecord();
  const float length = axis == 0 ? r.length_x / r.x_unit_factor : r.length_y / r.y_unit_factor;
  const float step = GetIncrementStep(length, 1) * direction;
  const bool relative = g_scanSettings.rotate_relatv != 0;
  // With the relative setting on, the last argument is 1; a typed origin and a drag pass 0 there.
  MoveScanArea(g_currentBuffer, axis == 0 ? step : 0.0f, axis == 1 ? step : 0.0f, 1, 1, relative);
}

void CScanCntrlPage2::OnRotationStep(int direction)
{
  float degrees = CurrentRecord().scan_rot + 0.1f * direction;
  // A step that reaches a full turn either way starts again from 0, so the arrows never store 360
  // or -360.
  if (degrees >= 360.0f || degrees <= -360.0f) degrees = 0.0f;
  SetScanRotation(g_currentBuffer, degrees);
  DrawScanArea();
}

// Sets the length, refreshes the page and then compares the typed number with the one the record
// kept, to explain a limited value. The typed text and the old length are saved first because both
// are overwritten on the way.
void CScanCntrlPage2::OnSizeEdited(int axis)
{
  if (g_viewOnly || m_refreshing) return;
  const QString typed = m_size[axis]->text();
  const std::optional<float> length = TakeFieldNumber(m_size[axis], [this] { UpdateControls(); });
  if (!length) return;
  const float old = axis == 0 ? CurrentRecord().length_x : CurrentRecord().length_y;
  // A square area has one length, so an entry in the Y field goes through the same setter as one
  // in the X field.
  if (axis == 0 || CurrentRecord().square_scan)
    SetScanLength(g_currentBuffer, *length);
  else
    SetScanLengthY(g_currentBuffer, *length);
  UpdateControls();
  // The size fits the scanner's range with its overscan; a smaller one is raised to the least.
  const float kept = axis == 0 ? CurrentRecord().length_x : CurrentRecord().length_y;
  const char* what = axis == 0 ? "an X size" : "a Y size";
  // Reads the field after UpdateControls, so the words quote the length in force and not the typed
  // one.
  const std::string setWords = SetWords(kept != old, what, m_size[axis]->text(), " nm");
  // A length below the minimum is named as such. Above the kept length a message comes only past a
  // thousandth of it: with 5000 kept, typing 5004 says nothing and typing 5010 does.
  if (*length < MinScanLength())
    SayFieldLimited(m_size[axis], typed,
                    FormatC("%s is at least %s nm", what, MessageNumberText(MinScanLength()).c_str()), setWords, " nm");
  else if (*length > kept && *length - kept > 1e-3f * kept)
    SayFieldLimited(m_size[axis], typed,
                    FormatC("%s is at most %s nm in the scanner's range here", what, MessageNumberText(kept).c_str()),
                    setWords, " nm");
}

void CScanCntrlPage2::OnSizeStep(int axis, int direction)
{
  const BufferRecord& r = CurrentRecord();
  const bool x = axis == 0 || r.square_scan;
  const float length = x ? r.length_x : r.length_y;
  // On the logarithmic scale a step is a fixed share of the length, 2 nm at 1000 nm and 0.2 nm at
  // 100 nm, so that it covers about the same distance on the ruler everywhere.
  const float step = g_scanSettings.Scanrange_log ? length / 500.0f : GetIncrementStep(length, 1);
  if (x)
    SetScanLength(g_currentBuffer, length + step * direction);
  else
    SetScanLengthY(g_currentBuffer, length + step * direction);
  UpdateControls();
}

// Runs for each movement of a dragged handle. It refreshes the picture, the two size fields and
// the tip speed, but not through UpdateControls, which would set the slider's position while the
// operator is holding it.
void CScanCntrlPage2::OnSizeSlider(int axis, int position)
{
  if (g_viewOnly || m_refreshing) return;
  const float length =
      SizeFromSliderPosition(position, MaxScanRange(g_currentBuffer), g_scanSettings.Scanrange_log != 0);
  if (axis == 0 || CurrentRecord().square_scan)
    SetScanLength(g_currentBuffer, length);
  else
    SetScanLengthY(g_currentBuffer, length);
  m_refreshing = true;
  DrawScanArea();
  m_size[0]->setText(GeneralNumberText(CurrentRecord().length_x));
  m_size[1]->setText(GeneralNumberText(CurrentRecord().length_y));
  ShowTipSpeed();
  m_refreshing = false;
}

void CScanCntrlPage2::OnSpeedEdited()
{
  if (g_viewOnly || m_refreshing) return;
  // Used twice: handed to TakeFieldNumber for restoring the display, and called after a new speed
  // has been set. The tip speed is shown along with the line rate each time.
  const auto showSpeed = [this] {
    ShowSpeed();
    ShowTipSpeed();
  };
  const QString typed = m_speed->text();
  const std::optional<float> speed = TakeFieldNumber(m_speed, showSpeed);
  if (!speed) return;
  const float old = CurrentRecord().line_freq;
  // When the setter does not take the speed, the handler ends here without a refresh or a message.
  if (!SetScanSpeed(g_currentBuffer, *speed)) return;
  showSpeed();
  // Whole clock units per point round a rate within the range without a word; beyond it, it is said.
  const double fastest = MaxLineRate(PointsPerLineTrip(g_currentBuffer), g_hardwareInfo.frequency);
  const std::string setWords = SetWords(CurrentRecord().line_freq != old, "a scan speed", m_speed->text(), " lines/s");
  if (*speed < 0.1f)
    SayFieldLimited(m_speed, typed, "a scan speed is at least 0.1 lines/s", setWords);
  else if (*speed > fastest)
    SayFieldLimited(m_speed, typed, FormatC("a scan speed is at most %.1f lines/s here", fastest), setWords);
}

void CScanCntrlPage2::OnPresetEdited()
{
  if (g_viewOnly || m_refreshing) return;
  const QString text = m_preset->text();
  const std::optional<float> typed = TakeFieldNumber(m_preset, [this] { UpdateControls(); });
  if (!typed) return;
  // A whole count beyond what the preset holds is limited to the largest one, which the field then
  // shows; a script reads the preset back as a 16-bit number, so that is where the count ends. A
  // count below one or a part of a scan is refused: the field shows the preset it keeps.
  const int old = g_scanSettings.ScanPreset;
  // Limited before the conversion, so that a huge count cannot overflow the int.
  const float whole = std::min(*typed, float(kMaxScanPreset));
  const int scans = static_cast<int>(whole);
  // The tests run from left to right, so SetScanPreset sees whole, positive counts only. Typing
  // 2.5 gives scans = 2, which differs from 2.5, and is refused as not whole; typing 0.5 gives 0
  // and is refused as less than 1.
  if (scans <= 0 || scans != whole || !SetScanPreset(scans)) {
    RefuseFieldNumber(m_preset, scans <= 0 ? "a number of scans is at least 1" : "a number of scans is whole",
                      [this] { UpdateControls(); });
    return;
  }
  // An accepted count already stands in the field as typed; only a limited one has to be shown
  // again and explained.
  if (whole == *typed) return;
  UpdateControls();
  SayFieldBounded(m_preset, text, *typed, 1.0f, float(kMaxScanPreset), "a number of scans", "",
                  g_scanSettings.ScanPreset != old);
}

void CScanCntrlPage2::OnStart()
{
  // Starting or stopping a scan holds the controller for a while: the operator sees it is at work.
  const WaitCursor waiting;
  if (g_viewOnly) return;
  // One button both starts and stops. The choice goes by the scan state at the moment of the click
  // and not by the button's text, which may be out of date.
  if (LoadScanning())
    StopScan(0);
  else
    StartScan(ScanNew);
}

void CScanCntrlPage2::OnContinue()
{
  // Continuing makes sense only for a scan that has stopped, so a click during a running scan does
  // nothing.
  if (g_viewOnly || LoadScanning()) return;
  StartScan(ScanContinue);
}

// Brings the Scan page to the front from anywhere in the program; without a registered page
// nothing happens.
void ShowScanPageTab()
{
  auto* page = qobject_cast<QWidget*>(RegisteredWindow(WindowId::ScanPage));
  if (!page) return;
  // A QTabWidget keeps its pages in an inner stacked widget, so the page's direct parent is not
  // the sheet and the chain of parents has to be climbed. The search ends at the nearest tab
  // widget.
  for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
    if (auto* sheet = qobject_cast<QTabWidget*>(w)) {
      sheet->setCurrentWidget(page);
      return;
    }
}

}  // namespace quorra
