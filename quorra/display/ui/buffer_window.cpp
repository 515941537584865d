#include "display/ui/buffer_window.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "analysis/cross_section_plots.h"
#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "app/ui/desktop_windows.h"
#include "control/acquisition_timers.h"
#include "data/buffer_banks.h"
#include "data/scan_settings.h"
#include "display/marker_lines.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "display/tile_drawing.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

bool DisplayActive()
{
  return g_acquisitionTimers.displayActive != 0;
}

// The composition aspect (height over width); until it is first computed 0.8.
float CompositionAspect()
{
  return g_compositionAspect > 0.0f ? g_compositionAspect : 0.8f;
}

}  // namespace

CBufferWindowDlg* CreateBufferWindow(QWidget* owner)
{
  auto* window = new (std::nothrow) CBufferWindowDlg(owner);
  if (!window) return nullptr;
  RegisterWindow(WindowId::DataBuffers, window);
  g_layoutWindows[kDataBuffersSlot] = window;
  if (g_compositionAspect <= 0.0f) g_compositionAspect = 0.8f;
  return window;
}

}  // namespace quorra

using namespace quorra;

// The picture of the window below its menu and tool bar; its pixels are the memory picture's, and
// its mouse events go to the mouse tools.
class BufferCanvas : public QWidget {
 public:
  explicit BufferCanvas(CBufferWindowDlg* window) : QWidget(window), m_window(window)
  {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Image tiles"));
  }

 protected:
  void paintEvent(QPaintEvent* event) override { m_window->PaintCanvas(event); }
  void resizeEvent(QResizeEvent*) override { m_window->OnCanvasResize(); }
  void mousePressEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton) m_window->CanvasMouse(0, e->position().x(), e->position().y(), true);
  }
  void mouseMoveEvent(QMouseEvent* e) override
  {
    m_window->CanvasMouse(1, e->position().x(), e->position().y(), e->buttons() & Qt::LeftButton);
  }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    if (e->button() == Qt::LeftButton) m_window->CanvasMouse(2, e->position().x(), e->position().y(), false);
  }

 private:
  CBufferWindowDlg* m_window;
};

CBufferWindowDlg::CBufferWindowDlg(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint)
{
  setWindowTitle(QStringLiteral("Data Buffers"));
  // Until a profile is picked, the cross-section request is a short vertical line on buffer 0.
  g_crossSectionLine = CrossSectionLine{1, 0, 0, 0, 16, 16};
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_menuBar = new QMenuBar(this);
  layout->setMenuBar(m_menuBar);
  BuildMenu();
  m_barArea = new QWidget(this);
  layout->addWidget(m_barArea);
  BuildToolBar();
  m_stateLine = new QLabel(this);
  m_stateLine->setObjectName(QStringLiteral("stateLine"));
  m_stateLine->setWordWrap(true);
  m_stateLine->setContentsMargins(4, 1, 4, 1);
  layout->addWidget(m_stateLine);
  m_canvas = new BufferCanvas(this);
  layout->addWidget(m_canvas, 1);
  resize(800, 640);
  // Drawing may happen on the acquisition worker: the repaint is asked for with a queued call.
  g_screenBitmap.changed = [this](const QRegion& part) {
    m_pictureChanged = true;
    QMetaObject::invokeMethod(
        this, [this, part] { m_canvas->update(part); }, Qt::QueuedConnection);
  };
  UpdateToolStates();
}

CBufferWindowDlg::~CBufferWindowDlg()
{
  {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    g_screenBitmap.changed = nullptr;
  }
  if (g_layoutWindows[kDataBuffersSlot] == this) g_layoutWindows[kDataBuffersSlot] = nullptr;
}

CompositionRect CBufferWindowDlg::ScreenRect() const
{
  return ScreenRectOf(this);
}

// The picture's share of the window: the menu and the tool bar count with the frame.
CompositionRect CBufferWindowDlg::ClientRect() const
{
  const QSize size = CanvasSize();
  return CompositionRect{0, 0, size.width(), size.height()};
}

QSize CBufferWindowDlg::CanvasSize() const
{
  // A hidden window lays out its children only when shown; until then the bars' wishes count.
  // The bands wrap, so their height depends on the window's width.
  const int top = isVisible() ? m_canvas->y()
                              : m_menuBar->sizeHint().height() + m_barArea->heightForWidth(width()) +
                                    m_stateLine->heightForWidth(width());
  return QSize(width(), std::max(0, height() - top));
}

bool CBufferWindowDlg::IsVisible() const
{
  return isVisible();
}

void CBufferWindowDlg::MoveTo(int32_t left, int32_t top)
{
  move(left, top);
}

void CBufferWindowDlg::ResizeTo(int32_t width, int32_t height)
{
  ResizeFrameTo(this, width, height);
}

void CBufferWindowDlg::SetShown(bool shown)
{
  setVisible(shown);
}

void CBufferWindowDlg::BringToTop()
{
  raise();
}

CBufferWindowDlg::SizeCheck CBufferWindowDlg::Sizes() const
{
  const CompositionRect outer = ScreenRect();
  const DesktopSlot& accepted = g_desktopLayout[kDataBuffersSlot];
  SizeCheck c;
  c.w = std::min(outer.right - outer.left, kScreenWidth);
  c.h = std::min(outer.bottom - outer.top, kScreenHeight);
  c.ws = accepted.right - accepted.left;
  c.hs = accepted.bottom - accepted.top;
  const QSize canvas = CanvasSize();
  c.nw = (outer.right - outer.left) - canvas.width();
  c.nh = (outer.bottom - outer.top) - canvas.height();
  c.a = CompositionAspect();
  return c;
}

void CBufferWindowDlg::AcceptWindowRect()
{
  const CompositionRect r = ScreenRect();
  DesktopSlot& slot = g_desktopLayout[kDataBuffersSlot];
  slot.left = r.left;
  slot.top = r.top;
  slot.right = r.right;
  slot.bottom = r.bottom;
}

// The Buffer Assignment window's 500 ms timer fits the compositions and redraws.
void CBufferWindowDlg::RequestRefit()
{
  g_acquisitionTimers.pendingLayout = 1;
}

void CBufferWindowDlg::RedrawAll(bool updateTools)
{
  if (!DisplayActive()) return;
  // A redraw follows every change of the current buffer, whoever made it.
  ShowStateLine();
  const SizeCheck c = Sizes();
  const int w = c.w, h = c.h, ws = c.ws, hs = c.hs, nw = c.nw, nh = c.nh;
  const float a = c.a;
  const CompositionRect outer = ScreenRect();
  const DesktopSlot& accepted = g_desktopLayout[kDataBuffersSlot];
  if (!m_cropFrame && (w != ws || h != hs)) {
    QWidget* owner = parentWidget();
    int fitWidth = w, fitHeight = h;
    if (std::abs(ws - w) <= std::abs(hs - h)) {
      fitWidth = static_cast<int>((h - nh) / a + nw);
      const int limit = std::min(owner ? owner->frameGeometry().right() + 1 : kScreenWidth, kScreenWidth);
      if (fitWidth > limit) {
        AcceptWindowRect();
        RequestRefit();
        return;
      }
    } else {
      fitHeight = static_cast<int>((w - nw) * a + nh);
      const int limit = std::min(owner ? owner->frameGeometry().bottom() + 1 : kScreenHeight, kScreenHeight);
      if (fitHeight > limit) {
        AcceptWindowRect();
        RequestRefit();
        return;
      }
    }
    if (fitWidth <= ws && fitHeight <= hs) return;
    AcceptWindowRect();
    RequestRefit();
    return;
  }
  if (outer.left != accepted.left || outer.top != accepted.top) AcceptWindowRect();
  {
    std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
    if (!g_screenBitmap.image.isNull()) {
      QPainter dc(&g_screenBitmap.image);
      LiftToolMarkers(dc);
      FillRectColor(dc, 0, 0, kScreenWidth, kScreenHeight, g_dialogColor);
      DrawAllBufferTiles(dc, g_currentBuffer, 1, 0, 0);
      DrawSelectionCheckmark(dc, g_currentBuffer);
    }
  }
  display().ForgetIconPositions();
  analysis().RefreshFftPage();
  if (updateTools) display().UpdateToolStates();
}

void CBufferWindowDlg::OnPaint()
{
  RedrawAll(false);
}

void CBufferWindowDlg::RecalcLayoutAspect()
{
  const int32_t cropFrame = m_cropFrame;
  m_cropFrame = 1;
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  const CompositionRect& r = g_windowCompositions.rects[comp];
  if (r.right != r.left)
    g_compositionAspect = static_cast<float>(r.bottom - r.top) / static_cast<float>(r.right - r.left);
  m_cropFrame = cropFrame;
  RequestRefit();
}

void CBufferWindowDlg::OnSize()
{
  if (m_cropFrame || !DisplayActive()) return;
  const SizeCheck c = Sizes();
  const int w = c.w, h = c.h, ws = c.ws, hs = c.hs, nw = c.nw, nh = c.nh;
  const float a = c.a;
  if (w == ws && h == hs) return;
  int fitWidth = w, fitHeight = h;
  if (std::abs(ws - w) <= std::abs(hs - h)) {
    fitWidth = static_cast<int>((h - nh) / a + nw);
    if (fitWidth >= kScreenWidth) {
      fitWidth = kScreenWidth;
      fitHeight = static_cast<int>(a * kScreenWidth);
    }
  } else {
    fitHeight = static_cast<int>((w - nw) * a + nh);
    if (fitHeight >= kScreenHeight) {
      fitHeight = kScreenHeight;
      fitWidth = static_cast<int>(kScreenHeight / a);
    }
  }
  if (fitWidth >= ws && fitHeight >= hs) return;
  AcceptWindowRect();
  RequestRefit();
}

void CBufferWindowDlg::OnCanvasResize()
{
  const QSize share = size() - m_canvas->size();
  const bool changed = m_barShare.isValid() && share != m_barShare;
  m_barShare = share;
  // The state line or the tool bands took another number of rows, which changes the picture's
  // height also when the window keeps its size: the tiles were fitted to the picture as it was and
  // are fitted to the new one, or their bottom is cut off (taller bars) or a strip below them stays
  // empty (lower ones). A change of the window's size alone is the size checks' business.
  if (changed && !m_cropFrame && DisplayActive()) RequestRefit();
}

void CBufferWindowDlg::PaintCanvas(QPaintEvent* event)
{
  // A repaint the picture asked for shows it as it is; any other (exposure, size) redraws first.
  if (!m_pictureChanged.exchange(false)) OnPaint();
  QPainter p(m_canvas);
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  p.fillRect(event->rect(), QColor(g_dialogColor));
  if (!g_screenBitmap.image.isNull()) {
    const QRect shown = event->rect() & g_screenBitmap.image.rect();
    p.drawImage(shown, g_screenBitmap.image, shown);
  }
}

void CBufferWindowDlg::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  OnSize();
}
