#pragma once
// The housekeeping at the end of a run: the undo copies of images and spectroscopy curves are
// deleted from "Undo/" below the program folder, with the progress window showing it.
#include <QString>

#include <functional>

namespace quorra {

// Deletes every undo file of the folder, kind by kind (".STP", ".ivs", ".ech", ".xt1", ".xts"),
// each kind in rising number order. The folder is listed rather than counted through, so a gap
// in the numbering leaves nothing behind. beforeEach runs before every deletion attempt. Returns
// the number of files deleted.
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
