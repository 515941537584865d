#include "display/ui/print_layout_dlg.h"

#include <memory>
#include <new>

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
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/window_registry.h"

namespace quorra {

CPrintLayoutDlg* g_printLayoutDlg = nullptr;

namespace {

// The drag of the image in the preview: its rectangle, whether a drag runs, the last mouse point
// (x -1: none).
struct LayoutDrag {
  QRect rect;
  bool dragging = false;
  QPoint last{-1, -1};
};
LayoutDrag g_layoutDrag;

QString OneDecimal(float value)
{
  return QString::fromStdString(FormatC("%0.1f", static_cast<double>(value)));
}

}  // namespace

// The page area of the dialog: paints the preview and passes the mouse on.
class PrintLayoutPreview : public QWidget {
 public:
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
    edit->setFixedWidth(40);
    m_toolBar->addWidget(edit);
    m_fields[f.id] = edit;
    const int id = f.id;
    connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) { OnTextChange(id, text); });
  }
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
  Preview();
}

CPrintLayoutDlg::~CPrintLayoutDlg()
{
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
  m_preview->setFixedSize(360, height);
  UpdateTexts();
  m_preview->update();
}

QRect CPrintLayoutDlg::PreviewRect() const
{
  const QSize c = PreviewSize();
  const PrintSelection area = LimitedPrintSelection();
  const int left = static_cast<int>(m_leftMargin * c.width() / m_pageWidth);
  const int top = static_cast<int>(m_topMargin * c.height() / m_pageHeight);
  const int right = left + static_cast<int>(m_imageWidth * c.width() / m_pageWidth);
  const int areaWidth = area.right - area.left;
  const int bottom = top + (areaWidth != 0 ? static_cast<int>(static_cast<float>(right - left) *
                                                              static_cast<float>(area.bottom - area.top) / areaWidth)
                                           : 0);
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
  const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kPrintWorkBlockSize]);
  const auto* bufferWindow = qobject_cast<const QWidget*>(RegisteredWindow(WindowId::DataBuffers));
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
    g_pageWidthInches = pageWidth;
    g_pageHeightInches = pageHeight;
  }
  if (g_layoutDrag.dragging) {
    dc.save();
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc.setPen(Qt::white);
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(g_layoutDrag.rect);
    dc.restore();
  }
}

void CPrintLayoutDlg::OnMouseMove(QPoint point, Qt::MouseButtons buttons)
{
  if (buttons != Qt::LeftButton) return;
  if (!g_layoutDrag.dragging) {
    g_layoutDrag.rect = PreviewRect();
    g_layoutDrag.dragging = true;
  }
  if (g_layoutDrag.last.x() != -1) g_layoutDrag.rect.translate(point - g_layoutDrag.last);
  g_layoutDrag.last = point;
  const QSize c = PreviewSize();
  m_leftMargin = static_cast<float>(g_layoutDrag.rect.left()) * m_pageWidth / static_cast<float>(c.width());
  m_topMargin = static_cast<float>(g_layoutDrag.rect.top()) * m_pageHeight / static_cast<float>(c.height());
  UpdateTexts();
  m_preview->update();
}

void CPrintLayoutDlg::OnLButtonUp(QPoint)
{
  g_layoutDrag.dragging = false;
  g_layoutDrag.last = QPoint(-1, -1);
  Preview();
}

void CPrintLayoutDlg::OnToolClick(int id)
{
  switch (id) {
    case kLayoutCenterTool: {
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
  const float value = static_cast<float>(LeadingDoubleC(text.toLatin1().constData()));
  switch (id) {
    case kLayoutImageWidthTool:
      if (value <= 1.0f) return;
      m_imageWidth = value;
      break;
    case kLayoutTopMarginTool:
      m_topMargin = value;
      break;
    case kLayoutLeftMarginTool:
      m_leftMargin = value;
      break;
    default:
      return;
  }
  m_typingTool = id;
  Preview();
  m_typingTool = 0;
}

namespace quorra {

CPrintLayoutDlg& PrintLayoutDialog()
{
  if (!g_printLayoutDlg) g_printLayoutDlg = new CPrintLayoutDlg(qobject_cast<QWidget*>(MainFrameWindow()));
  return *g_printLayoutDlg;
}

}  // namespace quorra
