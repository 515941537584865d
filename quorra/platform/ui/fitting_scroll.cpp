#include "platform/ui/fitting_scroll.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace quorra {

FittingScroll::FittingScroll(QWidget* parent) : QScrollArea(parent)
{
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
}

QSize FittingScroll::sizeHint() const
{
  return widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QScrollArea::sizeHint();
}

bool FittingScroll::eventFilter(QObject* watched, QEvent* event)
{
  const bool result = QScrollArea::eventFilter(watched, event);
  if (watched == widget() && event->type() == QEvent::LayoutRequest) {
    // Only content that needs more than before grows the window, and no further than the room on
    // its screen: one the operator made smaller stays so.
    const QSize needed = widget()->minimumSizeHint();
    QWidget* frame = window();
    if (needed != m_needed && frame->isVisible()) {
      const QSize missing = (needed - viewport()->size()).expandedTo(QSize(0, 0));
      QSize grown = frame->size() + missing;
      if (const QSize room = RoomOnScreen(*frame); room.isValid())
        grown = grown.boundedTo(room.expandedTo(frame->size()));
      if (grown != frame->size()) frame->resize(grown);
    }
    m_needed = needed;
  }
  return result;
}

QSize RoomOnScreen(const QWidget& window)
{
  constexpr int kTitleBarRoom = 40;
  const QScreen* screen = window.screen();
  return screen ? screen->availableGeometry().size() - QSize(0, kTitleBarRoom) : QSize();
}

void ResizeInsideScreen(QWidget& window)
{
  QSize wanted = window.sizeHint();
  const QSize room = RoomOnScreen(window);
  if (room.isValid()) {
    // A window lower than its content shows a vertical scroll bar beside it: that much wider.
    if (wanted.height() > room.height()) wanted.rwidth() += window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    wanted = wanted.boundedTo(room);
  }
  window.resize(wanted);
}

}  // namespace quorra
