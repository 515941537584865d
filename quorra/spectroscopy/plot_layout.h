#pragma once
// Where a page's three plots lie and what each shows: the vertical spans of the plot areas by
// layout, the x and y ranges of each channel's plot, whether its y axis is logarithmic, and the
// default overlay colours of buffers A to Z.
#include <cstdint>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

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

// The channel's "Log" flag with profile option B12 or the (dlnY/dX)^2 display; never for the second
// channel while it has no input.
bool IsLogAxis(const SpectroscopyPage& page, int channel);

// 0x00BBGGRR of buffer A .. Z as "dflt colors" restores them.
uint32_t DefaultOverlayColor(int letter);

}  // namespace quorra
