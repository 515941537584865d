/*
 * Moves a widget between its place in a nested box layout and a cover over the page. HoldingLayout
 * finds that layout by recursion, SetCompact keeps index, stretch and minimum size from one call
 * to the opposite one, and the event filter set on the page repeats Cover at each resize while
 * compact.
 */
#include "spectroscopy/ui/compact_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QWidget>

namespace quorra {

namespace {

// The box layout below `layout` that holds `widget` directly, nullptr when none does.
QBoxLayout* HoldingLayout(QLayout* layout, QWidget* widget)
{
  if (!layout) return nullptr;
  if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0) return box;
  for (int i = 0; i < layout->count(); ++i)
    if (QBoxLayout* inner = HoldingLayout(layout->itemAt(i)->layout(), widget)) return inner;
  return nullptr;
}

}  // namespace

CompactOverlay::CompactOverlay(QWidget* page, QWidget* shown) : QObject(page), m_page(page), m_shown(shown)
{
  page->installEventFilter(this);
}

void CompactOverlay::SetCompact(bool compact)
{
  // A second call with true would save the zeroed minimum size as the old one.
  if (compact == m_compact) return;
  m_compact = compact;
  if (compact) {
    m_layout = HoldingLayout(m_page->layout(), m_shown);
    if (m_layout) {
      // Index and stretch must be read before removeWidget, which ends the widget's place in the
      // layout.
      m_index = m_layout->indexOf(m_shown);
      m_stretch = m_layout->stretch(m_index);
      m_layout->removeWidget(m_shown);
    }
    m_minimum = m_shown->minimumSize();
    m_shown->setMinimumSize(0, 0);
    m_shown->setAutoFillBackground(true);
    Cover();
    m_shown->raise();
    m_shown->show();
    return;
  }
  m_shown->setMinimumSize(m_minimum);
  if (m_layout) m_layout->insertWidget(m_index, m_shown, m_stretch);
  m_layout = nullptr;
}

void CompactOverlay::Cover()
{
  m_shown->setGeometry(m_page->rect());
}

bool CompactOverlay::eventFilter(QObject* watched, QEvent* event)
{
  if (m_compact && watched == m_page && event->type() == QEvent::Resize) Cover();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorra
