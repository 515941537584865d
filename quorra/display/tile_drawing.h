#pragma once
// The tiles of the "Data Buffers" window: which buffer sits in which window of the current
// composition, the drawing of one tile, a group of tiles or the whole window into the window's
// 1280 x 1024 memory picture, the scan lines drawn while a scan delivers them, and the
// conversions between sample positions and window pixels that the mouse tools use.
#include <cstdint>
#include <functional>
#include <mutex>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

namespace quorra {

inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// The Data Buffers window's memory picture: every tile is drawn into it and the window paints
// it. The acquisition worker may draw scan lines into it, so every painter on it holds `lock`;
// `changed` asks the window to repaint the part of it that changed (a queued call, safe from any
// thread).
struct ScreenBitmap {
  QImage image;
  std::mutex lock;
  std::function<void(const QRegion& part)> changed;
};
extern ScreenBitmap g_screenBitmap;

// Makes the 1280 x 1024 picture; false when its memory cannot be had.
bool CreateScreenBitmap();
void FreeScreenBitmap();
// Runs `draw` with a painter on the memory picture (its lock held) and asks for a repaint;
// nothing while the picture does not exist.
void PaintScreenBitmap(const std::function<void(QPainter& dc)>& draw);
// The same for drawing that knows where it drew: `draw` returns the pixels it changed, and only
// they are repainted; nothing is when it changed none.
void PaintScreenBitmapPart(const std::function<QRegion(QPainter& dc)>& draw);
// True when the painter draws on the screen's picture, the one the window's line cursors and
// markers live on (not a printer page or a copy).
bool PaintsScreenPicture(const QPainter& dc);
// A warning raised while the picture is being drawn: the box waits until the drawing is over, since
// the window's own painting, which the box's event loop runs, needs the picture's lock.
void ShowWarningAfterDrawing(const char* text);

// The fonts of the tiles (made on first use): the label font (Arial, 11 pixels), the caption font
// (the same, drawn turned so that it runs downward), the time-stamp font (Courier New, weight 600)
// and the font of the direction arrows.
struct TileFonts {
  QFont label, caption, timeStamp, symbol;
};
const TileFonts& DisplayTileFonts();

// Set by the cross-section tools: while set, the newest scan line is shown as a profile.
extern int32_t g_liveProfile;

// The picture area of a buffer's tile, y growing downward (bottom > top).
struct TileRect {
  int32_t x = 0, bottom = 0, right = 0, top = 0, width = 0, height = 0;
};
// The buffer's picture area and its window's profile area (x, bottom, right, top, width).
struct TileGeometry {
  TileRect picture;
  int32_t profileX = 0, profileBottom = 0, profileRight = 0, profileTop = 0, profileWidth = 0;
  // The window shows its profile area: ticked, not empty, and beside the picture.
  bool profileShown = false;
};
TileRect GetPictureArea(int buffer);
TileGeometry GetTileGeometry(int buffer);

// Windows of the current composition whose frame is shown get consecutive buffers from `first`
// (-1 from buffer 30 on).
void RenumberCompositionWindows(int first);
// Places buffers into the windows and marks the 30 live buffers on screen or not; sets the
// height divisor from `buffer`.
void MarkBuffersOnScreen(int buffer, int first);

// Draws one 2-D tile: its picture (rows arrived so far unless `whole`), outline, time stamp and
// caption. `keepCount` reuses the rendered picture and leaves the drawn-sample count alone.
void DrawTile(QPainter& dc, const QFont& labelFont, const QFont& captionFont, uint8_t* bitmapInfo, int buffer,
              int whole, int keepCount);
// The on-screen tiles of `buffer`'s group (or of all groups) with their cross sections and point
// letters; DrawAllBufferTiles adds the active tool's figures, which only the screen shows.
void DrawBufferTiles(QPainter& dc, int buffer, int allGroups, int keepCount);
void DrawAllBufferTiles(QPainter& dc, int buffer, int allGroups, int toolOverlay, int keepCount);
// Redraw entry points that every part calls after changing a buffer; nothing while the display
// is not active.
void RedrawBufferWindow(int buffer, int clear, int allGroups);
void RedrawBufferTile(int buffer, int keepCount);
// Draws the scan lines that arrived since the last call into the tiles of the current group.
void DrawAcquiredLines();
// Draws the stored spectroscopy points onto the buffer's tile in the window's own picture.
void DrawStoredPointsOnWindow(int buffer);

// Window pixel of a sample and the sample under a window pixel.
struct TilePoint {
  int32_t x = 0, y = 0;
};
TilePoint SampleToTilePoint(int buffer, int column, int row);
struct SamplePosition {
  int32_t column = 0, row = 0;
};
SamplePosition TilePointToSample(int buffer, int x, int y);
TilePoint GetTileCenter(int buffer);

// Hit tests. Area kinds: 1 a frame, 2 a profile area. Part codes of HitTestLayoutWindow: 0 inside,
// 1 left, 2 bottom, 3 right, 4 top edge, 5 bottom-left, 6 bottom-right, 7 top-right, 8 top-left
// corner (within 4 pixels of the edge).
struct TileHit {
  int32_t buffer = -1;
  bool inProfile = false;
};
TileHit TileAtPoint(int x, int y);
int BufferAtPoint(int x, int y);
struct WindowHit {
  int32_t window = -1;
  int32_t areaKind = 0;
  int32_t part = 0;
};
WindowHit WindowAtPoint(int x, int y);
WindowHit HitTestLayoutWindow(int x, int y);

// A one-pixel rectangle in colour-table entry `colorIndex` around the buffer's picture area.
void FrameBufferTile(QPainter& dc, int buffer, int colorIndex);

}  // namespace quorra
