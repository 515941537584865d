#pragma once
// Where a page's three plots lie and what each shows: the vertical spans of the plot areas by
// layout, the x and y ranges of each channel's plot, whether its y axis is logarithmic, and the
// default overlay colours of buffers A to Z.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct XtRecorder;

// Vertical spans (top, bottom) of the plot areas of channels 0, 1 and 2 between `top` and `bottom`
// for layout 0 (one plot), 2 or 3; an area that is not shown gets an empty span.
struct PlotSpan {
  int top = 0, bottom = 0;
};
void ArrangePlotAreas(int layout, int top, int bottom, PlotSpan (&spans)[3]);

// The plot layout of split_plot_id: 0 one plot, 2 two, 3 three.
int PlotLayout(const SpectroscopyPage& page);

// The plot ranges of a channel, as references into the page.
struct PlotRanges {
  float& xLow;
  float& xHigh;
  float& yLow;
  float& yHigh;
};
PlotRanges ChannelRanges(SpectroscopyPage& page, int channel);
// The same ranges as values, for readers.
struct PlotRangeValues {
  float xLow, xHigh, yLow, yHigh;
};
PlotRangeValues ChannelRangeValues(const SpectroscopyPage& page, int channel);

// The current curve of a channel's plot has a point, within the plot's x window, above or below its
// linear y range: such points are drawn on the plot's edge, where the curve is lost in the frame.
bool CurveLeavesYRange(const SpectroscopyPage& page, int channel);

// The channel's "Log" flag with profile option B12 or the (dlnY/dX)^2 display; never for the second
// channel while it has no input.
bool IsLogAxis(const SpectroscopyPage& page, int channel);

// The rectangle a curve is drawn into, edges inclusive: the plot area right of the label column
// and above the x axis.
struct PlotRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
// The pixels of the shown half of a buffer's points as the curve is drawn over x from xMin
// (xSpan wide) and y (its log10 on a log axis, 0 for y <= 0) from yMin (ySpan high): x at entry i,
// y at 2048 + i; a point that is not valid or falls on or beyond the left or right edge gets
// 0xFFFF. y is held one pixel inside the top and bottom. All 2,048 points of the shown half are
// walked, also those past the points per sweep.
void CurvePixels(const SpectroscopyPage& page, int buffer, const PlotRect& rect, float xSpan, float ySpan, float xMin,
                 float yMin, bool logAxis, uint16_t (&pixels)[kSpectroscopyBufferPoints]);
inline constexpr uint16_t kPixelNotDrawn = 0xFFFF;
// Every plot's remembered curve forgotten.
void ResetPlotCache(SpectroscopyPage& page);
// A buffer other than the current one is overlaid: the quick redraw would leave its curves
// behind, so the plots are drawn whole.
bool OverlayPresent(const SpectroscopyPage& page);
// Where the pan bar shows the selected plot's x window: its centre within the swept output's
// allowed range, 0 .. 1000. A position moves the window there, keeping its width, on the selected
// plot or with "Adj. All" on all three. When the selected second plot shows the recording, the bar
// stands at 1000 x the recorder's first shown position / its samples recorded and moves that
// window instead; `recorder` is the recording the second plot shows (null when it has none).
int PanBarPosition(const SpectroscopyPage& page, const XtRecorder* recorder);
void PanPlotWindow(SpectroscopyPage& page, int position, XtRecorder* recorder);

// 0x00BBGGRR of a fixed colour index of the plots and their texts (243 to 255); any other index
// is dark grey.
uint32_t PlotIndexColor(int index);

// 0x00BBGGRR of buffer A .. Z as "dflt colors" restores them.
uint32_t DefaultOverlayColor(int letter);
// "dflt colors": every buffer's overlay colour back to its default.
void RestoreDefaultOverlayColors(SpectroscopyPage& page);

}  // namespace quorra
