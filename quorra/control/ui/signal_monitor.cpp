/*
 * Draws the scope trace and keeps the monitor's controls in step with g_scanSettings and the
 * buffer records. The trace area composes grid and polyline in an off-screen image, which its
 * paint event copies to the screen. OnPaint rebuilds titles, scale lists and gauge limits when the
 * window is shown or a signal is chosen, while UpdateSignalMonitor moves the gauge values between
 * those rebuilds. Operator choices go the other way: the handlers write the settings, and the
 * channel and horizontal scale are also sent to the controller at once. A trace must be erased
 * before the next one, since a plain draw adds to the picture.
 */
#include "control/ui/signal_monitor.h"

#include <cmath>
#include <cstdlib>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "app/services.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/group_enable.h"
#include "control/monitor_logic.h"
#include "control/ui/page_controls.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "data/scan_settings.h"
#include "display/ui/image_export.h"
#include "platform/ui/captioned_combo.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/linear_gauge.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

QColor TableColor(int index)
{
  const ColorTableEntry& c = g_colorTable[index];
  return QColor(c.red, c.green, c.blue);
}

// The control number becomes the object name as text, so 1115 is found as "1115".
QRadioButton* MakeRadio(QWidget* parent, int id, const char* caption)
{
  auto* r = new QRadioButton(QString::fromLatin1(caption), parent);
  r->setObjectName(QString::number(id));
  return r;
}

// Two radio buttons side by side, one of them always chosen: each pair has a parent of its own,
// so the pairs do not exclude each other.
QWidget* RadioPair(QWidget* parent, QRadioButton*& first, int firstId, const char* firstCaption, QRadioButton*& second,
                   int secondId, const char* secondCaption)
{
  auto* pair = new QWidget(parent);
  auto* row = new QHBoxLayout(pair);
  row->setContentsMargins(0, 0, 0, 0);
  first = MakeRadio(pair, firstId, firstCaption);
  second = MakeRadio(pair, secondId, secondCaption);
  row->addWidget(first);
  row->addWidget(second);
  return pair;
}

}  // namespace

ScopeTraceArea::ScopeTraceArea(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("1128"));
  setAccessibleName(QStringLiteral("signal trace"));
  setMinimumSize(250, 200);
  // The picture covers the whole widget, so Qt need not clear the background before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Integer division places the lines: at a height of 200 they fall on 0, 20, 40 up to 180, with the
// light grey centre line at 100. The vertical lines come last and cross over the grey one. A
// widget without area gives a null image, which no painter can open, hence the early return.
void ScopeTraceArea::PaintGrid()
{
  if (m_picture.size() != size()) m_picture = QImage(size(), QImage::Format_RGB32);
  if (m_picture.isNull()) return;
  m_picture.fill(TableColor(247));
  QPainter p(&m_picture);
  const int w = width(), h = height();
  for (int k = 0; k < 10; ++k) {
    p.setPen(k == 5 ? QColor(200, 200, 200) : QColor(Qt::black));
    const int y = k * h / 10;
    p.drawLine(0, y, w - 1, y);
  }
  p.setPen(Qt::black);
  for (int k = 0; k < 10; ++k) {
    const int x = k * w / 10;
    p.drawLine(x, 0, x, h - 1);
  }
}

// Dropping m_trace matters as much as repainting: a later PaintTrace would otherwise bring the old
// line back.
void ScopeTraceArea::DrawScopeGrid()
{
  m_trace.clear();
  PaintGrid();
  m_stale = false;
  g_scopeTrace.drawn = 0;
  update();
}

void ScopeTraceArea::DrawTrace(const ScopePoint* points, int count, bool erase)
{
  // Erasing redraws the empty grid: the picture holds only the grid and one trace. A hidden
  // area keeps the trace alone, as the pump sends one with every meter reply.
  m_trace.clear();
  // A polyline needs two points, so a shorter trace is kept as empty and PaintTrace then draws
  // nothing.
  if (!erase && count >= 2)
    for (int i = 0; i < count; ++i) m_trace << QPoint(points[i][0], points[i][1]);
  if (!isVisible()) {
    m_stale = true;
    return;
  }
  // PaintGrid is used here, not DrawScopeGrid, which would clear the trace just collected. When
  // none of these conditions holds, the grid is already in the picture and the new line goes on
  // top of it.
  if (erase || m_stale || m_picture.isNull() || m_picture.size() != size()) PaintGrid();
  m_stale = false;
  PaintTrace();
  update();
}

void ScopeTraceArea::PaintTrace()
{
  if (m_trace.size() < 2 || m_picture.isNull()) return;
  QPainter p(&m_picture);
  p.setPen(Qt::blue);
  p.drawPolyline(m_trace);
}

void ScopeTraceArea::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  if (!m_stale) return;
  PaintGrid();
  PaintTrace();
  m_stale = false;
}

void ScopeTraceArea::paintEvent(QPaintEvent*)
{
  // The call schedules one more paint, which finds the sizes equal and so does not repeat.
  if (m_picture.size() != size()) DrawScopeGrid();
  QPainter(this).drawImage(0, 0, m_picture);
}

void ScopeTraceArea::resizeEvent(QResizeEvent*)
{
  // The kept points are pixels of the old size, so they are dropped and not stretched.
  DrawScopeGrid();
}

CScopeDlg::CScopeDlg(QWidget* owner) : QDialog(owner, Qt::Tool)
{
  setObjectName(QStringLiteral("168"));
  setWindowTitle(QStringLiteral("Tunnel Signal Monitor"));
  auto* grid = new QGridLayout(this);
  m_trace = new ScopeTraceArea(this);
  grid->addWidget(m_trace, 0, 0, 1, 4);

  for (int i = 0; i < 2; ++i) {
    m_gauges[i] = new LinearGauge(this);
    m_gauges[i]->setObjectName(QString::number(1729 + i));
    grid->addWidget(m_gauges[i], 1, i * 2, 1, 2);
  }
  grid->addWidget(RadioPair(this, m_vz, 1115, "Vz", m_verr, 1116, "Verr"), 2, 0, 1, 2);
  grid->addWidget(RadioPair(this, m_channel1, 1202, "Itunnel", m_channel2, 1203, "Verr(feedback)"), 2, 2, 1, 2);

  m_verticalLabel = new QLineEdit(QStringLiteral("Vert[nA/div]"), this);
  m_verticalLabel->setObjectName(QStringLiteral("1618"));
  m_verticalLabel->setReadOnly(true);
  m_verticalLabel->setFrame(false);
  m_verticalLabel->setAccessibleName(QStringLiteral("vertical scale unit"));
  m_vertical = new CaptionedComboBox(m_verticalLabel->text(), this);
  m_vertical->setObjectName(QStringLiteral("1616"));
  m_vertical->setToolTip(QStringLiteral("vertical scale per division"));
  grid->addWidget(m_verticalLabel, 3, 0);
  grid->addWidget(m_vertical, 3, 1);
  auto* horizontalCaption = new QLabel(QStringLiteral("Horiz[ms/div]"), this);
  grid->addWidget(horizontalCaption, 3, 2);
  m_horizontal = new CaptionedComboBox(horizontalCaption->text(), this);
  m_horizontal->setObjectName(QStringLiteral("1617"));
  m_horizontal->setToolTip(QStringLiteral("horizontal time per division"));
  horizontalCaption->setBuddy(m_horizontal);
  grid->addWidget(m_horizontal, 3, 3);
  grid->addWidget(new QLabel(QStringLiteral("Vpos [div]"), this), 4, 0);
  auto* offsetBox = new QWidget(this);
  auto* offsetRow = new QHBoxLayout(offsetBox);
  offsetRow->setContentsMargins(0, 0, 0, 0);
  m_offset = MakePageEdit(offsetBox, 1561, "vertical position in divisions");
  SetFieldUnit(m_offset, " div");
  m_offsetSpin = new PageSpin(offsetBox, 1090, "vertical position", false);
  offsetRow->addWidget(m_offset);
  offsetRow->addWidget(m_offsetSpin);
  grid->addWidget(offsetBox, 4, 1);
  auto* focus = MakePageButton(this, 1114, "", nullptr);
  focus->setAccessibleName(QStringLiteral("focus"));
  focus->setFixedSize(8, 8);
  grid->addWidget(focus, 4, 3, Qt::AlignRight | Qt::AlignBottom);

  OnOptionChosen(m_vz, m_filling, [this] { OnGaugeSignal(1115); });
  OnOptionChosen(m_verr, m_filling, [this] { OnGaugeSignal(1116); });
  OnOptionChosen(m_channel1, m_filling, [this] { OnChannel('1'); });
  OnOptionChosen(m_channel2, m_filling, [this] { OnChannel('2'); });
  // The activated signal comes only from an operator's choice, so refilling the lists in OnPaint
  // does not store a scale through these handlers.
  connect(m_vertical, &QComboBox::activated, this, &CScopeDlg::OnVerticalScale);
  connect(m_horizontal, &QComboBox::activated, this, &CScopeDlg::OnHorizontalScale);
  connect(m_offsetSpin, &PageSpin::Stepped, this, &CScopeDlg::OnOffsetStep);
  connect(m_offset, &QLineEdit::editingFinished, this, &CScopeDlg::OnOffsetEdited);
  // Moving the focus to the dialog takes it from a field still being edited, which ends the edit
  // and stores the typed position.
  connect(focus, &QPushButton::clicked, this, [this] { setFocus(); });

  RegisterWindow(WindowId::SignalMonitor, this);
}

CScopeDlg::~CScopeDlg() = default;

// The steps depend on each other: the channel decides the unit, the unit decides the vertical
// list, and the list decides which entry stands for scope_mult. Title and mode come from buffer 0,
// but the conversion and gauge scales come from the current buffer.
void CScopeDlg::OnPaint()
{
  m_filling = true;
  const BufferRecord& first = BufferAt(0);
  const BufferRecord& current = CurrentRecord();
  const bool afm = first.op_mode == 'A';
  const MonitorTitles titles = SignalMonitorTitles(first.op_mode, first.sub_mode);
  setWindowTitle(QString::fromLatin1(titles.title));
  m_channel1->setText(QString::fromLatin1(titles.channel));
  const bool channel1 = g_scopeTraceSelector == '1';
  m_channel1->setChecked(channel1);
  m_channel2->setChecked(!channel1);
  m_vz->setChecked(m_gaugeSignal == 1115);
  m_verr->setChecked(m_gaugeSignal != 1115);

  m_horizontal->clear();
  for (const char* entry : HorizontalScaleList(g_controllerModel)) m_horizontal->addItem(QString::fromLatin1(entry));
  m_horizontal->setCurrentIndex(HorizontalScaleIndex(g_scanSettings.scope_hrz_div));

  // Amperes apply only to the first channel outside mode 'A'; the second channel is in volts in
  // every mode.
  const bool volts = afm || !channel1;
  m_verticalLabel->setText(volts ? QStringLiteral("Vert[V/div]") : QStringLiteral("Vert[nA/div]"));
  m_vertical->setAccessibleName(m_verticalLabel->text());
  const std::vector<const char*> list = VerticalScaleList(!volts, current.calibration.values[kCalConversion]);
  m_vertical->clear();
  for (const char* entry : list) m_vertical->addItem(QString::fromLatin1(entry));
  const int chosen = VerticalScaleIndex(list, g_scanSettings.scope_mult);
  m_vertical->setCurrentIndex(chosen);
  // The setting is pulled to the entry shown, so changing to a list with other steps can change
  // scope_mult. An index past the end leaves it alone.
  if (chosen < static_cast<int>(list.size())) g_scanSettings.scope_mult = static_cast<float>(std::atof(list[chosen]));

  // The order must match m_gauges: the Z gauge first, the input gauge second.
  const GaugeScale scales[2] = {ZGaugeScale(m_gaugeSignal != 1115, current), InputGaugeScale(afm, current)};
  for (int i = 0; i < 2; ++i) {
    m_gauges[i]->SetLimits(scales[i].lower, scales[i].upper);
    m_gauges[i]->SetTickSpacing(scales[i].tick);
    m_gauges[i]->SetCaption(QString::fromLatin1(scales[i].caption));
    m_gauges[i]->SetPrecision(scales[i].precision);
  }
  ShowOffset();
  m_trace->DrawScopeGrid();
  m_filling = false;
}

void CScopeDlg::UpdateSignalMonitor()
{
  MeterState m = ReadMeterState();
  // Readings near zero are shown as zero: -0.004 becomes 0, while 0.02 stays.
  if (std::fabs(m.zVoltage) < 0.01f) m.zVoltage = 0.0f;
  InputGauge()->SetValue(CurrentRecord().op_mode == 'A' ? m.servoInputVoltage : m.servoSignal);
  LinearGauge* z = ZGauge();
  // Without servo or high voltage the Z gauge turns grey and keeps its last value. m_zGaugeDimmed
  // limits SetColors to the moments when that state changes.
  if (m.servoState != 0 && g_highVoltageOn != 0) {
    if (m_zGaugeDimmed) {
      z->SetColors(Qt::black, Qt::white, Qt::black);
      m_zGaugeDimmed = false;
    }
    z->SetValue(m_gaugeSignal == 1115 ? GetZbias() : m.zVoltage);
    control().RedrawServoZBar();
  } else if (!m_zGaugeDimmed) {
    z->SetColors(QColor(160, 160, 160), Qt::white, QColor(243, 243, 243));
    m_zGaugeDimmed = true;
  }
}

void CScopeDlg::ShowServoWindow(float minimum, float maximum, int colorIndex)
{
  ZGauge()->SetWindow(minimum, maximum, QColor::fromRgb(ColorTableRgb(colorIndex)));
}

bool CScopeDlg::GetScopeArea(ScopeArea& area) const
{
  // Trace points are used as pixels from this same origin, so callers must scale to this width and
  // height, with y growing downwards.
  area = {0, 0, m_trace->width(), m_trace->height()};
  return true;
}

void CScopeDlg::DrawScopeTrace(const ScopePoint* points, int count, bool erase)
{
  m_trace->DrawTrace(points, count, erase);
}

void CScopeDlg::SetTitle(const char* title)
{
  // This title lasts until the next OnPaint, which sets it again from buffer 0.
  setWindowTitle(QString::fromLatin1(title));
}

void CScopeDlg::HideSignalChoices()
{
  for (QWidget* w : {static_cast<QWidget*>(m_channel2), static_cast<QWidget*>(m_channel1), static_cast<QWidget*>(m_vz),
                     static_cast<QWidget*>(m_verr)})
    w->hide();
}

void CScopeDlg::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  OnPaint();
}

// Activating the monitor brings the main window up behind it, without taking the focus from it.
void CScopeDlg::changeEvent(QEvent* event)
{
  QDialog::changeEvent(event);
  // The event also arrives when the window loses activation, hence the second test. The monitor is
  // raised last so that it ends up above its parent.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && parentWidget()) {
    parentWidget()->raise();
    raise();
  }
}

void CScopeDlg::contextMenuEvent(QContextMenuEvent* event)
{
  QMenu menu(this);
  QAction* print = menu.addAction(QStringLiteral("Print"));
  QAction* copy = menu.addAction(QStringLiteral("Copy"));
  // A dismissed menu returns null, which matches neither action.
  QAction* chosen = menu.exec(event->globalPos());
  if (chosen == print)
    shell().SchedulePrintWindow(this);  // printed by the heartbeat's next step
  else if (chosen == copy)
    OnCopy();
}

void CScopeDlg::OnCopy()
{
  CopyWindowToClipboard(this);
}

void CScopeDlg::OnGaugeSignal(int id)
{
  m_gaugeSignal = id;
  OnPaint();
}

void CScopeDlg::OnChannel(char channel)
{
  // The channel is a digit character.
  // NOLINTNEXTLINE(bugprone-signed-char-misuse)
  g_scopeTraceSelector = channel;
  // OnPaint runs before the send because it may adjust scope_mult to the new channel's list.
  OnPaint();
  g_controller->SendBufferParameters(g_currentBuffer);
}

void CScopeDlg::OnVerticalScale(int index)
{
  if (m_filling || index < 0) return;
  // Entries must be bare numbers, as toFloat gives 0 for text with anything after the number.
  g_scanSettings.scope_mult = m_vertical->itemText(index).toFloat();
}

void CScopeDlg::OnHorizontalScale(int index)
{
  // Only indices 0 to 4 are looked up in kHorizontalDivisions; others leave the setting and the
  // controller as they were.
  if (m_filling || index < 0 || index > 4) return;
  g_scanSettings.scope_hrz_div = kHorizontalDivisions[index];
  g_controller->SendBufferParameters(g_currentBuffer);
}

void CScopeDlg::OnOffsetStep(int direction)
{
  // One step is a tenth of a division: from 1.2, direction 1 gives 1.3 and -1 gives 1.1.
  g_scanSettings.scope_offset += 0.1f * direction;
  ShowOffset();
}

void CScopeDlg::OnOffsetEdited()
{
  const std::optional<float> offset = TakeFieldNumber(m_offset, [this] { ShowOffset(); });
  // Without a number the stored offset stays in force.
  if (!offset) return;
  g_scanSettings.scope_offset = *offset;
}

void CScopeDlg::ShowOffset()
{
  // Rounding affects the text only: 1.26 is shown as 1.3 but stays 1.26 in the setting.
  m_offset->setText(PrintedNumber("%0.1f", g_scanSettings.scope_offset));
}

CScopeDlg* CreateSignalMonitor(QWidget* owner)
{
  // The owner deletes the dialog as its Qt parent; with a null owner that falls to the caller.
  return new CScopeDlg(owner);
}

}  // namespace quorra
