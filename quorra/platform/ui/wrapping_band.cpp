/*
 * Shows a widget's actions as buttons, separator lines and embedded widgets that flow onto as many
 * rows as the width requires. Adding, changing or removing an action arrives in actionEvent, which
 * creates, shows or hides, or drops the matching widget and keeps m_shown and the layout in step.
 * The layout places its items in the order their widgets were added, and passes over hidden ones.
 */
#include "platform/ui/wrapping_band.h"

#include <algorithm>

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QToolButton>
#include <QWidgetAction>

namespace quorra {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent)
{
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

FlowLayout::~FlowLayout()
{
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
  m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
  // The caller owns the item taken. Null for an index out of range is also what ends the
  // destructor's loop.
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
  // As narrow as the widest single item, however many rows that takes.
  QSize size;
  for (const QLayoutItem* item : m_items)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
  // Everything on one row.
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    // Spacing counts only between items: widths 30 and 40 with a spacing of 4 make 74.
    width += item->sizeHint().width() + (width > 0 ? spacing() : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
  QLayout::setGeometry(rect);
  Arrange(rect, true);
}

// Returns the height the rows need at the width of `rect`, margins included; with `place` false it
// only measures and moves nothing.
int FlowLayout::Arrange(const QRect& rect, bool place) const
{
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = std::max(0, spacing());
  int x = area.x();
  int y = area.y();
  int rowHeight = 0;
  for (QLayoutItem* item : m_items) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // right() is the last pixel inside, hence the + 1. In an area 100 wide without gaps, items of
    // 60 and 30 reach 90, so one of 20 starts a new row. The first item of a row never wraps,
    // however wide, or it would leave an empty row above it.
    if (x > area.x() && x + hint.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + gap;
      rowHeight = 0;
    }
    // Only an item first in its row can be cut here: a hint of 150 in an area of 100 gives 100,
    // but a minimum of 120 wins and sticks out.
    const int width = std::max(std::min(hint.width(), area.right() + 1 - x), item->minimumSize().width());
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
    if (place) item->setGeometry(QRect(x, y, width, height));
    x += width + gap;
    rowHeight = std::max(rowHeight, height);
  }
  const QMargins m = contentsMargins();
  // y counts from the origin of `rect`, so its top is taken off: two rows of 24 from y = 10
  // without margins or gaps give 34 + 24 - 10 = 48.
  return y + rowHeight - rect.y() + m.bottom();
}

WrappingBand::WrappingBand(const QString& title, QWidget* parent) : QWidget(parent), m_flow(new FlowLayout(this))
{
  setWindowTitle(title);
  setAccessibleName(title);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrappingBand::addWidget(QWidget* widget)
{
  m_flow->addWidget(widget);
}

QAction* WrappingBand::AddWidgetTool(QWidget* widget)
{
  auto* action = new QWidgetAction(this);
  action->setDefaultWidget(widget);
  // Delivers ActionAdded to actionEvent at once, so the widget is in the band on return. The
  // action owns the widget from setDefaultWidget on.
  addAction(action);
  return action;
}

QToolButton* WrappingBand::ButtonFor(const QAction* action) const
{
  return qobject_cast<QToolButton*>(WidgetFor(action));
}

void WrappingBand::actionEvent(QActionEvent* event)
{
  QAction* action = event->action();
  switch (event->type()) {
    case QEvent::ActionAdded: {
      QWidget* shown = nullptr;
      if (auto* widgetAction = qobject_cast<QWidgetAction*>(action)) {
        shown = widgetAction->requestWidget(this);
      } else if (action->isSeparator()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedWidth(6);
        shown = line;
      } else {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        // A click leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setDefaultAction(action);
        shown = button;
      }
      // A widget action gives no widget when its default one is already in use; the action then
      // gets no entry in m_shown.
      if (!shown) break;
      shown->setVisible(action->isVisible());
      m_shown.insert(action, shown);
      m_flow->addWidget(shown);
      break;
    }
    case QEvent::ActionChanged:
      // A button follows its action's text, ticks and enable by itself, but not its visibility.
      if (QWidget* shown = WidgetFor(action)) shown->setVisible(action->isVisible());
      break;
    case QEvent::ActionRemoved:
      if (QWidget* shown = m_shown.take(action)) {
        m_flow->removeWidget(shown);
        // An embedded widget goes back to its action, which owns it; buttons and separator lines
        // were made here and are deleted here.
        if (auto* widgetAction = qobject_cast<QWidgetAction*>(action))
          widgetAction->releaseWidget(shown);
        else
          delete shown;
      }
      break;
    default:
      break;
  }
  QWidget::actionEvent(event);
}

}  // namespace quorra
