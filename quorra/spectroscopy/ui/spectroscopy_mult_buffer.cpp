#include "spectroscopy/ui/spectroscopy_mult_buffer.h"

#include <algorithm>
#include <iterator>

#include <QCloseEvent>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>

#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/plot_layout.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/spectroscopy_plot_area.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra {
namespace {

constexpr int kViewerSlots = 32;
// The least plot frame height the small plots are cut from on a low viewer.
constexpr int kSmallestMatrixFrame = 80;
QPointer<CSpectMultBuffer> g_multBufferPages[kViewerSlots];

SpectroscopyPage* PageOfViewerSlot(int slot)
{
  if (slot < 0 || slot >= static_cast<int>(std::size(g_spectroscopyPages))) return nullptr;
  return g_spectroscopyPages[slot];
}

QColor MatrixColor(int32_t bgr)
{
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QRect ToQRect(const MatrixRect& r)
{
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// One buffer's curve reduced into its small plot with the plots' own curve drawing, over the
// page's current X display range and the first channel's Y range: rising points blue, falling
// points in the page's curve colour.
void DrawSmallCurve(QPainter& dc, const SpectroscopyPage& page, int buffer, const QRect& plot)
{
  const QRect area = plot.adjusted(1, 1, -1, -1);  // inside the frame
  const float xLow = page.out_dspl_low, xHigh = page.out_dspl_high;
  const float yLow = page.input_low, yHigh = page.input_high;
  if (xHigh == xLow || yHigh == yLow) return;
  const QColor falling = page.profile.codes[4][0] == 'F' ? QColor(0, 200, 0) : QColor(255, 0, 0);
  static uint16_t pixels[kSpectroscopyBufferPoints];
  dc.save();
  dc.setClipRect(area);
  DrawBufferCurve(dc, page, buffer, area, xLow, xHigh - xLow, yLow, yHigh - yLow, false, QColor(0, 0, 255), falling,
                  pixels);
  dc.restore();
}

}  // namespace

CSpectMultBuffer::CSpectMultBuffer(int slot, QWidget* parent) : QWidget(parent), m_slot(slot)
{
  setWindowTitle(QStringLiteral("Spectroscopy Buffers A to Y"));
  setObjectName(QStringLiteral("CSpectMultBuffer"));
  setAccessibleName(QStringLiteral("Spectroscopy Buffers A to Y"));
  BufferMatrix matrix;
  ComputeBufferMatrix(kMatrixPlotAreaWidth, kMatrixPlotAreaHeight, false, matrix);
  FitToMatrix(matrix);
  if (slot >= 0 && slot < kViewerSlots) g_multBufferPages[slot] = this;
}

void CSpectMultBuffer::CurrentMatrix(BufferMatrix& matrix) const
{
  const SpectroscopyPage* page = PageOfViewerSlot(m_slot);
  const bool viewOnly = page && page->viewOnly != 0;
  QSize frame;
  if (CIVSpectroscopyXY* xy = ViewerPageWindow(m_slot)) frame = xy->PlotFrameSize();
  if (frame.isEmpty()) frame = QSize(kMatrixPlotAreaWidth, kMatrixPlotAreaHeight);
  ComputeBufferMatrix(frame.width(), frame.height(), viewOnly, matrix);
  // Where the viewer has less height than the plots' sizes ask (the "X vs. Y" page's plots take more
  // of it than the rows of small plots can), the small plots grow less tall, so that the rows of
  // buffers A to Y, their patches and the hint are seen without scrolling.
  const int room = RoomHeight();
  for (int height = frame.height(); room > 0 && NeededHeight(matrix) > room && height > kSmallestMatrixFrame;) {
    height -= 2;
    ComputeBufferMatrix(frame.width(), height, viewOnly, matrix);
  }
}

int CSpectMultBuffer::NeededHeight(const BufferMatrix& matrix) const
{
  return HintTop(matrix) + fontMetrics().height() + 4;
}

int CSpectMultBuffer::HintTop(const BufferMatrix& matrix)
{
  // Under the patches of the last row (buffers U to Y); buffer Z's row is drawn empty.
  return PatchRect(matrix[24]).bottom + 4;
}

int CSpectMultBuffer::RoomHeight() const
{
  // The height of the scroll area that shows the page in its sheet; 0 for a page on its own or one
  // not shown, whose scroll area has no height of its own yet.
  const QWidget* viewport = parentWidget();
  const bool shown = viewport && viewport->isVisible() && qobject_cast<const QScrollArea*>(viewport->parentWidget());
  return shown ? viewport->height() : 0;
}

void CSpectMultBuffer::FitToMatrix(const BufferMatrix& matrix)
{
  const QSize room(matrix[4].right + 4, NeededHeight(matrix));
  if (minimumSize() != room) setMinimumSize(room);
}

void CSpectMultBuffer::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  FollowPlotFrame();
}

void CSpectMultBuffer::FollowPlotFrame()
{
  BufferMatrix matrix;
  CurrentMatrix(matrix);
  FitToMatrix(matrix);
}

void CSpectMultBuffer::showEvent(QShowEvent* event)
{
  FollowPlotFrame();
  QWidget::showEvent(event);
}

void CSpectMultBuffer::paintEvent(QPaintEvent*)
{
  RenderShown();
  QPainter(this).drawImage(0, 0, m_shown);
  spectroscopy().UpdateFrameMenus(m_slot);
}

void CSpectMultBuffer::RenderShown()
{
  // Drawn into a picture kept for the clicks, which read the colours shown around them.
  m_shown = QImage(size(), QImage::Format_RGB32);
  QPainter dc(&m_shown);
  dc.setFont(font());
  PaintMatrix(dc);
}

void CSpectMultBuffer::PaintMatrix(QPainter& dc)
{
  dc.fillRect(rect(), palette().window());
  SpectroscopyPage* page = PageOfViewerSlot(m_slot);
  if (!page) return;
  BufferMatrix matrix;
  CurrentMatrix(matrix);
  const int current = std::clamp(page->currentBuffer, 0, kSpectroscopyLetters - 1);
  for (int i = 0; i < kSpectroscopyLetters - 1; ++i) {
    const QRect plot = ToQRect(matrix[i]);
    dc.fillRect(plot, QColor(230, 230, 230));
    dc.setPen(Qt::black);
    dc.drawRect(plot.adjusted(0, 0, -1, -1));  // the outline inside the rectangle
    DrawSmallCurve(dc, *page, i, plot);
    dc.save();
    dc.setClipRect(plot);
    dc.setPen(i == current ? QColor(255, 0, 0) : QColor(0, 0, 0));
    dc.drawText(QRect(plot.right() + 1 - 14, plot.top(), 14, 16), Qt::AlignLeft | Qt::AlignTop,
                QString(QChar('A' + i)));
    dc.restore();
    const MatrixRect patch = PatchRect(matrix[i]);
    dc.fillRect(QRect(patch.left, patch.top, patch.right - patch.left, patch.bottom - patch.top),
                MatrixColor(page->overlayColors[i]));
    page->patchColors[i] = int32_t(ShownPixel(matrix[i].left + 2, matrix[i].bottom + 4));
    const bool marked = page->overlayFlags[i] && i != current;
    dc.setPen(marked ? QColor(0, 0, 0) : palette().window().color());
    dc.drawText(QRect(matrix[i].left + 17, matrix[i].bottom - 1, 14, 16), Qt::AlignLeft | Qt::AlignTop,
                QStringLiteral("x"));
  }
  dc.setPen(Qt::black);
  dc.drawText(QPoint(0, HintTop(matrix) + fontMetrics().ascent()),
              QStringLiteral("Click color patch underneath buffer to turn overlay on/off, double-click to edit color. "
                             "Click inside plot to select buffer. View overlay in x vs.y window!"));
}

int64_t CSpectMultBuffer::ShownPixel(int x, int y) const
{
  if (!m_shown.valid(x, y)) return -1;
  const QRgb rgb = m_shown.pixel(x, y);
  return int64_t(qRed(rgb)) | int64_t(qGreen(rgb)) << 8 | int64_t(qBlue(rgb)) << 16;
}

void CSpectMultBuffer::Click(int x, int y, int setColour, unsigned colour)
{
  SpectroscopyPage* page = PageOfViewerSlot(m_slot);
  if (!page) return;
  BufferMatrix matrix;
  CurrentMatrix(matrix);
  if (m_shown.size() != size()) RenderShown();  // not shown yet at this size
  const MatrixPixel shown = [this](int px, int py) { return ShownPixel(px, py); };
  if (OnBufferMatrixClick(*page, matrix, x, y, setColour, colour, shown) < 0) return;
  spectroscopy().RefreshPage(m_slot);
  update();
}

void CSpectMultBuffer::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton) Click(event->position().toPoint().x(), event->position().toPoint().y(), 0, 0);
}

void CSpectMultBuffer::mouseDoubleClickEvent(QMouseEvent* event)
{
  const SpectroscopyPage* page = PageOfViewerSlot(m_slot);
  if (!page || event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  BufferMatrix matrix;
  CurrentMatrix(matrix);
  // The patches as the screen shows them are the custom colours, and the buffer under the click
  // (if any) gives the colour the dialog starts at.
  const int b = HitTestBufferMatrix(matrix, at.x(), at.y());
  const int64_t chosen =
      AskOverlayColor(page->patchColors, b >= 0 ? int64_t(uint32_t(page->patchColors[b])) : -1, this);
  if (chosen < 0) return;
  Click(at.x(), at.y(), 1, uint32_t(chosen));
}

int64_t AskOverlayColor(const int32_t (&custom)[kSpectroscopyLetters], int64_t start, QWidget* parent)
{
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, MatrixColor(custom[i]));
  const QColor chosen =
      QColorDialog::getColor(start >= 0 ? MatrixColor(int32_t(start)) : QColor(), parent, QStringLiteral("Color"));
  if (!chosen.isValid()) return -1;
  return int64_t(chosen.red()) | int64_t(chosen.green()) << 8 | int64_t(chosen.blue()) << 16;
}

void CSpectMultBuffer::closeEvent(QCloseEvent* event)
{
  hide();
  event->ignore();
}

void RedrawBufferMatrix(int slot)
{
  if (slot < 0 || slot >= kViewerSlots) return;
  CSpectMultBuffer* page = g_multBufferPages[slot];
  if (!page || !page->isVisible()) return;
  page->FollowPlotFrame();
  page->update();
}

QWidget* ScrolledMultBufferPage(CSpectMultBuffer* page, QWidget* parent)
{
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setWidget(page);
  area->setAccessibleName(page->accessibleName());
  return area;
}

CBufferColorStrip::CBufferColorStrip(const int32_t (&colors)[kSpectroscopyLetters], QWidget* parent)
    : QWidget(parent), m_colors(colors)
{
  setFixedWidth(20);
  setAccessibleName(QStringLiteral("Overlay colors"));
}

void CBufferColorStrip::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  QFont small = font();
  small.setPixelSize(9);
  dc.setFont(small);
  dc.setPen(QColor(230, 230, 230));
  for (int i = 0; i < kSpectroscopyLetters; ++i) {
    const MatrixRect cell = ColorStripCell(i);
    dc.fillRect(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top), MatrixColor(m_colors[i]));
    dc.drawText(QRect(cell.left + 2, cell.top - 1, cell.right - cell.left, cell.bottom - cell.top + 1),
                Qt::AlignLeft | Qt::AlignTop, QString(QChar('A' + i)));
  }
}

}  // namespace quorra
