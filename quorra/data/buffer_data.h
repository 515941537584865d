#pragma once
// Whether image data would be lost by reloading or reconfiguring the live buffers, or by ending the
// program.
namespace quorra {

// 1 when any live buffer below the buffer count has valid samples, else 0.
int AnyBufferHasData();

// Live buffers first..last now hold what a data file holds: they were just written to it or loaded
// from it.
void NoteBuffersInFile(int first, int last);
// Live buffers first..last changed since they were last written or read: a command changed their
// samples or the record that describes them (a filter, a levelling, arithmetic, a paste, a Fourier
// filter, a grid map, an Undo, a script's put). Only NoteBuffersInFile takes the mark away.
void MarkBuffersChanged(int first, int last);
// Every buffer as it is after the records' reset: nothing changed, nothing in a file.
void ForgetBufferChanges();
// 1 when a live buffer below the buffer count holds samples that no data file holds: samples
// changed by a command since the buffer was last saved or loaded, or a stamped image (each scan
// stamps its group anew) acquired, or grown by further lines, since then. A buffer without valid
// samples holds nothing to lose.
int AnyBufferUnsaved();
// 1 when live buffer b (below the buffer count) holds such samples.
int IsBufferUnsaved(int b);

}  // namespace quorra
