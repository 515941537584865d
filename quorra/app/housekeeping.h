#pragma once
// The housekeeping at the end of a run: the undo copies of images and spectroscopy curves are
// deleted from "Undo/" below the program folder, with the progress window showing it.
#include <functional>

#include <QString>

namespace quorra {

// Deletes the undo files of the folder, kind by kind (".STP", ".ivs", ".ech", ".xt1", ".xts"):
// each kind counts up from UNDO1 and stops at the first file that cannot be deleted, a missing
// one included. The undo levels of a run are numbered without gaps from 1, and a later run
// overwrites any left behind before it reads them back. beforeEach runs before every deletion
// attempt, the failing one included. Returns the number of files deleted.
int DeleteUndoFiles(const QString& undoFolder, const std::function<void()>& beforeEach);

// Shows "Performing Housekeeping..." in the progress window and deletes the undo files.
void ShutdownHousekeeping();

// The display stops and the controller is left safe: in VIEW mode the display stops before the
// link is reset; online the high voltage goes off (relay 0, then -1) before the display stops.
void ShutdownDisplayAndController();

// The end of a run that an automation client started: the worker ends, the controller's data
// stream stops, then the display and the controller as above.
void ShutdownForAutomationClient();

}  // namespace quorra
