#pragma once
// The margins around each picture of the Data Buffers window: the channel with the rendering
// words, the buffer's name line, the length or frequency axes, the colour bar with its value
// axis, the scan title (bias, scan state and directions) and the check mark over the current
// buffer. With the coordinate system hidden only the pictures (and optionally the name line with
// the image id) remain.
#include <cstdint>
#include <string>

#include <QFont>
#include <QPainter>
#include <QRgb>

namespace quorra {

// Margins, axes, colour bar, caption texts and scan title of one tile; the picture's rectangle
// (y downward, bottom > top) and the background colour are given.
void DrawTileCaption(QPainter& dc, const QFont& labelFont, const QFont& captionFont, int buffer, int x, int bottom,
                     int right, int top, QRgb background);
// The two scan-title lines under the picture, right-aligned at the frame's right edge.
void DrawScanTitle(QPainter& dc, const QFont& labelFont, int buffer, int frameRight, int pictureBottom,
                   QRgb background);
// A bar of the 241 image colours from x0 to x1 (y0 to y1) with the axis of the display window's
// width in the buffer's unit.
void DrawColorBar(QPainter& dc, const QFont& font, int buffer, int x0, int y0, int x1, int y1);
// The colour bar of a tile taller than 160 pixels, in the margin below its picture.
void DrawTileColorBar(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top);
// Length axes (0 to the scan lengths) and, for computed spectra, frequency axes.
void DrawTileAxes(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top);
void DrawFrequencyAxes(QPainter& dc, const QFont& font, int buffer, int x, int bottom, int right, int top);
// A Windows-1252 text in colour-table entry `colorIndex`, transparent, top-left at (x, y).
void DrawIndexedText(QPainter& dc, const QFont& font, int x, int y, int colorIndex, const char* text);

// "MMDDhhmmssYYYY" of an OLE date (days since 30 December 1899), empty for 0.
std::string MakeImageId(double oleDate);
// The channel name with the rendering words, the name line, and the two scan-title lines.
std::string TileCaptionText(int buffer);
std::string TileNameLine(int buffer, bool withImageId);
std::string ScanTitleBiasLine(int buffer);
std::string ScanTitleStateText(int buffer);

// Captions of every on-screen buffer, then the check mark of `buffer`; nothing while `buffer` is
// shown in 3-D.
void DrawTileCaptions(QPainter& dc, const QFont& labelFont, const QFont& captionFont, int buffer);
// The same on the Data Buffers window, then the buffer's empty profile frame.
void DrawBufferCaption(int buffer);
// The check mark above the current buffer's picture; the other tiles' places are cleared.
void DrawSelectionCheckmark(QPainter& dc, int currentBuffer);

}  // namespace quorra
