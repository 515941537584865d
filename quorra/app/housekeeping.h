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

}  // namespace quorra
