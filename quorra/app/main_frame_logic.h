#pragma once
// The main window's decisions that need no window: its title, the status line's clock and coarse
// Z read-out, whether the "Enable" tool may be used and the recent-file list.
#include <string>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quorra {

// "Veltrane Corporation: Tarvix 5.3" and the interface: FIREWIRE (1), PCLINK (2), SIMULATION (4),
// USB for any other type.
QString BuildTitle(int interfaceType);

// Writes g_timeText and g_dateText from the local time.
void WriteClockTexts(const QDateTime& now);

// The coarse Z position as "%07.1f"; the approach page shows " +OVFL" from 100000.0 and " -OVFL"
// down from -10000.0, the inertial approach page always the number.
std::string FormatCoarseZ(float value, bool approachPage);

// The picture the approach pages' movement indicator shows at a status tick in the given second:
// 0, 1 or 2 for its first, second or third picture, -1 to leave it. Approaching (states 1, 100)
// alternates the first (even seconds) and the second; withdrawing (2, 101) the second (odd
// seconds) and the third.
int ApproachIndicatorPicture(int approachState, int second);

// 1 when the current buffer's group may be made the one live on the controller.
int IsEnableAllowed();

// The framework's recent-file list: the entry goes first, an equal entry (any letter case) moves
// up, the list keeps four.
void AddToRecentFileList(QStringList& list, const QString& path);

}  // namespace quorra
