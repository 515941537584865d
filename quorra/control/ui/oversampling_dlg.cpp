/*
 * Lets the operator choose the two oversampling factors held in g_oversampling and shows what
 * follows from them. A click reaches OnChoice, which hands the button's id to ChooseOversampling;
 * when the choice is taken, Redraw recomputes the view, paints the graph into an image and refills
 * buttons, figures and labels. The dialog keeps no copy of the factors, so the checks are always
 * set back from g_oversampling. The constructor reads no factors either: the first show event
 * fills the controls.
 */
#include "control/ui/oversampling_dlg.h"

#include <utility>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "app/services.h"
#include "control/oversampling.h"
#include "control/ui/page_controls.h"
#include "data/color_table.h"
#include "display/ui/image_export.h"
#include "platform/axis_drawing.h"
#include "platform/pixel_font.h"
#include "platform/ui/dialog_controls.h"

namespace quorra {

namespace {

constexpr int kGraphMargin = 40;
// Indexed by the button's place in its row, so the array must stay as long as kOversamplingButtons
// and the rows of m_buttons.
constexpr const char* kButtonCaptions[7] = {"0", "2", "4", "8", "16", "32", "max"};

}  // namespace

OversamplingGraph::OversamplingGraph(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("4200"));
  setAccessibleName(QStringLiteral("oversampling graph"));
  setMinimumSize(240, 160);
  // Qt no longer clears the background before a paint, so paintEvent has to cover the area itself:
  // with the window colour until a picture exists, with the opaque picture afterwards.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void OversamplingGraph::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (m_picture.isNull())
    p.fillRect(rect(), palette().window());
  else
    p.drawImage(0, 0, m_picture);
}

ColorTextLabel::ColorTextLabel(QWidget* parent, int id) : QWidget(parent)
{
  setObjectName(QString::number(id));
  setMinimumSize(80, 22);
}

// The text is painted rather than held by a text control, so it is also set as accessible name for
// assistive tools to read.
void ColorTextLabel::SetText(const QString& text, int colorIndex)
{
  m_text = text;
  m_color = colorIndex;
  setAccessibleName(text);
  update();
}

void ColorTextLabel::paintEvent(QPaintEvent*)
{
  // An empty text leaves the parent's background showing; this is how the scan warning disappears
  // when the factors are not locked.
  if (m_text.isEmpty()) return;
  QPainter p(this);
  p.setFont(PixelFont(font()));
  p.setPen(QColor(ColorTableRgb(m_color)));
  // QRect takes a width and a height, so taking 4 off each ends the rectangle exactly at the
  // widget's right and bottom edges.
  p.drawText(QRect(4, 4, width() - 4, height() - 4), Qt::AlignLeft | Qt::AlignTop, m_text);
}

COversamplingDlg::COversamplingDlg(QWidget* owner) : QDialog(owner)
{
  setWindowTitle(QStringLiteral("Oversampling"));
  auto* menu = new QMenuBar(this);
  QAction* print = menu->addAction(QStringLiteral("Print..."));
  print->setObjectName(QStringLiteral("101"));
  QAction* copy = menu->addAction(QStringLiteral("Copy"));
  copy->setObjectName(QStringLiteral("102"));
  connect(print, &QAction::triggered, this, [this] { OnMenuCommand(101); });
  connect(copy, &QAction::triggered, this, [this] { OnMenuCommand(102); });

  auto* grid = new QGridLayout(this);
  grid->setMenuBar(menu);
  // A button's id is the first id of its row plus its place. In a row that starts at 4109 the
  // fourth button (i = 3) is 4112 and has the caption "8". OnChoice passes this id on unchanged,
  // so captions and ids must keep the same order.
  const int firstIds[2] = {kInputFirstButton, kOutputFirstButton};
  const char* rowNames[2] = {"input", "output"};
  m_input = new ColorTextLabel(this, 4116);
  m_output = new ColorTextLabel(this, 4127);
  ColorTextLabel* rowLabels[2] = {m_input, m_output};
  for (int row = 0; row < 2; ++row) {
    grid->addWidget(rowLabels[row], row, 0);
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kOversamplingButtons; ++i) {
      const int id = firstIds[row] + i;
      auto* b = new QRadioButton(QString::fromLatin1(kButtonCaptions[i]), box);
      b->setObjectName(QString::number(id));
      b->setAccessibleName(
          QStringLiteral("%1 oversampling %2").arg(QLatin1String(rowNames[row]), QLatin1String(kButtonCaptions[i])));
      b->setAutoExclusive(false);  // the checks are set by the redraw, from the factors
      OnBoxChanged(b, m_showing, [this, id](bool) { OnChoice(id); });
      line->addWidget(b);
      m_buttons[row][i] = b;
    }
    grid->addWidget(box, row, 1, 1, 3);
  }
  m_graph = new OversamplingGraph(this);
  grid->addWidget(m_graph, 2, 0, 1, 4);

  const int figureIds[4] = {4122, 4123, 4124, 4125};
  const char* figureNames[4] = {"samples per point", "base count", "twice the count", "maximum factor"};
  for (int i = 0; i < 4; ++i) {
    m_figures[i] = MakePageEdit(this, figureIds[i], figureNames[i], 90);
    m_figures[i]->setReadOnly(true);
    // Two figures to a row, each two columns wide: figure 3 goes to row 3 + 3 / 2 = 4 and column
    // (3 % 2) * 2 = 2.
    grid->addWidget(m_figures[i], 3 + i / 2, (i % 2) * 2, 1, 2);
  }
  m_warning = new ColorTextLabel(this, 4126);
  m_warning->setAccessibleName(QStringLiteral("scan lock"));
  grid->addWidget(m_warning, 5, 0, 1, 4);

  auto* focus = MakePageButton(this, 105, "", nullptr);
  focus->setAccessibleName(QStringLiteral("focus"));
  focus->setFixedSize(8, 8);
  connect(focus, &QPushButton::clicked, focus, [focus] { focus->setFocus(); });
  auto* ok = MakePageButton(this, 1, "OK", nullptr);
  auto* cancel = MakePageButton(this, 2, "Cancel", nullptr);
  ok->setDefault(true);
  // The exec() result is this number, not QDialog's Accepted or Rejected. Rejected is 0 as well,
  // so a caller has to compare with 0 and 27.
  connect(ok, &QPushButton::clicked, this, [this] { done(0); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(27); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(focus);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 6, 0, 1, 4);
}

void COversamplingDlg::OnMenuCommand(int command)
{
  if (command == 101)
    shell().SchedulePrintWindow(this);
  else if (command == 102)
    CopyWindowToClipboard(this);
}

// With auto-exclusion off, a click toggles just the clicked button: the old choice stays checked,
// and a click on the checked button clears it. Both paths below therefore set the checks of both
// rows again.
void COversamplingDlg::OnChoice(int id)
{
  if (ChooseOversampling(g_oversampling, id)) {
    Redraw();
    return;
  }
  // Locked during a scan: the click leaves the factors alone, so the checks go back to them.
  const OversamplingView view = RecomputeOversampling(g_oversampling);
  // Setting a check emits the same signal as a click. m_showing marks these changes as the
  // dialog's own, and its former value is put back afterwards so that an enclosing refresh stays
  // marked.
  const bool showing = std::exchange(m_showing, true);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < kOversamplingButtons; ++i) m_buttons[row][i]->setChecked(i == view.checked[row]);
  m_showing = showing;
}

// Paints into the graph widget's image, which paintEvent then copies, so repainting the widget
// recomputes nothing. The factors are read straight from g_oversampling and must already be
// limited by RecomputeOversampling.
void COversamplingDlg::DrawGraph()
{
  QImage& picture = m_graph->Picture();
  if (picture.size() != m_graph->size()) picture = QImage(m_graph->size(), QImage::Format_RGB32);
  // A graph without width or height gives a null image, on which a QPainter cannot begin.
  if (picture.isNull()) return;
  picture.fill(palette().window().color());
  QPainter p(&picture);
  const int left = 0, top = 0, right = m_graph->width(), bottom = m_graph->height();
  const int width = right - left, height = bottom - top;
  const QFont font = PixelFont(this->font());
  // The axes span one point's time, both ways, from the graph's corner 40 pixels in.
  HorizontalAxis h;
  // For a graph of 240 by 160 pixels the origin lies at x 40, y 120; the horizontal axis runs to x
  // 239 and the vertical one up to y 0.
  h.left = left, h.top = bottom - kGraphMargin, h.right = right, h.bottom = bottom;
  h.textFont = &font;
  h.startX = left + kGraphMargin, h.axisY = bottom - kGraphMargin, h.endX = right - 1, h.farY = top;
  h.low = 0.0f, h.high = 1.0f;
  h.rightEnd = true;
  DrawHorizontalAxis(p, &font, h);
  const QPen pen(Qt::black);
  VerticalAxis v;
  v.axisPen = &pen;
  v.axisX = left + kGraphMargin, v.bottomY = bottom - kGraphMargin, v.gridEndX = right - 1, v.topY = top;
  v.low = 0.0f, v.high = 1.0f;
  DrawVerticalAxis(p, &font, v);

  p.setFont(font);
  const QFontMetrics metrics(font);
  const struct {
    int32_t factor;
    const char* mark;
    int color;
  } rows[2] = {{g_oversampling.inputFactor, "x", 251}, {g_oversampling.outputFactor, "|", 246}};
  for (const auto& row : rows) {
    p.setPen(QColor(ColorTableRgb(row.color)));
    const QString mark = QString::fromLatin1(row.mark);
    // drawText takes the left end of the baseline, so the mark is moved left by half its width and
    // down by half the ascent.
    const int halfWidth = metrics.horizontalAdvance(mark) / 2;
    for (const OversamplingMark& m : OversamplingMarks(row.factor, left, bottom, width, height))
      p.drawText(m.x - halfWidth, m.y + metrics.ascent() / 2, mark);  // centred on its point
  }
  p.end();
  m_graph->update();
}

void COversamplingDlg::Redraw()
{
  // Comes before DrawGraph because it limits the factors in g_oversampling that the graph reads.
  const OversamplingView view = RecomputeOversampling(g_oversampling);
  DrawGraph();
  const bool showing = std::exchange(m_showing, true);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < kOversamplingButtons; ++i) {
      m_buttons[row][i]->setEnabled(view.enabled[row][i]);
      // Each button is set, not just the chosen one, since the buttons do not clear one another.
      m_buttons[row][i]->setChecked(i == view.checked[row]);
    }
  m_showing = showing;
  m_input->SetText(QStringLiteral("INPUT"), 246);
  m_output->SetText(QStringLiteral("OUTPUT"), 251);
  const std::string* figures[4] = {&view.pointRate, &view.baseCount, &view.twiceCount, &view.maximum};
  for (int i = 0; i < 4; ++i) m_figures[i]->setText(QString::fromStdString(*figures[i]));
  m_warning->SetText(view.locked ? QStringLiteral("NO MODIFICATIONS ALLOWED DURING SCAN") : QString(), 253);
}

void COversamplingDlg::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  Redraw();
}

void COversamplingDlg::moveEvent(QMoveEvent* event)
{
  QDialog::moveEvent(event);
  // Moving the active dialog also recomputes the view, so a change of the factors or of the scan
  // lock shows up then.
  if (isActiveWindow()) Redraw();
}

int RunOversamplingDialog(QWidget* owner)
{
  COversamplingDlg dialog(owner);
  return dialog.exec();
}

}  // namespace quorra
