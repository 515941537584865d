/*
 * Finds a window's edit mark and sets one up for windows without a refresh guard.
 */
#include "platform/ui/edit_mark.h"

namespace quorra {

EditMark::EditMark(QObject* window) : QObject(window) {}

EditMark* EditMark::Of(QObject* window)
{
  // Direct children only, so a nested window's mark is not mistaken for this one's.
  return window ? window->findChild<EditMark*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

EditMark* WatchOperatorEdits(QWidget* window)
{
  // Static because the connections keep a reference to it after this call returns.
  static const bool kNeverRefreshing = false;
  return WatchOperatorEdits(window, kNeverRefreshing);
}

}  // namespace quorra
