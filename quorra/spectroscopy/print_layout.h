#pragma once
// Where the printed page of a spectroscopy viewer puts its plots, in the page's logical units:
// the plots one under the other from the top (third channel, second channel, first channel, as
// many as the plot split shows), each with the label line above it where there is one.
#include <vector>

#include "spectroscopy/spectroscopy_page.h"

namespace quorra {

struct PrintedPlot {
  int channel;
  int labelY;  // -1 when the plot has no label line
  int top;
  int bottom;
};

// The plots for split_plot_id, top first.
std::vector<PrintedPlot> PrintedPlots(int splitPlotId);

// The y value that a cursor at point `index` reads: the point `first_channel` further on,
// wrapping past the points per sweep so it never reads past the curve. n is the points per sweep.
int CursorReadIndex(int index, int firstChannel, int n);

}  // namespace quorra
