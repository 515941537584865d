/*
 * Turns values from its callers, and a few shared flags, into the main window's texts and
 * yes-or-no answers; only the clock writer changes shared state, the two text buffers.
 */
#include "app/main_frame_logic.h"

#include <cstdio>

#include "app/app_info.h"
#include "app/shell_state.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/view_only_state.h"
#include "platform/cformat.h"

namespace quorra {

QString BuildTitle(int interfaceType)
{
  return QString::fromLatin1(kTitlePrefix) + QString::fromLatin1(kProgramVersion) +
         QString::fromLatin1(InterfaceTitleSuffix(interfaceType));
}

void WriteClockTexts(const QDateTime& now)
{
  const QDate d = now.date();
  const QTime t = now.time();
  std::snprintf(g_timeText, sizeof g_timeText, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
  std::snprintf(g_dateText, sizeof g_dateText, "%02d.%02d.%04d", d.day(), d.month(), d.year());
}

std::string FormatCoarseZ(float value, bool approachPage)
{
  // Both limits are the first whole values that need eight characters, one more than the padded
  // width: 12.5 gives 00012.5, 100000.0 no longer fits.
  if (approachPage && value >= 100000.0f) return " +OVFL";
  if (approachPage && value <= -10000.0f) return " -OVFL";
  return FormatC("%07.1f", static_cast<double>(value));
}

int ApproachIndicatorPicture(int approachState, int second)
{
  const bool odd = second % 2 != 0;
  if (approachState == 1 || approachState == 100) return odd ? 1 : 0;
  if (approachState == 2 || approachState == 101) return odd ? 1 : 2;
  return -1;
}

int IsEnableAllowed()
{
  if (g_viewOnly || g_viewMode.load()) return 0;
  int first = 0;
  // Only whether a buffer is enabled counts, not which one; with none enabled the group is not
  // asked and the answer is 1.
  if (FindFirstEnabledBuffer(first) && GroupIsControllerEnabled(g_currentBuffer)) return 0;
  return 1;
}

void AddToRecentFileList(QStringList& list, const QString& path)
{
  if (path.isEmpty()) return;
  // Runs backwards so that a removal does not shift entries still to be checked.
  for (int i = list.size() - 1; i >= 0; --i)
    if (list[i] == path) list.removeAt(i);  // names that differ in case are different files here
  list.prepend(path);
  while (list.size() > kRecentFileCount) list.removeLast();
}

}  // namespace quorra
