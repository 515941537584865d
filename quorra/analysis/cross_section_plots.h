#pragma once
// The plots of the "Cross Section Analysis" window: a line profile along a line of samples, the
// power spectrum of one image row or column and the data distribution of a buffer, drawn into the
// picture of the window's plot control. Every drawn point goes to ProfilePoints(), where the
// cursors and the text export find it.
#include <cstdint>
#include <string>

#include <QImage>

namespace quorra {

// A profile request: what the Data Buffers window's mouse tools, the Cross Section command and the
// statistics command ask the window to show. Points are pixels of the Data Buffers window.
struct CrossSectionLine {
  int32_t kind = 0;     // 0 horizontal, 1 vertical, 2 free line, 3 row spectrum, 4 distribution, 5 column spectrum
  int32_t buffer = -1;  // the buffer the profile was last taken from
  int32_t startX = 0, startY = 0, endX = 0, endY = 0;
};
extern CrossSectionLine g_crossSectionLine;

// The kind of profile a mouse tool of the Data Buffers window asks for (0 for any other tool).
int CrossSectionKindOfTool(int mouseTool);

// The plot control's picture and the texts the plots give the window.
struct PlotCanvas {
  QImage image;                                       // the control's client area
  std::string title;                                  // the title line above the plot
  std::string groupCaption = "Coordinates on Image";  // caption of the read-out group
};

struct PlotArea {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0;  // y0 the base line; values grow upwards
};
// Room for the axis labels: 50 pixels at the left, 20 below.
PlotArea GetPlotArea(const QImage& image);

// Clears the plot and draws title and axes. plotKind: 0 horizontal, 1 vertical, 2 free cross
// section, 3 distribution, 4 autocorrelation, 5 horizontal and 6 vertical power spectrum, 99 only
// clear. p1x .. p2y are the line's end points in Angstrom (titles of the line profiles).
void DrawAxes(PlotCanvas& canvas, int plotKind, int buffer, float xLow, float xHigh, float yLow, float yHigh, float p1x,
              float p1y, float p2x, float p2y);

struct LineProfileResult {
  int32_t pointCount = 0;  // |dx| + |dy|, at most 65,535
  float lineLength = 0;    // Angstrom (Hz for a buffer holding a power spectrum)
};
// The profile of the buffer's samples from column, row (x1, y1) to (x2, y2) (row 0 at the bottom),
// rendered as the buffer is. kind is the request's kind; overlay draws the second curve in its own
// colour into the overlay fields.
LineProfileResult PlotLineProfile(PlotCanvas& canvas, int buffer, int kind, int32_t x1, int32_t y1, int32_t x2,
                                  int32_t y2, bool overlay);

// The power spectrum of the image row (kind 3) or column (kind 5) under the Data Buffers window
// pixel (x, y); 256 points with frequency 0 in the middle. False when nothing was drawn.
bool PlotPowerSpectrum(PlotCanvas& canvas, int kind, int buffer, int32_t x, int32_t y, bool overlay);

// The histogram of the buffer's rendered values between two codes. withAxes draws the window's
// plot and fills ProfilePoints(); without axes a bare histogram with the display window's ends
// marked (the rendering pages' pictures). Returns the number of bins, 0 when nothing was drawn.
int32_t PlotDistribution(PlotCanvas& canvas, int buffer, int32_t lowCode, int32_t highCode, bool withAxes,
                         bool showAllChannels);

// The point-marker icon (32 x 32, its tip at the middle of the bottom edge) with the cursor's digit:
// "1" in colour 254, "2" in 253, as the cursors stand on the plot and on the image.
void DrawPointMarker(QPainter& dc, int32_t tipX, int32_t tipY, int cursor);
// The same pin without its number (the image window's marker point).
void DrawTipMarkerBlank(QPainter& dc, int32_t tipX, int32_t tipY);

}  // namespace quorra
