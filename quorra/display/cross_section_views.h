#pragma once
// The cross sections picked on the Data Buffers window's tiles: remembered per buffer, shown as a
// green line over the picture and, where a tile has a profile area, as the values along the line,
// the power spectrum of one row or column, or the distribution of values in the display window.
#include <cstdint>

#include <QPainter>

namespace quorra {

// Kinds: 0 a row, 1 a column, 2 a free line from (x0, y0) to (x1, y1), 3 the power spectrum of the
// row y0, 4 the distribution of values, 5 the power spectrum of the column x0; negative none.
// Sample columns and rows of the buffer.
struct TileCrossSection {
  int32_t kind = -1, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline constexpr int kTileCrossSectionCount = 30;
extern TileCrossSection g_tileCrossSections[kTileCrossSectionCount];

// Forgets the stored cross section of one buffer, or of all with -1.
void ForgetCrossSections(int buffer);
// Takes every window's line cursor off the picture (the pixels beneath put back) and forgets
// every stored cross section.
void EraseCrossSectionMarkers(QImage& image);
// The scan-line cursor of one buffer's tile taken off the picture and off the window, and the
// buffer's cross section forgotten, so that no redraw puts it back.
void RemoveLineCursor(QImage& image, int buffer);

// Picks the cross section of `kind` at window point (x, y) (kinds 2: to (x2, y2)) on the tile
// under it, stores it for that buffer, or for every shown 2-D buffer scaled to its own size with
// `allWindows`, and draws it. 1 when a tile was hit; 0 off every picture and while the coordinate
// system is hidden. `dc` paints on the window's picture.
int PickCrossSectionAtPoint(QPainter& dc, int kind, int x, int y, int x2, int y2, bool allWindows);
// Draws the stored cross section of `buffer` again (of every shown buffer with `allWindows`).
int RedrawCrossSectionView(QPainter& dc, int buffer, bool allWindows);
// The empty profile frame of a 2-D buffer's tile that shows a profile area.
void DrawTileCrossSection(QPainter& dc, int buffer);
// The values along the line (x0, y0)-(x1, y1) of the buffer in its tile's profile area; with
// `cursor` the tile's line cursor is moved onto the line.
void DrawLineProfileView(QPainter& dc, int buffer, int x0, int y0, int x1, int y1, bool cursor);
// The power spectrum of the row (kind 3) or the column (kind 5). A row outside 1 .. rows - 1 or a
// column outside 1 .. columns - 1 draws the frame alone.
void DrawSpectrumProfileView(QPainter& dc, int kind, int buffer, int column, int row);
// The distribution of rendered values between two codes, in every profile area showing `buffer`.
void DrawDistributionView(QPainter& dc, int buffer, int32_t lowCode, int32_t highCode);

}  // namespace quorra
