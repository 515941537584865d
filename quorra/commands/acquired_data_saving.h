#pragma once
// The user's save operations on acquired data: a group saved under its buffer name in the data
// folder, the overwrite question, numbered names, the "Save As" dialog with its four file forms
// and the save scheduled for the end of the running frame.
#include <cstdint>
#include <string>

#include "platform/window_handle.h"

namespace quorra {

// A save scheduled for the end of the frame and the buffer whose group it saves.
struct AutoSave {
  int32_t scheduled = 0;
  int32_t buffer = 0;
  int32_t bySaveAs = 0;  // scheduled by "Save As": failing, it gives back the names the command gave
};
extern AutoSave g_autoSave;

// Schedules a save of the group (groupWise) or of the current buffer for the end of the frame.
void RequestSave(int groupWise);
// Saves the group of `buffer` now; nameAdvanced is 1 only when the name counter was advanced.
// 1 when written, 0 when the operator declined, -1 when writing failed: reported, and every buffer
// keeps the name it had, also one chosen at the overwrite question; a buffer still carrying the
// name that the "Save As" of this save gave it gets its earlier name back. The data folder and the
// file form stay as chosen.
int SaveGroupToDataFile(int& nameAdvanced, int buffer, int incrementName);
// The member suffix of split sets: "'k" with k = buffer mod groupSize + 1 when groupSize > 1.
void AppendGroupMemberSuffix(std::string& name, int buffer, int groupSize);
// 235 "Save Data", 236 "Save As", 3 a new name and form only. 1 when done or scheduled, 0 when
// the file dialog was cancelled, -1 when the save made now failed to write (reported). A "Save As"
// whose save fails, now or at the end of the frame, gives back the earlier names of the buffers
// that still carry the name it gave.
int SaveDataCommand(int code, WindowHandle window);

}  // namespace quorra
