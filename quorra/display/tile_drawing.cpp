/*
 * Paints the buffers' pictures into one shared off-screen image and translates between window
 * points, tiles and samples. Screen drawing passes through PaintScreenBitmapPart, which holds the
 * image's lock while a callback paints and then reports the changed region. MarkBuffersOnScreen
 * has to run before a full redraw, because it spreads the buffers over the shown windows of the
 * current composition, and drawing and hit tests read that assignment. DrawTile paints a whole
 * tile, while DrawAcquiredLines adds only the scan lines that arrived since. The two are linked by
 * each buffer's drawn count, which must match what is really on the picture.
 */
#include "display/tile_drawing.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

#include <QFontMetrics>

#include "analysis/services.h"
#include "app/gdi_primitives.h"
#include "app/work_blocks.h"
#include "control/acquisition_timers.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/view_only_state.h"
#include "data/window_layout.h"
#include "display/marker_lines.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_captions.h"
#include "platform/ansi_text.h"
#include "platform/message_boxes.h"
#include "platform/pixel_font.h"
#include "platform/ui_calls.h"

namespace quorra {

ScreenBitmap g_screenBitmap;
// Nonzero makes DrawAcquiredLines also draw the profile of the newest line while scanning.
int32_t g_liveProfile = 0;

// On a failed allocation the image stays null, and PaintScreenBitmapPart then returns without
// calling its callback.
bool CreateScreenBitmap()
{
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  g_screenBitmap.image = QImage(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
  if (g_screenBitmap.image.isNull()) return false;
  // A new QImage has uninitialised pixels, so it is filled before anything can show it.
  g_screenBitmap.image.fill(g_dialogColor);
  return true;
}

// Taking the lock makes this wait for a paint in progress. Later paints find a null image and do
// nothing.
void FreeScreenBitmap()
{
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  g_screenBitmap.image = QImage();
}

// Built once, on the first call, so the returned reference stays valid. Sizes are set in pixels,
// not points, which keeps the text the same height at any screen resolution setting.
const TileFonts& DisplayTileFonts()
{
  static const TileFonts fonts = [] {
    TileFonts f;
    f.label = QFont(QStringLiteral("Arial"));
    f.label.setPixelSize(11);
    f.label.setWeight(QFont::Normal);
    f.label = PixelFont(f.label);
    f.caption = f.label;
    f.timeStamp = QFont(QStringLiteral("Courier New"));
    f.timeStamp.setStyleHint(QFont::Monospace);
    f.timeStamp.setPixelSize(12);
    f.timeStamp.setWeight(QFont::DemiBold);
    f.timeStamp = PixelFont(f.timeStamp);
    f.symbol = f.label;
    return f;
  }();
  return fonts;
}

// Reports the whole image as changed, whatever was drawn. The lock is a plain std::mutex, so a
// callback must not call this or PaintScreenBitmapPart again: the thread would wait for itself.
void PaintScreenBitmap(const std::function<void(QPainter& dc)>& draw)
{
  PaintScreenBitmapPart([&draw](QPainter& dc) {
    draw(dc);
    return QRegion(g_screenBitmap.image.rect());
  });
}

// The callback returns the region it touched. It is clipped to the image, and an empty result asks
// for no repaint. The `changed` handler runs with the lock still held, so it must not paint on
// this image itself.
void PaintScreenBitmapPart(const std::function<QRegion(QPainter& dc)>& draw)
{
  std::lock_guard<std::mutex> guard(g_screenBitmap.lock);
  if (g_screenBitmap.image.isNull()) return;
  QRegion part;
  {
    // The inner block ends the painter before `changed` is called, so the handler never meets an
    // image with an active painter on it.
    QPainter dc(&g_screenBitmap.image);
    part = draw(dc) & g_screenBitmap.image.rect();
  }
  // Under the lock, so that the window cannot go away between the drawing and the request.
  if (!part.isEmpty() && g_screenBitmap.changed) g_screenBitmap.changed(part);
}

// Compares device addresses, so a painter on a copy of the image counts as foreign even when the
// contents are equal.
bool PaintsScreenPicture(const QPainter& dc)
{
  return dc.device() == &g_screenBitmap.image;
}

void ShowWarningAfterDrawing(const char* text)
{
  // The text is copied into the closure because the caller's pointer may be gone by the time it
  // runs.
  PostToUi([message = std::string(text)] { ShowWarning(nullptr, message.c_str()); });
}

namespace {

// Entry w of the current composition (composition index kept inside the table).
float* CompositionWindow(int window)
{
  // Only the composition index is corrected; `window` must already lie in 0 to
  // kWindowsPerComposition - 1. The pointer leads into the shared table, so writing through it
  // changes the composition.
  int comp = g_scanSettings.comp_entry;
  if (comp < 0 || comp >= kCompositionCount) comp = 0;
  return g_windowCompositions.windows[comp * kWindowsPerComposition + window];
}

bool FrameShown(const float* w)
{
  return w[0] == 1.0f;
}
// A profile area lies beside the picture; an area that covers part of the picture (as layouts
// made without profiles leave these entries) is not shown, so the picture stays drawn and clickable.
bool ProfileShown(const float* w)
{
  // Entries 2 to 5 give the frame and 16 to 19 shift and resize it to the picture. With w[2] =
  // 100, w[16] = 10, w[4] = 200 and w[18] = -20 the picture runs from 110 to 290. A profile
  // starting at x = 290 is apart, but one starting at 289 overlaps unless it lies wholly above or
  // below.
  if (w[13] != 1.0f || w[9] < 1.0f || w[10] < 1.0f) return false;
  const float left = w[2] + w[16], bottom = w[3] + w[17];
  const float right = left + w[4] + w[18], top = bottom - (w[5] + w[19]);
  const bool apart = w[7] >= right || w[7] + w[9] <= left || w[8] <= top || w[8] - w[10] >= bottom;
  return apart;
}

bool IsLiveIndex(int buffer)
{
  return buffer >= 0 && buffer < MaxBuffers && buffer < LoadBufferCount();
}

bool DisplayActive()
{
  return g_acquisitionTimers.displayActive != 0;
}

bool In(int v, int low, int high)
{
  return v >= low && v <= high;
}

// The cross-section overlay of one tile after it was drawn.
void RedrawTileCrossSection(QPainter& dc, int buffer)
{
  // With multiple_cs set, the cross-section view is not redrawn per tile here; DrawBufferTiles
  // does it once after its last tile.
  const int kind = display().CrossSectionKind(buffer);
  if (In(kind, 0, 5) && !g_scanSettings.multiple_cs)
    display().RedrawCrossSectionView(dc, buffer);
  else
    display().DrawTileCrossSection(dc, buffer);
}

bool IsGridSpectroscopyType(int32_t sourceMode)
{
  return sourceMode == 9 || sourceMode == 24;
}

// One 2-D or 3-D tile with its overlays. With `allLetters` the point letters are drawn as the
// full redraw shows them; otherwise only the stored grid-spectroscopy points.
void DrawTileWithOverlays(QPainter& dc, int i, int given, int keepCount, bool allLetters)
{
  BufferRecord& r = BufferAt(i);
  // A 3-D tile is finished here: it gets no caption from DrawTile, no cross section and no point
  // letters.
  if (r.view3d_draw_mode > 0) {
    display().Render3DTile(dc, i);
    return;
  }
  const TileFonts& fonts = DisplayTileFonts();
  DrawTile(dc, fonts.label, fonts.caption, g_displayBitmapInfo, i, r.frame_complete, keepCount);
  // Only a tile drawn anew on the screen's picture has covered the scan-line cursor; a print or a
  // copy paints elsewhere, and the cursor stays on screen to be taken off before the next line.
  if (PaintsScreenPicture(dc)) display().MarkLineCursorNotDrawn(static_cast<int>(r.tile_index));
  RedrawTileCrossSection(dc, i);
  if (IsGridSpectroscopyType(r.source_mode)) {
    if (!allLetters || i == given || g_viewOnly)
      display().DrawStoredPoints(dc, i);
    else
      display().DrawSpectroscopyPointLetters(dc, i);
  } else if (allLetters) {
    display().DrawSpectroscopyPointLetters(dc, i);
  }
}

}  // namespace

TileRect GetPictureArea(int buffer)
{
  TileRect t;
  GetBufferTileRect(buffer, t.x, t.bottom, t.right, t.top, t.width, t.height);
  return t;
}

TileGeometry GetTileGeometry(int buffer)
{
  TileGeometry g;
  g.picture = GetPictureArea(buffer);
  // The clamp keeps the table access valid for a buffer without a window: a tile_index of -1 reads
  // window 0's profile entries.
  const float* w = CompositionWindow(std::clamp<int>(BufferAt(buffer).tile_index, 0, kWindowsPerComposition - 1));
  g.profileX = static_cast<int32_t>(w[7]);
  g.profileBottom = static_cast<int32_t>(w[8]);
  g.profileWidth = static_cast<int32_t>(w[9]);
  g.profileRight = g.profileX + g.profileWidth;
  g.profileTop = g.profileBottom - static_cast<int32_t>(w[10]);
  g.profileShown = ProfileShown(w);
  return g;
}

// Hidden windows use up no number and keep their old entry. With windows 0, 2 and 5 shown and
// `first` = 4 they get buffers 4, 5 and 6. Numbers from MaxBuffers on become -1, meaning no
// buffer; the number of loaded buffers is not considered here.
void RenumberCompositionWindows(int first)
{
  int next = first;
  for (int w = 0; w < kWindowsPerComposition; ++w) {
    float* entry = CompositionWindow(w);
    if (!FrameShown(entry)) continue;
    entry[6] = next >= MaxBuffers ? -1.0f : static_cast<float>(next);
    ++next;
  }
}

void MarkBuffersOnScreen(int buffer, int first)
{
  RenumberCompositionWindows(first);
  // Only on_screen is cleared. A buffer that leaves the screen keeps its old tile_index, so that
  // index means something only together with on_screen or a check against the window.
  for (int i = 0; i < MaxBuffers; ++i) BufferAt(i).on_screen = 0;
  for (int w = 0; w < kWindowsPerComposition; ++w) {
    const float* entry = CompositionWindow(w);
    if (!FrameShown(entry)) continue;
    const int index = static_cast<int>(entry[6]);
    if (entry[6] < 0.0f || index >= MaxBuffers) continue;
    BufferAt(index).on_screen = 1;
    BufferAt(index).tile_index = w;
  }
  // The divisor is global and follows the given buffer: 1/16 in the low range, otherwise 1. An
  // index out of range leaves the previous value in force.
  if (buffer >= 0 && buffer < MaxBuffers) g_heightDivisor = BufferAt(buffer).low_Ve_range ? 0.0625f : 1.0f;
}

// Nonzero `whole` draws all samples_y lines, zero only the lines measured so far. Nonzero
// `keepCount` leaves the drawn count as it was, so painting elsewhere does not disturb the live
// drawing. A buffer without a shown window draws nothing.
void DrawTile(QPainter& dc, const QFont& labelFont, const QFont& captionFont, uint8_t* bitmapInfo, int buffer,
              int whole, int keepCount)
{
  BufferRecord& r = BufferAt(buffer);
  if (r.tile_index < 0 || r.tile_index >= kWindowsPerComposition) return;
  if (!FrameShown(CompositionWindow(r.tile_index))) return;
  const TileRect t = GetPictureArea(buffer);
  const QRgb background = ColorTableRgb(0);
  const QRgb outline = ColorTableRgb(1);
  // Read once and stored as the drawn count at the end. Samples that arrive during the drawing
  // therefore stay above that count, and DrawAcquiredLines picks up their lines later.
  const int32_t valid = LoadValidCount(r);
  if (valid <= 0) {
    FillRectColor(dc, t.x, t.top, t.right, t.bottom, background);
    DrawClippedRectOutline(dc, t.x + 1, t.bottom - 1, t.right, t.top, outline);
  } else {
    DrawClippedRectOutline(dc, t.x + 1, t.bottom - 1, t.right, t.top, outline);
    if (!keepCount) StoreDrawnCount(r, 0);
    int lines = r.samples_y;
    if (!whole) {
      // Inside the outline just drawn: the picture's place without its frame.
      FillRectColor(dc, t.x + 1, t.top + 1, t.right, t.bottom, background);
      // The integer division leaves out a line still being filled: 1300 valid samples at 512 per
      // line give 2 lines, and the other 276 samples wait.
      lines = r.samples_x > 0 ? valid / r.samples_x : 0;
    }
    BlitBufferImage(dc, bitmapInfo, 1, 1, buffer, 0, lines, keepCount);
    if (g_scanSettings.show_time) {
      const QFont font = PixelFont(DisplayTileFonts().timeStamp);
      const QFontMetrics metrics(font);
      const QString text = AnsiToQString(r.time);
      const int width = metrics.horizontalAdvance(text);
      // Right-aligned to the text's own width: with t.right = 300 and a width of 48 the cell
      // covers x = 251 to 298.
      const QRect cell(t.right - 1 - width, t.top + 1, width, metrics.height());
      dc.save();
      dc.setFont(font);
      dc.fillRect(cell, Qt::white);
      dc.setPen(Qt::black);
      // drawText takes the baseline, not the top, hence the added ascent.
      dc.drawText(cell.x(), cell.y() + metrics.ascent(), text);
      dc.restore();
    }
    if (!keepCount) StoreDrawnCount(r, valid);
  }
  DrawTileCaption(dc, labelFont, captionFont, buffer, t.x, t.bottom, t.right, t.top, background);
}

// A `buffer` out of range selects group 0 unless `allGroups` is set.
void DrawBufferTiles(QPainter& dc, int buffer, int allGroups, int keepCount)
{
  const int32_t group = buffer >= 0 && buffer < MaxBuffers ? BufferAt(buffer).Group_id : 0;
  const int count = std::min(LoadBufferCount(), MaxBuffers);
  for (int i = 0; i < count; ++i) {
    BufferRecord& r = BufferAt(i);
    if (!r.on_screen || (!allGroups && r.Group_id != group)) continue;
    DrawTileWithOverlays(dc, i, buffer, keepCount, true);
  }
  // Comes after the loop so that a later tile cannot paint over it.
  if (g_scanSettings.multiple_cs && buffer >= 0 && buffer < MaxBuffers) display().RedrawCrossSectionView(dc, buffer);
}

void DrawAllBufferTiles(QPainter& dc, int buffer, int allGroups, int toolOverlay, int keepCount)
{
  DrawBufferTiles(dc, buffer, allGroups, keepCount);
  display().DrawToolOverlay(dc, toolOverlay);
}

void RedrawBufferWindow(int buffer, int clear, int allGroups)
{
  if (!DisplayActive()) return;
  // Must precede the drawing, which skips buffers whose on_screen is 0 and places the others by
  // tile_index.
  MarkBuffersOnScreen(buffer, g_firstShownBuffer);
  PaintScreenBitmap([&](QPainter& dc) {
    // Only the group's tiles are drawn anew: the tools' figures come off first, so that the
    // overlay drawn after them saves the window as it is now, also between and beside the tiles.
    LiftToolMarkers(dc);
    if (clear) FillRectColor(dc, 0, 0, kScreenWidth, kScreenHeight, g_dialogColor);
    DrawAllBufferTiles(dc, buffer, allGroups, 0, 0);
    DrawSelectionCheckmark(dc, g_currentBuffer);
  });
  // These calls stand outside the callback because the lock is free again here; painting on the
  // screen picture from inside it would deadlock.
  display().ForgetIconPositions();
  // The filter page's tools follow the redrawn buffers (the shapes came with the tool overlay).
  analysis().RefreshFftPage();
}

// Relies on the window assignment of the last MarkBuffersOnScreen and does not renumber. A buffer
// that is not loaded or not on screen is ignored.
void RedrawBufferTile(int buffer, int keepCount)
{
  if (!IsLiveIndex(buffer) || !BufferAt(buffer).on_screen) return;
  PaintScreenBitmap([&](QPainter& dc) {
    LiftToolMarkers(dc);
    DrawTileWithOverlays(dc, buffer, buffer, keepCount, false);
    display().DrawToolOverlay(dc, 0);
    DrawSelectionCheckmark(dc, g_currentBuffer);
  });
  display().ForgetIconPositions();
  analysis().RefreshFftPage();
}

void DrawStoredPointsOnWindow(int buffer)
{
  PaintScreenBitmap([&](QPainter& dc) { display().DrawStoredPoints(dc, buffer); });
}

namespace {

// A buffer whose scan lines are drawn live: shown in 2-D, on the controller, of the current group.
bool DrawsLiveLines(const BufferRecord& r, int32_t group)
{
  // The test for samples_x > 0 also protects the divisions by samples_x in DrawAcquiredLines.
  return r.on_screen && r.controller_enabled && r.Group_id == group && r.view3d_draw_mode <= 0 && r.samples_x > 0;
}

}  // namespace

void DrawAcquiredLines()
{
  const int current = g_currentBuffer;
  if (current < 0 || current >= MaxBuffers) return;
  const int32_t group = BufferAt(current).Group_id;
  const int count = std::min(LoadBufferCount(), MaxBuffers);
  // Any buffer of the group may be behind, not only the current one: the worker stores a row's
  // lines buffer after buffer, so a heartbeat can come between the current buffer's last line and
  // another's. Without such a line nothing is painted and no repaint is asked for.
  bool waiting = false;
  for (int i = 0; i < count && !waiting; ++i) {
    const BufferRecord& r = BufferAt(i);
    waiting = DrawsLiveLines(r, group) && LoadDrawnCount(r) / r.samples_x != LoadValidCount(r) / r.samples_x;
  }
  if (!waiting) return;
  bool drewAny = false;
  int32_t smallestValid = 9999;
  PaintScreenBitmap([&](QPainter& dc) {
    for (int i = 0; i < count; ++i) {
      BufferRecord& r = BufferAt(i);
      if (!DrawsLiveLines(r, group)) continue;
      const int32_t drawn = LoadDrawnCount(r) / r.samples_x;
      // Read afresh under the lock, since the worker may have gone on after the check above. This
      // same value is stored as drawn below, so nothing newer is marked as painted.
      const int32_t validCount = LoadValidCount(r);
      const int32_t valid = validCount / r.samples_x;
      // Taken before the skip below, so buffers with nothing new to draw count as well.
      smallestValid = std::min(smallestValid, valid);
      if (drawn == valid) continue;
      const bool cursorBuffer = i == current || g_scanSettings.multiple_cs;
      bool erased = false;
      if (cursorBuffer && display().HasLineCursor(static_cast<int>(r.tile_index))) {
        const int kind = display().CrossSectionKind(i);
        if (In(kind, 0, 3) || kind == 5) {
          // The cursor line has to come off before the new lines are painted; restoring the pixels
          // under it afterwards could put old picture content over them.
          display().RestoreMarkerLine(dc, static_cast<int>(r.tile_index));
          erased = true;
        }
      }
      BlitBufferImage(dc, g_displayBitmapInfo, i == current ? 1 : 0, 0, i, drawn, valid, 0);
      drewAny = true;
      if (erased) {
        display().RedrawCrossSectionView(dc, i);
        if (i == current && analysis().CrossSectionWindowHasProfile()) analysis().RetakeCrossSectionLine(i);
      }
      if (g_liveProfile && valid >= 1 && cursorBuffer)
        display().DrawLineProfileView(dc, i, r.scan_dir == 1 ? r.samples_y - valid : valid - 1);
      StoreDrawnCount(r, validCount);
    }
  });
  const BufferRecord& cur = BufferAt(current);
  // The buffer furthest behind sets the row, so each live buffer of the group already has it. With
  // 512 rows the cross section is taken only for 2 to 509 finished lines, and not at all if
  // nothing was drawn.
  if (drewAny && g_liveProfile && smallestValid >= 2 && smallestValid < cur.samples_y - 2 &&
      analysis().CrossSectionWindowHasProfile())
    analysis().TakeHorizontalCrossSection(current,
                                          cur.scan_dir == 1 ? cur.samples_y - smallestValid : smallestValid - 1);
}

// Row 0 lies at the bottom while y grows downward. For a picture at x = 100, bottom = 400, 200 by
// 200 pixels and 256 by 256 samples, column 64 and row 128 give the point (150, 300). Without
// samples the default point is returned.
TilePoint SampleToTilePoint(int buffer, int column, int row)
{
  const BufferRecord& r = BufferAt(buffer);
  const TileRect t = GetPictureArea(buffer);
  TilePoint p;
  if (r.samples_x <= 0 || r.samples_y <= 0) return p;
  p.x = static_cast<int32_t>(t.x + static_cast<double>(t.width) * column / r.samples_x);
  p.y = static_cast<int32_t>(t.bottom - static_cast<double>(t.height) * row / r.samples_y);
  return p;
}

// The result is not clamped. A point a full width right of t.x gives column samples_x, one past
// the last. The cast rounds toward zero, so a point just left of the picture can still give column
// 0. Callers that need a real sample must check the point or the result.
SamplePosition TilePointToSample(int buffer, int x, int y)
{
  const BufferRecord& r = BufferAt(buffer);
  const TileRect t = GetPictureArea(buffer);
  SamplePosition s;
  if (t.width <= 0 || t.height <= 0) return s;
  s.column = static_cast<int32_t>(static_cast<double>(x - t.x) * r.samples_x / t.width);
  s.row = static_cast<int32_t>(static_cast<double>(t.bottom - y) * r.samples_y / t.height);
  return s;
}

TilePoint GetTileCenter(int buffer)
{
  const TileRect t = GetPictureArea(buffer);
  return TilePoint{t.x + t.width / 2, t.bottom - t.height / 2};
}

namespace {

// Both edges are included here and in the two tests below, so a point on a shared edge matches
// both neighbours, and the first window searched wins.
bool InProfileArea(const float* w, int x, int y)
{
  return x >= w[7] && x <= w[7] + w[9] && y >= w[8] - w[10] && y <= w[8];
}

bool InFrame(const float* w, int x, int y)
{
  // Tests the full frame with its margins, without the offsets in entries 16 to 19; InPicture
  // tests the picture alone.
  return x >= w[2] && x <= w[2] + w[4] && y >= w[3] - w[5] && y <= w[3];
}

bool InPicture(const TileRect& t, int x, int y)
{
  return x >= t.x && x <= t.right && y >= t.top && y <= t.bottom;
}

// The buffer a shown window holds, -1 for none.
int WindowBuffer(const float* w)
{
  // A valid result is only below MaxBuffers; it may still name a buffer that is not loaded.
  if (w[6] < 0.0f) return -1;
  const int index = static_cast<int>(w[6]);
  return index < MaxBuffers ? index : -1;
}

// Keeps the matched rectangle with the hit, so HitTestLayoutWindow can measure distances to its
// edges without a second search.
struct FoundRect {
  WindowHit hit;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Profile areas of all windows are searched before any frame, so a profile lying over another
// window's frame wins. The second value of the hit is 2 for a profile and 1 for a frame or
// picture.
FoundRect FindWindowAtPoint(int x, int y)
{
  FoundRect found;
  // With the coordinate system hidden only the pictures are targets.
  for (int i = 0; i < kWindowsPerComposition && !g_scanSettings.showno_scales; ++i) {
    const float* w = CompositionWindow(i);
    if (ProfileShown(w) && InProfileArea(w, x, y)) {
      found.hit = WindowHit{i, 2, 0};
      found.left = static_cast<int32_t>(w[7]);
      found.right = static_cast<int32_t>(w[7] + w[9]);
      found.bottom = static_cast<int32_t>(w[8]);
      found.top = static_cast<int32_t>(w[8] - w[10]);
      return found;
    }
  }
  for (int i = 0; i < kWindowsPerComposition; ++i) {
    const float* w = CompositionWindow(i);
    if (!FrameShown(w)) continue;
    if (g_scanSettings.showno_scales) {
      const int buffer = WindowBuffer(w);
      // The rectangle is looked up by buffer, not by window. A buffer whose tile_index names
      // another window is skipped, or window i would be reported for a tile it does not hold.
      if (buffer < 0 || BufferAt(buffer).tile_index != i) continue;
      const TileRect t = GetPictureArea(buffer);
      if (!InPicture(t, x, y)) continue;
      found.hit = WindowHit{i, 1, 0};
      found.left = t.x;
      found.right = t.right;
      found.bottom = t.bottom;
      found.top = t.top;
      return found;
    }
    if (!InFrame(w, x, y)) continue;
    found.hit = WindowHit{i, 1, 0};
    found.left = static_cast<int32_t>(w[2]);
    found.right = static_cast<int32_t>(w[2] + w[4]);
    found.bottom = static_cast<int32_t>(w[3]);
    found.top = static_cast<int32_t>(w[3] - w[5]);
    return found;
  }
  return found;
}

}  // namespace

// Looks for buffers, not layout windows: profiles are tested even with the coordinate system
// hidden, and the margins around a picture do not count as a hit.
TileHit TileAtPoint(int x, int y)
{
  for (int i = 0; i < kWindowsPerComposition; ++i) {
    const float* w = CompositionWindow(i);
    const int buffer = WindowBuffer(w);
    if (ProfileShown(w) && buffer >= 0 && InProfileArea(w, x, y)) return TileHit{buffer, true};
  }
  for (int i = 0; i < kWindowsPerComposition; ++i) {
    const float* w = CompositionWindow(i);
    const int buffer = WindowBuffer(w);
    if (!FrameShown(w) || buffer < 0) continue;
    if (!InPicture(GetPictureArea(buffer), x, y)) continue;
    // Shown windows can outnumber the loaded buffers: with three loaded and numbering from 0, the
    // fourth window holds index 3 and yields -1.
    return TileHit{buffer < LoadBufferCount() ? buffer : -1, false};
  }
  return TileHit{};
}

int BufferAtPoint(int x, int y)
{
  const TileHit hit = TileAtPoint(x, y);
  return hit.inProfile ? -1 : hit.buffer;
}

WindowHit WindowAtPoint(int x, int y)
{
  return FindWindowAtPoint(x, y).hit;
}

WindowHit HitTestLayoutWindow(int x, int y)
{
  const FoundRect f = FindWindowAtPoint(x, y);
  WindowHit hit = f.hit;
  if (hit.window < 0) return hit;
  // The point was already found inside the rectangle, so only the inner side of each edge
  // responds: with left = 100, x = 100 to 103 grabs the edge and 104 does not.
  const bool left = std::abs(x - f.left) < 4;
  const bool right = std::abs(x - f.right) < 4;
  const bool bottom = std::abs(y - f.bottom) < 4;
  const bool top = std::abs(y - f.top) < 4;
  // Corners come first because a corner point also passes both single-edge tests. A point near no
  // edge keeps part 0.
  if (left && bottom)
    hit.part = 5;
  else if (right && bottom)
    hit.part = 6;
  else if (right && top)
    hit.part = 7;
  else if (left && top)
    hit.part = 8;
  else if (left)
    hit.part = 1;
  else if (bottom)
    hit.part = 2;
  else if (right)
    hit.part = 3;
  else if (top)
    hit.part = 4;
  return hit;
}

void FrameBufferTile(QPainter& dc, int buffer, int colorIndex)
{
  const TileRect t = GetPictureArea(buffer);
  dc.save();
  dc.setPen(QPen(QColor(ColorTableRgb(colorIndex)), 1));
  DrawRectOutline(dc, t.x, t.bottom, t.right, t.top);
  dc.restore();
}

}  // namespace quorra
