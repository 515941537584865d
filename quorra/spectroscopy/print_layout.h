#pragma once
// Where the printed page of a spectroscopy viewer puts its plots and texts, in the page's logical
// units: the header, the plots one under the other from the top (third channel, second channel,
// first channel, as many as the plot split shows), each with the label line above it where there
// is one, then the cursor lines, the sweep information and the comments.
#include <string>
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

// The name of the curves' x axis: control 4's label, or for a bias sweep the side the bias is
// applied to ("Probe Bias", "Sample Bias"), by the current buffer's stored target when it holds
// data and by the live one otherwise.
std::string GetCurveXName(const SpectroscopyPage& page, int liveBiasTarget, bool corvan2);

// The printed heading of the selected channel's display mode, with the profile's symbols of Y and
// X ("dI/dV vs Sample Bias"); empty for a mode that has none.
std::string FormatPrintHeading(const SpectroscopyPage& page, const std::string& xName);

// One text line of the printed page: its left end and its top.
struct PrintedLine {
  int x;
  int y;
  std::string text;
};

// Everything the printed page writes: the three header lines, the plots' label lines, the cursor
// lines, the sweep information and the comments, top to bottom. `heading` goes into "Plot: %s";
// `xName` names the swept quantity in the plots' label lines.
std::vector<PrintedLine> PrintedTextLines(const SpectroscopyPage& page, const std::string& heading,
                                          const std::string& xName, const std::string& date, const std::string& time);

}  // namespace quorra
