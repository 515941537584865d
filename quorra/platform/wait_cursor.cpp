/*
 * Pushes one wait cursor onto Qt's override-cursor stack and pops it at most once, with m_shown
 * recording whether a pop is owed.
 */
#include "platform/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace quorra {

WaitCursor::WaitCursor()
{
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  m_shown = true;
}

WaitCursor::~WaitCursor()
{
  Restore();
}

void WaitCursor::Restore()
{
  if (!m_shown) return;
  m_shown = false;
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace quorra
