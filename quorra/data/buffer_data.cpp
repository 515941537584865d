/*
 * Tells whether live buffers hold data not yet in a file. Saving or loading notes each buffer's
 * image stamp and valid count, commands mark changes, and the unsaved test compares the record
 * with that note.
 */
#include "data/buffer_data.h"

#include <cstdint>

#include "data/buffer_banks.h"

namespace quorra {

namespace {

// What each live buffer held when it was last saved or loaded: the image's stamp and its valid
// sample count; and whether a command changed it since.
struct InFile {
  double imageId = 0.0;
  int32_t validCount = 0;
  bool changed = false;
};
InFile s_inFile[MaxBuffers];

}  // namespace

int AnyBufferHasData()
{
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b) {
    if (LoadValidCount(*g_bufferTable[b]) > 0) return 1;
  }
  return 0;
}

// `last` is included, and indexes outside the bank are clipped. A new note also clears the changed
// mark.
void NoteBuffersInFile(int first, int last)
{
  for (int b = first < 0 ? 0 : first; b <= last && b < MaxBuffers; ++b) {
    if (!g_bufferTable[b]) continue;
    s_inFile[b] = {g_bufferTable[b]->image_id_ole, LoadValidCount(*g_bufferTable[b]), false};
  }
}

void MarkBuffersChanged(int first, int last)
{
  for (int b = first < 0 ? 0 : first; b <= last && b < MaxBuffers; ++b) s_inFile[b].changed = true;
}

void ForgetBufferChanges()
{
  for (InFile& f : s_inFile) f = {};
}

int IsBufferUnsaved(int b)
{
  if (b < 0 || b >= LoadBufferCount() || b >= MaxBuffers || !g_bufferTable[b]) return 0;
  const BufferRecord& r = *g_bufferTable[b];
  const int32_t valid = LoadValidCount(r);
  if (valid <= 0) return 0;
  const InFile& inFile = s_inFile[b];
  // With stamp 0 only a marked change counts. A buffer noted at 100 valid samples that now has 150
  // under the same stamp is unsaved.
  const bool scannedSince = r.image_id_ole != 0.0 && (r.image_id_ole != inFile.imageId || valid != inFile.validCount);
  return inFile.changed || scannedSince ? 1 : 0;
}

int AnyBufferUnsaved()
{
  const int count = LoadBufferCount();
  for (int b = 0; b < count && b < MaxBuffers; ++b)
    if (IsBufferUnsaved(b)) return 1;
  return 0;
}

}  // namespace quorra
