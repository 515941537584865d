#include "commands/raw_import_command.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/data_file.h"
#include "data/raw_import.h"
#include "display/rendering.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

bool ImportRawFile(WindowHandle owner, int buffer, const std::string& path, const std::string& name, int& images,
                   bool& loaded)
{
  images = 1;
  loaded = false;
  int64_t fileLength = 0;
  {
    FileStream f(path, "rb");
    if (!f.IsOpen() || !f.Seek(0, SEEK_END)) {
      ShowWarning(MainFrameWindow(), FormatC("File not found: %s", path.c_str()).c_str());
      return false;
    }
    fileLength = f.Tell();
  }
  RawImportOptions& o = g_rawImportOptions;
  switch (SizeRawImage(fileLength, o, images)) {
    case RawSizing::TooSmallSide:
      return false;
    case RawSizing::FileTooShort:
      ShowError(owner, "File size smaller than selected image resolution");
      return false;
    case RawSizing::Ok:
      break;
  }
  const SampleFormat format = RawSampleFormat(o);
  const int64_t count = static_cast<int64_t>(o.columns) * o.rows;

  // Every image is read before a buffer changes, so that a file that cannot be read leaves the
  // buffers, their sizes and names as they were.
  const BufferRecord* planned[MaxBuffers];
  std::vector<BufferRecord> resized;
  resized.reserve(images);
  for (int b = 0; b < MaxBuffers; ++b) planned[b] = g_bufferTable[b];
  std::vector<std::vector<uint16_t>> samples(images, std::vector<uint16_t>(static_cast<size_t>(count)));
  for (int n = 0; n < images; ++n) {
    const int b = buffer + n;
    // Buffers beyond those in use have no sample memory to read into.
    if (b >= g_bufferCount) {
      ShowWarning(MainFrameWindow(), "out of buffers");
      return false;
    }
    if (ReadImageSamples(path, o.skipBytes + n * count * 2, format, o.rows, o.columns, samples[n].data()) != 0) {
      // The buffers keep their sizes and samples; the next file goes on after the buffers
      // this one would have filled.
      ShowWarning(MainFrameWindow(), FormatC("File not found: %s", path.c_str()).c_str());
      return true;
    }
    if (o.signedData) {
      for (uint16_t& value : samples[n]) value ^= 0x8000;
    }
    resized.push_back(*g_bufferTable[b]);
    resized.back().samples_x = o.columns;
    resized.back().samples_y = o.rows;
    planned[b] = &resized.back();
  }
  // The buffers after a resized one keep their memory only while the budget holds them all.
  if (BuffersFittingMemory(planned) < buffer + images) {
    ShowWarning(MainFrameWindow(), "out of buffers");
    return false;
  }

  // The buffer takes the file's name only with its samples, as Open Data and the picture import do.
  loaded = true;
  CopyText(g_bufferTable[buffer]->buffername, name.c_str());
  for (int n = 0; n < images; ++n) {
    const int b = buffer + n;
    BufferRecord& r = *g_bufferTable[b];
    if (r.samples_x != o.columns || r.samples_y != o.rows) {
      {
        std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
        r.samples_x = o.columns;
        r.samples_y = o.rows;
      }
      ReconfigureBuffer(b);
    }
    {
      std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
      if (!r.samples || AllocatedSampleCount(b) < count) break;
      std::copy(samples[n].begin(), samples[n].end(), r.samples);
    }
    StoreValidCount(r, r.samples_x * r.samples_y);
    // The buffer holds what the file holds: a change made before is gone with it.
    NoteBuffersInFile(b, b);
    AutoAdjustDisplayWindow(r);
    RedrawBufferWindow(b, 0, 0);
  }
  return true;
}

}  // namespace quorra
