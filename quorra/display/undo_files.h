#pragma once
// Undo of image buffers through numbered data files on disk: before a command changes samples
// or a scan area it writes the affected buffers as "Undo/UNDO<n>" below the program folder; Undo
// reads the newest file back into the buffers it came from. Levels are unlimited; shut-down
// deletes the files.
#include <cstdint>

namespace quorra {

// The number of undo files written and not yet undone, which is also the newest file's number.
extern int32_t g_undoCount;

// How long an Undo waits for a running scan to stop before it gives up, in milliseconds.
extern int g_undoScanStopTimeoutMs;

// The buffers a backup of `scope` covers for buffer b: 1 b alone, 2 b's group from b, 3 the
// buffers on screen, 4 every buffer in use, any other b alone.
struct UndoRange {
  int first = 0, last = 0;
};
UndoRange UndoScope(int buffer, int scope);

// Writes the next undo file; a file that cannot be written is reported once and leaves the
// count as it was. The Undo tool's state is refreshed. A command that also writes a buffer outside
// the scope names it as `alsoBuffer`: the file then covers the buffers from the scope to it, so
// that one Undo gives back everything the command changed.
void BackupForUndo(int buffer, int scope, int alsoBuffer = -1);
// Reads the newest undo file back (a running scan is stopped and waited for, then started
// again; a scan that does not stop within the time-out leaves buffers and count as they were) and sends and shows the
// restored buffers; the count drops by one on every attempt that reaches the file. True when buffers were restored.
bool RestoreUndoBackup();
// The Undo command: only while an undo file exists; ends the mouse tool first.
void OnUndo();

}  // namespace quorra
