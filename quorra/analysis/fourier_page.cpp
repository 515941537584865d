/*
 * Carries out the FFT page's commands and links the shapes in the slots to the mouse and the
 * screen. ToggleTransform sends the current buffer to its spectrum or back and records it as the
 * page's FFT buffer, which masking, hit testing and applying the filter to other buffers then
 * refer to. Mouse actions fill or empty slots in a fixed 256-unit spectrum space, while drawing
 * and hit testing convert between that space and the buffer's tile. The slots, the folder and the
 * undo marks are shared through g_fftPage and outlast a single transform.
 */
#include "analysis/fourier_page.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "analysis/filter_engine.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/settings_names.h"
#include "display/frame_tools.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/undo_files.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/wait_cursor.h"

namespace quorra {

FftPageState g_fftPage;

void ResetFftPage()
{
  g_fftPage = FftPageState{};
  ClearFFTFilterSlots(g_fftPage.slots);
}

namespace {

// The transform has replaced the samples, so the range and the display window are brought up to
// date before the tile is drawn.
void AfterTransform(int buffer)
{
  BufferRecord& record = BufferAt(buffer);
  ComputeBufferZRange(record);
  AutoAdjustDisplayWindow(record);
  display().SetPromptText(" ");
  RedrawBufferTile(buffer, 0);
  display().UpdateSignalLevelsPage();
  display().UpdateOptimizingPage();
  display().UpdateToolStates();
}

}  // namespace

void ToggleTransform()
{
  const int buffer = g_currentBuffer;
  if (buffer < 0 || buffer >= MaxBuffers || !BufferAt(buffer).samples) return;
  BufferRecord& record = BufferAt(buffer);
  if (record.view3d_draw_mode > 0) {
    ShowWarning(nullptr, "Please switch to 2-d display");
    return;
  }
  // An image the transform cannot take is refused before anything changes: no undo level is taken
  // for it, so Undo offers nothing that is not there.
  if (record.fft_flag != 1 && !BufferTransformable(buffer)) {
    ShowWarning(nullptr, "Only square images can be transformed.");
    return;
  }
  // Frames drawn for another filter do not belong on a spectrum, nor a prompt of another tool.
  ClearImageSelection();
  display().SetPromptText(" ");
  g_fftPage.fftBuffer = buffer;
  WaitCursor wait;
  // Read before the transform, which changes the flag; the direction, the undo step and the
  // failure message all depend on the state before it.
  const bool spectrum = record.fft_flag == 1;
  // Only the way to the spectrum takes an undo level. The way back adds none, so the saved level
  // is still that of the image before filtering.
  if (!spectrum) {
    BackupForUndo(buffer, 1);
    g_fftPage.backedUp = true;
  } else {
    g_fftPage.applied = false;
  }
  display().CancelMouseTool();
  display().EraseAllMarkers();
  if (TransformBuffer(buffer, spectrum ? -1 : +1, g_fftPage.slots) != 0) {
    // A spectrum read from a file, or one whose transform data went, cannot go back.
    wait.Restore();
    ShowWarning(nullptr, spectrum ? "The complex spectrum of this buffer is not available:\nuse Undo instead."
                                  : "Only square images can be transformed.");
    return;
  }
  AfterTransform(buffer);
}

void ApplySameFilter()
{
  const int source = g_fftPage.fftBuffer;
  if (source < 0 || source >= MaxBuffers) return;
  WaitCursor wait;
  for (int index = 0; index < MaxBuffers; ++index) {
    BufferRecord& record = BufferAt(index);
    // The source is passed over, and so is any buffer already showing a spectrum, whose samples
    // are not an image to filter.
    if (index == source || LoadValidCount(record) < 1 || record.fft_flag == 1 || !record.samples) continue;
    const bool inScope = g_fftPage.applyScope == kApplyToAll ||
                         (g_fftPage.applyScope == kApplyToWindow && record.on_screen) ||
                         (g_fftPage.applyScope == kApplyToGroup && record.Group_id == BufferAt(source).Group_id);
    // An image the transform cannot take is passed over before anything is kept for Undo.
    if (!inScope || !BufferTransformable(index)) continue;
    BackupForUndo(index, 1);
    g_fftPage.backedUp = true;
    // Forward ignores the slots and back applies the mask, so the buffer ends as an image again.
    // The order matters: back needs the spectrum that forward has just kept.
    if (TransformBuffer(index, +1, g_fftPage.slots) != 0 || TransformBuffer(index, -1, g_fftPage.slots) != 0) continue;
    AutoAdjustDisplayWindow(record);
    // With the scope All the tiles are not redrawn one by one; the window redraw after the loop
    // follows in every case.
    if (g_fftPage.applyScope != kApplyToAll) RedrawBufferTile(index, 0);
  }
  g_fftPage.applied = true;
  RedrawBufferWindow(g_currentBuffer, 1, 1);
}

void ShowFilterMask()
{
  const int buffer = g_fftPage.fftBuffer;
  if (!BufferHoldsOwnSpectrum(buffer)) return;
  WaitCursor wait;
  ShowBufferSpectrum(buffer, g_fftPage.slots, true);
  RedrawBufferWindow(buffer, 1, 1);
}

void RemoveAllFilters()
{
  // With no shapes left the mask is 1 everywhere, so the redraw brings back the full spectrum.
  ClearFFTFilterSlots(g_fftPage.slots);
  ShowFilterMask();
}

namespace {

FileDialogRequest FilterFileRequest(const char* title)
{
  // Filled in on first use only; afterwards the folder of the last file loaded or saved stands.
  // The program folder is joined without a separator, so it has to end with one.
  if (g_fftPage.folder.empty())
    g_fftPage.folder = std::string(g_programFolder) + "Preferences/" + g_settingsFileNames.preferenceSet + "/";
  FileDialogRequest request;
  request.title = title;
  request.filters = {{"Filter files(*.FFT)", "*.FFT"}};
  request.defaultExtension = "FFT";
  request.initialFolder = g_fftPage.folder;
  return request;
}

void RememberFolder(const std::string& path)
{
  // Keeps the final slash, so /data/fft/a.FFT gives /data/fft/; a path without a slash changes
  // nothing.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) g_fftPage.folder = path.substr(0, slash + 1);
}

}  // namespace

namespace {

// After a filter file was read or written: the shapes drawn on the spectrum at once, the prompt
// cleared.
void ShowFiltersAfterFile()
{
  PaintScreenBitmap([](QPainter& dc) { DrawFftFilters(dc, g_fftPage.fftBuffer); });
  display().SetPromptText(" ");
}

}  // namespace

void LoadFilters()
{
  display().SetPromptText(" ");
  const FileDialogResult result =
      CurrentFileDialogService().RunOpenFileDialog(FilterFileRequest("Load FFT Filter File"));
  if (!result.accepted || result.paths.empty()) return;
  // The folder and the drawing change only after the file has been read.
  if (!LoadFFTFilterFile(result.paths.front(), g_fftPage.slots)) return;
  RememberFolder(result.paths.front());
  ShowFiltersAfterFile();
}

void SaveFilters()
{
  FileDialogRequest request = FilterFileRequest("Store FFT Filter File");
  request.saveDialog = true;
  request.mustExist = false;
  // The dialog asks about the file the write lands on: where two files differ only in the case of
  // their names, the one of the name typed, or of the page's own ".FFT".
  const auto written = [](const std::string& chosen) { return SavedFileFor(chosen, {"FFT"}); };
  request.writtenFile = written;
  // The dialog and the write below use the same name rule, so the file the user is asked about is
  // the one replaced.
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  const std::string path = written(result.paths.front());
  // A file that cannot be written is said: the filters were not stored.
  std::string reason;
  if (!SaveFFTFilterFile(path, g_fftPage.slots, &reason)) {
    ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
    return;
  }
  RememberFolder(path);
  ShowFiltersAfterFile();
}

}  // namespace quorra

namespace quorra {

namespace {

constexpr int kShapeSpan = 256;

struct ShapeBox {
  int x0, y0, x1, y1, size;
};

// A circle at (100, 80) with radius 10 gives the box 90, 70, 110, 90 and size 20. Rectangle
// corners may come in either order, and size is the width alone.
ShapeBox BoxOf(const FFTFilterSlot& s)
{
  if (s.kind == 0 || s.kind == 1) return ShapeBox{s.a - s.c, s.b - s.c, s.a + s.c, s.b + s.c, 2 * s.c};
  return ShapeBox{std::min(s.a, s.c), std::min(s.b, s.d), std::max(s.a, s.c), std::max(s.b, s.d), std::abs(s.c - s.a)};
}

bool InBox(const ShapeBox& b, int x, int y)
{
  return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

// Tests the flag only, so shapes are also drawn on a spectrum that has lost its complex data and
// cannot go back.
bool HoldsSpectrum(int buffer)
{
  return buffer >= 0 && buffer < MaxBuffers && BufferAt(buffer).fft_flag == 1;
}

}  // namespace

// The two sets of numbers overlap with different meanings: 300 is the circle on the page but the
// rectangle among the mouse tools. A page number must therefore pass through here before it is
// used as a mouse tool.
int FftShapeMouseTool(int pageTool)
{
  switch (pageTool) {
    case 300:
      return 301;
    case 302:
      return 300;
    case 301:
      return 311;
    case 303:
      return 310;
    default:
      return -1;
  }
}

bool CheckFftRoom()
{
  if (UsedSlotCount(g_fftPage.slots) < kFftSlotCount) return true;
  ShowWarning(nullptr, "This was the last available FFT filter.\nNo more FFT filters are available.");
  display().CancelMouseTool();
  display().SetPromptText(" ");
  return false;
}

void SelectFftShapeTool(int pageTool)
{
  // Removing needs no free slot, so it is handled ahead of the room check.
  if (pageTool == 310) {
    display().SelectMouseTool(105, "click inside filter");
    return;
  }
  const int tool = FftShapeMouseTool(pageTool);
  if (tool < 0 || !CheckFftRoom()) return;
  display().SelectMouseTool(tool, "place filter: click & drag to size");
}

bool ApplyFftMouseTool(int tool, const std::array<int32_t, 4>& values)
{
  if (tool == 105) {
    // Both halves of the packed point are unsigned: 19660920 is 300 * 65536 + 120, so x is 120 and
    // y is 300.
    const int slot = FindFilterAt(values[0] & 0xFFFF, (values[0] >> 16) & 0xFFFF);
    if (slot < 0) return false;
    g_fftPage.slots[size_t(slot)] = FFTFilterSlot{};
    return true;
  }
  int kind = -1;
  switch (tool) {
    case 300:
      kind = 2;
      break;
    case 310:
      kind = 3;
      break;
    case 301:
      kind = 0;
      break;
    case 311:
      kind = 1;
      break;
    default:
      return false;
  }
  // The first empty slot is taken, so a gap left by a removed shape is filled before later slots.
  const auto free =
      std::find_if(g_fftPage.slots.begin(), g_fftPage.slots.end(), [](const FFTFilterSlot& s) { return s.kind == -1; });
  if (free == g_fftPage.slots.end()) {
    CheckFftRoom();
    return false;
  }
  if (kind >= 2)
    *free = FFTFilterSlot{kind, values[0], values[1], values[2], values[3]};
  else
    *free = FFTFilterSlot{kind, values[0], values[1], values[2], 0};
  // Filling the last of the 99 slots shows the message and ends the tool at once, yet the shape
  // counts as placed.
  CheckFftRoom();
  return true;
}

int FindFilterAt(int x, int y)
{
  const int buffer = g_fftPage.fftBuffer;
  if (buffer < 0 || buffer >= MaxBuffers) return -1;
  const BufferRecord& r = BufferAt(buffer);
  const TileRect t = GetPictureArea(buffer);
  if (t.width <= 0 || t.height <= 0 || r.samples_x <= 0 || r.samples_y <= 0) return -1;
  const int column = int(float(r.samples_x) / float(t.width) * float(x - t.x));
  // Window rows run downward and spectrum rows upward, hence the distance from the tile's bottom.
  const int row = int(float(r.samples_y) / float(t.height) * float(t.bottom - y));
  const int px = column * kShapeSpan / r.samples_x, py = row * kShapeSpan / r.samples_y;
  // The same point reflected through the centre, since each shape also acts there. For 512 samples
  // on a tile 256 wide, a click 64 pixels in is column 128, giving px 64 and mx 192.
  const int mx = (r.samples_x - column) * kShapeSpan / r.samples_x;
  const int my = (r.samples_y - row) * kShapeSpan / r.samples_y;
  int found = -1, smallest = 10000;
  for (int k = 0; k < kFftSlotCount; ++k) {
    const FFTFilterSlot& s = g_fftPage.slots[size_t(k)];
    if (s.kind == -1) continue;
    const ShapeBox box = BoxOf(s);
    // The test uses the bounding box, so a click in the corner outside a circle still finds it.
    // The narrowest box wins, which keeps a small shape inside a larger one within reach; on equal
    // widths the lower slot stays.
    if ((InBox(box, px, py) || InBox(box, mx, my)) && box.size < smallest) {
      smallest = box.size;
      found = k;
    }
  }
  return found;
}

void DrawFftFilters(QPainter& dc, int buffer)
{
  if (!HoldsSpectrum(buffer)) return;
  const TileRect t = GetPictureArea(buffer);
  const int w = t.width, h = t.height;
  // Maps 0 to 256 onto the tile: on a tile starting at 40 and 512 wide, 64 lands at 40 + 128 =
  // 168.
  auto px = [&](int x) { return t.x + x * w / kShapeSpan; };
  auto py = [&](int y) { return t.bottom - y * h / kShapeSpan; };
  dc.save();
  // Outlines only, so the spectrum stays visible inside the shapes.
  dc.setBrush(Qt::NoBrush);
  const QColor red(255, 0, 0), green(0, 255, 0);
  dc.setPen(QPen(red, 1));
  const TilePoint c = GetTileCenter(buffer);
  dc.drawLine(c.x - 10, c.y, c.x + 10, c.y);
  dc.drawLine(c.x, c.y - 10, c.x, c.y + 10);
  for (const FFTFilterSlot& s : g_fftPage.slots) {
    if (s.kind == -1) continue;
    dc.setPen(QPen(s.kind == 0 || s.kind == 2 ? green : red, 1));
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
      auto at = [&](int v) { return mirrored ? kShapeSpan - v : v; };
      if (s.kind == 0 || s.kind == 1) {
        // The radius is scaled by the tile's width in both directions, and the odd side 2r + 1
        // puts the centre on a pixel.
        const int r = s.c * w / kShapeSpan;
        dc.drawEllipse(QRect(px(at(s.a)) - r, py(at(s.b)) - r, 2 * r + 1, 2 * r + 1));
      } else {
        const int x0 = px(at(s.a)), y0 = py(at(s.b)), x1 = px(at(s.c)), y1 = py(at(s.d));
        // Mirroring and the upward y axis can swap the corners, so they are sorted to give the
        // rectangle its top left point first.
        dc.drawRect(QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1))));
      }
    }
  }
  dc.restore();
}

}  // namespace quorra
