#pragma once
// Whether image data would be lost by reloading or reconfiguring the live buffers, or by ending the
// program.
namespace quorra {

// 1 when any live buffer below the buffer count has valid samples, else 0.
int AnyBufferHasData();

// Live buffers first..last now hold what a data file holds: they were just written to it or loaded
// from it.
void NoteBuffersInFile(int first, int last);
// 1 when a live buffer below the buffer count holds samples that no data file holds: a stamped
// image (each scan stamps its group anew) acquired, or grown by further lines, since the buffer
// was last saved or loaded. Images put back from the view-only state's temporary files stay
// unsaved; a buffer without a stamp (never scanned into) is not counted.
int AnyBufferUnsaved();
// 1 when live buffer b (below the buffer count) holds such samples.
int IsBufferUnsaved(int b);

}  // namespace quorra
