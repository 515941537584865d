/*
 * Holds one page geometry in inches (image width, margins, page size) and lets the text fields,
 * the buttons and a mouse drag change it. Most changes end in Preview(), which sizes the page
 * area, rewrites the fields and schedules the repaint that PaintPreview serves; a running drag
 * skips the resizing. PreviewRect turns inches into preview pixels and OnMouseMove turns them
 * back, so the two must use the same scale. Print... passes the geometry to the printing
 * functions, and Print Setup... reads a new page size from the shared page-size globals.
 */
#include "display/ui/print_layout_dlg.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <optional>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ui/image_printing.h"
#include "app/ui/print_helpers.h"
#include "app/work_blocks.h"
#include "platform/ansi_text.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"
#include "platform/ui/value_field.h"
#include "platform/window_registry.h"

namespace quorra {

// Set by PrintLayoutDialog() on first use and cleared by the destructor.
CPrintLayoutDlg* g_printLayoutDlg = nullptr;

namespace {

// The drag of the image in the preview: its rectangle, whether a drag runs, the last mouse point
// (x -1: none).
struct LayoutDrag {
  QRect rect;
  bool dragging = false;
  QPoint last{-1, -1};
};
// Shared by the mouse handlers and PaintPreview; it lives outside the dialog, so only OnLButtonUp
// resets it.
LayoutDrag g_layoutDrag;

// Rounds for display only: a margin of 1.26 shows as "1.3" while the member keeps 1.26.
QString OneDecimal(float value)
{
  return QString::fromStdString(FormatC("%0.1f", static_cast<double>(value)));
}

}  // namespace

// The page area of the dialog: paints the preview and passes the mouse on.
class PrintLayoutPreview : public QWidget {
 public:
  // Tracking also delivers moves with no button held; OnMouseMove drops those.
  explicit PrintLayoutPreview(CPrintLayoutDlg* dialog) : QWidget(dialog), m_dialog(dialog) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter dc(this);
    m_dialog->PaintPreview(dc);
  }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    m_dialog->OnMouseMove(event->position().toPoint(), event->buttons());
  }
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::LeftButton) m_dialog->OnLButtonUp(event->position().toPoint());
  }

 private:
  CPrintLayoutDlg* m_dialog;
};

}  // namespace quorra

using namespace quorra;

CPrintLayoutDlg::CPrintLayoutDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("PRINTED PAGE LAYOUT"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The dialog takes its size from its contents, so it follows when Preview() gives the page area
  // a new height.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_toolBar = new QToolBar(this);
  layout->addWidget(m_toolBar);
  const struct {
    int id;
    const char* label;
  } fields[] = {{kLayoutImageWidthTool, "Width"}, {kLayoutTopMarginTool, "Top"}, {kLayoutLeftMarginTool, "Left"}};
  for (const auto& f : fields) {
    m_toolBar->addWidget(new QLabel(QString::fromLatin1(f.label) + QLatin1Char(' '), m_toolBar));
    auto* edit = new QLineEdit(m_toolBar);
    edit->setAccessibleName(QString::fromLatin1(f.label));
    edit->setFixedWidth(40);
    m_toolBar->addWidget(edit);
    m_fields[f.id] = edit;
    // Copied because the lambdas outlive the local array that f refers to.
    const int id = f.id;
    // textEdited fires for the operator's typing but not for setText, so the texts UpdateTexts
    // writes do not come back as input.
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { OnTextChange(id, text); });
    connect(edit, &QLineEdit::editingFinished, this, [this, id] { OnTextFinished(id); });
  }
  // A disabled action without a handler, used as a plain text for the page size.
  m_pageInfo = m_toolBar->addAction(QString());
  m_pageInfo->setEnabled(false);
  const struct {
    int id;
    const char* caption;
  } buttons[] = {{kLayoutCenterTool, "Center"},
                 {kLayoutMaximizeTool, "Maximize"},
                 {kLayoutPrintTool, "Print..."},
                 {kLayoutPrintSetupTool, "Print Setup..."}};
  for (const auto& b : buttons) {
    QAction* action = m_toolBar->addAction(QString::fromLatin1(b.caption));
    const int id = b.id;
    connect(action, &QAction::triggered, this, [this, id] { OnToolClick(id); });
  }
  m_preview = new PrintLayoutPreview(this);
  layout->addWidget(m_preview);
  // Comes last because it writes to the fields, the page text and the preview widget made above.
  Preview();
}

CPrintLayoutDlg::~CPrintLayoutDlg()
{
  // Lets the next PrintLayoutDialog() call make a new dialog instead of returning a dangling
  // pointer.
  if (g_printLayoutDlg == this) g_printLayoutDlg = nullptr;
}

QSize CPrintLayoutDlg::PreviewSize() const
{
  return m_preview->size();
}

void CPrintLayoutDlg::Preview()
{
  // The page is 360 pixels wide and as high as its proportions make it.
  const int height = m_pageWidth > 0.0f ? static_cast<int>(m_pageHeight * 360.0f / m_pageWidth) : 360;
  // An 8 x 10 inch page gives 10 * 360 / 8 = 450 pixels; a page width of zero or less falls back
  // to a square.
  m_preview->setFixedSize(360, height);
  UpdateTexts();
  m_preview->update();
}

// With the default 8 x 10 page, margins of 1 and width 6.5, left and top are 45 and the width is
// 292.5 cut to 292, so right is 337. A selection of 400 x 200 then gives a height of 146 and
// bottom 191.
QRect CPrintLayoutDlg::PreviewRect() const
{
  const QSize c = PreviewSize();
  const PrintSelection area = LimitedPrintSelection();
  // A margin or width far off the page still gives whole pixels: held at an int's ends.
  const int left = TruncatedToInt(m_leftMargin * c.width() / m_pageWidth);
  const int top = TruncatedToInt(m_topMargin * c.height() / m_pageHeight);
  // Added as double, since two values held at an int's ends would overflow an int sum.
  const int right = TruncatedToInt(double(left) + TruncatedToInt(m_imageWidth * c.width() / m_pageWidth));
  // A selection without width gives height 0 instead of a division by zero.
  const int areaWidth = area.right - area.left;
  const int bottom = TruncatedToInt(
      double(top) + (areaWidth != 0 ? TruncatedToInt(static_cast<float>(right - left) *
                                                     static_cast<float>(area.bottom - area.top) / areaWidth)
                                    : 0));
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void CPrintLayoutDlg::UpdateTexts()
{
  SetToolText(kLayoutImageWidthTool, OneDecimal(m_imageWidth));
  SetToolText(kLayoutTopMarginTool, OneDecimal(m_topMargin));
  SetToolText(kLayoutLeftMarginTool, OneDecimal(m_leftMargin));
  SetToolText(kLayoutPageInfoTool, QString::fromStdString(FormatC("%0.1fx%0.1f", static_cast<double>(m_pageWidth),
                                                                  static_cast<double>(m_pageHeight))));
}

void CPrintLayoutDlg::SetToolText(int id, const QString& text)
{
  if (id == kLayoutPageInfoTool) {
    m_pageInfo->setText(text);
    return;
  }
  const auto it = m_fields.find(id);
  // Rewriting the field being typed in would turn a first "2" into "2.0" before the next key.
  // Outside typing m_typingTool is 0, which is no tool's id, so each field is written.
  if (it != m_fields.end() && id != m_typingTool) it->second->setText(text);
}

QString CPrintLayoutDlg::ToolText(int id) const
{
  if (id == kLayoutPageInfoTool) return m_pageInfo->text();
  const auto it = m_fields.find(id);
  return it != m_fields.end() ? it->second->text() : QString();
}

void CPrintLayoutDlg::PaintPreview(QPainter& dc)
{
  const QSize c = PreviewSize();
  dc.fillRect(QRect(QPoint(0, 0), c), palette().window());
  // A failed allocation gives null and leaves the page blank, rather than throwing out of a paint
  // event.
  const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kPrintWorkBlockSize]);
  const auto* bufferWindow = qobject_cast<const QWidget*>(RegisteredWindow(WindowId::DataBuffers));
  // The size check also keeps the scale divisions below from dividing by zero.
  if (block && bufferWindow && !bufferWindow->size().isEmpty()) {
    const PrintSelection a = LimitedPrintSelection();
    const float scaleX = static_cast<float>(c.width()) / static_cast<float>(bufferWindow->width());
    const float scaleY = static_cast<float>(c.height()) / static_cast<float>(bufferWindow->height());
    // The preview stands for the page: inches become pixels by the page size.
    const float pageWidth = g_pageWidthInches;
    const float pageHeight = g_pageHeightInches;
    g_pageWidthInches = m_pageWidth;
    g_pageHeightInches = m_pageHeight;
    PrintWindowArea(RegisteredWindow(WindowId::DataBuffers), &dc, m_bitmapInfo, g_printSourceDC, a.left, a.top, a.right,
                    a.bottom, block.get(), scaleX, scaleY, 1, m_leftMargin, m_topMargin, m_imageWidth);
    // The call above gets the page size through these globals, not as arguments; they are put back
    // so that a repaint leaves no trace in them.
    g_pageWidthInches = pageWidth;
    g_pageHeightInches = pageHeight;
  }
  if (g_layoutDrag.dragging) {
    dc.save();
    // White combined by XOR inverts what lies beneath, so the outline shows on light and dark
    // image parts alike.
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.setPen(Qt::white);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(g_layoutDrag.rect);
    dc.restore();
  }
}

void CPrintLayoutDlg::OnMouseMove(QPoint point, Qt::MouseButtons buttons)
{
  // An exact comparison: a second button held along with the left one pauses the drag too.
  if (buttons != Qt::LeftButton) return;
  if (!g_layoutDrag.dragging) {
    // The rectangle is taken from the margins once per drag and then shifted by whole pixels, so
    // rounding does not build up from move to move.
    g_layoutDrag.rect = PreviewRect();
    g_layoutDrag.dragging = true;
  }
  // The first move has no earlier point to measure from and only records its own.
  if (g_layoutDrag.last.x() != -1) g_layoutDrag.rect.translate(point - g_layoutDrag.last);
  g_layoutDrag.last = point;
  const QSize c = PreviewSize();
  // The inverse of PreviewRect: dragged 9 pixels right from 45, the left edge is at 54, and 54 * 8
  // / 360 gives 1.2 inches. Dragging past the page edge gives a negative margin.
  m_leftMargin = static_cast<float>(g_layoutDrag.rect.left()) * m_pageWidth / static_cast<float>(c.width());
  m_topMargin = static_cast<float>(g_layoutDrag.rect.top()) * m_pageHeight / static_cast<float>(c.height());
  UpdateTexts();
  m_preview->update();
}

void CPrintLayoutDlg::OnLButtonUp(QPoint)
{
  // The margins were already stored by the last move, so the release point is not needed.
  g_layoutDrag.dragging = false;
  g_layoutDrag.last = QPoint(-1, -1);
  Preview();
}

void CPrintLayoutDlg::OnToolClick(int id)
{
  switch (id) {
    case kLayoutCenterTool: {
      // Width 6.5 on an 8 inch page gives a left margin of 0.75. For a 400 x 200 selection the
      // image is 3.25 inches high, so the top margin on 10 inches is 3.375; a selection without
      // width leaves the top margin alone.
      m_leftMargin = (m_pageWidth - m_imageWidth) / 2.0f;
      const PrintSelection a = LimitedPrintSelection();
      if (a.right - a.left != 0)
        m_topMargin = (m_pageHeight -
                       m_imageWidth * static_cast<float>(a.bottom - a.top) / static_cast<float>(a.right - a.left)) /
                      2.0f;
      Preview();
      break;
    }
    case kLayoutMaximizeTool:
      // Fits the width only; the height follows the selection's proportions, so a tall selection
      // can reach below the page.
      m_imageWidth = m_pageWidth;
      m_leftMargin = 0.0f;
      m_topMargin = 0.0f;
      Preview();
      break;
    case kLayoutPrintTool: {
      if (!m_printDlg || !StartPrintJob(*m_printDlg, this)) {
        ShowWarning(this, "unable to start printout");
        break;
      }
      // The entire-window path moves the device out of the record, so nothing after it may count
      // on m_printDlg still holding it. Note that PrintImage takes the page height before the
      // width.
      if (m_command == kPrintEntireWindow)
        PrintImage(std::move(m_printDlg->device), m_leftMargin, m_topMargin, m_imageWidth, m_pageHeight, m_pageWidth);
      else
        PrintSelectedArea(*m_printDlg, RegisteredWindow(WindowId::DataBuffers), m_leftMargin, m_topMargin,
                          m_imageWidth);
      break;
    }
    case kLayoutPrintSetupTool:
      if (!m_printDlg) break;
      m_printDlg->owner = this;
      CurrentPrintService().RunPrintSetupDialog(*m_printDlg);
      // Must run before the two reads below, which pick up the page size from the globals. Margins
      // and image width stay as they were.
      GetPrinterPageSize(*m_printDlg);
      m_pageWidth = g_pageWidthInches;
      m_pageHeight = g_pageHeightInches;
      Preview();
      break;
    default:
      break;
  }
}

void CPrintLayoutDlg::OnTextChange(int id, const QString& text)
{
  // Taken as it is typed: only text that is one number within a float's range; text that is no
  // number yet ("", "-", "2e") or a number beyond a float waits for the field to be finished,
  // which says so.
  float* target = ToolValue(id);
  if (!target) return;
  // try_emplace keeps the first value of a typing session; later keys do not overwrite it, so
  // OnTextFinished can go back to it.
  m_beforeTyping.try_emplace(id, *target);
  const std::optional<float> value = ReadFieldNumber(QStringToAnsi(text).c_str());
  if (!value || std::fabs(*value) == FLT_MAX) return;
  // Typing "12" passes through "1", so a small width is left untaken here and refused only when
  // the field is finished.
  if (id == kLayoutImageWidthTool && *value <= 1.0f) return;
  *target = *value;
  // Set just around Preview(), so that the other fields are refreshed and this one is not.
  m_typingTool = id;
  Preview();
  m_typingTool = 0;
}

float* CPrintLayoutDlg::ToolValue(int id)
{
  switch (id) {
    case kLayoutImageWidthTool:
      return &m_imageWidth;
    case kLayoutTopMarginTool:
      return &m_topMargin;
    case kLayoutLeftMarginTool:
      return &m_leftMargin;
    default:
      return nullptr;
  }
}

void CPrintLayoutDlg::OnTextFinished(int id)
{
  const auto it = m_fields.find(id);
  float* target = ToolValue(id);
  if (it == m_fields.end() || !target) return;
  // A refused text changes nothing: a number its first keys made (the 1e3 of 1e39) goes back to
  // the value the field held before the typing.
  const auto before = m_beforeTyping.find(id);
  const float kept = before != m_beforeTyping.end() ? before->second : *target;
  // Erased only after its value is copied, so that the next typing records a fresh starting value.
  if (before != m_beforeTyping.end()) m_beforeTyping.erase(before);
  QLineEdit* field = it->second;
  const QString keptText = OneDecimal(kept);
  // Restores the text and, if typing had changed it, the stored value: with 6.5 kept, typing "5",
  // deleting it and typing "1" leaves 5 stored until this puts 6.5 back.
  const auto showKept = [this, field, target, kept, keptText] {
    field->setText(keptText);
    if (*target != kept) {
      *target = kept;
      Preview();
    }
  };
  const std::optional<float> value = TakeFieldNumber(field, showKept);
  // An accepted number needs no assignment here, because OnTextChange stored it while it was
  // typed.
  if (!value) return;
  if (id == kLayoutImageWidthTool && *value <= 1.0f)
    RefuseFieldNumber(field, "an image width is more than 1 inch", showKept);
}

namespace quorra {

CPrintLayoutDlg& PrintLayoutDialog()
{
  // Without a main window the cast gives null and the dialog has no parent; with one, Qt deletes
  // the dialog along with it.
  if (!g_printLayoutDlg) g_printLayoutDlg = new CPrintLayoutDlg(qobject_cast<QWidget*>(MainFrameWindow()));
  return *g_printLayoutDlg;
}

}  // namespace quorra
